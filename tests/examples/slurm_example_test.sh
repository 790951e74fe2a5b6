#!/bin/bash
# The Slurm example on a real cluster of one node, started here: a controller
# and a node daemon with a configuration, a munge key and socket, state
# folders and ports of this test's own in a temporary folder. The example
# script is submitted unchanged as a job array, its --collect as a job that
# depends on it; the collected summary must equal the unsharded sweep's byte
# for byte. Then a task is killed part-way through a run, submitted again on
# its own, and the summary is still the same. Every daemon started here is
# stopped on the way out.
#
#   slurm_example_test.sh KIVRA_BATCH EXAMPLE
#
# Exit 77 (skipped) without root or without Slurm and munge.
set -eu
KIVRA_BATCH=$1
EXAMPLE=$2

skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "the Slurm daemons need root (CI runs as root)"
for tool in slurmctld slurmd sbatch squeue sinfo scontrol scancel munged; do
  command -v "$tool" > /dev/null || skip "$tool is missing (make deps installs slurm-wlm and munge)"
done

work=$(mktemp -d /tmp/kivra-slurm-XXXXXX)
chmod 755 "$work"
pids=()
stop_cluster() {
  # Jobs first, so that no job step outlives its node daemon; then the daemons.
  if [ -f "$work/slurm.conf" ]; then
    SLURM_CONF="$work/slurm.conf" scancel --quiet --full --signal=KILL --user=root 2> /dev/null || true
    sleep 1
  fi
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2> /dev/null || true
  done
  rm -rf "$work"
}
trap stop_cluster EXIT
fail() {
  echo "FAILED: $*"
  for log in "$work"/*.log "$work"/jobs/*; do [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }; done
  exit 1
}

# Two free ports for the controller and the node: nothing answers there.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 30000))
    (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null || { echo "$port"; return; }
  done
}
ctld_port=$(free_port)
slurmd_port=$(free_port)
[ "$ctld_port" != "$slurmd_port" ] || slurmd_port=$((ctld_port + 1))

# munge with its own key and socket.
mkdir -p "$work/munge" "$work/state" "$work/spool" "$work/jobs"
chmod 755 "$work/munge"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge/munge.key"
munged --foreground --force --key-file="$work/munge/munge.key" --socket="$work/munge/munge.sock" \
  --pid-file="$work/munge/munged.pid" --seed-file="$work/munge/seed" > "$work/munged.log" 2>&1 &
pids+=($!)

node=kivra-node
cat > "$work/slurm.conf" <<CONF
ClusterName=kivratest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$work/munge/munge.sock
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
MinJobAge=600
SchedulerParameters=sched_interval=1
SlurmdParameters=config_overrides
NodeName=$node NodeHostname=$(uname -n) NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=kivra Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$work/slurm.conf"
for _ in $(seq 50); do [ -S "$work/munge/munge.sock" ] && break; sleep 0.1; done
slurmctld -D -i -f "$SLURM_CONF" > "$work/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -N "$node" -f "$SLURM_CONF" > "$work/slurmd.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  sinfo -h -N -o '%T' 2> /dev/null | grep -qE '^(idle|mixed)' && break
  sleep 0.2
done
sinfo -h -N -o '%T' | grep -qE '^(idle|mixed)' || fail "the node did not come up"

# Waits until the job (and every task of an array) has left the queue.
wait_for() {
  for _ in $(seq 600); do
    [ -z "$(squeue -h -j "$1" 2> /dev/null)" ] && return 0
    sleep 0.2
  done
  fail "job $1 did not end"
}
# The state of a job that has ended: "COMPLETED 0:0" when it succeeded.
state_of() { scontrol -o show job "$1" | grep -o 'JobState=[A-Z_]* .*ExitCode=[0-9:]*' | sed 's/JobState=\([A-Z_]*\).*ExitCode=\(.*\)/\1 \2/'; }

# The study: a small world, a sweep of 8 runs in 3 shards.
printf '[general]\nw_width=10\nw_height=10\nini_n_agents=20\nn_cycles=30\nsave_details=1\n' > "$work/study.ini"
export KIVRA_SETTINGS="$work/study.ini"
export KIVRA_SWEEP="--sweep pd.DC=5,6 --sweep ca.v_vr=1,2 --replicates 2 --seed 1000"
export PATH="$(dirname "$KIVRA_BATCH"):$PATH"
# shellcheck disable=SC2086
kivra-batch --settings "$KIVRA_SETTINGS" $KIVRA_SWEEP --out "$work/whole" > /dev/null

submit() { sbatch --parsable --chdir="$work" --output="$work/jobs/%x-%A_%a.out" "$@"; }
# The collection, a job of its own once the array has ended well; the
# folder comes from the environment, so no path is read by a shell twice.
submit_collect() { submit --job-name=collect --dependency="afterok:$1" --wrap 'kivra-batch --collect "$KIVRA_OUT"'; }
# Collects after the job and compares the summary with the unsharded sweep's.
collect_after() {
  local collect
  collect=$(submit_collect "$1")
  wait_for "$1"
  wait_for "$collect"
  [ "$(state_of "$collect")" = "COMPLETED 0:0" ] || fail "the collection ended $(state_of "$collect")"
  cmp "$KIVRA_OUT/kivramr.dat" "$work/whole/kivramr.dat" || fail "the collected summary differs"
}

# --- The example as it stands, three tasks, then the collection.
export KIVRA_OUT="$work/sharded"
collect_after "$(submit --array=0-2 --cpus-per-task=1 "$EXAMPLE")"
echo "a job array of the example, collected, gives the unsharded summary byte for byte"

# --- A task killed part-way through a run, then submitted again on its own.
# Runs of half a second each, so that the kill lands inside one.
printf '[general]\nw_width=30\nw_height=30\nini_n_agents=300\nn_cycles=1500\nsave_details=1\n' > "$work/study.ini"
rm -rf "$work/whole"
# shellcheck disable=SC2086
kivra-batch --settings "$KIVRA_SETTINGS" $KIVRA_SWEEP --out "$work/whole" > /dev/null
export KIVRA_OUT="$work/killed"
array=$(submit --array=0-2 --cpus-per-task=1 "$EXAMPLE")
for _ in $(seq 600); do [ -e "$work/killed/run_0001/run.lock" ] && break; sleep 0.02; done
[ -e "$work/killed/run_0001/run.lock" ] || fail "task 1 did not start its first run"
scancel "${array}_1"
wait_for "$array"
state=$(state_of "${array}_1")
case "$state" in CANCELLED*) ;; *) fail "task 1 ended $state, not cancelled" ;; esac
[ ! -e "$work/killed/run_0001/run.done" ] || fail "the kill came after task 1 had done its first run"
ls "$work/killed/run_0001" | grep -q kivradet.dat && partial="a table half written" || partial="its folder made"
echo "task 1 was killed during its first run ($partial)"
collect_after "$(KIVRA_SHARDS=3 submit --array=1 --cpus-per-task=1 "$EXAMPLE")"
echo "the killed task, submitted again, completes the same summary byte for byte"
