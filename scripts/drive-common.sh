# Helpers of the scripts that work the real program from outside with xdotool
# on a virtual display (sourced, not run).

# Takes the script's arguments (PROGRAM [OUTPUT_FOLDER]) and runs the script
# again inside a display of its own; there, sets $program, $out (screenshots),
# $log (the program's output), and $work and $home (a home folder of its own).
enter_display() {
    local script=$1 default_out=$2
    program=$(readlink -f "$3")
    out=$(mkdir -p "${4:-$default_out}" && readlink -f "${4:-$default_out}")

    if [ -z "${QOR_DRIVE_INSIDE:-}" ]; then
        exec env QOR_DRIVE_INSIDE=1 bash "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh" bash "$script" "$program" "$out"
    fi

    work=$(mktemp -d)
    home="$work/home"
    mkdir -p "$home"
    log="$out/program.log"
    rm -f "$out"/*.png "$log"
}

# Screenshots and screen probes (scripts/xshot.py) read only the area asked.
# Debian's interpreter is called directly, without the site packages: a
# version manager's shim first in PATH costs about a second per call.
xshot_python=/usr/bin/python3
[ -x "$xshot_python" ] || xshot_python=python3
xshot_script=$(readlink -f "$(dirname "${BASH_SOURCE[0]}")/xshot.py")
xshot() { "$xshot_python" -S "$xshot_script" "$@"; }

step=0
shot() {
    step=$((step + 1))
    sleep 0.4 # the window repaints after the event
    xshot png "$(printf '%s/%02d-%s.png' "$out" "$step" "$1")"
}

fail() {
    echo "$(basename "$0"): $*" >&2
    shot "failed"
    kill -TERM "$pid" 2> /dev/null || true
    exit 1
}

wait_for_log() {
    for _ in $(seq 1 600); do
        grep -qs "$1" "$log" && return 0
        kill -0 "$pid" 2> /dev/null || return 1
        sleep 0.1
    done
    return 1
}

click() { xdotool mousemove "$1" "$2" click 1; sleep 0.3; }

# Starts the program (PROGRAM, HOME, then extra environment) with the
# simulated instrument and waits for the link and the window; sets the
# geometry the steps below use: the editor's top left corner inside the
# program's window (below its own title bar with the options button) and the
# centre of the main controller, over which dialogs and choosers are centred.
start_program() {
    local program=$1 home=$2
    shift 2
    control="$work/control"
    mkdir -p "$control"
    (cd "$home" && exec env HOME="$home" LUMIVOR_SIM_CONTROL="$control" "$@" "$program" --simulated-instrument) > "$log" 2>&1 &
    pid=$!
    wait_for_log "Link ready after" || fail "the link did not get ready"
    window=$(xdotool search --sync --name '^Lumivor$' | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    ex=$((X + 4))
    ey=$((Y + 30))
    cx=$((ex + 700))
    cy=$((ey + 24 + 538))
    file_menu=24
    setup_menu=80
    windows_menu=215
}

menu() { click $((ex + $1)) $((ey + 12)); }

# The brightest value (0 to 1) of a screen area W x H at X, Y.
brightest() {
    xshot max "$1" "$2" "$3" "$4" 2> /dev/null
}

# Opens the File menu once its commands are enabled (their texts are drawn
# bright, disabled ones grey): until every slot has been read the menu is
# closed again and opened anew.
open_file_menu() {
    for attempt in $(seq 1 120); do
        menu $file_menu
        sleep 0.3
        awk -v b="$(brightest $((ex + 18)) $((ey + 52)) 40 12)" 'BEGIN { exit b > 0.8 ? 0 : 1 }' && return 0
        [ "$attempt" -eq 1 ] && shot "file-menu-waiting"
        xdotool key Escape
        sleep 0.5
    done
    fail "the File menu stayed disabled"
}

# File, Open: the chooser starts in the folder last used and must list the
# one patch file there; a click into its list, the Down and Return keys
# choose it; the slot chooser gets "Slot N" (1 to 4) and OK.
open_into_slot() {
    local slot=$1
    open_file_menu
    xdotool key Down Down Return
    sleep 1
    shot "open-chooser"
    click $((cx - 100)) $cy
    xdotool key Down Return
    sleep 1
    click $((cx - 39)) $((cy - 10 + 24 * (slot - 2)))
    shot "slot-chooser"
    xdotool key Return
    sleep 1
}

# Setup, its first item: true once the MIDI setup dialog shows. On a loaded
# machine the keys can come before the menu has opened, or a box that came
# late stands in front of the window: as a musician would, what stands is
# closed (by the command CLOSE_STANDING, by default a Problem box's OK) and
# the menu asked again.
open_midi_setup() {
    local close_standing=${1:-close_problem_box} attempt
    for attempt in 1 2 3; do
        menu $setup_menu
        sleep 0.3
        [ "$attempt" -eq 1 ] && shot "setup-menu"
        xdotool key Down Return
        wait_for_window '^Midi$' 8 > /dev/null && return 0
        shot "midi-setup-waiting-$attempt"
        window_shown '^Problem$' || xdotool key Escape
        $close_standing
    done
    return 1
}

close_problem_box() {
    window_shown '^Problem$' && close_box '^Problem$'
    return 0
}

tile_windows() {
    menu $windows_menu
    xdotool key Down Return
    sleep 0.5
}

# The program's window close button.
quit_program() { end_program; }

# Asks the simulated instrument inside the program (see QORSimulatorControl):
# one command per argument; prints the answers.
sim() {
    rm -f "$control/reply"
    printf '%s\n' "$@" > "$control/command.part"
    mv "$control/command.part" "$control/command"
    for _ in $(seq 1 100); do
        if [ -f "$control/reply" ]; then
            grep -v '^done$' "$control/reply" || true
            rm -f "$control/reply"
            return 0
        fi
        sleep 0.1
    done
    fail "the simulated instrument did not answer: $*"
}

# Waits until the instrument's four slots equal the model (edits go out paced).
expect_instrument_equals_model() {
    for _ in $(seq 1 50); do
        [ "$(sim check | grep -c 'equals the model')" -eq 4 ] && return 0
        sleep 0.2
    done
    sim check >&2
    fail "the instrument differs from the model${1:+ after $1}"
}

# Waits up to SECONDS (default 30) for a visible window whose title matches
# NAME (a regular expression) and prints its id; fails when none comes.
wait_for_window() {
    local name=$1 seconds=${2:-30} id
    for _ in $(seq 1 $((seconds * 10))); do
        id=$(xdotool search --onlyvisible --name "$name" 2> /dev/null | head -n 1)
        [ -n "$id" ] && echo "$id" && return 0
        kill -0 "$pid" 2> /dev/null || return 1
        sleep 0.1
    done
    return 1
}

# True while a visible window's title matches NAME.
window_shown() { [ -n "$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1)" ]; }

# The text a message box shows is written to the log as well: every line the
# log gained since LINES lines (taken with log_lines) that matches PATTERN.
log_lines() { wc -l < "$log"; }
log_since() { tail -n +$(($1 + 1)) "$log" | grep -E "$2" || true; }

# Closes the box whose title matches NAME with the Return key, as a musician
# presses its OK button, and waits until it has gone.
close_box() {
    local id
    id=$(wait_for_window "$1" 5) || return 1
    # A click on the box's title gives it the keys (there is no window manager
    # to do it), away from its buttons. On a loaded machine the click can come
    # before the box takes input, so it is given again while that box (not one
    # with the same title that follows it) still stands; xdotool minds that the
    # box is gone before the key is let go.
    local attempt box
    for attempt in $(seq 1 6); do
        box=$(xdotool getwindowgeometry --shell "$id" 2> /dev/null) || return 0
        xdotool mousemove $(($(sed -n 's/^X=//p' <<< "$box") + $(sed -n 's/^WIDTH=//p' <<< "$box") / 2)) \
            $(($(sed -n 's/^Y=//p' <<< "$box") + 12)) click 1
        sleep 0.2
        # Later tries also hand it the keyboard focus directly.
        [ "$attempt" -gt 1 ] && { xdotool windowfocus "$id" 2> /dev/null || true; }
        # The Return is for this box alone: a box that came in front of it
        # meanwhile (a lost link comes in front of any box) has the keys now,
        # and is not to be answered by a key meant for the one behind it.
        [ "$(xdotool getwindowfocus 2> /dev/null)" = "$id" ] && xdotool key Return
        for _ in $(seq 1 10); do
            box_shown "$1" "$id" || return 0
            sleep 0.1
        done
        xdotool key --window "$id" Return 2> /dev/null || true
    done
    box_shown "$1" "$id" || return 0
    echo "drive: the box $id ($1) still stands; visible windows:" >&2
    xdotool search --onlyvisible --name '.' 2> /dev/null | while read -r w; do
        echo "  $w $(xdotool getwindowname "$w" 2> /dev/null)" >&2
    done
    return 1
}

# True while the window ID with a title matching NAME is shown.
box_shown() { xdotool search --onlyvisible --name "$1" 2> /dev/null | grep -qx "$2"; }

# Quits with the window's close button, or with a termination request
# ("term": it quits the same way, and reaches the program whatever dialog
# stands), and waits for the end; sets $status to the program's exit status.
end_program() {
    if [ "${1:-}" = term ]; then
        kill -TERM "$pid" 2> /dev/null || true
    else
        click $((X + WIDTH - 21)) $((Y + 15))
    fi
    for i in $(seq 1 300); do
        kill -0 "$pid" 2> /dev/null || break
        # A click that came while a box was still leaving is refused, as the
        # box was modal: a musician whose window stays clicks again.
        if [ "$i" -eq 50 ] && [ "${1:-}" != term ] && window_shown '^Lumivor$'; then
            click $((X + WIDTH - 21)) $((Y + 15))
        fi
        sleep 0.1
    done
    kill -0 "$pid" 2> /dev/null && fail "the program did not quit"
    status=0
    wait "$pid" || status=$?
}

# What a screen area W x H at X, Y shows, as a checksum.
area_sum() {
    xshot rgb "$1" "$2" "$3" "$4" 2> /dev/null | md5sum | cut -d' ' -f1
}

# Waits until a screen area (X Y W H) shows something else than the checksum
# SUM taken before the command (a chooser or dialog drawn over it, or gone),
# then for one repaint more.
wait_for_area_change() {
    local sum=$1
    shift
    for _ in $(seq 1 150); do
        [ "$(area_sum "$@")" != "$sum" ] && { sleep 0.1; return 0; }
        sleep 0.1
    done
    fail "the screen did not change at $*"
}

# Waits until the instrument's slot (A to D) holds the patch of the file.
wait_slot_equals_file() {
    for _ in $(seq 1 100); do
        sim "compare-file $1 \"$2\"" | grep -q "^slot $1 equals" && return 0
        sleep 0.2
    done
    sim "compare-file $1 \"$2\"" >&2
    fail "slot $1 does not hold $2"
}

slot_letter() { printf "\\x$(printf %x $((64 + $1)))"; }

# File, Open: the chooser lists the files of the folder last used, sorted by
# name, 22 pixels a row; a click on row ROW (1 is the first) and the Return
# key open it; the slot chooser gets "Slot N" (1 to 4) and OK. Returns once
# the instrument holds that file in the slot.
open_row_into_slot() {
    local row=$1 slot=$2 file before
    file=$(ls "$home"/*.pch | sort -f | sed -n "${row}p")
    open_file_menu
    before=$(area_sum $((cx - 120)) $((cy - 272)) 240 16)
    xdotool key Down Down Return
    wait_for_area_change "$before" $((cx - 120)) $((cy - 272)) 240 16
    click $((cx - 200)) $((cy - 182 + 22 * (row - 1)))
    shot "open-row-$row"
    before=$(area_sum $((cx - 40)) $((cy - 45)) 80 20)
    xdotool key Return
    wait_for_area_change "$before" $((cx - 40)) $((cy - 45)) 80 20
    click $((cx - 39)) $((cy - 10 + 24 * (slot - 2)))
    shot "slot-chooser-$slot"
    xdotool key Return
    wait_slot_equals_file "$(slot_letter "$slot")" "$file"
}

# Drags with the left button held from X1 Y1 to X2 Y2 in ten moves.
drag() {
    xdotool mousemove "$1" "$2" mousedown 1
    for i in $(seq 1 10); do
        xdotool mousemove $(($1 + ($3 - $1) * i / 10)) $(($2 + ($4 - $2) * i / 10))
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 0.3
}

# The program's own saved state, from the standalone wrapper's settings file
# in the home folder (written when the program quits): the processor's state
# block, base64 in the framework's own form ("size.chars", six bits a
# character, least significant first), is decoded and the value of the
# attribute NAME of its element ELEMENT (default: the root) printed as it is.
saved_state() {
    python3 - "$home/.config/Lumivor.settings" "$1" "${2:-NMPatch}" << 'PYTHON'
import sys, xml.etree.ElementTree as ET
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
root = ET.parse(sys.argv[1]).getroot()
value = next(v.get("val") for v in root.iter("VALUE") if v.get("name") == "filterState")
size, chars = value.split(".", 1)
number = 0
for i, c in enumerate(chars):
    number |= table.index(c) << (6 * i)
block = number.to_bytes((len(chars) * 6 + 7) // 8, "little")[: int(size)]
length = int.from_bytes(block[4:8], "little")
state = ET.fromstring(block[8 : 8 + length].decode("utf-8"))
element = next(e for e in state.iter() if e.tag.lower() == sys.argv[3].lower())
sys.stdout.write(element.get(sys.argv[2], ""))
PYTHON
}

# The ids of the windows shown (popup menus are windows of their own).
shown_windows() { xdotool search --onlyvisible --name "" 2> /dev/null | sort | tr '\n' ' ' || true; }

# Waits until more than N windows are shown than in the list given (a menu,
# or a menu and its submenu, opened).
wait_for_more_windows() {
    local before
    before=$(($(wc -w <<< "$1") + ${2:-0}))
    for _ in $(seq 1 200); do
        [ "$(shown_windows | wc -w)" -gt "$before" ] && { sleep 0.1; return 0; }
        sleep 0.05
    done
    fail "no menu opened"
}

# A right click at X Y that opens a popup menu; returns once it is shown.
menu_click() {
    windows_before_menu=$(shown_windows)
    xdotool mousemove "$1" "$2" click 3
    wait_for_more_windows "$windows_before_menu"
}

# Keys that choose in the menu menu_click opened (Return, or "Down Return");
# returns once its windows have gone, so that the next click or drag finds
# the window under the pointer and not a menu still closing on a slow machine.
choose_in_menu() {
    local before
    before=$(wc -w <<< "$windows_before_menu")
    xdotool key "$@"
    for _ in $(seq 1 200); do
        [ "$(shown_windows | wc -w)" -le "$before" ] && return 0
        sleep 0.05
    done
    fail "the menu did not close"
}

# The Right key on an item of the menu menu_click opened, which holds a
# submenu; returns once the submenu is shown (it may have opened already
# under the pointer) with its first item highlighted.
open_submenu() {
    xdotool key Right
    wait_for_more_windows "$windows_before_menu" 1
}

# Waits until a screen area (X Y W H) shows the same in three looks a
# third of a second apart.
wait_for_area_stable() {
    local last="" same=0 now
    for _ in $(seq 1 60); do
        now=$(area_sum "$@")
        if [ "$now" = "$last" ]; then
            same=$((same + 1))
            [ "$same" -ge 2 ] && return 0
        else
            same=0
        fi
        last=$now
        sleep 0.33
    done
    fail "the screen did not settle at $*"
}
