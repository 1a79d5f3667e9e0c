#!/usr/bin/env bash
# The README's Slurm array recipe on a real one-machine Slurm: munged, slurmctld and slurmd
# started on this host for the test, with their own key, configuration, state, spool, logs and
# ports, so that neither another run of the test nor a Slurm of the host is disturbed. The
# parts the array's tasks write, put together under one header, must equal the extract of one
# run over the whole archive.
source "$(dirname "${BASH_SOURCE[0]}")/cluster_common.sh"

for program in munged slurmctld slurmd sbatch scontrol squeue; do
  need "$program" slurm-wlm munge
done
need setpriv util-linux
id munge >/dev/null 2>&1 || skip "there is no user munge (Debian: apt-get install munge)"

make_archive
make_daemon_dir
work=$shared

# munged as the user munge, with a key of its own: 1,024 random bytes that only munge may read;
# its socket's folder is open to everyone's clients.
munge=$daemons/munge
mkdir -m 0711 "$munge"
head -c 1024 /dev/urandom >"$munge/munge.key"
chmod 0400 "$munge/munge.key"
chown -R munge:munge "$munge"
logs+=("$munge/munged.log")
setpriv --reuid=munge --regid=munge --clear-groups munged --foreground \
  --key-file="$munge/munge.key" --socket="$munge/socket" --pid-file="$munge/munged.pid" \
  --log-file="$munge/munged.log" --seed-file="$munge/munged.seed" </dev/null \
  >>"$munge/munged.log" 2>&1 &
munged_pid=$!
at_exit stop "$munged_pid"
wait_for 20 "munged listens" "$munged_pid" test -S "$munge/socket"

host=$(hostname -s)
export SLURM_CONF=$daemons/slurm.conf
# The scheduler looks for work every second, so that tasks waiting for a free CPU start soon;
# with MinJobAge at 10 s `sbatch --wait` polls every 8 s instead of backing off to 32 s.
write_configuration() {
  cat >"$SLURM_CONF" <<EOF
ClusterName=tagsift-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$munge/socket
StateSaveLocation=$daemons/state
SlurmdSpoolDir=$daemons/spool
SlurmctldPidFile=$daemons/slurmctld.pid
SlurmdPidFile=$daemons/slurmd.pid
SlurmctldLogFile=$daemons/slurmctld.log
SlurmdLogFile=$daemons/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MinJobAge=10
SchedulerParameters=sched_interval=1
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=tagsift Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
}
mkdir -p "$daemons/state" "$daemons/spool"
logs+=("$daemons/slurmctld.log" "$daemons/slurmd.log" "$daemons/daemons.out")

# Jobs still there when the test ends are cancelled, and their step daemons waited for, before
# slurmd and slurmctld stop.
cancel_jobs() {
  scancel --quiet --full --user=root 2>/dev/null || true
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -z $(squeue --noheader 2>/dev/null) ]] && break
    sleep 0.1
  done
}

# A port that another program took meanwhile stops a daemon at once: then again on other ports.
for attempt in 1 2 3; do
  write_configuration
  slurmctld -D -f "$SLURM_CONF" </dev/null >>"$daemons/daemons.out" 2>&1 &
  slurmctld_pid=$!
  at_exit stop "$slurmctld_pid"
  slurmd -D -f "$SLURM_CONF" -N "$host" </dev/null >>"$daemons/daemons.out" 2>&1 &
  slurmd_pid=$!
  at_exit stop "$slurmd_pid"
  at_exit cancel_jobs
  for ((i = 0; i < 300; i++)); do
    if ! kill -0 "$slurmctld_pid" 2>/dev/null || ! kill -0 "$slurmd_pid" 2>/dev/null; then break; fi
    [[ $(sinfo --noheader --responding --states=idle --format=%n 2>/dev/null) == "$host" ]] &&
      break 2
    sleep 0.1
  done
  cancel_jobs
  stop "$slurmd_pid"
  stop "$slurmctld_pid"
  ((attempt < 3)) || fail "the node did not become idle"
done
echo "Slurm: $(sinfo --noheader --format="%P %n %t %c CPUs") after $SECONDS s"

# The recipe as the README gives it: the submission from the shared folder, and the task script.
readme_block "With a Slurm array" 2 >"$work/tagsift-task.sh"
recipe=$(readme_block "With a Slurm array" 1)
run_recipe slurm-recipe "${recipe//\/archive/"$archive"}"
same_extract "$work/bom.csv"
tasks=$(ls "$work"/slurm-*_*.out | wc -l)
folders=$(ls -d "$archive"/*/ | wc -l)
[[ $tasks == "$folders" ]] || fail "$tasks array tasks ran for $folders folders"
echo "$tasks array tasks; $SECONDS s in all"
