# Sourced by the picture-sheet scripts, from the project's folder: takes the
# build folder from the script's first argument (default build-dev; a new one
# is configured as a Debug build) and the job count from JOBS, and offers
# draw, which runs a drawing program with a display.

build=${1:-build-dev}
jobs=${JOBS:-2}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
fi

# The pictures are drawn off screen; a display is only needed if the framework asks for one.
draw() {
    if [ -n "${DISPLAY:-}" ] || ! command -v Xvfb > /dev/null; then
        "$@"
    else
        bash scripts/xvfb.sh "$@"
    fi
}
