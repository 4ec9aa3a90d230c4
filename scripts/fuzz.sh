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
source scripts/jobs.sh
jobs=$(job_count 4)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DQOR_SANITIZE=fuzzer-no-link,address,undefined \
    -DQOR_BUILD_TESTS=OFF -DQOR_BUILD_BENCHMARKS=OFF -DQOR_BUILD_GUI=OFF -DQOR_BUILD_FUZZERS=ON
cmake --build "$build" -j "$jobs" --target FrameParserFuzzer SectionDecoderFuzzer PatchListFuzzer PatchFileFuzzer StateFuzzer KeptRecordFuzzer

# QOR_FUZZ_BUILD_ONLY=1: build the fuzzers and stop (the test command builds
# them while other tests run, and fuzzes afterwards).
[ "${QOR_FUZZ_BUILD_ONLY:-0}" = 1 ] && exit 0

corpus="$build/corpus"
python3 fuzz/make_seeds.py "$corpus"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The real patch files seed the patch-file target where they lie: libFuzzer
# reads every folder it is given but writes new inputs only to the first.
source scripts/realpatches.sh
realpatches=$(realpatches_dir "$build")

# One fuzzer is one process on one core. On a machine with cores to spare
# several run at once, each for its full time: one for every two cores (two
# side by side on 2 cores each ran 10 to 35% fewer inputs than one alone), and
# no more than the memory holds (libFuzzer lets each grow to 2 GB). Their
# output is shown once each has ended.
fuzz() {
    local target=$1
    local seeds=()
    [ "$target" = PatchFileFuzzer ] && seeds=("$realpatches")
    # A saved state's slow shapes (siblings, texts or attributes by the ten
    # thousand) are hundreds of kilobytes: its inputs may be that large from
    # the first run (not grown slowly towards it), and one that takes more
    # than a few seconds, even with the sanitizers' cost, is reported.
    local options=()
    [ "$target" = StateFuzzer ] && options=(-max_len=400000 -len_control=0 -timeout=5)
    local status=0
    "$build/fuzz/$target" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$target/" "$corpus/$target" "${seeds[@]}" \
        >"$build/logs/$target.log" 2>&1 || status=$?
    echo "$status" >"$build/logs/$target.status"
}

targets=(FrameParserFuzzer SectionDecoderFuzzer PatchListFuzzer PatchFileFuzzer StateFuzzer KeptRecordFuzzer)
at_once=$(job_count $(($(nproc) / 2)))
rm -rf "$build/logs"
mkdir -p "$build/logs"

for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do
        wait -n || true
    done
    echo "fuzzing $target for $seconds s"
    mkdir -p "$corpus/$target" "$build/artifacts/$target"
    fuzz "$target" &
done
wait

failed=0
for target in "${targets[@]}"; do
    echo "== $target"
    cat "$build/logs/$target.log"
    if [ "$(cat "$build/logs/$target.status")" != 0 ]; then
        echo "$target failed" >&2
        failed=1
    fi
done

[ "$failed" = 0 ] || exit 1
echo "fuzzing found no crash"
