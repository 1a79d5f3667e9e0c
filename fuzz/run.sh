#!/usr/bin/env bash
# Runs each fuzz target for a bounded time on top of its stored corpus (fuzz/corpus/<target>),
# the drawing writer's seeds and, for drawings, the real drawings folder ($TAGSIFT_REAL_DRAWINGS,
# else ../shared/dwg) when it is there. Any finding (crash, sanitizer report, broken check, hang,
# runaway memory) fails the run and is left in <build>/fuzz-run/<target>/findings/.
#   fuzz/run.sh [SECONDS_PER_TARGET]      default 60
# Environment: FUZZ_BUILD     build directory (default build-fuzz)
#              FUZZ_FORKS     parallel fuzzing processes per target (default 1)
#              FUZZ_TARGETS   targets to run (default "drawing template drawing_arg")
#              FUZZ_PARALLEL  set to 1 to run the targets at the same time
#              FUZZ_NO_SHARED set to 1 to leave the real drawings out of the seeds
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
build=$root/${FUZZ_BUILD:-build-fuzz}
forks=${FUZZ_FORKS:-1}
targets=${FUZZ_TARGETS:-drawing template drawing_arg}
shared=${TAGSIFT_REAL_DRAWINGS:-$(cd "$root/.." && pwd)/shared/dwg}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAGSIFT_SANITIZE=ON -DTAGSIFT_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_drawing fuzz_template fuzz_drawing_arg make_fuzz_seeds >/dev/null
rm -rf "$build/fuzz-seeds"
"$build/fuzz/make_fuzz_seeds" "$build/fuzz-seeds" >/dev/null

max_len() {
  case $1 in
    drawing) echo 65536 ;;
    template) echo 8192 ;;
    drawing_arg) echo 256 ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Runs one target; its summary line goes to <work>/summary, its status is the fuzzer's.
run_target() {
  local target=$1
  local work=$build/fuzz-run/$target
  rm -rf "$work/findings"
  mkdir -p "$work/corpus" "$work/findings"
  local inputs=("$work/corpus" "$build/fuzz-seeds/$target")
  [ -d "$root/fuzz/corpus/$target" ] && inputs+=("$root/fuzz/corpus/$target")
  if [ "$target" = drawing ] && [ -d "$shared" ] && [ "${FUZZ_NO_SHARED:-0}" != 1 ]; then
    inputs+=("$shared")
  fi
  local parallel=()
  [ "$forks" -gt 1 ] && parallel=(-fork="$forks")
  # A new session: the program's console is the controlling terminal, and a fuzzer has none.
  local status=0
  (cd "$work" && setsid -w "$build/fuzz/fuzz_$target" -max_total_time="$seconds" \
    -max_len="$(max_len "$target")" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="$root/fuzz/$target.dict" -artifact_prefix="$work/findings/" "${parallel[@]}" \
    "${inputs[@]}" >"$work/log" 2>&1) || status=$?
  # The executions: the final statistics of a single process, else the last progress line.
  local executions
  executions=$({ grep -aoE 'number_of_executed_units: *[0-9]+' "$work/log" || true; } |
    tail -1 | grep -oE '[0-9]+$' || true)
  [ -n "$executions" ] ||
    executions=$({ grep -aoE '#[0-9]+' "$work/log" || true; } | tail -1 | tr -d '#')
  local corpus
  corpus=$(find "$work/corpus" -type f | wc -l)
  echo "fuzz_$target: status $status, ${executions:-0} executions in $seconds s," \
    "corpus $corpus files" | tee "$work/summary"
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/findings")" ]; then
    echo "fuzz_$target found a fault: see $work/log and $work/findings/" >&2
    grep -aE 'ERROR|SUMMARY|fuzz check failed|Test unit written' "$work/log" | head -20 >&2 || true
    return 1
  fi
}

failed=0
if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
  pids=()
  for target in $targets; do
    run_target "$target" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
else
  for target in $targets; do run_target "$target" || failed=1; done
fi
exit $failed
