#!/usr/bin/env bash
# Draws real patches in slot windows (the largest, cellularautomata.pch, and
# patches whose cables together take every colour) into out/slotwindows/: each window
# with its poly and its common area scrolled into view, each canvas as far as
# its modules reach, and beside them what each file holds, to check them by.
#   scripts/slotwindows.sh [build dir, default build-dev]
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/sheet-setup.sh

source scripts/realpatches.sh
patches=$(realpatches_dir "$build")
cmake --build "$build" -j "$jobs" --target slotwindows
rm -rf out/slotwindows
mkdir -p out/slotwindows

# The largest patch; one whose cables take six of the seven colours and one
# with white cables; one with modules in the common area; and a small one.
book="$patches/nord-modular-book"
files=("$book/cellularautomata.pch" "$book/OdyXFilterFX.pch" "$book/ReverbKT.pch" "$book/WarmReverbEP.pch"
    "$book/Juno6.pch")

draw "$build/tools/slotwindows/slotwindows" out/slotwindows "${files[@]}"
