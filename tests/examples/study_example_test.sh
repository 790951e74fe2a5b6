#!/bin/sh
# The example study runs as the README shows it, with its report, and holds
# every run it plans; run again on its folder, it finds every run done.
set -eu
KIVRA_BATCH=$1
STUDY=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$KIVRA_BATCH" --study "$STUDY" --out "$work/norms" --report > "$work/first.txt"
grep -q '^runs 18	ran 18	skipped 0	seeds 500..517$' "$work/first.txt"
lines=$(wc -l < "$work/norms/kivramr.dat")
[ "$lines" -eq 19 ] || { echo "expected a header and 18 runs, found $lines lines"; exit 1; }
[ -s "$work/norms/report.html" ] || { echo "no report"; exit 1; }
"$KIVRA_BATCH" --study "$STUDY" --out "$work/norms" > "$work/again.txt"
grep -q '^runs 18	ran 0	skipped 18	' "$work/again.txt"
echo "the example study ran its 18 runs and wrote its report"
