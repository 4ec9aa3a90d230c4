#!/usr/bin/env bash
# The finished program, driven from outside through its real window with the
# real mouse and keyboard of an Xvfb display (xdotool), nothing faked between
# the window and the simulated instrument inside the program:
#   start with --simulated-instrument and connect through the MIDI setup;
#   open four real patches into slots A to D; edit them by mouse and keys;
#   store a slot into the instrument's memory and load it into another slot;
#   save every slot to a file; quit, start again and find the state restored.
# After every step the instrument's four slots must equal the program's model,
# and every saved file must read back equal to what the instrument holds.
# A screenshot of every step is kept in the output folder.
#
#   scripts/acceptance.sh PROGRAM [OUTPUT_FOLDER]
set -euo pipefail

source "$(dirname "$0")/drive-common.sh"
enter_display "$0" out/acceptance "$@"

source "$(dirname "$0")/realpatches.sh"
realpatches=$(realpatches_dir)
# The chooser starts in the home folder and lists these four links (read
# where they are, never copied), in this order: row k is slot k's patch.
ln -s "$realpatches/nord-modular-book/Arp2600Basic.pch" "$home/Arp2600Basic.pch"
ln -s "$realpatches/nordmicromodular/Flute Lead.pch" "$home/Flute Lead.pch"
ln -s "$realpatches/nord-modular-book/Juno6.pch" "$home/Juno6.pch"
ln -s "$realpatches/nord-modular-book/SH101.pch" "$home/SH101.pch"

# Quits through the window's close button; the program must end by itself,
# with status 0 and no sanitizer report.
quit_cleanly() {
    local status=0
    end_program
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
    if grep -q "Sanitizer\|runtime error" "$log"; then fail "the program's log has a sanitizer report"; fi
}

# A screenshot once a menu that was just closed has surely been painted over.
settled_shot() {
    sleep 0.6
    shot "$1"
}

no_frames_at_fault() {
    [ "$(sim violations)" = "0 frames at fault" ] || fail "the instrument found frames at fault: $(sim violations)"
}

# The selected slot's patch renamed in the patch information as a musician
# does it: a click on the name opens its field, and the name is typed once
# the field is drawn open (on a loaded machine that can take a while: keys
# typed before would go elsewhere); Return gives it. Returns once the
# instrument's slot (A to D) holds the name.
rename_patch() {
    local name=$1 letter=$2 field=($((ex + 60)) $((ey + 34)) 100 18) before
    sim keep > /dev/null
    before=$(area_sum "${field[@]}")
    # With no window manager, a window that closed just before (the knob
    # floater) leaves the keyboard to nobody: the keys go to the window typed in.
    xdotool windowfocus --sync "$window" 2> /dev/null || true
    xdotool mousemove $((ex + 92)) $((ey + 46)) click 1
    wait_for_area_change "$before" "${field[@]}"
    xdotool key ctrl+a
    xdotool type --delay 20 "$name"
    xdotool key Return
    for _ in $(seq 1 150); do
        sim "since-kept $letter" | grep -qF "\"$name\"" && return 0
        sleep 0.2
    done
    fail "the patch name \"$name\" did not reach slot $letter: $(sim "since-kept $letter")"
}

# Geometry, with the side tabs hidden and the slot windows where they open
# (all at the slot area's top left corner, 1024 wide, the selected one in
# front): a slot selected on its button (the instrument is told and
# answers); where a point of the slot window (x, y from its top left
# corner) is on the screen.
slot_button() {
    local letter
    letter=$(slot_letter "$1")
    click $((ex + 945 + 50 * ($1 - 1))) $((ey + 54))
    for _ in $(seq 1 50); do
        sim settings | grep -q "^selectedSlot=$letter$" && return 0
        sleep 0.2
    done
    fail "slot $letter was not selected: $(sim settings | grep selectedSlot)"
}
at() { echo $((ex + 48 + $1)) $((ey + 136 + $2)); }

# A slider's value typed into its box at X Y: a click opens the box for
# typing, Return takes the value.
type_into_box() {
    click "$1" "$2"
    xdotool key ctrl+a
    xdotool type --delay 20 "$3"
    xdotool key Return
}

# The middle of the lowest text box in the screen column X from Y down over
# H pixels: between the last two of its bright border lines.
text_box_middle() {
    xshot gray "$1" "$2" 1 "$3" 2> /dev/null | od -An -v -tu1 -w1 \
        | awk -v top="$2" '$1 > 120 { previous = last; last = NR }
                           END { gap = last - previous; if (!previous || gap < 14 || gap > 40) exit 1; print top + int((previous + last) / 2) - 1 }'
}

started=$SECONDS
start_program "$program" "$home"
shot "started"

# Connect: the MIDI setup, confirmed; the link starts anew.
open_midi_setup || fail "the MIDI setup did not open"
settled_shot "midi-dialog"
xdotool key Return
expect_instrument_equals_model "connecting"

for slot in 1 2 3 4; do
    open_row_into_slot "$slot" "$slot"
done
expect_instrument_equals_model "opening four patches"

# The instrument misbehaving while real patches are open (scripts/accept-faults.sh).
if [ -f "$(dirname "$0")/accept-faults.sh" ]; then
    source "$(dirname "$0")/accept-faults.sh"
    accept_faults
    expect_instrument_equals_model "the faults"
fi

slot_button 1
shot "four-patches-opened"

# Slot A's patch hides every cable colour: the seven colour toggles of the
# patch information show them (a patch setting, sent a second later).
for i in 0 1 2 3 4 5 6; do click $((ex + 550 + 27 * i)) $((ey + 46)); done
expect_instrument_equals_model "showing the cables"
sim "compare-file A \"$home/Arp2600Basic.pch\"" | grep -q "differs" || fail "the cable toggles changed nothing"
shot "cables-shown"

# A knob turned (VCO1 "Coarse", dragged up), a stepper stepped (the square
# oscillator's partials), a selector set (the output's destination 2).
drag $(at 365 56) $(at 365 26)
expect_instrument_equals_model "turning a knob"
click $(at 340 171)
expect_instrument_equals_model "stepping a stepper"
click $(at 70 434)
expect_instrument_equals_model "setting a selector"
shot "knob-stepper-selector"

# Clicks and drags in quick succession: the stepper clicked eight times
# without a pause, the knob dragged down and up again at once.
xdotool mousemove $(at 340 171) click --repeat 8 --delay 15 1
read -r x y <<< "$(at 365 56)"
xdotool mousemove "$x" "$y" mousedown 1 mousemove "$x" $((y + 40)) mousemove "$x" $((y - 20)) mousemove "$x" $((y + 10)) mouseup 1
expect_instrument_equals_model "clicks in quick succession"

# A module from the palette's "Osc" page dragged into the empty common area;
# another added through the canvas menu: "In | Out", "2 Output".
click $((ex + 83)) $((ey + 80))
read -r x y <<< "$(at 89 668)"
drag $((ex + 26)) $((ey + 106)) "$x" "$y"
expect_instrument_equals_model "dropping a module from the palette"
menu_click $(at 69 748)
xdotool key Down
open_submenu
xdotool key Up Up Up Up
shot "add-module-menu"
choose_in_menu Return
expect_instrument_equals_model "adding a module from the menu"
settled_shot "modules-added"

# Cables: from the oscillator's slave output to the output's left input,
# the net recoloured "User1" from the jack's menu, a second cable to the
# right input, and the first removed by a double click on its jack.
drag $(at 16 696) $(at 183 764)
expect_instrument_equals_model "drawing a cable"
menu_click $(at 183 764)
xdotool key Down Down
open_submenu
xdotool key Down Down Down Down
shot "cable-colour-menu"
choose_in_menu Return
expect_instrument_equals_model "recolouring a net"
settled_shot "net-recoloured"
drag $(at 16 696) $(at 211 765)
expect_instrument_equals_model "drawing a second cable"
xdotool mousemove $(at 183 764) click --repeat 2 --delay 80 1
sleep 0.3
expect_instrument_equals_model "removing a cable"
shot "cable-removed"

# The new output renamed on its name label; a module of the patch deleted
# from its menu (the noise generator, with its cables).
click $(at 39 743)
xdotool key ctrl+a
xdotool type --delay 20 "Main Out"
xdotool key Return
expect_instrument_equals_model "renaming a module"
menu_click $(at 309 276)
shot "module-menu"
choose_in_menu Down Return
expect_instrument_equals_model "deleting a module"
settled_shot "module-renamed-and-deleted"

# The oscillator's "Coarse" knob on front-panel knob 1, its "Fine" knob in
# morph group 1, from their menus.
menu_click $(at 109 689)
xdotool key Down Down Down
open_submenu
shot "knob-menu"
choose_in_menu Return
expect_instrument_equals_model "assigning a knob"
menu_click $(at 140 689)
xdotool key Down Down Down Down
open_submenu
shot "morph-menu"
choose_in_menu Return
expect_instrument_equals_model "assigning a morph group"
settled_shot "knob-and-morph-assigned"

# The knob floater (Tools menu) shows knob 1 on the oscillator's "Coarse";
# its close button puts it away.
# Where the menu was, the window must show again what it showed before.
under_menu=($((ex + 125)) $((ey + 28)) 120 16)
before=$(area_sum "${under_menu[@]}")
menu 142
xdotool key Down Return
floater=$(xdotool search --sync --onlyvisible --name '^KNOBS$' | head -n 1)
settled_shot "knob-floater"
[ "$(area_sum "${under_menu[@]}")" = "$before" ] || fail "the closed Tools menu stays drawn over the window"
eval "$(xdotool getwindowgeometry --shell "$floater" | sed 's/^/F_/')"
click $((F_X + F_WIDTH - 17)) $((F_Y + 12))

# The patch renamed in the patch information.
rename_patch "Arp Edited" A
expect_instrument_equals_model "renaming the patch"

# Patch settings: the slot window's settings panel; octave shift +1, bend
# range one up (2 to 3), requested voices one up (1 to 2, sent half a second
# later). The two values are typed into their boxes: a stepper's arrow repeats
# while it is held, and on a loaded machine a click's release can reach the
# program after the first repeat, a step more than the musician's click.
click $(at 909 14)
sleep 0.3
click $(at 392 304)
type_into_box $(at 456 205) 3
type_into_box $(at 360 96) 2
expect_instrument_equals_model "changing patch settings"
shot "patch-settings"
click $(at 909 14)

# Global settings: the side tabs, "Settings": the instrument's name, knob
# mode "Hook", master tune one up (sent a second after the last edit).
click $((ex + 22)) $((ey + 152))
sleep 0.3
click $((ex + 63)) $((ey + 183))
click $((ex + 36)) $((ey + 593))
click $((ex + 121)) $((ey + 209))
xdotool key ctrl+a
xdotool type --delay 20 "Acceptance Rig"
xdotool key Return
click $((ex + 244)) $((ey + 662))
# A loaded machine may leave more than the delay between two of these edits,
# and send them apart: the wait is for all three.
for _ in $(seq 1 50); do
    [ "$(sim settings | grep -c -e "^name=Acceptance Rig$" -e "^knobMode=1$" -e "^masterTune=1$")" = 3 ] && break
    sleep 0.2
done
settings=$(sim settings)
grep -q "^name=Acceptance Rig$" <<< "$settings" || fail "the instrument's name did not change: $settings"
grep -q "^knobMode=1$" <<< "$settings" || fail "the knob mode did not change: $settings"
grep -q "^masterTune=1$" <<< "$settings" || fail "the master tune did not change: $settings"
expect_instrument_equals_model "changing global settings"
shot "global-settings"

# The memory: the "Synth" tab; slot A stored into bank 1, location 5, from
# the location's menu ("Save SLot", " A :: "); then slot B selected and the
# location loaded into it with a double click.
click $((ex + 178)) $((ey + 183))
row5_y=$((ey + 246 + 22 * 4))
menu_click $((ex + 62)) $row5_y
xdotool key Down
open_submenu
shot "store-menu"
choose_in_menu Return
for _ in $(seq 1 50); do
    [ "$(sim "memory 1 5")" = "Arp Edited" ] && break
    sleep 0.2
done
[ "$(sim "memory 1 5")" = "Arp Edited" ] || fail "slot A was not stored: $(sim "memory 1 5")"
expect_instrument_equals_model "storing slot A"
slot_button 2
sim "compare-slots B A" | grep -q "differs" || fail "slot B holds slot A's patch before the load: $(sim "compare-slots B A")"
xdotool mousemove $((ex + 62)) $row5_y click --repeat 2 --delay 80 1
for _ in $(seq 1 50); do
    sim "compare-slots B A" | grep -q "equals" && break
    sleep 0.2
done
sim "compare-slots B A" | grep -q "equals" || fail "the stored patch was not loaded into slot B: $(sim "compare-slots B A")"
expect_instrument_equals_model "loading slot B from the memory"
settled_shot "stored-and-loaded"
click $((ex + 22)) $((ey + 152))

# A window closed in the middle of a command: slot D's octave shift changed
# in its settings panel and its window closed before the change has gone out
# (half a second later); the change still reaches the instrument.
slot_button 4
click $(at 909 14)
sleep 0.3
click $(at 292 304)
click $(at 1008 14)
expect_instrument_equals_model "closing a window while a change waits"
shot "window-closed"

# Every slot saved to a file of its own: the slot selected, File, Save, the
# name typed into the chooser and Return.
for slot in 1 2 3 4; do
    letter=$(slot_letter "$slot")
    saved="$home/saved-$letter.pch"
    slot_button "$slot"
    open_file_menu
    # The chooser is centred on the active window, the slot's own.
    read -r x y <<< "$(at 392 172)"
    before=$(area_sum "$x" "$y" 240 16)
    xdotool key Down Down Down Return
    wait_for_area_change "$before" "$x" "$y" 240 16
    # The chooser lists the folder on a thread of its own and, once it has,
    # selects the proposed file and writes its name into the box again: the
    # name is typed once the list has settled.
    read -r nx ny <<< "$(at 512 600)"
    wait_for_area_stable $((nx - 200)) $((ny - 330)) 400 280
    # The chooser is centred on the slot's window, whose height is the
    # musician's: its name box is found by its border near where it is when
    # the window has its first size.
    ny=$(text_box_middle "$nx" $((ny - 120)) 140) || fail "no name box in the save chooser of slot $letter"
    click "$nx" "$ny"
    xdotool key ctrl+a
    xdotool type --delay 20 "saved-$letter.pch"
    shot "save-$letter"
    xdotool key Return
    for _ in $(seq 1 50); do [ -f "$saved" ] && break; sleep 0.1; done
    [ -f "$saved" ] || fail "slot $letter was not saved"
    expect_instrument_equals_model "saving slot $letter"
    sim "compare-file $letter \"$saved\"" | grep -q "^slot $letter equals" || fail "$(sim "compare-file $letter \"$saved\"")"
done
tile_windows
settled_shot "saved-and-tiled"

# What the edits left in slot A's file: the settings (bend range 3, two
# voices, octave shift +1, every cable colour shown), the oscillator's
# "Fine" in morph group 1 and its "Coarse" on knob 1 (the common area's
# module 1), the output's new name. The portamento time is the one the
# faults above left (whatever stands, the file equals the instrument).
a=$(tr -d '\r' < "$home/saved-A.pch")
grep -qxE "0 127 0 127 3 [0-9]+ 0 2 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1 *" <<< "$a" || fail "slot A's settings are not in its file"
grep -A 2 -x "\[MorphMapDump\]" <<< "$a" | grep -qx "0 1 1 0 0 *" || fail "the morph assignment is not in slot A's file"
grep -A 1 -x "\[KnobMapDump\]" <<< "$a" | grep -qx "0 1 0 0 *" || fail "the knob assignment is not in slot A's file"
grep -qx "2 Main Out *" <<< "$a" || fail "the module's new name is not in slot A's file"
grep -qx "1 MasterOsc *" <<< "$a" || fail "the module from the palette is not in slot A's file"
grep -q "Noise Gen" <<< "$a" && fail "the deleted module is still in slot A's file"
# The common area's one cable: slave colour, from the oscillator's output to
# the output module's right input.
[ "$(awk '/^\[CableDump\]/ { n++; inside = 1; next } /^\[\/CableDump\]/ { inside = 0 } inside && n == 2 && NF == 7' <<< "$a" | tr -s ' ' | sed 's/ $//')" = "3 2 1 0 1 0 1" ] \
    || fail "the common area's cables in slot A's file are not the one drawn"

no_frames_at_fault

# Quit while a change of the global settings waits for its second: the
# pedal polarity "Inverted", and the window closed at once.
click $((ex + 22)) $((ey + 152))
sleep 0.3
click $((ex + 63)) $((ey + 183))
click $((ex + 204)) $((ey + 593))
quit_cleanly
mv "$log" "$out/program-first-run.log"

# The program's own saved state holds the four slots as saved, and the
# global settings as edited.
for letter in A B C D; do
    diff <(saved_state "slot${letter}Patch") <(tr -d '\r' < "$home/saved-$letter.pch") > /dev/null \
        || fail "the saved state's slot $letter is not what was saved to its file"
done
[ "$(saved_state MODULAR_NAME SYNTH_CONFIGURATION)" = "Acceptance Rig" ] || fail "the saved state lacks the instrument's name"
[ "$(saved_state MODULAR_PEDALPOLARITY SYNTH_CONFIGURATION)" = "1" ] || fail "the pedal polarity changed before quitting was lost"

# Started again and quit while it connects to the instrument: the state it
# saves keeps the slots and settings it restored.
(cd "$home" && exec env HOME="$home" LUMIVOR_SIM_CONTROL="$control" "$program" --simulated-instrument) > "$log" 2>&1 &
pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Lumivor$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
wait_for_log "Link: " || fail "the program did not start to connect"
grep -q "Link ready" "$log" && echo "acceptance: the link was ready before the quit" >&2
quit_cleanly
mv "$log" "$out/program-quit-while-connecting.log"
for letter in A B C D; do
    diff <(saved_state "slot${letter}Patch") <(tr -d '\r' < "$home/saved-$letter.pch") > /dev/null \
        || fail "quitting while connecting lost slot $letter of the saved state"
done
[ "$(saved_state MODULAR_NAME SYNTH_CONFIGURATION)" = "Acceptance Rig" ] || fail "quitting while connecting lost the saved global settings"

# Started again: the program opens the instrument it was connected to by
# itself, with no MIDI setup, and reads it.
start_program "$program" "$home"
grep -q "the restored state reopened the simulated instrument" "$log" || fail "the restored state did not reopen the instrument"
expect_instrument_equals_model "starting again"
shot "started-again"
no_frames_at_fault

# Quit in the middle of an upload: a file opened into slot C, the window
# closed as soon as the slot is chosen. Started once more, the program
# finds its settings whole and reads the instrument.
open_file_menu
before=$(area_sum $((cx - 120)) $((cy - 272)) 240 16)
xdotool key Down Down Return
wait_for_area_change "$before" $((cx - 120)) $((cy - 272)) 240 16
click $((cx - 200)) $((cy - 182))
before=$(area_sum $((cx - 40)) $((cy - 45)) 80 20)
xdotool key Return
wait_for_area_change "$before" $((cx - 40)) $((cy - 45)) 80 20
click $((cx - 39)) $((cy - 10 + 24))
# The slot chooser must be gone before the window is closed: a click on the
# window while the chooser still stands is refused, as the chooser is modal.
close_box '^New Patch$' || fail "the slot chooser was not confirmed"
sleep 0.2
quit_cleanly
mv "$log" "$out/program-second-run.log"
saved_state slotCPatch | grep -q "^\[Header\]" || fail "the state saved when quitting during an upload is damaged"
start_program "$program" "$home"
expect_instrument_equals_model "starting after a quit during an upload"
shot "started-after-quit-during-upload"
no_frames_at_fault
quit_cleanly
cp "$home"/saved-*.pch "$out/"
rm -rf "$work"
echo "acceptance: passed in $((SECONDS - started)) s; screenshots in $out"
