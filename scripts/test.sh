#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/packages.sh

jobs=$(nproc)
build=build-test

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQOR_SANITIZE=address,undefined
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# Fuzzing
bash scripts/fuzz.sh
# (end Fuzzing)


# Thread sanitizer
# The link's threads (MIDI input, sender, simulated instrument) under ThreadSanitizer:
# a separate build of the link tests alone; ctest runs only what was built
# (the other executables would show up as *_NOT_BUILT entries).
tsan=build-tsan
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQOR_SANITIZE=thread -DQOR_BUILD_BENCHMARKS=OFF
cmake --build "$tsan" -j "$jobs" --target qor_link_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$tsan" --output-on-failure -j "$jobs" -E '_NOT_BUILT$'
# (end Thread sanitizer)
