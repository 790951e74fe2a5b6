#!/bin/bash
# How long `kivra-batch --report` takes for a sweep of 1 000 runs of the
# default world (1 200 cycles each) that saved their detailed tables, and the
# memory it holds: every run verified against its run.done, its summary line
# and detailed table read, every chart drawn, every file written.
#
#   bench/report_bench.sh build/app/batch/kivra-batch [FOLDER]
#
# Two shapes: 4 x 5 values times 50 replicates (20 combinations), and
# 10 x 10 values times 10 replicates (100 combinations, 17 charts for each
# trajectory). Then long tables: one run of 1 000 000 cycles of a small world
# (a detailed table of about 200 MB), and four of 250 000 (50 MB each), whose
# tables the report reads in step. The runs are made first (a few minutes on
# two cores) and kept in FOLDER when one is given, so that the report can be
# timed again.
set -eu
KIVRA_BATCH=$(realpath "$1")
if [ -n "${2:-}" ]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
: > "$work/default.ini"

printf '[general]\nw_width=10\nw_height=10\nini_n_agents=30\n' > "$work/small.ini"

# report NAME SETTINGS ARGUMENTS...: the runs (once), then the report timed.
report() {
  local name=$1 settings=$2
  shift 2
  local out="$work/$name"
  if [ ! -e "$out/kivramr.dat" ]; then
    "$KIVRA_BATCH" --settings "$work/$settings" --set general.save_details=1 --set general.save_summary=1 "$@" \
      --seed 1 --out "$out" > /dev/null
  fi
  sync
  /usr/bin/time -f "%e s, peak %M kB" -o "$work/time.txt" "$KIVRA_BATCH" --report "$out" > /dev/null
  printf '%-46s %s, page %s kB, %s CSV files\n' "$name" "$(cat "$work/time.txt")" \
    "$(( $(stat -c %s "$out/report.html") / 1024 ))" "$(ls "$out/report" | wc -l)"
}

report "1000 runs: 4 x 5 values x 50 replicates" default.ini \
  --sweep pd.DC=4,6,8,10 --sweep ca.v_vr=0,1,2,3,4 --replicates 50
report "1000 runs: 10 x 10 values x 10 replicates" default.ini \
  --sweep "pd.DC=$(seq -s, 4 13)" --sweep "general.ini_n_agents=$(seq -s, 60 10 150)" --replicates 10
report "1 run of 1 000 000 cycles (200 MB table)" small.ini --cycles 1000000
report "4 runs of 250 000 cycles (50 MB tables)" small.ini --cycles 250000 --replicates 4
