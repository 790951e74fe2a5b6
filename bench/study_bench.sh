#!/bin/bash
# What a study costs beside its runs' own cycles, and how it scales with the
# number of jobs. Any build can be measured, an older one too, so that the
# figures can be compared; the study folders go to TMPDIR (default /tmp), a
# local disk.
#
#   bench/study_bench.sh BUILD overhead [RUNS]   (default 10000)
#   bench/study_bench.sh BUILD scaling [REPEATS] (default 7)
#
# overhead: a sweep of RUNS runs of 50 cycles of the default world (an empty
#   settings file) with one job: its wall time and peak memory; the same runs
#   played by kivra-study-runs in one process, each step timed apart, for the
#   time of the runs' own cycles; the rest is the study's time outside them.
#   The same share is given in processor seconds (the study's user + system
#   time against the cycles' processor time), which the load of other
#   programs on a shared machine disturbs less than the wall time.
#   The summary collection (kivra-batch --collect) is timed apart, and the
#   system calls of a tenth of the study are counted (strace -f -c -w).
# scaling: sweeps of 40 runs of 1000 cycles of the default world with --jobs 1
#   and --jobs 2, one after the other, REPEATS times; runs per second of each,
#   their medians and spread, and the ratio of the medians.
set -eu
BUILD=$(realpath "$1")
MODE=${2:-overhead}
BATCH=$BUILD/app/batch/kivra-batch
# The engine's part may be timed by another build's program (RUNS_PROGRAM),
# when the build measured is older than its processor timing and the two
# builds play the same cycles.
RUNS_PROGRAM=${RUNS_PROGRAM:-$BUILD/bench/kivra-study-runs}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: > "$work/default.ini"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

seconds_of() {  # command... ; prints the wall seconds it took
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null 2>&1
  end=$(date +%s.%N)
  awk "BEGIN {printf \"%.3f\", $end - $start}"
}

median_and_spread() {  # numbers on stdin
  sort -g | awk '{v[NR] = $1} END {printf "median %.2f (min %.2f, max %.2f, %d repetitions)", \
    (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1], v[NR], NR}'
}

case "$MODE" in
overhead)
  RUNS=${3:-10000}
  sweep=(--settings "$work/default.ini" --replicates "$RUNS" --seed 100 --cycles 50 --jobs 1)
  /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$BATCH" "${sweep[@]}" --out "$work/study" > /dev/null 2>&1
  read -r wall peak_kb user sys < "$work/time"
  echo "kivra-batch, $RUNS runs of 50 cycles, one job: $wall s, peak memory $((peak_kb / 1024)) MiB"
  collect=$(seconds_of "$BATCH" --collect "$work/study")
  echo "kivra-batch --collect of those runs: $collect s"
  "$RUNS_PROGRAM" "$RUNS" 50 100 > "$work/engine"
  sed 's/^/  engine: /' "$work/engine"
  cycles=$(awk '/^playing cycles / && $3 != "(processor)" {print $3}' "$work/engine")
  awk -v w="$wall" -v c="$cycles" -v n="$RUNS" 'BEGIN {
    printf "outside the runs'"'"' own cycles: %.3f s of %.3f s, %.1f %%, %.2f ms per run\n", w - c, w, 100 * (w - c) / w, 1000 * (w - c) / n }'
  # The study ends by collecting (verifying every run, the summary, the
  # database), which --collect repeats on its own: the share without it.
  awk -v w="$wall" -v c="$cycles" -v k="$collect" -v n="$RUNS" 'BEGIN {
    printf "  without the collection at the end (--collect above): %.3f s of %.3f s, %.1f %%, %.2f ms per run\n", w - k - c, w - k, 100 * (w - k - c) / (w - k), 1000 * (w - k - c) / n }'
  cycles_cpu=$(awk '/playing cycles \(processor\)/ {print $4}' "$work/engine")
  awk -v u="$user" -v s="$sys" -v c="$cycles_cpu" -v n="$RUNS" 'BEGIN { w = u + s
    printf "in processor seconds: %.3f s of %.3f s (user %.3f, system %.3f) outside the cycles, %.1f %%, %.2f ms per run\n", w - c, w, u, s, 100 * (w - c) / w, 1000 * (w - c) / n }'
  tenth=$((RUNS / 10))
  strace -f -c -w -o "$work/strace" "$BATCH" --settings "$work/default.ini" --replicates "$tenth" --seed 100 \
    --cycles 50 --jobs 1 --out "$work/traced" > /dev/null 2>&1
  echo "system calls of $tenth runs (strace -f -c -w: wall time in each call), the ten slowest in all:"
  sed -n '3,12p' "$work/strace" | awk -v n="$tenth" '{printf "  %-12s %6d calls, %5.1f per run, %7.3f s, %6.0f us each\n", $6 ? $6 : $5, $4, $4 / n, $2, $3}'
  ;;
scaling)
  REPEATS=${3:-7}
  for r in $(seq "$REPEATS"); do
    for jobs in 1 2; do
      rm -rf "$work/scaling"
      s=$(seconds_of "$BATCH" --settings "$work/default.ini" --replicates 40 --seed 100 --cycles 1000 \
        --jobs "$jobs" --out "$work/scaling")
      awk -v s="$s" 'BEGIN {printf "%.3f\n", 40 / s}' >> "$work/jobs$jobs"
    done
  done
  echo "runs of 1000 cycles per second, --jobs 1: $(median_and_spread < "$work/jobs1")"
  echo "runs of 1000 cycles per second, --jobs 2: $(median_and_spread < "$work/jobs2")"
  one=$(median_and_spread < "$work/jobs1" | awk '{print $2}')
  two=$(median_and_spread < "$work/jobs2" | awk '{print $2}')
  awk -v a="$one" -v b="$two" 'BEGIN {printf "--jobs 2 / --jobs 1: %.2f\n", b / a}'
  ;;
*)
  echo "usage: $0 BUILD overhead [RUNS] | scaling [REPEATS]" >&2
  exit 2
  ;;
esac
