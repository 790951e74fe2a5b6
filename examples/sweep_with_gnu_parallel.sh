#!/bin/sh
# A sweep split into shards that GNU parallel runs side by side, then collected
# into one summary. The same shards can run on several machines that share the
# output folder (parallel --sshlogin ...), since every shard gives each run the
# same seed and folder.
#
#   examples/sweep_with_gnu_parallel.sh [kivra-batch options...]
#
# Environment: KIVRA_BATCH (default: kivra-batch on the PATH), OUT (default:
# sweep), SHARDS (default: 4), SWEEP (the sweep; default below).
set -eu
KIVRA_BATCH=${KIVRA_BATCH:-kivra-batch}
OUT=${OUT:-sweep}
SHARDS=${SHARDS:-4}
SWEEP=${SWEEP:---sweep pd.DC=5,6,7 --sweep ca.v_vr=1,2 --replicates 5 --seed 1000}

# -q quotes every word, so no argument is ever read by a shell twice.
# shellcheck disable=SC2086
seq 0 $((SHARDS - 1)) | parallel --will-cite -q --halt now,fail=1 \
  "$KIVRA_BATCH" "$@" $SWEEP --jobs 1 --shard "{}/$SHARDS" --out "$OUT"

"$KIVRA_BATCH" --collect "$OUT"
