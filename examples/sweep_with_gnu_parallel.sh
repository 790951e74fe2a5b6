#!/bin/sh
# A sweep split into shards that GNU parallel runs side by side, then collected
# into one summary. The same shards can run on several machines that share the
# output folder (parallel --sshlogin ...), since every shard gives each run the
# same seed and folder.
#
#   examples/sweep_with_gnu_parallel.sh [kivra-batch options...]
#
# The study comes from the environment:
#   KIVRA_SETTINGS  settings file (default: the desktop program's)
#   KIVRA_OUT       the output folder (default: sweep)
#   KIVRA_SWEEP     the sweep, replicate and seed arguments (default below)
#   KIVRA_SHARDS    the number of shards (default: 4)
# kivra-batch is found on the PATH.
set -euf  # -f: the words of KIVRA_SWEEP are never taken for file patterns
KIVRA_OUT=${KIVRA_OUT:-sweep}
KIVRA_SHARDS=${KIVRA_SHARDS:-4}
KIVRA_SWEEP=${KIVRA_SWEEP:---sweep pd.DC=5,6,7 --sweep ca.v_vr=1,2 --replicates 5 --seed 1000}
if [ -n "${KIVRA_SETTINGS:-}" ]; then set -- --settings "$KIVRA_SETTINGS" "$@"; fi

# -q quotes every word, so no argument is ever read by a shell twice.
# KIVRA_SWEEP is a list of arguments, split at blanks.
# shellcheck disable=SC2086
seq 0 $((KIVRA_SHARDS - 1)) | parallel --will-cite -q --halt now,fail=1 \
  kivra-batch "$@" $KIVRA_SWEEP --jobs 1 --shard "{}/$KIVRA_SHARDS" --out "$KIVRA_OUT"

kivra-batch --collect "$KIVRA_OUT"
