#!/bin/bash
# How long a large sweep takes before its first file appears (the settings of
# every run checked, runs.tsv written) and the memory it holds meanwhile, and
# how long a restart of a sweep whose runs are all complete takes.
#
#   bench/sweep_start_bench.sh build/app/batch/kivra-batch [million]
#
# With "million", also the plans of a million runs. Any kivra-batch can be
# measured, an older build too, so that the figures can be compared.
set -eu
KIVRA_BATCH=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[general]\nw_width=10\nw_height=10\nini_n_agents=20\nn_cycles=30\n' > "$work/study.ini"

# Seconds until runs.tsv appears, and the peak memory until then.
until_first_file() {
  local name=$1
  shift
  local out="$work/$name"
  local start end pid peak
  start=$(date +%s.%N)
  "$KIVRA_BATCH" --settings "$work/study.ini" "$@" --seed 1 --out "$out" > /dev/null 2>&1 &
  pid=$!
  while [ ! -e "$out/runs.tsv" ] && kill -0 "$pid" 2> /dev/null; do sleep 0.005; done
  end=$(date +%s.%N)
  peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2> /dev/null || echo "?")
  kill "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  rm -rf "$out"
  printf '%-44s %8.2f s to the first file, peak %s kB\n' "$name" "$(awk "BEGIN {print $end - $start}")" "$peak"
}

# 20 000 runs: two settings times 10 000 replicates, and 20 000 distinct
# combinations of two swept keys (100 x 200).
until_first_file "20000 runs, 2 combinations" --sweep pd.DC=5,6 --replicates 10000
until_first_file "20000 runs, 20000 combinations" \
  --sweep "pd.DC=$(seq -s, 4 103)" --sweep "general.ini_n_agents=$(seq -s, 8 207)"
if [ "${2:-}" = million ]; then
  until_first_file "1000000 runs, 2 combinations" --sweep pd.DC=5,6 --replicates 500000
  until_first_file "1000000 runs, 1000000 combinations" --sweep "pd.DC=$(seq -s, 4 103)" \
    --sweep "general.ini_n_agents=$(seq -s, 8 107)" --sweep "general.age=$(seq -s, 60 159)"
fi

# A restart of 10 000 complete runs of one cycle each.
"$KIVRA_BATCH" --settings "$work/study.ini" --cycles 1 --replicates 10000 --seed 1 --out "$work/done" > /dev/null
start=$(date +%s.%N)
"$KIVRA_BATCH" --settings "$work/study.ini" --cycles 1 --replicates 10000 --seed 1 --out "$work/done" > /dev/null
end=$(date +%s.%N)
printf '%-44s %8.2f s\n' "restart of 10000 complete runs" "$(awk "BEGIN {print $end - $start}")"
