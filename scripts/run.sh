#!/usr/bin/env bash
# Sets up the machine, builds the project and runs what stands of it: the
# system's instrument link connecting to the simulated instrument (no real
# instrument is configured; the editor window comes later).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/packages.sh

build=build-run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_BUILD_TESTS=OFF -DQOR_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$(nproc)"

sim="$build/tools/instrument-sim/instrument-sim"
patches=../shared/realpatches/nord-modular-book

if [ -d "$patches" ]; then
    "$sim" "$patches/6db_filter.pch" "$patches/808_cymbal.pch" "$patches/909Snare.pch" "$patches/Arp2600.pch" --memory "$patches"
else
    "$sim"
fi

echo
echo "Review tools: $build/tools/patchtool/patchtool (dump, roundtrip, catalogue), $build/tools/syxtool/syxtool (upload, decode)."
