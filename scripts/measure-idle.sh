#!/usr/bin/env bash
# Measures what the program costs while nothing changes, against what an empty
# window of the framework costs on the same screen over the same time: started
# with the simulated instrument, the four largest real patches are opened into
# slots A to D through the File menu (real mouse and keys on a virtual
# display), the four slot windows are tiled, an empty framework window
# (tools/emptywindow) is opened beside the program, and then both are left
# alone. Their processor time (in percent of one core) is read from /proc over
# the same 10 s, five times (QOR_IDLE_ROUNDS sets another count). Each round
# gives a ratio of the two read over the same time on the same processors, so
# a load that comes and goes moves both figures of a round alike; the median
# of the rounds' ratios is the ratio reported and checked, beside the medians
# of each figure, each thread's share and wake-ups and the program's resident
# memory. It fails when the program costs more than 1.3 times the empty
# window, or holds 250 MB or more. Both programs run on the processors the
# script was given: pinned with taskset to a few, they share the same ones.
# Build the program in Release for figures that mean anything (scripts/run.sh
# builds one in build-run). On a shared machine the other work still moves the
# ratio from run to run: measure more than once.
#
# The empty window is QOR_EMPTY_WINDOW when that is set, else the emptywindow
# target of the build folder the program lies in, built (with QOR_JOBS jobs,
# default 3) when needed. It is built with the same framework build and flags
# as the program: use a Release build of both.
#
# The virtual display is first made to look like a desktop's: a screen that
# refreshes at 60 Hz and a work area (tools/displaymode). The framework paces
# its windows' repaints by the screen's rate, and by 100 Hz of its own on a
# screen that tells none, which a virtual one does; QOR_DISPLAY_RATE sets
# another rate, or "none" to leave the display as it comes.
#
#   scripts/measure-idle.sh PROGRAM [OUTPUT_FOLDER]
set -euo pipefail

source "$(dirname "$0")/drive-common.sh"

# Found (and built) before the display is entered, so that a build's output
# is not mixed with the measurement's.
if [ -z "${QOR_DRIVE_INSIDE:-}" ]; then
    [ $# -ge 1 ] || { echo "usage: $0 PROGRAM [OUTPUT_FOLDER]" >&2; exit 2; }
    if [ -z "${QOR_EMPTY_WINDOW:-}" ]; then
        build=$(readlink -f "$(dirname "$1")")
        while [ "$build" != / ] && [ ! -f "$build/CMakeCache.txt" ]; do build=$(dirname "$build"); done
        [ -f "$build/CMakeCache.txt" ] || { echo "measure-idle: $1 lies in no build folder: set QOR_EMPTY_WINDOW" >&2; exit 1; }
        cmake --build "$build" -j "${QOR_JOBS:-3}" --target emptywindow > /dev/null || { echo "measure-idle: the empty window did not build in $build" >&2; exit 1; }
        QOR_EMPTY_WINDOW="$build/tools/emptywindow/emptywindow"
    fi
    [ -x "$QOR_EMPTY_WINDOW" ] || { echo "measure-idle: no empty window program at $QOR_EMPTY_WINDOW" >&2; exit 1; }
    QOR_EMPTY_WINDOW=$(readlink -f "$QOR_EMPTY_WINDOW")
    export QOR_EMPTY_WINDOW
fi

enter_display "$0" out/measure-idle "$@"

rate=${QOR_DISPLAY_RATE:-60}

if [ "$rate" != none ]; then
    c++ -O1 -o "$work/displaymode" "$(dirname "$0")/../tools/displaymode/displaymode.cpp" -lX11 -lXrandr
    "$work/displaymode" "$rate" > "$work/displaymode.out" &
    mode_pid=$!

    for _ in $(seq 1 50); do
        grep -qs ready "$work/displaymode.out" && break
        sleep 0.1
    done

    grep -qs ready "$work/displaymode.out" || { echo "measure-idle: the display took no refresh rate" >&2; exit 1; }
fi

start_program "$program" "$home"

# The largest patch files (those of the current format), largest first.
source "$(dirname "$0")/realpatches.sh"
patches=$(realpatches_dir)
mapfile -t largest < <(find "$patches" -name '*.pch' -not -path '*_not-v3.0*' -printf '%s\t%p\n' | sort -rn | head -n 4 | cut -f 2)

for slot in 1 2 3 4; do
    # The chooser lists the home folder, which holds a link to the one patch
    # to open (read where it is, never copied).
    rm -f "$home"/*.pch
    ln -s "${largest[$((slot - 1))]}" "$home/big$slot.pch"
    open_into_slot $slot
done

tile_windows
sleep 2 # the uploads of the four patches are over
shot "four-large-patches"
xdotool mousemove 0 0

# The empty window stands beside the program's: the program's window is moved
# to the screen's left edge, the empty one right of it.
xdotool windowmove "$window" 0 0
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
empty_x=$((X + WIDTH + 8))
"$QOR_EMPTY_WINDOW" "$empty_x" "$Y" 400 300 > "$work/emptywindow.log" 2>&1 &
empty_pid=$!
wait_for_window '^Empty window$' 30 > /dev/null || fail "the empty window did not show"
sleep 2
shot "beside-an-empty-window"

# The pointer rests on the screen's bottom right corner, over neither window.
eval "$(xdotool getdisplaygeometry --shell)"
xdotool mousemove $((WIDTH - 1)) $((HEIGHT - 1))
eval "$(xdotool getwindowgeometry --shell "$window")"
sleep 1

# One interval: each process's processor time and each of its threads', from
# the scheduler's own count (nanoseconds, finer than the ticks of stat), and
# their wake-ups (the times a thread gave up the processor to wait). Prints
# "process KEY PERCENT WAKEUPS_PER_S" for the program and the empty window,
# and "thread KEY:NAME PERCENT WAKEUPS_PER_S" for their threads (the one that
# started the process is "message"; threads of the same name are summed).
measure_interval() {
    python3 - "$1" "$pid" "$empty_pid" << 'PYTHON'
import os, sys, time

seconds = float(sys.argv[1])
processes = {"program": int(sys.argv[2]), "empty": int(sys.argv[3])}

def threads(pid):
    found = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = "message" if int(tid) == pid else f.read().strip().replace(" ", "_")
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                ns = int(f.read().split()[0])
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                switches = sum(int(l.split()[1]) for l in f if l.startswith("voluntary_ctxt_switches"))
        except (FileNotFoundError, ProcessLookupError):
            continue
        found[tid] = (name, ns, switches)
    return found

before = {k: threads(p) for k, p in processes.items()}
start = time.monotonic()
time.sleep(seconds)
after = {k: threads(p) for k, p in processes.items()}
elapsed = time.monotonic() - start

for key in processes:
    per_name = {}
    for tid, (name, ns, switches) in after[key].items():
        was = before[key].get(tid, (name, 0, 0))
        total = per_name.setdefault(name, [0, 0])
        total[0] += ns - was[1]
        total[1] += switches - was[2]
    cpu = sum(t[0] for t in per_name.values())
    wakeups = sum(t[1] for t in per_name.values())
    print(f"process {key} {100 * cpu / 1e9 / elapsed:.3f} {wakeups / elapsed:.0f}")
    for name, (ns, switches) in per_name.items():
        print(f"thread {key}:{name} {100 * ns / 1e9 / elapsed:.3f} {switches / elapsed:.0f}")
PYTHON
}

rounds=${QOR_IDLE_ROUNDS:-5}
for round in $(seq 1 "$rounds"); do
    measure_interval 10 > "$work/round$round"
done
rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
empty_rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$empty_pid/status")

kill "$empty_pid"
wait "$empty_pid" 2> /dev/null || true
quit_program
if [ "$rate" != none ]; then kill "$mode_pid"; fi

# The median of the rounds, of each figure on its own.
median() {
    cat "$work"/round* | awk -v kind="$1" -v name="$2" -v field="$3" '$1 == kind && $2 == name { print $field }' |
        sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

program_cpu=$(median process program 3)
empty_cpu=$(median process empty 3)
# Each round's ratio, and their median.
ratio=$(for f in "$work"/round*; do
    awk '$1 == "process" && $2 == "program" { p = $3 } $1 == "process" && $2 == "empty" { e = $3 }
         END { printf "%.4f\n", (e > 0 ? p / e : 999) }' "$f"
done | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
rounds_ratios=$(for r in $(seq 1 "$rounds"); do
    awk '$1 == "process" && $2 == "program" { p = $3 } $1 == "process" && $2 == "empty" { e = $3 }
         END { printf "%.2f ", (e > 0 ? p / e : 999) }' "$work/round$r"
done)
rss=$(awk -v k="$rss_kb" 'BEGIN { printf "%.1f", k / 1024 }')
empty_rss=$(awk -v k="$empty_rss_kb" 'BEGIN { printf "%.1f", k / 1024 }')

echo "Patches: ${largest[*]}"
echo "Idle with four slot windows, the screen's refresh rate $rate, the median of $rounds intervals of 10 s:"
printf '  program:      %6.2f%% of one core, %4.0f wake-ups a second, %s MB resident\n' "$program_cpu" "$(median process program 4)" "$rss"
printf '  empty window: %6.2f%% of one core, %4.0f wake-ups a second, %s MB resident\n' "$empty_cpu" "$(median process empty 4)" "$empty_rss"
echo "  ratio: $ratio (the median of the rounds' ratios: ${rounds_ratios% })"
echo "Their threads (each figure the median of its own):"
cat "$work"/round* | awk '$1 == "thread" { print $2 }' | sort -u | while read -r name; do
    printf '  %-28s %6.2f%% %5.0f wake-ups a second\n' "$name" "$(median thread "$name" 3)" "$(median thread "$name" 4)"
done | sort -k1,1 -s | sort -t: -k1,1r -s
rm -rf "$work"

awk -v q="$ratio" -v r="$rss" 'BEGIN { exit (q <= 1.3 && r < 250) ? 0 : 1 }' ||
    { echo "measure-idle: over 1.3 times the empty window's cost, or 250 MB or more" >&2; exit 1; }
