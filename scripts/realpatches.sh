# Sourced by the scripts that read the real patch files. realpatches_dir
# [BUILD_DIR] prints their folder: QOR_REALPATCHES_DIR from the environment
# (the tests that run these scripts set it from the build's setting of that
# name), else that setting in BUILD_DIR's CMake cache, else the folder beside
# the project; it fails, saying how to point to them, when they are not there.
realpatches_dir() {
    local build=${1:-} dir=${QOR_REALPATCHES_DIR:-}
    local project
    project=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    if [ -z "$dir" ] && [ -n "$build" ] && [ -f "$build/CMakeCache.txt" ]; then
        dir=$(sed -n 's/^QOR_REALPATCHES_DIR:PATH=//p' "$build/CMakeCache.txt")
    fi
    [ -z "$dir" ] && dir="$project/../shared/realpatches"
    if [ ! -d "$dir" ]; then
        echo "no real patch files at $dir: set QOR_REALPATCHES_DIR to the folder that holds them" >&2
        return 1
    fi
    readlink -f "$dir"
}
