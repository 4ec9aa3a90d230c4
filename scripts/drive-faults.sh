#!/usr/bin/env bash
# The instrument misbehaves while the real program is worked from outside
# (xdotool on an Xvfb display), and the program is quit at awkward moments:
#   start with --simulated-instrument, open four real patches into the four
#   slots, run the faults of accept-faults.sh (the instrument silent, the
#   device unplugged, replies dropped, damaged, cut short or late, a flood of
#   LED and meter reports, stray frames), quit;
#   quit during the connect, right after an upload began, and right after a
#   panel edit that waits to be sent: each time the program ends cleanly, its
#   settings file reads back on the next start, and the edit left was either
#   sent or named.
# A screenshot of every step is kept in the output folder.
#
#   scripts/drive-faults.sh PROGRAM [OUTPUT_FOLDER]
set -euo pipefail

here=$(dirname "$(readlink -f "$0")")
source "$here/drive-common.sh"
source "$here/accept-faults.sh"
enter_display "$0" out/drive-faults "$@"

# The chooser starts in the home folder; it lists links to four real patches
# (read where they are, never copied), in this order.
source "$here/realpatches.sh"
realpatches=$(realpatches_dir)
patches=(nordmicromodular/4pete.pch nord-modular-book/Arp2600.pch nord-modular-book/CS40M.pch nord-modular-book/EchoDrop.pch)
for i in "${!patches[@]}"; do
    ln -s "$realpatches/${patches[$i]}" "$home/$((i + 1))-$(basename "${patches[$i]}")"
done
settings_file="$home/.config/Lumivor.settings"

# The quick way into a slot: File, Open (once the menu is enabled), the Nth
# file of the list, the slot's button in the slot chooser.
open_patch_quickly() {
    local n=$1 slot=$2
    open_file_menu
    xdotool key Down Down Return
    # The chooser lists the folder in the background: its first name is
    # drawn bright once it is there.
    for _ in $(seq 1 100); do
        awk -v b="$(brightest $((cx - 250)) $((cy - 190)) 200 16)" 'BEGIN { exit b > 0.8 ? 0 : 1 }' && break
        sleep 0.1
    done
    click $((cx - 100)) $cy
    for _ in $(seq 1 "$n"); do xdotool key Down; done
    xdotool key Return
    wait_for_window '^New Patch$' 10 > /dev/null || fail "the slot chooser did not open"
    click $((cx - 39)) $((cy - 10 + 24 * (slot - 2)))
    close_box '^New Patch$' || fail "the slot chooser was not confirmed"
}

# The slot's patch, as the instrument holds it, is the file's.
expect_slot_holds() {
    local slot=$1 file=$2 letter
    letter=$(printf "\\x$(printf %x $((64 + slot)))")
    for _ in $(seq 1 100); do
        sim "compare-file $letter $file" | grep -q "^slot $letter equals" && return 0
        sleep 0.2
    done
    sim "compare-file $letter $file" >&2
    fail "slot $letter does not hold $file"
}

# The program's end: no crash, no report of the sanitizers or of the
# framework's assertions and leak checks, and a settings file that reads back.
expect_clean_end() {
    [ "$status" -eq 0 ] || fail "$1: the program ended with status $status"
    grep -aqE "ERROR: (Address|Leak|Undefined)Sanitizer|runtime error:|JUCE Assertion failure|Leaked objects detected" "$log" \
        && fail "$1: the sanitizers or the framework's checks reported a fault"
    [ -f "$settings_file" ] || fail "$1: no settings file was written"
    python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$settings_file" \
        || fail "$1: the settings file is not whole"
    cp "$log" "$out/program-$2.log"
}

# A new run on the same home: the saved state is read and the link comes up.
restart_program() {
    start_program "$program" "$home" "$@"
    grep -q "Settings: " "$log" && fail "the settings file was not read back"
    grep -q "Restoring the saved state: .*\(damaged\|truncated\|empty\)" "$log" && fail "the saved state did not read back"
    return 0
}

started=$SECONDS
start_program "$program" "$home"
shot "started"
for slot in 1 2 3 4; do
    open_patch_quickly "$slot" "$slot"
    expect_slot_holds "$slot" "$home/$slot-$(basename "${patches[$((slot - 1))]}")"
done
tile_windows
shot "four-real-patches"

accept_faults

end_program close
expect_clean_end "quit after the faults" faults

# Quit during the connect: the window stands, the instrument is being read.
(cd "$home" && exec env HOME="$home" LUMIVOR_SIM_CONTROL="$control" "$program" --simulated-instrument) > "$log" 2>&1 &
pid=$!
wait_for_log "Link: " || fail "the program did not start to connect"
eval "$(xdotool getwindowgeometry --shell "$(xdotool search --sync --name '^Lumivor$' | head -n 1)")"
shot "connecting"
end_program close
grep -q "Link ready after" "$log" && echo "drive-faults: (the link was ready before the quit came)"
expect_clean_end "quit during the connect" connect

# Quit right after an upload began to an instrument that takes 600 ms a
# reply: the quit waits for the upload, and the instrument's slot C ends up
# holding the whole file.
uploaded="$home/2-$(basename "${patches[1]}")"
restart_program LUMIVOR_SIM_COMPARE="C:$uploaded"
sim keep > /dev/null
sim "latency 600" > /dev/null
open_patch_quickly 2 3
# The close button at once; the window waits for the instrument, saying so.
click $((X + WIDTH - 21)) $((Y + 15))
shot "quit-during-upload"
end_program close
expect_clean_end "quit during an upload" upload
grep -q "Simulated instrument: slot C equals $uploaded" "$log" \
    || fail "the quit did not wait for the upload to slot C"
grep -q "Simulated instrument: 0 frames at fault" "$log" || fail "the instrument found frames at fault during the upload"

# Quit right after a panel edit whose send waits (the requested voices of
# slot A): it goes out as the program quits.
restart_program
click $((ex + fault_slot_a[0])) $((ey + fault_slot_a[1]))
sim keep > /dev/null
click $((ex + 309)) $((ey + 45))
shot "quit-during-delayed-send"
end_program close
expect_clean_end "quit during a delayed send" delayed-send
grep -q "Simulated instrument at the end: slot A changed" "$log" \
    || grep -q "Link: .*\(not arrive\|did not confirm\|dropped\)" "$log" \
    || fail "the edit made before the quit neither reached the instrument nor was named"

restart_program
shot "restarted"
end_program close
expect_clean_end "the last run" last

rm -rf "$work"
echo "drive-faults: passed in $((SECONDS - started)) s; screenshots in $out"
