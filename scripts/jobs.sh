# Sourced by the build scripts. job_count [LIMIT [RESERVE_KB]]: one job per core
# (at most LIMIT), but no more than the free memory holds, less RESERVE_KB
# kept for something else; compiling one of the framework's modules with a
# sanitizer takes up to about 2 GB. A small machine builds slower rather than
# running out of memory.
job_count() {
    local limit=${1:-0} reserve_kb=${2:-0}
    local free_kb count by_memory
    free_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
    by_memory=$(((free_kb - reserve_kb) / (2 * 1024 * 1024)))
    count=$(nproc)
    [ "$limit" -gt 0 ] && [ "$limit" -lt "$count" ] && count=$limit
    [ "$by_memory" -lt "$count" ] && count=$by_memory
    [ "$count" -lt 1 ] && count=1
    echo "$count"
}

# test_job_count [MB_PER_TEST]: how many tests run at once. Most of the tests
# spend much of their time waiting (on the link's pacing and time-outs, on the
# programs and displays they start): on 2 cores, 3 at once kept the cores half
# busy, and the run took as long as its tests' times added up, divided by 3.
# Two and a half as many as there are cores keep them busy; no more than the
# free memory holds, at MB_PER_TEST (default 1536, an AddressSanitizer test
# process at most) each.
test_job_count() {
    local per_test_kb=$((${1:-1536} * 1024))
    local free_kb count by_memory
    free_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
    by_memory=$((free_kb / per_test_kb))
    count=$(($(nproc) * 5 / 2))
    [ "$by_memory" -lt "$count" ] && count=$by_memory
    [ "$count" -lt 1 ] && count=1
    echo "$count"
}
