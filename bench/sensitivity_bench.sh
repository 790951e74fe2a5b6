#!/bin/bash
# A sensitivity study of 10 000 runs of very short runs: how long it takes to
# plan (kivra-batch up to its first run: the points drawn, the plan and
# runs.tsv written, every point's settings checked), to run, and to report,
# and the memory each holds at most.
#
#   bench/sensitivity_bench.sh build/app/batch/kivra-batch [FOLDER]
#
# 1 250 base rows of 6 keys (8 points a row): 10 000 points of one run each,
# on a 10 x 10 world of 20 agents for 20 cycles. The runs are kept in FOLDER
# when one is given, so that the report can be timed again.
set -eu
KIVRA_BATCH=$(realpath "$1")
if [ -n "${2:-}" ]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
printf '[general]\nw_width=10\nw_height=10\nini_n_agents=20\nn_cycles=20\n' > "$work/tiny.ini"
design=(--design sensitivity:1250 --range pd.DC=4..12 --range pd.CC=1..3 --range general.mutation=log:0.001..0.1
        --range ca.punishment=0..1 --range ca.metanorms=0..1 --range pd.CD=-30..-4)

# Planning alone: the same study into a folder of its own, stopped by a
# settings file its first run cannot use would not plan at all, so the plan
# is timed as the whole start of a study of no cycles.
/usr/bin/time -f "%e s, peak %M kB" -o "$work/time.txt" \
  "$KIVRA_BATCH" --settings "$work/tiny.ini" "${design[@]}" --cycles 0 --seed 1 --out "$work/plan_only" > /dev/null
printf '%-40s %s\n' "10 000 runs of 0 cycles (plan, check, run)" "$(cat "$work/time.txt")"

if [ ! -e "$work/study/kivramr.dat" ]; then
  /usr/bin/time -f "%e s, peak %M kB" -o "$work/time.txt" \
    "$KIVRA_BATCH" --settings "$work/tiny.ini" "${design[@]}" --seed 1 --out "$work/study" > /dev/null
  printf '%-40s %s\n' "10 000 runs of 20 cycles" "$(cat "$work/time.txt")"
fi
# A grid of as many runs of the same world, for the speed of the runs alone.
if [ ! -e "$work/grid/kivramr.dat" ]; then
  /usr/bin/time -f "%e s, peak %M kB" -o "$work/time.txt" \
    "$KIVRA_BATCH" --settings "$work/tiny.ini" --sweep pd.DC=4,5,6,7,8,9,10,11,12,13 --replicates 1000 --seed 1 \
    --out "$work/grid" > /dev/null
  printf '%-40s %s\n' "a grid of 10 000 runs of 20 cycles" "$(cat "$work/time.txt")"
fi
sync
/usr/bin/time -f "%e s, peak %M kB" -o "$work/time.txt" "$KIVRA_BATCH" --report "$work/study" > /dev/null
printf '%-40s %s, page %s kB\n' "report of the 10 000 runs" "$(cat "$work/time.txt")" \
  "$(( $(stat -c %s "$work/study/report.html") / 1024 ))"
