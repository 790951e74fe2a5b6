#!/bin/bash
# How long building study.sqlite takes for a study of 1 000 runs of the
# default world (1 200 cycles each) that saved their detailed tables, how
# large it is against the tables it holds, and the memory it needs.
#
#   bench/study_database_bench.sh build [FOLDER]
#
# The study (4 x 5 values times 50 replicates, the report benchmark's) is made
# first, a few minutes on two cores, and kept in FOLDER when one is given, so
# that the database can be built again. Each build is timed three times.
set -eu
BUILD=$(realpath "$1")
if [ -n "${2:-}" ]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
: > "$work/default.ini"
out="$work/1000-runs"
if [ ! -e "$out/kivramr.dat" ]; then
  "$BUILD/app/batch/kivra-batch" --settings "$work/default.ini" --set general.save_details=1 \
    --sweep pd.DC=4,6,8,10 --sweep ca.v_vr=0,1,2,3,4 --replicates 50 --seed 1 --out "$out" > /dev/null
fi
sync
for attempt in 1 2 3; do
  /usr/bin/time -f "peak memory %M kB; %e s in all, %U s user, %S s system" "$BUILD/bench/kivra-database-bench" "$out"
done
