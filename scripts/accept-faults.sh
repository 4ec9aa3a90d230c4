# The instrument misbehaves while the musician works (sourced, not run):
# accept_faults makes each fault happen during an edit made with the mouse,
# keeps a screenshot of what the window says, brings the instrument back the
# way a musician would, and checks that the instrument holds what the editor
# shows and that every edit made during the fault either arrived or was named
# in a message box.
#
# Needs what drive-common.sh and start_program set up: the program running
# with the simulated instrument and its control folder, its four slots holding
# patches, and no dialog standing. Leaves slot A selected, its portamento and
# first morph knob changed, no dialog standing, and the slot windows as a
# reconnect lays them out anew (the selected one in front).

# Places in the main window, from the editor's top left corner: slot A's
# button, the first morph knob, the portamento value's up button.
fault_slot_a=(945 53)
fault_morph_knob=(554 89)
fault_porta_up=(811 73)

# An edit that leaves at once without awaiting an answer: the first morph
# knob of the selected slot, dragged up.
turn_morph_knob() {
    local x=$((ex + fault_morph_knob[0])) y=$((ey + fault_morph_knob[1]))
    xdotool mousemove "$x" "$y" mousedown 1
    for i in $(seq 1 8); do
        xdotool mousemove "$x" $((y - 5 * i))
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 0.2
}

# An edit the instrument acknowledges: the patch's portamento one step up (its
# header goes out at once and awaits the instrument's answer).
raise_portamento() {
    click $((ex + fault_porta_up[0])) $((ey + fault_porta_up[1]))
}

# Answers a standing question of a held patch with its first button, "Send the
# editor's patch", clicked as a musician does: no key answers that question. The
# buttons stand in one row, centred, at the box's foot; the first one's middle
# is about three tenths across. Clicked again while that box still stands.
answer_held_question() {
    local id box x y w h attempt
    id=$(wait_for_window '^Patch in Slot [A-D]$' 1) || return 0
    for attempt in $(seq 1 6); do
        box=$(xdotool getwindowgeometry --shell "$id" 2> /dev/null) || return 0
        x=$(sed -n 's/^X=//p' <<< "$box")
        y=$(sed -n 's/^Y=//p' <<< "$box")
        w=$(sed -n 's/^WIDTH=//p' <<< "$box")
        h=$(sed -n 's/^HEIGHT=//p' <<< "$box")
        click $((x + w * 3 / 10)) $((y + h - 24))
        for _ in $(seq 1 10); do
            box_shown '^Patch in Slot [A-D]$' "$id" || return 0
            sleep 0.1
        done
    done
    ! box_shown '^Patch in Slot [A-D]$' "$id"
}

# What may stand in front of the MIDI setup after a fault: a Problem box, or
# the question of a held patch.
close_midi_setup_standing() {
    answer_held_question
    close_problem_boxes 1 midi-setup-problem
}

# Fails unless the instrument and the model agree again, within the time a
# reconnect takes (the instrument is read anew).
expect_recovered() {
    for _ in $(seq 1 150); do
        [ "$(sim check | grep -c 'equals the model')" -eq 4 ] && return 0
        # A slot whose edits the instrument never confirmed asks which patch
        # it keeps (behind any Problem box): the musician keeps the editor's.
        if window_shown '^Patch in Slot [A-D]$'; then
            shot "held-patch-question"
            answer_held_question || fail "after $1 the question of the held patch did not close"
        elif window_shown '^Problem$'; then
            close_problem_boxes 1 "held-patch-problem"
        fi
        sleep 0.2
    done
    sim check >&2
    fail "after $1 the instrument still differs from the model"
}

# After the fault named by $1, with the log's line count $2 taken before it
# and $3 the number of Problem boxes seen meanwhile: the edit on slot A either
# arrived (the instrument's slot changed since it was kept) or was named to
# the musician in a box whose text the log holds.
expect_arrived_or_named() {
    local what=$1 before=$2 boxes=$3 named
    expect_other_slots_unchanged "$what"
    if sim "since-kept A" | grep -q "^slot A changed"; then
        echo "accept-faults: $what: the edit arrived"
        return 0
    fi
    named=$(log_since "$before" "did not confirm|were dropped|failed|not reach|not arrive|not sent|may be lost|set again")
    if [ "$boxes" -gt 0 ] && [ -n "$named" ]; then
        echo "accept-faults: $what: the edit did not arrive and the musician was told: $named"
        return 0
    fi
    fail "$what: an edit did not reach the instrument and no message named it"
}

# The fault changed no patch the musician did not edit: slots B to D hold
# what they held before it.
expect_other_slots_unchanged() {
    local slot
    for slot in B C D; do
        sim "since-kept $slot" | grep -q "^slot $slot unchanged" || fail "$1: slot $slot changed: $(sim "since-kept $slot")"
    done
}

# Waits up to SECONDS for a Problem box; if one comes, keeps a screenshot
# named NAME and closes it, and the next that follows at once. Adds to $boxes
# how many were closed (each fault starts it at 0).
close_problem_boxes() {
    local seconds=$1 name=$2
    while wait_for_window '^Problem$' "$seconds" > /dev/null; do
        boxes=$((boxes + 1))
        # Shown once it has been painted.
        sleep 0.5
        shot "$name"
        # A box whose message a later one joined is replaced by the program
        # itself: gone before it was closed is no fault.
        close_box '^Problem$' || close_box '^Problem$' || ! window_shown '^Problem$' || {
            grep -v "BadAtom" "$log" | tail -n 15 >&2
            fail "the Problem box did not close"
        }
        seconds=1
    done
}

# Waits for the link-lost box, keeps a screenshot, and checks that the
# commands that need the instrument are disabled meanwhile (the File menu's
# items are drawn grey).
expect_link_lost_shown() {
    # Boxes stand one at a time: a Problem box that came before the loss was
    # found is closed first, and the loss is told after it.
    local waited
    for waited in $(seq 0 300); do
        window_shown '^Communication Lost$' && break
        [ "$waited" -eq 300 ] && fail "$1: the lost link was not shown"
        window_shown '^Problem$' && close_problem_boxes 1 "$1-problem"
        sleep 0.1
    done
    shot "$1-link-lost"
    close_box '^Communication Lost$' || fail "the Communication Lost box did not close"
    # One that came after it follows it.
    close_problem_boxes 1 "$1-problem"
    menu $file_menu
    sleep 0.4
    local b
    b=$(brightest $((ex + 18)) $((ey + 52)) 40 12)
    shot "$1-commands-disabled"
    xdotool key Escape
    awk -v b="$b" 'BEGIN { exit b > 0.8 ? 1 : 0 }' || fail "$1: the File menu stayed enabled while the link was lost"
}

# Each fault starts from here: the instrument's slots kept (to tell later
# whether an edit arrived), no box counted, the log's length noted.
begin_fault() {
    sim keep > /dev/null
    boxes=0
    before=$(log_lines)
}

# NAME: the instrument goes (the command GONE) while EDIT is made, and the
# window shows the lost link.
lose_link_during() {
    begin_fault
    sim "$2" > /dev/null
    $3
    shot "$1-edit"
    expect_link_lost_shown "$1"
}

# One fault in the replies to the edit that awaits them: KIND (drop, corrupt,
# truncate, delay) on the answer to the patch header (its record kind 33).
reply_fault() {
    local kind=$1 delay=${2:-0}
    begin_fault
    sim "fault $kind 33 0 1 $delay" > /dev/null
    raise_portamento
    shot "$kind-reply-edit"
    # The reply is given up after 2 s; the box follows.
    close_problem_boxes 8 "$kind-reply-problem"
    [ "$(sim pending-faults)" = "0 faults pending" ] || fail "$kind: the fault never hit a reply"
    expect_recovered "a $kind reply"
    expect_arrived_or_named "a $kind reply" "$before" "$boxes"
    window_shown '^Communication Lost$' && fail "$kind: one lost reply was taken for a lost link"
    return 0
}

accept_faults() {
    echo "accept-faults: start"
    click $((ex + fault_slot_a[0])) $((ey + fault_slot_a[1]))
    sleep 0.5
    expect_instrument_equals_model "the start of the faults"

    # The instrument is switched off while a knob is turned: the window says
    # the link is lost; switched on again, the link comes back by itself.
    lose_link_during silent "respond off" turn_morph_knob
    sim "respond on" > /dev/null
    expect_recovered "the instrument answered again"
    close_problem_boxes 3 "silent-problem"
    shot "silent-recovered"
    expect_arrived_or_named "the silent instrument" "$before" "$boxes"

    # The MIDI device vanishes (unplugged) while the portamento is raised; it
    # is plugged in again and the musician confirms the MIDI setup, as the
    # box asks.
    lose_link_during unplugged "device absent" raise_portamento
    sim "device present" > /dev/null
    open_midi_setup close_midi_setup_standing || fail "the MIDI setup did not open"
    shot "unplugged-midi-setup"
    close_box '^Midi$' || fail "the MIDI setup was not confirmed"
    expect_recovered "the device came back"
    close_problem_boxes 3 "unplugged-problem"
    shot "unplugged-recovered"
    expect_arrived_or_named "the unplugged device" "$before" "$boxes"
    click $((ex + fault_slot_a[0])) $((ey + fault_slot_a[1]))

    # A reply that never comes, one that comes damaged, one cut short, one
    # that comes after the time-out.
    reply_fault drop
    reply_fault corrupt
    reply_fault truncate
    reply_fault delay 3000

    # A flood of LED and meter reports while the musician works: the edits go
    # out, the window keeps answering, nothing is reported.
    begin_fault
    sim "lights 5" "flood A 3000" > /dev/null
    turn_morph_knob
    raise_portamento
    shot "flood-edits"
    sim "flood A 3000" > /dev/null
    expect_instrument_equals_model "the flood"
    sim "lights 0" > /dev/null
    close_problem_boxes 1 "flood-problem"
    [ "$boxes" -eq 0 ] || fail "the flood of reports brought a Problem box"
    sim "since-kept A" | grep -q "^slot A changed" || fail "the edits made during the flood did not arrive"
    expect_other_slots_unchanged "the flood"

    # Stray frames: another maker's, frames cut short, one of an unknown
    # command; the edit made meanwhile arrives.
    begin_fault
    sim "stray F0 33 00 06 F7" "stray F0 00 01 02 03 F7" \
        "stray F0 33 00 06 00 05 7F 7F F7" "stray F0 33 7F 06 00 14 01 02 03 04 05 06 F7" > /dev/null
    raise_portamento
    shot "stray-frames-edit"
    expect_instrument_equals_model "the stray frames"
    close_problem_boxes 1 "stray-problem"
    [ "$boxes" -eq 0 ] || fail "stray frames brought a Problem box"
    sim "since-kept A" | grep -q "^slot A changed" || fail "the edit made among stray frames did not arrive"
    expect_other_slots_unchanged "the stray frames"

    window_shown '^Communication Lost$' && fail "the link was taken for lost after the faults"
    sim violations | head -n 1 | grep -q "^0 frames at fault" || {
        sim violations >&2
        fail "the instrument found frames at fault"
    }
    shot "faults-done"
    echo "accept-faults: passed"
}
