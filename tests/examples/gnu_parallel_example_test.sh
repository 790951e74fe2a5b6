#!/bin/sh
# The GNU parallel example, sharded and collected, gives byte for byte the
# summary of the same sweep run in one process.
set -eu
KIVRA_BATCH=$1
EXAMPLE=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[general]\nw_width=10\nw_height=10\nini_n_agents=20\nn_cycles=30\n' > "$work/small.ini"
SWEEP="--sweep pd.DC=5,6 --sweep ca.v_vr=1,2 --replicates 2 --seed 1000"
export KIVRA_BATCH SWEEP
OUT="$work/sharded" SHARDS=3 "$EXAMPLE" --settings "$work/small.ini" > /dev/null
# shellcheck disable=SC2086
"$KIVRA_BATCH" --settings "$work/small.ini" $SWEEP --out "$work/whole" > /dev/null
cmp "$work/sharded/kivramr.dat" "$work/whole/kivramr.dat"
lines=$(wc -l < "$work/whole/kivramr.dat")
[ "$lines" -eq 9 ] || { echo "expected a header and 8 runs, found $lines lines"; exit 1; }
echo "sharded and collected summary is identical to the single sweep's"
