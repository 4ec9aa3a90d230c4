#!/usr/bin/env bash
# Drives the real program from outside, with the real mouse and keyboard of an
# Xvfb display (xdotool), the way a musician works it:
#   start with --simulated-instrument, open the MIDI setup and confirm it,
#   open a real patch into slot B through the File menu, drag a module from
#   the palette into slot B's window, save slot B to a new file, tile the
#   windows, quit.
# A screenshot of every step is kept in the output folder. At the end the
# saved file must read back equal to what the simulated instrument holds in
# slot B, and the instrument must have found no frame at fault.
#
#   scripts/drive-window.sh PROGRAM [OUTPUT_FOLDER]
set -euo pipefail

source "$(dirname "$0")/drive-common.sh"
enter_display "$0" out/drive-window "$@"

# The chooser starts in the home folder: it holds a link to the real patch
# (read where it is, never copied) and nothing else the chooser lists.
source "$(dirname "$0")/realpatches.sh"
realpatches=$(realpatches_dir)
ln -s "$realpatches/nordmicromodular/4pete.pch" "$home/4pete.pch"
saved="$home/drive-saved.pch"

start_program "$program" "$home" LUMIVOR_SIM_COMPARE="B:$saved"
shot "started"

# MIDI setup: the menu, its one item, OK with the Return key.
open_midi_setup || fail "the MIDI setup did not open"
sleep 0.5
shot "midi-dialog"
xdotool key Return
# The main window is built anew; its File menu waits for the new link (below).
shot "midi-confirmed"

# Open into slot B through the File menu.
open_into_slot 2

# The palette's "Osc" page; then slot B selected on its button, which brings
# its window to the front; the page's first module dragged into that window.
click $((ex + 83)) $((ey + 80))
shot "osc-page"
click $((ex + 995)) $((ey + 54))
sleep 1
shot "slot-b-selected"
from_x=$((ex + 26))
from_y=$((ey + 106))
to_x=$((ex + 947))
to_y=$((ey + 224))
xdotool mousemove $from_x $from_y mousedown 1
for i in $(seq 1 10); do
    xdotool mousemove $((from_x + (to_x - from_x) * i / 10)) $((from_y + (to_y - from_y) * i / 10))
    sleep 0.05
done
shot "dragging"
xdotool mouseup 1
sleep 1
shot "module-dropped"

# Save: File, the third item; the chooser proposes the patch's name, which
# is replaced by a new one; then "Save".
open_file_menu
xdotool key Down Down Down Return
sleep 1
shot "save-chooser"
click $((cx - 3)) $((cy + 162))
xdotool key ctrl+a
xdotool type --delay 20 "drive-saved.pch"
shot "save-name"
click $((cx + 245)) $((cy + 200))
sleep 1
[ -f "$saved" ] || fail "nothing was saved"
shot "saved"
expect_instrument_equals_model "the save"
sim "compare-file B $saved" | grep -q "^slot B equals" || fail "the saved file is not what the instrument holds in slot B"

tile_windows
shot "tiled"
quit_program

grep "Simulated instrument" "$log" || true
grep -q "Simulated instrument: slot B equals $saved" "$log" || { echo "drive-window: the saved file is not what the instrument holds in slot B" >&2; exit 1; }
grep -q "Simulated instrument: 0 frames at fault" "$log" || { echo "drive-window: the instrument found frames at fault" >&2; exit 1; }
cp "$saved" "$out/"
rm -rf "$work"
echo "drive-window: passed; screenshots in $out"
