#!/usr/bin/env bash
# Draws the face of every module type, with its default values and with values
# that move every control and graph, into out/gallery/<family>/, lays each
# family out on one contact sheet out/gallery-<family>.png (caption: type id and
# name), and some faces in their states on out/gallery-states.png.
#   scripts/gallery.sh [build dir, default build-dev]
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/sheet-setup.sh

cmake --build "$build" -j "$jobs" --target gallery
rm -rf out/gallery
mkdir -p out/gallery

draw "$build/tools/gallery/gallery" out/gallery

# sheet LISTING OUTPUT: one picture per "file|caption" line of the listing.
sheet() {
    local args=()
    while IFS='|' read -r file caption; do
        [ -n "$file" ] || continue
        args+=(-label "$caption" "$file")
    done < "$1"
    [ ${#args[@]} -gt 0 ] || return 0
    # Every tile as large as the largest face, so that captions line up.
    local size
    size=$(cut -d'|' -f1 "$1" | xargs identify -format '%w %h\n' | sort -n -k2 | tail -n 1 | tr ' ' x)
    montage "${args[@]}" -font DejaVu-Sans -pointsize 16 -background '#f4f4f0' -gravity north -extent "$size" \
        -tile 4x -geometry +12+12 "$2"
    echo "$2"
}

for listing in out/gallery/*.txt; do
    name=$(basename "$listing" .txt)
    sheet "$listing" "out/gallery-$name.png"
done
