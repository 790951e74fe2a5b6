#!/bin/bash
# Builds of kivra measured against the first in one sitting: a study of
# many short runs and the crowded cycle, the builds taking turns (first,
# second, …, first, second, …) so that a change in the machine's load falls
# on all alike. A build may be an older commit's, so that a rework of the
# code around the engine can be shown not to cost speed.
#
#   REPEATS=5 RUNS=1000 bench/compare_builds.sh FIRST_BUILD OTHER_BUILD...
#
# study: kivra-batch, RUNS runs of 20 cycles of the default world (an empty
#   settings file), one job, to a new folder each time: wall seconds, and the
#   processor seconds (user + system), which another program's load on the
#   machine disturbs less.
# crowded: kivra-bench's CrowdedCycle: processor milliseconds per crowded cycle.
# Each line gives the median and the spread (min, max) of a build, and the
# ratio of its median to the first build's (below 1 is faster).
set -eu
REPEATS=${REPEATS:-5}
RUNS=${RUNS:-1000}
builds=()
for b in "$@"; do builds+=("$(realpath "$b")"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: > "$work/default.ini"
echo "machine: $(nproc) cores, load average at the start $(cut -d' ' -f1-3 /proc/loadavg)"

study_seconds() {  # BUILD_NUMBER: appends the wall and the processor seconds
  rm -rf "$work/study"
  /usr/bin/time -f "%e %U %S" -o "$work/time" "${builds[$1]}/app/batch/kivra-batch" --settings "$work/default.ini" \
    --replicates "$RUNS" --seed 100 --cycles 20 --jobs 1 --out "$work/study" > /dev/null 2>&1
  awk '{print $1}' "$work/time" >> "$work/study_$1"
  awk '{printf "%.2f\n", $2 + $3}' "$work/time" >> "$work/study_cpu_$1"
}

crowded_ms() {  # BUILD_NUMBER
  "${builds[$1]}/bench/kivra-bench" --benchmark_filter='^BM_CrowdedCycle/' --benchmark_format=csv 2> /dev/null |
    awk -F, '/BM_CrowdedCycle/ {print $4}'
}

for ((i = 1; i <= REPEATS; i++)); do
  for ((b = 0; b < ${#builds[@]}; b++)); do
    study_seconds "$b"
    crowded_ms "$b" >> "$work/crowded_$b"
  done
done

median_min_max() {  # FILE: prints "median min max"
  sort -g "$1" | awk '{v[NR] = $1} END {printf "%.3f %.3f %.3f", \
    (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1], v[NR]}'
}

for what in study study_cpu crowded; do
  case $what in
  study) echo "study: wall seconds of $RUNS runs of 20 cycles, one job" ;;
  study_cpu) echo "study: processor seconds (user + system) of those runs" ;;
  crowded) echo "crowded: processor milliseconds per crowded cycle" ;;
  esac
  read -r first _ _ <<< "$(median_min_max "$work/${what}_0")"
  for ((b = 0; b < ${#builds[@]}; b++)); do
    read -r m lo hi <<< "$(median_min_max "$work/${what}_$b")"
    awk -v b="${builds[$b]}" -v m="$m" -v lo="$lo" -v hi="$hi" -v f="$first" -v r="$REPEATS" 'BEGIN {
      printf "  %-40s median %9s (min %s, max %s, %d repetitions), %.3f of the first\n", b, m, lo, hi, r, m / f }'
  done
done
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
