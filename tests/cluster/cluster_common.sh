# shellcheck shell=bash
# Sourced by the cluster tests: the scratch folders, the sharded archive and its one-run
# reference extract, the README's recipes, free ports, the daemons' start and stop, and the
# verdict. A test is run as `bash TEST.sh TAGSIFT MAKE_SHARDED_ARCHIVE README [SKIP_REASON]`;
# it exits 0 when the recipe's extract equals the one run's byte for byte, 77 when its engine
# cannot be had here (CTest then counts it as skipped), 1 otherwise.
set -euo pipefail

TAGSIFT=$(realpath "$1")
MAKE_ARCHIVE=$(realpath "$2")
README=$(realpath "$3")

# skip REASON: the test cannot run here. Under CI every cluster test must run, so there a
# missing engine fails the run.
skip() {
  if [[ ${CI:-} == true && ${TAGSIFT_CLUSTER_SKIP_OK:-} != 1 ]]; then
    fail "cannot run under CI: $*"
  fi
  echo "skipped: $*"
  exit 77
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [[ -n ${4:-} ]]; then
  TAGSIFT_CLUSTER_SKIP_OK=1 skip "$4"
fi
[[ $(id -u) == 0 ]] || skip "the engine's daemons are started as root, and this is $(id -un)"

# need PROGRAM PACKAGE...: skips unless PROGRAM is installed.
need() {
  local program=$1
  shift
  command -v "$program" >/dev/null || [[ -x $program ]] ||
    skip "$program is missing (Debian: apt-get install $*)"
}

# at_exit COMMAND ARG...: the cleanups, run last first when the test ends, however it ends.
cleanups=()
at_exit() { cleanups+=("$(printf '%q ' "$@")"); }
run_cleanups() {
  local status=$? i
  trap - EXIT
  if [[ $status != 0 && $status != 77 ]]; then show_logs >&2 || true; fi
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[i]}" || true; done
  exit "$status"
}
trap run_cleanups EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The files shown when the test fails: the daemons' logs and the recipe's output.
logs=()
show_logs() {
  local log
  for log in "${logs[@]}"; do
    [[ -s $log ]] || continue
    echo "--- $log (last lines)"
    tail -n 30 "$log"
  done
}

# The recipes are shell text that names its paths literally, so the scratch folder must be a
# path of plain characters; any other TMPDIR gives way to /tmp.
scratch_parent=${TMPDIR:-/tmp}
[[ $scratch_parent =~ ^[A-Za-z0-9/._-]+$ && -d $scratch_parent && -w $scratch_parent ]] ||
  scratch_parent=/tmp
scratch=$(mktemp -d "$scratch_parent/tagsift-cluster.XXXXXX")
at_exit rm -rf "$scratch"

# Unix sockets take paths of at most 107 bytes, and the daemons that drop root need every
# folder above their files open to them: their files go to a short folder of /tmp, which
# everyone may pass through but nobody else list or write.
make_daemon_dir() {
  daemons=$(mktemp -d /tmp/tagsift-daemons.XXXXXX)
  chmod 0711 "$daemons"
  at_exit rm -rf "$daemons"
}

# The archive, its folders in byte order, and the extract of one run over all of them: the
# expected result of every recipe.
make_archive() {
  archive=$scratch/archive
  shared=$scratch/shared
  mkdir -p "$shared"
  "$MAKE_ARCHIVE" "$archive"
  printf '%s\r\n' 'BL:PATH C060000' 'BL:NAME C008000' 'BL:X N009002' 'BL:Y N009002' \
    'REF C032000' 'QTY N004000' >"$shared/bom.txt"
  bin=$scratch/bin
  mkdir -p "$bin"
  ln -s "$TAGSIFT" "$bin/tagsift"
  (export LC_ALL=C && "$TAGSIFT" -q -t "$shared/bom.txt" -o "$scratch/whole.csv" "$archive"/*/)
  [[ $(wc -l <"$scratch/whole.csv") -gt 20 ]] || fail "the one run over the archive gave too few lines"
}

# readme_block HEADING N: the Nth indented block (4 blanks) of the README below the first line
# that begins with HEADING, without its indentation.
readme_block() {
  local block
  block=$(awk -v heading="$1" -v wanted="$2" '
    !found { if (index($0, heading) == 1) found = 1; next }
    /^    / { if (!inside) { inside = 1; count++ } if (count == wanted) print substr($0, 5); next }
    /^$/ { if (inside && count == wanted) print ""; next }
    { inside = 0; if (count >= wanted) exit }' "$README")
  [[ -n $block ]] || fail "the README has no block $2 below \"$1\""
  printf '%s\n' "$block"
}

# free_port: a TCP port of the loopback interface that nothing listens on (a daemon that still
# finds it taken fails to start, and the test starts it again on another).
free_port() {
  local port
  while true; do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
}

# stop PID: ends a process the test started, by its id: TERM, then KILL after 10 s.
stop() {
  local pid=$1 i
  kill -TERM "$pid" 2>/dev/null || return 0
  for ((i = 0; i < 100; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# wait_for SECONDS WHAT PID COMMAND...: polls COMMAND until it succeeds; fails when the daemon
# PID has ended or after SECONDS.
wait_for() {
  local seconds=$1 what=$2 pid=$3 i
  shift 3
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || fail "$what: the daemon ended"
    sleep 0.1
  done
  fail "$what: not within $seconds s"
}

# run_recipe NAME TEXT: runs TEXT with bash in the working folder, with tagsift on the PATH,
# the errors on, and a time limit below CTest's.
run_recipe() {
  local name=$1 text=$2
  printf '%s\n' "$text" >"$scratch/$name.sh"
  logs+=("$scratch/$name.log")
  echo "--- $name:"
  cat "$scratch/$name.sh"
  # In the background, so that a signal to the test ends the wait at once and its cleanups run.
  (cd "$work" && PATH=$bin:$PATH exec timeout -k 5 120 bash -euo pipefail "$scratch/$name.sh") \
    >"$scratch/$name.log" 2>&1 &
  local pid=$! status=0
  at_exit stop "$pid"
  wait "$pid" || status=$?
  ((status == 0)) || fail "the recipe ended with status $status"
}

# same_extract FILE: the verdict.
same_extract() {
  if ! cmp "$scratch/whole.csv" "$1"; then
    diff "$scratch/whole.csv" "$1" | head -20 >&2 || true
    fail "the recipe's extract differs from the one run's"
  fi
  echo "the recipe's extract equals the one run's: $(wc -l <"$1") lines, $(wc -c <"$1") bytes"
}
