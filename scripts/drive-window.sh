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

program=$(readlink -f "$1")
out=$(mkdir -p "${2:-out/drive-window}" && readlink -f "${2:-out/drive-window}")
patch=$(readlink -f "$(dirname "$0")/../../shared/realpatches/nordmicromodular/4pete.pch")

# A display of its own, unless this is the run inside it.
if [ -z "${QOR_DRIVE_INSIDE:-}" ]; then
    exec env QOR_DRIVE_INSIDE=1 xvfb-run -a -s "-screen 0 1920x1200x24" bash "$0" "$program" "$out"
fi

work=$(mktemp -d)
home="$work/home"
mkdir -p "$home"
# The chooser starts in the home folder: it holds a link to the real patch
# (read where it is, never copied) and nothing else the chooser lists.
ln -s "$patch" "$home/4pete.pch"
saved="$home/drive-saved.pch"
log="$out/program.log"
rm -f "$out"/*.png "$log"

step=0
shot() {
    step=$((step + 1))
    sleep 0.4 # the window repaints after the event
    import -window root "$(printf '%s/%02d-%s.png' "$out" "$step" "$1")"
}

fail() {
    echo "drive-window: $*" >&2
    shot "failed"
    kill -TERM "$pid" 2> /dev/null || true
    exit 1
}

# The colour of one pixel of the screen, as ImageMagick names it.
pixel() {
    import -window root -crop "1x1+$1+$2" +repage -depth 8 txt:- 2> /dev/null | tail -n 1 | awk '{ print $3 }'
}

# Waits (up to a generous bound) for a pixel to change from what it shows now.
wait_for_change() {
    local before
    before=$(pixel "$1" "$2")
    for _ in $(seq 1 200); do
        [ "$(pixel "$1" "$2")" != "$before" ] && return 0
        sleep 0.1
    done
    return 1
}

wait_for_log() {
    for _ in $(seq 1 600); do
        grep -q "$1" "$log" && return 0
        kill -0 "$pid" 2> /dev/null || return 1
        sleep 0.1
    done
    return 1
}

click() { xdotool mousemove "$1" "$2" click 1; sleep 0.3; }

(cd "$work" && HOME="$home" LUMIVOR_SIM_COMPARE="B:$saved" exec "$program" --simulated-instrument) > "$log" 2>&1 &
pid=$!

wait_for_log "Link ready after" || fail "the link did not get ready"
window=$(xdotool search --sync --name '^Lumivor$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"

# The editor's top left corner inside the program's window (below its own
# title bar with the options button), and the centre of the main controller,
# over which dialogs and choosers are centred.
ex=$((X + 4))
ey=$((Y + 30))
cx=$((ex + 700))
cy=$((ey + 24 + 538))
menu() { click $((ex + $1)) $((ey + 12)); }
file_menu=24
setup_menu=80
windows_menu=215
slot_a_title_x=$((ex + 48 + 100))
slot_a_title_y=$((ey + 136 + 10))
shot "started"

# MIDI setup: the menu, its one item, OK with the Return key.
menu $setup_menu
shot "setup-menu"
xdotool key Down Return
sleep 0.5
shot "midi-dialog"
xdotool key Return
# The main window is built anew and fills its slot windows once the link is up.
wait_for_change $slot_a_title_x $slot_a_title_y || fail "the main window was not rebuilt"
wait_for_change $slot_a_title_x $slot_a_title_y || fail "the slot windows did not come back"
shot "midi-confirmed"

# Open: File, the second item; the chooser lists the patch; a double click
# chooses it; the slot chooser gets "Slot 2" and OK. The File menu's items
# stay disabled until every slot has been read: until then the menu is
# closed again and asked anew.
row_x=$((cx - 213))
row_y=$((cy - 181))
empty=$(pixel $row_x $row_y)
for attempt in $(seq 1 60); do
    menu $file_menu
    xdotool key Down Down Return
    sleep 0.5
    [ "$(pixel $row_x $row_y)" != "$empty" ] && break
    [ "$attempt" -eq 1 ] && shot "file-menu-waiting"
    xdotool key Escape
    sleep 0.5
done
[ "$(pixel $row_x $row_y)" != "$empty" ] || fail "the Open chooser did not come up"
shot "open-chooser"
xdotool mousemove $((cx - 213)) $((cy - 181)) click --repeat 2 --delay 80 1
sleep 1
shot "slot-chooser"
click $((cx - 39)) $((cy - 10))
xdotool key Return
sleep 1

# Slot B selected on its button: its window comes to the front.
click $((ex + 995)) $((ey + 54))
sleep 1
shot "slot-b-opened"

# The palette's "Osc" page, its first module dragged into slot B's window.
click $((ex + 83)) $((ey + 80))
from_x=$((ex + 26))
from_y=$((ey + 106))
to_x=$((ex + 48 + 24 + 330))
to_y=$((ey + 136 + 24 + 120))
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
menu $file_menu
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

# Windows, TileHorizontally.
menu $windows_menu
xdotool key Down Return
sleep 0.5
shot "tiled"

# Quit: the window's close button.
click $((X + WIDTH - 21)) $((Y + 15))
for _ in $(seq 1 300); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2> /dev/null && fail "the program did not quit"
wait "$pid" || true

grep "Simulated instrument" "$log" || true
grep -q "Simulated instrument: slot B equals $saved" "$log" || { echo "drive-window: the saved file is not what the instrument holds in slot B" >&2; exit 1; }
grep -q "Simulated instrument: 0 frames at fault" "$log" || { echo "drive-window: the instrument found frames at fault" >&2; exit 1; }
cp "$saved" "$out/"
rm -rf "$work"
echo "drive-window: passed; screenshots in $out"
