#!/usr/bin/env bash
# Builds the embedded resources and draws all of them onto one sheet for
# review: out/resources-contact-sheet.png. Also writes each resource as a file
# of its own into out/resources/.
#   scripts/contact-sheet.sh [build dir, default build-dev]
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/sheet-setup.sh

cmake --build "$build" -j "$jobs" --target contactsheet catalogue-json
mkdir -p out/resources
python3 tools/resgen/resgen.py --patchtool "$build/tools/patchtool/catalogue-json" \
    --output out/resources/table.cpp --dump-dir out/resources
rm -f out/resources/table.cpp

draw "$build/tools/contactsheet/contactsheet" out/resources-contact-sheet.png
