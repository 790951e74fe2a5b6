#!/usr/bin/env python3
"""Where a study's processor time goes: its runs' cycles against the rest.

    bench/study_time_share.py BUILD_DIR [--runs N] [--cycles C]

Runs BUILD_DIR/app/batch/kivra-batch on a sweep of N runs (default 3000) of C
cycles (default 50) of the default world with one job, under `perf record -e
cpu-clock` with DWARF call chains, and sorts each sample of the processor's
time by what it was taken in: the runs' cycles, each run's start, the study's
work around its runs, the collection at the end.

Both sides of the share are measured in the same process at the same time, so
the speed of the machine, which on a shared virtual machine drifts by a fifth
from one minute to the next, cancels out; bench/study_bench.sh's share, which
times the cycles in another process, does not.

A sample counts for the first group, in the order below, that a function of
its call chain belongs to. A release build's symbols are enough (its unwind
tables give the chains); functions inlined into others count as those.
"""

import argparse
import collections
import os
import subprocess
import sys
import tempfile

# (group, the names any of which puts a sample there)
GROUPS = [
    ("the runs' cycles", ["play_rest_of_cycle", "build_turn_order"]),
    ("the collection at the end (verification, summary, database)", ["collect_summaries"]),
    ("each run's start: its first population", ["create_first_population", "start_run"]),
    ("preparing a run: its settings, its simulation made or reset", ["prepare_run", "make_simulation", "reset_simulation"]),
    ("the run's summary file", ["append_run_summary", "close_detailed_table"]),
    ("run.done and its batch made durable", ["mark_run_done", "DurableBatches"]),
    ("the run's folder, lock and check", ["make_run_folder", "lock_run", "FileLock", "verify_new_run", "verify_run"]),
    ("the rest (start of the process, the plan, the threads)", [""]),
]


def samples_of(perf_data):
    text = subprocess.run(["perf", "script", "-i", perf_data, "-F", "comm,ip,sym"], capture_output=True,
                          text=True, check=True).stdout
    for block in text.split("\n\n"):
        lines = [line.strip() for line in block.split("\n") if line.strip()]
        if not lines or not lines[0].startswith("kivra-batch"):
            continue
        # "ADDRESS SYMBOL" per frame, the innermost first
        yield [line.split(" ", 1)[1] if " " in line else line for line in lines[1:]]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=3000)
    parser.add_argument("--cycles", type=int, default=50)
    parser.add_argument("--frequency", type=int, default=999)
    parser.add_argument("--from-recording", metavar="PERF_DATA",
                        help="sort the samples of an earlier recording of the same sweep instead")
    args = parser.parse_args()
    batch = os.path.join(os.path.realpath(args.build), "app", "batch", "kivra-batch")
    frequency = args.frequency
    with tempfile.TemporaryDirectory() as work:
        settings = os.path.join(work, "default.ini")
        open(settings, "w").close()
        perf_data = args.from_recording or os.path.join(work, "perf.data")
        if not args.from_recording:
            subprocess.run(["perf", "record", "-q", "-e", "cpu-clock", "-F", str(frequency), "--call-graph",
                            "dwarf,16384", "-o", perf_data, batch, "--settings", settings, "--replicates",
                            str(args.runs), "--seed", "100", "--cycles", str(args.cycles), "--jobs", "1",
                            "--out", os.path.join(work, "study")], check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        counts = collections.Counter()
        total = 0
        for frames in samples_of(perf_data):
            total += 1
            for group, names in GROUPS:
                if any(name in frame for frame in frames for name in names):
                    counts[group] += 1
                    break
    if total == 0:
        sys.exit("perf recorded no samples of kivra-batch")
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    print(f"{args.runs} runs of {args.cycles} cycles, one job, {total} samples at {frequency} Hz "
          f"(load average {load})")
    for group, _ in GROUPS:
        ms_per_run = 1000.0 * counts[group] / frequency / args.runs
        print(f"  {group:<62} {100.0 * counts[group] / total:5.1f} %  {ms_per_run:6.3f} ms a run")
    cycles = counts[GROUPS[0][0]]
    collection = counts[GROUPS[1][0]]
    print(f"outside the runs' cycles: {100.0 * (total - cycles) / total:.1f} %; "
          f"without the collection at the end: {100.0 * (total - cycles - collection) / (total - collection):.1f} %")


if __name__ == "__main__":
    main()
