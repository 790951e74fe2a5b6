#!/bin/bash
# A sweep as a Slurm job array: task I of N runs the runs whose index modulo N
# is I, each on the cores it was given, into one shared output folder.
#
#   sbatch examples/sweep_on_slurm.sh
#   sbatch --dependency=afterok:<job id> --wrap 'kivra-batch --collect "$KIVRA_OUT"'
#
# The study comes from the environment, which sbatch passes on to the tasks:
#   KIVRA_SETTINGS  settings file (default: study.ini)
#   KIVRA_OUT       the shared output folder (default: /shared/study)
#   KIVRA_SWEEP     the sweep, replicate and seed arguments (default below)
#   KIVRA_SHARDS    the number of shards (default: the array's number of tasks)
# kivra-batch is found on the PATH.
#
# A task that was killed is simply submitted again, alone, with the number
# of shards of the whole array (KIVRA_SHARDS=16 sbatch --array=5 ...): the
# runs it finished are verified and skipped, the folder's recorded plan
# refuses any other sweep, seed or number of shards, and a task that is still
# running is never doubled (each run is locked while it is done).
#SBATCH --job-name=kivra-sweep
#SBATCH --array=0-15
#SBATCH --cpus-per-task=4
#SBATCH --time=04:00:00
set -euf  # -f: the words of KIVRA_SWEEP are never taken for file patterns
KIVRA_SETTINGS=${KIVRA_SETTINGS:-study.ini}
KIVRA_OUT=${KIVRA_OUT:-/shared/study}
KIVRA_SWEEP=${KIVRA_SWEEP:---sweep pd.DC=5,6,7 --sweep ca.v_vr=1,2,3 --replicates 20 --seed 1000}
SHARDS=${KIVRA_SHARDS:-${SLURM_ARRAY_TASK_COUNT:-16}}
# KIVRA_SWEEP is a list of arguments, split at blanks.
# shellcheck disable=SC2086
kivra-batch --settings "$KIVRA_SETTINGS" $KIVRA_SWEEP \
  --jobs "${SLURM_CPUS_PER_TASK:-1}" --shard "${SLURM_ARRAY_TASK_ID}/${SHARDS}" --out "$KIVRA_OUT"
