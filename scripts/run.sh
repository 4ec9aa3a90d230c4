#!/usr/bin/env bash
# Sets up the machine, builds the editor and runs it connected to the
# simulated instrument (no real instrument is needed): the standalone program
# started with --simulated-instrument. Packages are installed as root (directly
# or through sudo); the build and the program run as the invoking user. Without
# a display the program runs under Xvfb, a screenshot is saved once the link is
# ready, and the program is then asked to quit.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then
    bash scripts/packages.sh
else
    sudo bash scripts/packages.sh
fi

# Under sudo, build and run as the user who called it, not as root.
as_user=()
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    as_user=(sudo -u "$SUDO_USER" --preserve-env=DISPLAY,XAUTHORITY)
fi

build=build-run
"${as_user[@]}" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_BUILD_TESTS=OFF -DQOR_BUILD_BENCHMARKS=OFF
"${as_user[@]}" cmake --build "$build" -j "${QOR_JOBS:-$(nproc)}" --target Lumivor_Standalone patchtool syxtool instrument-sim

program="$build/src/app/Lumivor_artefacts/Release/Standalone/Lumivor"
echo "Review tools: $build/tools/patchtool/patchtool (dump, roundtrip, catalogue, format), $build/tools/syxtool/syxtool (upload, decode)."

if [ -n "${DISPLAY:-}" ]; then
    echo "Starting $program --simulated-instrument"
    exec "${as_user[@]}" "$program" --simulated-instrument
fi

# No display: an Xvfb server of its own; the screenshot shows the window once
# the link is ready, then the program is asked to quit (it saves its state).
mkdir -p out
[ ${#as_user[@]} -eq 0 ] || chown "$SUDO_USER" out
screenshot="$(pwd)/out/lumivor-screenshot.png"

"${as_user[@]}" bash scripts/xvfb.sh bash -c '
    set -u
    log=$(mktemp)
    "$1" --simulated-instrument > "$log" 2>&1 &
    pid=$!
    for _ in $(seq 1 600); do
        grep -q "Link ready after" "$log" && break
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done
    cat "$log"
    if grep -q "Link ready after" "$log"; then
        sleep 1 # the window repaints with what was read
        python3 "$3" png "$2"
        echo "Screenshot of the editor with the link ready: $2"
        status=0
    else
        echo "The link did not get ready." >&2
        status=1
    fi
    kill -TERM "$pid" 2> /dev/null
    wait "$pid"
    rm -f "$log"
    exit $status
' run-editor "$(pwd)/$program" "$screenshot" "$(pwd)/scripts/xshot.py"
