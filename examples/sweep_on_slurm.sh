#!/bin/bash
# A sweep as a Slurm job array: task I of N runs the runs whose index modulo N
# is I, each on the cores it was given, into one shared output folder.
#
#   sbatch examples/sweep_on_slurm.sh
#   sbatch --dependency=afterok:<job id> --wrap "kivra-batch --collect /shared/study"
#
# A task that was killed can simply be started again: the runs it finished are
# skipped. Change the settings file, the sweep and the folder to your study.
#SBATCH --job-name=kivra-sweep
#SBATCH --array=0-15
#SBATCH --cpus-per-task=4
#SBATCH --time=04:00:00
set -eu
TASKS=${SLURM_ARRAY_TASK_COUNT:-16}
kivra-batch --settings study.ini \
  --sweep pd.DC=5,6,7 --sweep ca.v_vr=1,2,3 --replicates 20 --seed 1000 \
  --jobs "${SLURM_CPUS_PER_TASK:-1}" --shard "${SLURM_ARRAY_TASK_ID}/${TASKS}" --out /shared/study
