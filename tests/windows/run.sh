#!/usr/bin/env bash
# The Windows checks, under Wine: the whole-program tests of the Linux build run against
# tagsift.exe (TAGSIFT_PROGRAM, through TAGSIFT_LAUNCHER=wine), the test suites cross-built for
# Windows run as Windows programs, and the extract files of both builds are compared
# (compare_extracts.sh). Usage: tests/windows/run.sh LINUX_BUILD WINDOWS_BUILD (`make
# windows-test` builds both first). Any failure fails the run.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
jobs=${JOBS:-$(nproc)}

# Wine quietly, without a display, in a prefix of its own in the build folder, made without
# questions (no Mono, no Gecko, no desktop menu entries).
export WINEPREFIX=${WINEPREFIX:-$windows/wine-prefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
# A server that the build started (it ran make_samples.exe) ends first: it was found through
# the temporary folder of then.
wineserver -w </dev/null >/dev/null 2>&1 || true
# The tests' scratch folders lie on the prefix's drive C:, which a Windows program then runs on.
# (Set before the wine server starts: Wine finds its server through the temporary folder.)
export TMPDIR=$WINEPREFIX/drive_c/tmp
mkdir -p "$TMPDIR"
# One wine server for the whole run, with Wine's own services started before any test: a
# service started by a test's program would hold that test's output pipes open.
wineserver -p </dev/null >/dev/null 2>&1 || true  # one may be running already
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine wineboot --init </dev/null >/dev/null 2>&1

failed=0

# These whole-program tests need what only a POSIX host has; the Linux suite runs them.
posix_only=(
  'TerminalTest.*'  # pseudo-terminals
  'ExtractionRunTest.DrawingThatCannotBeOpenedEndsTheRunAndEarlierLinesStay'  # a run as user nobody
  'ModernLineTest.ADrawingThatCannotBeOpenedIsSkippedAndTheRunGoesOn'  # a run as user nobody
  'ParallelRunTest.ADrawingThatCannotBeOpenedEndsEveryRunAtTheSamePlace'  # a run as user nobody
  'ModernLineTest.AnOutputThatCannotBeWrittenLeavesTheOldFile'  # /dev/full
  'ModernLineTest.AProgressLineOnlyOnATerminalClearedBeforeTheSummary'  # a pseudo-terminal
  'ModernLineTest.AClosedPipeOnStandardOutputEndsTheRun'  # a pipe closed in a forked child
  'StreamsAndSignalsTest.AnInterruptedRunLeavesWholeLinesOnly'  # SIGINT (Wine does not pass it on)
  'StreamsAndSignalsTest.ATerminationDuringTheKeyWaitRestoresTheTerminal'  # a pseudo-terminal
)
# These are no whole-program tests of tagsift: they run the library in the test's own process
# (with the Linux build's linker wraps) or run the Linux dwgdump.
in_process=(
  'VanishingDrawingTest.*' 'ReplacedDrawingTest.*' '*DwgdumpPrintsJsonLines*'
  'WorkLimitsTest.ExtendedDataItemsAreBoundedByTheirRecord'
  'HostileConditionsTest.ADrawingThatFindsNoFileHandleWaitsForAnotherToBeRead'
  'WorkLimitsTest.HeapOfThePassDoesNotGrowWithTheEntities' 'ModernOptionsTest.*' 'RunReportTest.*'
)
excluded=$(IFS=:; echo "${posix_only[*]}:${in_process[*]}")
echo "Whole-program tests against tagsift.exe; POSIX-only, run by the Linux suite alone:"
printf '  %s\n' "${posix_only[@]}"

# run_sharded NAME COMMAND...: runs a GoogleTest program in $jobs shards at once, each shard's
# output in a log of its own. A shard that fails runs once more on its own: Wine, loaded with
# many programs at once, has been seen to lose a program's start (exit status 1, no output).
# A shard that fails again fails the run, and its log is shown.
run_sharded() {
  local name=$1
  shift
  local logs=$windows/test-logs/$name pids=() shard
  rm -rf "$logs"
  mkdir -p "$logs"
  for ((shard = 0; shard < jobs; shard++)); do
    GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard "$@" >"$logs/$shard.log" 2>&1 </dev/null &
    pids+=($!)
  done
  for ((shard = 0; shard < jobs; shard++)); do
    wait "${pids[$shard]}" && continue
    mv "$logs/$shard.log" "$logs/$shard.first-run.log"
    if GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard "$@" >"$logs/$shard.log" 2>&1 \
      </dev/null; then
      echo "$name, shard $shard of $jobs: failed, then passed when run again alone:"
      grep '^\[  FAILED  \]' "$logs/$shard.first-run.log" | sort -u || true
    else
      failed=1
      echo "FAILED: $name, shard $shard of $jobs:"
      grep -v '^\[       OK \]\|^\[ RUN      \]' "$logs/$shard.log" | tail -60
    fi
  done
  local passed
  passed=$(for ((shard = 0; shard < jobs; shard++)); do cat "$logs/$shard.log"; done |
    grep -c '^\[       OK \]' || true)
  echo "$name: $passed tests passed"
}

export TAGSIFT_LAUNCHER=wine TAGSIFT_PROGRAM=$windows/tagsift.exe
for suite in run/run_tests run/modern_run_tests hardening/hardening_tests \
  hardening/work_limits_tests; do
  if [ -x "$linux/tests/$suite" ]; then
    run_sharded "tagsift.exe-$(basename "$suite")" "$linux/tests/$suite" \
      --gtest_filter="-$excluded"
  fi
done
unset TAGSIFT_LAUNCHER TAGSIFT_PROGRAM

# The suites cross-built for Windows, each a Windows program under Wine.
for suite in "$windows"/tests/*/*_tests.exe; do
  [ -e "$suite" ] || continue
  run_sharded "$(basename "$suite")" wine "$suite"
done

if ! bash "$source_dir/tests/windows/compare_extracts.sh" "$linux" "$windows" \
  "$WINEPREFIX/drive_c/compare"; then
  failed=1
fi

if [ "$failed" -ne 0 ]; then
  echo "Windows checks: FAILED"
  exit 1
fi
echo "Windows checks: passed"
