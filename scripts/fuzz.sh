#!/usr/bin/env bash
# Fuzzes the receive path of the instrument link (the frame parser, the section
# decoder and the patch-memory list parser) and the patch-file reader, whose
# saved text must read back the same, each for FUZZ_SECONDS (default 30),
# built with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# in a build directory of its own. A crash or a sanitizer report fails.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
build=build-fuzz
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DQOR_SANITIZE=fuzzer-no-link,address,undefined \
    -DQOR_BUILD_TESTS=OFF -DQOR_BUILD_BENCHMARKS=OFF -DQOR_BUILD_FUZZERS=ON
cmake --build "$build" -j "$jobs" --target FrameParserFuzzer SectionDecoderFuzzer PatchListFuzzer PatchFileFuzzer StateFuzzer

corpus="$build/corpus"
python3 fuzz/make_seeds.py "$corpus"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The real patch files seed the patch-file target where they lie: libFuzzer
# reads every folder it is given but writes new inputs only to the first.
realpatches=$(cd .. && pwd)/shared/realpatches
if [ ! -d "$realpatches" ]; then
    echo "no real patch files at $realpatches" >&2
    exit 1
fi

for target in FrameParserFuzzer SectionDecoderFuzzer PatchListFuzzer PatchFileFuzzer StateFuzzer; do
    echo "fuzzing $target for $seconds s"
    mkdir -p "$corpus/$target" "$build/artifacts/$target"
    seeds=()
    [ "$target" = PatchFileFuzzer ] && seeds=("$realpatches")
    "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$target/" "$corpus/$target" "${seeds[@]}"
done

echo "fuzzing found no crash"
