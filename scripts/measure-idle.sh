#!/usr/bin/env bash
# Measures what the program costs while nothing changes: started with the
# simulated instrument, the four largest real patches are opened into slots
# A to D through the File menu (real mouse and keys on a virtual display),
# the four slot windows are tiled, and then the program is left alone. Its
# processor time over 10 s (in percent of one core) and its resident memory
# are read from /proc. Build the program in Release for figures that mean
# anything (scripts/run.sh builds one in build-run).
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

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(cpu_ticks)
start=$(date +%s.%N)
sleep 10
after=$(cpu_ticks)
end=$(date +%s.%N)
rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")

cpu=$(awk -v t=$((after - before)) -v hz="$ticks" -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", 100 * t / hz / (e - s) }')
rss=$(awk -v k="$rss_kb" 'BEGIN { printf "%.1f", k / 1024 }')

quit_program
if [ "$rate" != none ]; then kill "$mode_pid"; fi
rm -rf "$work"

echo "Patches: ${largest[*]}"
echo "Idle for 10 s with four slot windows (the screen's refresh rate: $rate): ${cpu}% of one core, ${rss} MB resident"
awk -v c="$cpu" -v r="$rss" 'BEGIN { exit (c < 2 && r < 250) ? 0 : 1 }' || { echo "measure-idle: over 2% of a core or 250 MB" >&2; exit 1; }
