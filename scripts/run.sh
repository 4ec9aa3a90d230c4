#!/usr/bin/env bash
# Sets up the machine, builds the project and runs what stands of it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/packages.sh

build=build-run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

echo "Built the model, the module catalogue and the instrument link."
echo "The editor window is not built yet; the review tools are in $build/tools."
