#!/usr/bin/env bash
# The random test of the program's window (tests/app/RandomWindowTest.cpp)
# over many seeds, several at once, each on a display of its own, beside busy
# processes that load the machine; names each failing seed with its log.
#
#   scripts/random-window.sh [-j JOBS] [-l BUSY] [-s STEPS] [-b BUILD] [-o OUT] SEEDS...
#
# SEEDS: numbers, ranges (1-200), "m" and a number (m7: steps among all the
# musician does, menus, choosers, the side panel and signals too) and the
# named sequences (point4 point5 point6 minimised lossduringreads sidepanel).
# JOBS seeds run at once (default 4), BUSY processes spin meanwhile
# (default 2), STEPS steps a random seed (default 20), BUILD the build folder
# (default build-test), OUT the folder of the logs (default
# BUILD/out/random-window). A failing seed runs again alone with
#   QOR_RANDOM_WINDOW_SEEDS=SEED bash scripts/xvfb.sh BUILD/tests/app/qor_random_window_tests
set -euo pipefail

jobs=4 busy=2 steps=20 build=build-test out=""
while getopts "j:l:s:b:o:" option; do
    case $option in
        j) jobs=$OPTARG ;;
        l) busy=$OPTARG ;;
        s) steps=$OPTARG ;;
        b) build=$OPTARG ;;
        o) out=$OPTARG ;;
        *) sed -n '2,15p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { sed -n '2,15p' "$0" >&2; exit 2; }

tests="$build/tests/app/qor_random_window_tests"
[ -x "$tests" ] || { echo "random-window: $tests is not built" >&2; exit 2; }
out=${out:-$build/out/random-window}
mkdir -p "$out"

seeds=()
for word in "$@"; do
    if [[ $word =~ ^(m?)([0-9]+)-m?([0-9]+)$ ]]; then
        for n in $(seq "${BASH_REMATCH[2]}" "${BASH_REMATCH[3]}"); do seeds+=("${BASH_REMATCH[1]}$n"); done
    else
        seeds+=("$word")
    fi
done

busy_pids=()
for _ in $(seq 1 "$busy"); do
    (while :; do :; done) &
    busy_pids+=($!)
done
stop_busy() {
    local busy_pid
    for busy_pid in "${busy_pids[@]}"; do kill "$busy_pid" 2> /dev/null || true; done
}
trap stop_busy EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QOR_RANDOM_WINDOW_STEPS=$steps

# A seed named again (to see how often it fails) keeps a log of each run.
run_seed() {
    local seed=$1 name=$2 started=$SECONDS status=0
    QOR_RANDOM_WINDOW_SEEDS=$seed timeout 1200 bash "$(dirname "$0")/xvfb.sh" "$tests" > "$out/$name.log" 2>&1 \
        || status=$?
    echo "$name $status $((SECONDS - started))" >> "$out/results"
    if [ "$status" -eq 0 ]; then
        echo "random-window: seed $seed passed in $((SECONDS - started)) s"
    else
        echo "random-window: seed $seed FAILED (status $status) in $((SECONDS - started)) s: $out/$name.log"
    fi
}

rm -f "$out/results"
started=$SECONDS
declare -A runs=()
for seed in "${seeds[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge $((jobs + busy)) ]; do
        wait -n || true
    done
    runs[$seed]=$((${runs[$seed]:-0} + 1))
    name="seed-$seed"
    [ "${runs[$seed]}" -gt 1 ] && name="seed-$seed-run${runs[$seed]}"
    run_seed "$seed" "$name" &
done
while [ "$(jobs -rp | wc -l)" -gt "$busy" ]; do
    wait -n || true
done

failed=$(awk '$2 != 0 { print $1 }' "$out/results")
echo "random-window: ${#seeds[@]} runs in $((SECONDS - started)) s; $(wc -w <<< "$failed") failed"
for name in $failed; do
    echo "--- $name ($out/$name.log):"
    grep -E -A2 "Failure" "$out/$name.log" | grep -vE "Failure|^Failed|^--" | head -n 4
    grep -qE "ERROR: (Address|Leak|Undefined)Sanitizer|runtime error:" "$out/$name.log" && echo "(the sanitizers reported a fault)"
done
[ -z "$failed" ]
