#!/usr/bin/env bash
# Sets up the machine, checks the formatting, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test; then runs the link's tests
# again under ThreadSanitizer and fuzzes the receive path.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/packages.sh

# The sources as clang-format-14 leaves them (.clang-format describes the
# code as written); any difference fails the run before anything is built.
find src tools tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 \
    | sort -z | xargs -0 clang-format-14 --dry-run --Werror

source scripts/jobs.sh

# The logs of this run (each also shown as it is written), removed when the
# run ends, whether it passes or fails.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# Each step with the time since the run began (scripts/slowest.sh shows more).
step() {
    echo "== $1 ($((SECONDS / 60)) min $((SECONDS % 60)) s)"
}

# The sanitizer builds are compiled by clang, which compiles this code at
# about twice the speed of GCC without optimisation, keep line tables alone
# for their debug information (the reports still name file and line) and link
# with the LLVM linker: builds that are compiled and linked once and run once.
quick=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
    -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only)
for kind in EXE SHARED MODULE; do
    quick+=("-DCMAKE_${kind}_LINKER_FLAGS=-fuse-ld=lld")
done

# Every test, with AddressSanitizer and UndefinedBehaviorSanitizer.
build=build-test
step "AddressSanitizer build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQOR_SANITIZE=address,undefined "${quick[@]}"
cmake --build "$build" -j "$(job_count)"

# The threads of the link and of the editor core (MIDI input, sender,
# simulated instrument, the editor's lock around the model they write and
# read, the random edits with faults) and the module-type table built from two
# threads, under ThreadSanitizer: a build of those layers and their tests
# alone, without the framework's windows (QOR_BUILD_GUI off), which would
# double what this build compiles and runs.
tsan=build-tsan

# The ThreadSanitizer and fuzzing builds compile while the tests run: those
# spend much of their time waiting (on the link's pacing, on the programs they
# start), and the builds, at the lowest priority, take only the time the tests
# leave; the fuzzing build goes on beside the ThreadSanitizer tests. Memory for
# a test process or two stays free.
step "ThreadSanitizer and fuzzing builds start beside the tests"
# In a process group of their own, so that a failing test ends them too.
set -m
(
    set -e
    cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQOR_SANITIZE=thread -DQOR_BUILD_BENCHMARKS=OFF \
        -DQOR_BUILD_GUI=OFF "${quick[@]}"
    nice -n 19 cmake --build "$tsan" -j "$(job_count 0 $((2 * 1024 * 1024)))"
    touch "$logs/tsan.built"
    QOR_FUZZ_BUILD_ONLY=1 nice -n 19 bash scripts/fuzz.sh
) >"$logs/builds.out" 2>&1 &
builds=$!
set +m
trap 'kill -- -"$builds" 2>/dev/null || true; rm -rf "$logs"' EXIT

# Shows the builds' output and fails the run, for the build named.
builds_failed() {
    cat "$logs/builds.out"
    echo "the $1 build failed" >&2
    exit 1
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
step "AddressSanitizer tests"
ctest --test-dir "$build" --output-on-failure -j "$(test_job_count)" | tee "$logs/main.log"

step "waiting for the ThreadSanitizer build"
until [ -f "$logs/tsan.built" ]; do
    if ! kill -0 "$builds" 2> /dev/null; then
        # The builds ended: unless the mark came since the last look, the
        # ThreadSanitizer build failed.
        [ -f "$logs/tsan.built" ] && break
        wait "$builds" || true
        builds_failed ThreadSanitizer
    fi
    sleep 2
done

step "ThreadSanitizer tests"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$tsan" --output-on-failure -j "$(test_job_count 2560)" | tee "$logs/tsan.log"

step "waiting for the fuzzing build"
wait "$builds" || builds_failed fuzzing
trap 'rm -rf "$logs"' EXIT

# The frame parser, section decoder and patch-list parser under libFuzzer.
step "fuzzing"
bash scripts/fuzz.sh
step "done"

# One closing line for the whole run (ctest stops the script above on any failure).
total=0
for log in "$logs"/*.log; do
    n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
    total=$((total + ${n:-0}))
done
echo "tests: $total passed, 0 failed (a GoogleTest suite, a seed of the random edits or a program test each)"
