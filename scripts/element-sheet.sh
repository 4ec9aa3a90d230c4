#!/usr/bin/env bash
# Draws the small faces of module panels (meters, LEDs, jacks, extra buttons,
# value read-outs) and, when the graph sheet tool is part of the build, every
# graph, into out/elements/, and puts them all on one captioned sheet:
# out/element-contact-sheet.png.
#   scripts/element-sheet.sh [build dir, default build-dev]
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/sheet-setup.sh

targets=(elementsheet)

if cmake --build "$build" --target help | grep '^graphsheet:' > /dev/null; then
    targets+=(graphsheet)
fi

cmake --build "$build" -j "$jobs" --target "${targets[@]}"

rm -rf out/elements
mkdir -p out/elements

draw "$build/tools/elementsheet/elementsheet" out/elements

if [[ " ${targets[*]} " == *" graphsheet "* ]]; then
    draw "$build/tools/graphsheet/graphsheet" out/elements
fi

# One cell per picture, captioned with its file name; every picture is scaled
# to fit its cell, so that the graphs (drawn at their own size) and the small
# faces (drawn four times larger) read alike.
montage -label '%t' -font DejaVu-Sans -pointsize 11 out/elements/*.png \
    -tile 6x -geometry '320x150+8+8' -background '#f4f4f0' out/element-contact-sheet.png
echo "out/element-contact-sheet.png ($(ls out/elements/*.png | wc -l) pictures)"
