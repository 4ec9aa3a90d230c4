#!/usr/bin/env bash
# Prints the slowest build steps (from Ninja's log) and the slowest tests (from
# CTest's log) of the last run in each build directory, so that a change can
# see what it costs.
#
#   bash scripts/slowest.sh [-n COUNT] [BUILD_DIR...]
#
# Without directories: build-test, build-tsan and build-fuzz, those that exist.
set -euo pipefail
cd "$(dirname "$0")/.."

count=15
if [ "${1:-}" = "-n" ]; then
    count=$2
    shift 2
fi

dirs=("$@")
if [ ${#dirs[@]} -eq 0 ]; then
    for dir in build-test build-tsan build-fuzz; do
        [ -d "$dir" ] && dirs+=("$dir")
    done
fi

if [ ${#dirs[@]} -eq 0 ]; then
    echo "no build directory (run bash scripts/test.sh first)" >&2
    exit 1
fi

python3 - "$count" "${dirs[@]}" <<'EOF'
import os
import re
import sys

count = int(sys.argv[1])


def build_steps(path):
    """The steps of the last Ninja run: one per edge (an edge with several
    outputs is logged once per output), as (milliseconds, start, end, first
    output), and the run's time from its first start to its last end."""
    lines = []
    with open(path) as log:
        for line in log:
            if line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 5:
                lines.append((int(fields[0]), int(fields[1]), int(fields[2]), fields[3], fields[4]))

    # Ninja logs each step as it ends, its times counted from the start of its
    # own run, and a later entry for an output replaces an earlier one. The
    # order alone does not tell the runs apart: CMake has Ninja rewrite the
    # log (`ninja -t recompact`) whenever it generates the build files again,
    # and the rewritten log holds each output once in no order of time. An
    # output's time of change (nanoseconds, on the clock) less the step's end
    # (milliseconds from its run's start) gives when that run began, the same
    # for every step of it within a moment; steps are put in runs by that,
    # and where a step left no file behind, by the run of the step before it.
    latest = {}
    for start, end, mtime, output, command_hash in lines:
        latest.pop(output, None)
        latest[output] = (start, end, mtime, command_hash)

    began = []
    previous = None
    for output, (start, end, mtime, command_hash) in latest.items():
        if mtime > 0:
            previous = mtime // 1000000 - end
        began.append((previous, start, end, output, command_hash))

    # Runs a second or more apart are separate: within one, the estimates differ
    # only by the moments between a file's last write and the step's end.
    known = sorted({b for b, *_ in began if b is not None})
    run_of = {}
    run = -1
    for i, b in enumerate(known):
        if i == 0 or b - known[i - 1] > 1000:
            run += 1
        run_of[b] = run
    runs = [[] for _ in range(run + 1)] or [[]]
    for b, start, end, output, command_hash in began:
        runs[run_of[b] if b is not None else 0].append((start, end, output, command_hash))

    # A run that only regenerated the build files (a later `ninja -n`, say) is
    # not the last run.
    regenerating = ("build.ninja", "cmake.verify_globs")
    built = [run for run in runs if any(not output.endswith(regenerating) for _, _, output, _ in run)]
    last = built[-1] if built else []
    steps = {}
    for start, end, output, command_hash in last:
        steps.setdefault((start, end, command_hash), output)
    run = [(end - start, start, end, output) for (start, end, _), output in steps.items()]
    wall = (max(e for _, _, e, _ in run) - min(s for _, s, _, _ in run)) if run else 0
    return run, wall


def test_times(path):
    """(seconds, name) of every test in CTest's log of the last run."""
    times = []
    name = None
    with open(path, errors="replace") as log:
        for line in log:
            started = re.match(r"^\d+/\d+ Test: (.*)$", line)
            if started:
                name = started.group(1).strip()
                continue
            took = re.match(r"^Test time =\s*([0-9.]+) sec", line)
            if took and name:
                times.append((float(took.group(1)), name))
                name = None
    return times


for directory in sys.argv[2:]:
    print(f"== {directory}")
    ninja_log = os.path.join(directory, ".ninja_log")
    if os.path.exists(ninja_log):
        run, wall = build_steps(ninja_log)
        total = sum(step[0] for step in run)
        print(f"build: {len(run)} steps, {wall / 1000:.0f} s from first start to last end, "
              f"{total / 1000:.0f} s of steps together")
        for ms, _, _, output in sorted(run, reverse=True)[:count]:
            print(f"  {ms / 1000:8.1f} s  {output}")
    else:
        print("build: no Ninja log")

    test_log = os.path.join(directory, "Testing", "Temporary", "LastTest.log")
    if os.path.exists(test_log):
        times = test_times(test_log)
        total = sum(t for t, _ in times)
        print(f"tests: {len(times)} run, {total:.0f} s of tests together")
        for seconds, name in sorted(times, reverse=True)[:count]:
            print(f"  {seconds:8.1f} s  {name}")
    else:
        print("tests: no CTest log")
    print()
EOF
