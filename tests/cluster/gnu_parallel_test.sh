#!/usr/bin/env bash
# The README's GNU parallel recipe with local jobs and jobs over SSH: the recipe's two nodes are
# this host, reached through an SSH server started for the test on a free loopback port, with
# its own host key and configuration, root logging in only with a key made for the test. The
# nodes' PATH holds the built tagsift, as an installed one would be. The parts, put together
# under one header, must equal the extract of one run over the whole archive, and jobs must
# have run on every node.
source "$(dirname "${BASH_SOURCE[0]}")/cluster_common.sh"

need parallel parallel
need /usr/sbin/sshd openssh-server
need ssh openssh-client
need ssh-keygen openssh-client

make_archive
work=$scratch
ssh_dir=$scratch/ssh
mkdir -m 0700 "$ssh_dir"
ssh-keygen -q -t ed25519 -N '' -C tagsift-test-host -f "$ssh_dir/host_key"
ssh-keygen -q -t ed25519 -N '' -C tagsift-test-user -f "$ssh_dir/user_key"
cp "$ssh_dir/user_key.pub" "$ssh_dir/authorized_keys"
# The privilege separation folder, which the system's service makes when it starts.
[[ -d /run/sshd ]] || mkdir -m 0755 /run/sshd

write_configuration() {
  local port=$1
  # The test's folders lie below a folder that everyone may write to (/tmp): StrictModes is off.
  cat >"$ssh_dir/sshd_config" <<EOF
ListenAddress 127.0.0.1:$port
HostKey $ssh_dir/host_key
PidFile none
AuthorizedKeysFile $ssh_dir/authorized_keys
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
AllowUsers root
SetEnv PATH=$bin:/usr/local/bin:/usr/bin:/bin
LogLevel VERBOSE
EOF
  echo "[127.0.0.1]:$port $(cat "$ssh_dir/host_key.pub")" >"$ssh_dir/known_hosts"
  cat >"$ssh_dir/ssh_config" <<EOF
Host node1 node2
  HostName 127.0.0.1
  Port $port
  User root
  IdentityFile $ssh_dir/user_key
  IdentitiesOnly yes
  UserKnownHostsFile $ssh_dir/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
  ConnectTimeout 10
EOF
}

logs+=("$ssh_dir/sshd.log")
# A port that another program took meanwhile stops sshd at once: then again on another.
for attempt in 1 2 3; do
  port=$(free_port)
  write_configuration "$port"
  /usr/sbin/sshd -D -e -f "$ssh_dir/sshd_config" </dev/null >>"$ssh_dir/sshd.log" 2>&1 &
  sshd_pid=$!
  at_exit stop "$sshd_pid"
  for ((i = 0; i < 100; i++)); do
    kill -0 "$sshd_pid" 2>/dev/null || break
    ssh -F "$ssh_dir/ssh_config" node1 true </dev/null 2>/dev/null && break 2
    sleep 0.1
  done
  stop "$sshd_pid"
  ((attempt < 3)) || fail "sshd did not take logins"
done
echo "sshd on 127.0.0.1:$port after $SECONDS s; node1 runs $(ssh -F "$ssh_dir/ssh_config" node1 'command -v tagsift' </dev/null)"

# The recipe as the README gives it. GNU parallel reaches the nodes through the test's SSH
# configuration and keeps its files in the scratch folder; one job at a time on each node, so
# that every node gets one, and a log of where each ran.
export PARALLEL_SSH="ssh -F $ssh_dir/ssh_config"
export PARALLEL_HOME=$scratch/parallel-home
export PARALLEL="-j1 --joblog $scratch/jobs.log"
recipe=$(readme_block "With GNU parallel" 1)
recipe=${recipe//\/archive/"$archive"}
run_recipe parallel-recipe "${recipe//\/shared/"$shared"}"
same_extract "$work/bom.csv"
for node in : node1 node2; do
  jobs=$(awk -F '\t' -v node="$node" 'NR > 1 && $2 == node && $7 == 0' "$scratch/jobs.log" | wc -l)
  ((jobs > 0)) || fail "no job ran on $node: $(cat "$scratch/jobs.log")"
  echo "$node: $jobs jobs"
done
echo "$SECONDS s in all"
