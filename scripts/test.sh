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

jobs=$(nproc)
logs=$(mktemp -d)

# Every test, with AddressSanitizer and UndefinedBehaviorSanitizer.
build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQOR_SANITIZE=address,undefined
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$jobs" | tee "$logs/main.log"

# The program itself, driven from outside with the real mouse and keyboard of
# a virtual display; the screenshots of its steps stay in out/drive-window.
bash scripts/drive-window.sh "$build/src/app/Lumivor_artefacts/Debug/Standalone/Lumivor" out/drive-window

# The threads of the link and of the editor core (MIDI input, sender,
# simulated instrument, a view holding a replaced patch), the module-type
# table built from two threads, and what reads the model they write (the
# module faces and controls, the processor and its restores, the editor
# window), under ThreadSanitizer: a separate build of those tests alone; ctest
# runs only what was built (the other executables would show up as *_NOT_BUILT
# entries, and the plug-in formats' tests, which run the built plug-ins and
# program, have nothing built to run here).
tsan=build-tsan
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQOR_SANITIZE=thread -DQOR_BUILD_BENCHMARKS=OFF
cmake --build "$tsan" -j "$jobs" --target qor_link_tests qor_catalogue_tests qor_editor_tests \
    qor_view_tests qor_graph_tests qor_module_face_tests qor_parameter_tests qor_face_tests \
    qor_app_tests qor_app_gui_tests qor_ui_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$tsan" --output-on-failure -j "$jobs" -E '_NOT_BUILT$|^Formats[.]' | tee "$logs/tsan.log"

# The frame parser, section decoder and patch-list parser under libFuzzer.
bash scripts/fuzz.sh

# One closing line for the whole run (ctest stops the script above on any failure).
total=0
for log in "$logs"/*.log; do
    n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
    total=$((total + ${n:-0}))
done
echo "tests: $total passed, 0 failed"
