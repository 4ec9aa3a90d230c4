#!/usr/bin/env bash
# Builds the embedded resources and draws all of them onto one sheet for
# review: out/resources-contact-sheet.png. Also writes each resource as a file
# of its own into out/resources/.
#   scripts/contact-sheet.sh [build dir, default build-dev]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-dev}
jobs=${JOBS:-3}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
fi

cmake --build "$build" -j "$jobs" --target contactsheet patchtool
mkdir -p out/resources
python3 tools/resgen/resgen.py --patchtool "$build/tools/patchtool/patchtool" \
    --families src/model/QORModuleTable.cpp --output out/resources/table.cpp --dump-dir out/resources
rm -f out/resources/table.cpp

# The sheet is drawn off screen; a display is only needed if the framework asks for one.
if [ -n "${DISPLAY:-}" ] || ! command -v xvfb-run > /dev/null; then
    "$build/tools/contactsheet/contactsheet" out/resources-contact-sheet.png
else
    xvfb-run -a "$build/tools/contactsheet/contactsheet" out/resources-contact-sheet.png
fi
