#!/bin/sh
# The GNU parallel example, sharded and collected, gives byte for byte the
# summary of the same sweep run in one process.
set -eu
KIVRA_BATCH=$1
EXAMPLE=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[general]\nw_width=10\nw_height=10\nini_n_agents=20\nn_cycles=30\n' > "$work/small.ini"
PATH="$(dirname "$KIVRA_BATCH"):$PATH"
KIVRA_SETTINGS="$work/small.ini"
KIVRA_SWEEP="--sweep pd.DC=5,6 --sweep ca.v_vr=1,2 --replicates 2 --seed 1000"
KIVRA_OUT="$work/sharded"
KIVRA_SHARDS=3
export PATH KIVRA_SETTINGS KIVRA_SWEEP KIVRA_OUT KIVRA_SHARDS
"$EXAMPLE" > /dev/null
# shellcheck disable=SC2086
kivra-batch --settings "$KIVRA_SETTINGS" $KIVRA_SWEEP --out "$work/whole" > /dev/null
cmp "$work/sharded/kivramr.dat" "$work/whole/kivramr.dat"
lines=$(wc -l < "$work/whole/kivramr.dat")
[ "$lines" -eq 9 ] || { echo "expected a header and 8 runs, found $lines lines"; exit 1; }
echo "sharded and collected summary is identical to the single sweep's"
# Only the collection wrote the database; its runs are the single sweep's.
rows() { sqlite3 "$1/study.sqlite" "SELECT * FROM runs ORDER BY run; SELECT count(*) FROM cycles; SELECT count(*) FROM left_out;"; }
[ "$(rows "$work/sharded")" = "$(rows "$work/whole")" ] || { echo "the collected database differs"; exit 1; }
echo "its study.sqlite holds the single sweep's rows"
