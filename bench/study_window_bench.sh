#!/bin/bash
# A study run from the study window against the same study run by kivra-batch,
# on all cores: the longest time the windows' event loop was blocked while the
# runs were under way and at the end (the report), and the runs per second of
# each side to the runner's end (the runs and the summary's collection, the
# report left out; kivra-batch's to its exit, its start included).
# The two sides run one after the other, REPEATS times, each into a new
# folder, so that a change in the machine's load falls on both; medians and
# spread.
#
#   bench/study_window_bench.sh BUILD [REPEATS] [CYCLES]   (default 3, 6000)
#
# The study is the example of examples/ (18 runs) with CYCLES cycles a run.
#
#   bench/study_window_bench.sh BUILD --open-folder STUDY_FOLDER [REPEATS]
#
# opens a study's folder (made beforehand, say by kivra-batch --replicates
# 10000) as Open Study Folder… opens it, REPEATS times: the longest block of
# the windows' event loop until the window says where the folder stands.
# The window runs offscreen (QT_QPA_PLATFORM=offscreen) unless DISPLAY is set.
set -eu
BUILD=$(realpath "$1")
HERE=$(dirname "$(realpath "$0")")
BATCH=$BUILD/app/batch/kivra-batch
WINDOW=$BUILD/bench/kivra-study-window-bench
JOBS=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen

median_and_spread() {  # numbers on stdin
  sort -g | awk '{v[NR] = $1} END {printf "median %.2f (min %.2f, max %.2f, %d repetitions)", \
    (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1], v[NR], NR}'
}
field() { awk -v f="$1" '{for (i = 1; i < NF; i++) if ($i == f) print $(i + 1)}' "$2"; }

if [ "${2:-}" = "--open-folder" ]; then
  FOLDER=$3
  REPEATS=${4:-3}
  echo "machine: $JOBS cores; folder: $FOLDER"
  for i in $(seq "$REPEATS"); do
    echo "repetition $i: load average $(cut -d' ' -f1-3 /proc/loadavg)"
    "$WINDOW" --open-folder "$FOLDER" 2> /dev/null | tee -a "$work/open"
  done
  echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "the call, Open Study Folder… (ms): $(field call_ms "$work/open" | median_and_spread)"
  echo "longest block until the window says where the folder stands (ms): $(field longest_block_ms "$work/open" |
    median_and_spread)"
  echo "seconds until it says so: $(field seconds_to_standing "$work/open" | median_and_spread)"
  exit 0
fi

REPEATS=${2:-3}
CYCLES=${3:-6000}
sed "s/^cycles = .*/cycles = $CYCLES/" "$HERE/../examples/norms_against_metanorms.kivrastudy" > "$work/bench.kivrastudy"

echo "machine: $JOBS cores; study: 18 runs of $CYCLES cycles, $JOBS jobs"
for i in $(seq "$REPEATS"); do
  echo "repetition $i: load average $(cut -d' ' -f1-3 /proc/loadavg)"
  "$WINDOW" "$work/bench.kivrastudy" "$work/window_$i" "$JOBS" | tee -a "$work/window"
  start=$(date +%s.%N)
  "$BATCH" --study "$work/bench.kivrastudy" --out "$work/batch_$i" --jobs "$JOBS" > /dev/null 2>&1
  end=$(date +%s.%N)
  awk "BEGIN {printf \"kivra-batch runs 18 seconds %.3f runs_per_second %.3f\n\", $end - $start, 18 / ($end - $start)}" |
    tee -a "$work/batch"
  # Both sides ran the same runs: their detailed tables are the same bytes.
  cmp -s "$work/window_$i/run_0017/kivradet.dat" "$work/batch_$i/run_0017/kivradet.dat" ||
    { echo "the two sides' tables differ"; exit 1; }
  rm -rf "$work/window_$i" "$work/batch_$i"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "window, longest block during the runs (ms): $(field longest_block_during_runs_ms "$work/window" | median_and_spread)"
echo "window, longest block at the end, the report (ms): $(field longest_block_at_end_ms "$work/window" | median_and_spread)"
echo "window, seconds to the end with the report: $(field seconds_with_report "$work/window" | median_and_spread)"
echo "window, runs per second: $(field runs_per_second "$work/window" | median_and_spread)"
echo "kivra-batch, runs per second: $(field runs_per_second "$work/batch" | median_and_spread)"
paste <(field runs_per_second "$work/window") <(field runs_per_second "$work/batch") |
  awk '{print $1 / $2}' | { echo -n "window / kivra-batch, per repetition: "; median_and_spread; echo; }
