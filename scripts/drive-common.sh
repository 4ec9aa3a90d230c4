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
        exec env QOR_DRIVE_INSIDE=1 xvfb-run -a -s "-screen 0 1920x1200x24" bash "$script" "$program" "$out"
    fi

    work=$(mktemp -d)
    home="$work/home"
    mkdir -p "$home"
    log="$out/program.log"
    rm -f "$out"/*.png "$log"
}

step=0
shot() {
    step=$((step + 1))
    sleep 0.4 # the window repaints after the event
    import -window root "$(printf '%s/%02d-%s.png' "$out" "$step" "$1")"
}

fail() {
    echo "$(basename "$0"): $*" >&2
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
    (cd "$home" && exec env HOME="$home" "$@" "$program" --simulated-instrument) > "$log" 2>&1 &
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

# File, Open: the chooser starts in the folder last used and must list the
# one patch file there; a double click chooses it; the slot chooser gets
# "Slot N" (1 to 4) and OK. The File menu's items stay disabled until every
# slot has been read: until then the menu is closed again and asked anew.
open_into_slot() {
    local slot=$1 row_x=$((cx - 213)) row_y=$((cy - 181)) empty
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
    xdotool mousemove $row_x $row_y click --repeat 2 --delay 80 1
    sleep 1
    click $((cx - 39)) $((cy - 10 + 24 * (slot - 2)))
    shot "slot-chooser"
    xdotool key Return
    sleep 1
}

tile_windows() {
    menu $windows_menu
    xdotool key Down Return
    sleep 0.5
}

# The program's window close button.
quit_program() {
    click $((X + WIDTH - 21)) $((Y + 15))
    for _ in $(seq 1 300); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2> /dev/null && fail "the program did not quit"
    wait "$pid" || true
}
