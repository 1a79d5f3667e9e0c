#!/usr/bin/env bash
# tools/compare_builds.sh BASE_BUILD NEW_BUILD: runs two builds of tagsift and dwgdump over the
# same drawings and says whether every byte they give is the same: the extract files, standard
# output, standard error and exit status of the classic command line (SDF and CDF) and of the
# modern one (csv, jsonl, sdf, cdf and the tag inventory in its three forms), each with one job
# and with $COMPARE_JOBS (default: the cores), and dwgdump's output, errors and status per drawing.
#
# The drawings: every drawing in $COMPARE_REAL (default $TAGSIFT_REAL_DRAWINGS, else
# ../shared/dwg beside the repository),
# B1 and B2 of the benchmarks ($BENCH_DIR, default /tmp/tagsift-bench; made with BASE_BUILD's
# make_bench_drawings when missing), and $COMPARE_MUTANTS (default 3000) damaged drawings made
# by tools/mutate_drawings.py from the fuzz seeds, the real drawings and part of B2. dwgdump
# reads the real drawings, every mutant, one B2 drawing in $COMPARE_DUMP_EVERY (default 20) and
# B1 (only its checksum is kept: its dump is some gigabytes).
#
# The work goes to $COMPARE_DIR (default a new folder under /tmp), which is left for a look at
# the differences: results/base and results/new hold every output, named after its run.
# The time in the modern line's summary line is replaced by "(time)" before the comparison.
# Exit status: 0 all the same, 1 a difference (listed), 2 a wrong call or a missing program.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if (($# != 2)); then
  echo "usage: tools/compare_builds.sh BASE_BUILD NEW_BUILD" >&2
  exit 2
fi
BASE=$(cd "$1" && pwd)
NEW=$(cd "$2" && pwd)
for build in "$BASE" "$NEW"; do
  for program in tagsift dwgdump; do
    [[ -x $build/$program ]] || { echo "no $build/$program" >&2; exit 2; }
  done
done
REAL=${COMPARE_REAL:-${TAGSIFT_REAL_DRAWINGS:-$REPO/../shared/dwg}}
BENCH_DIR=${BENCH_DIR:-/tmp/tagsift-bench}
MUTANTS=${COMPARE_MUTANTS:-3000}
JOBS=${COMPARE_JOBS:-$(nproc)}
DUMP_EVERY=${COMPARE_DUMP_EVERY:-20}
WORK=${COMPARE_DIR:-$(mktemp -d /tmp/tagsift-compare.XXXXXX)}
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)

log() { printf '%s\n' "$*" >&2; }

# The drawings, under names the classic command line's wildcards reach (8.3 names).
make_data() {
  local data=$WORK/run
  rm -rf "$data" "$WORK/results"
  mkdir -p "$data/REAL" "$WORK/results"
  if [[ ! -f $BENCH_DIR/B1.DWG || ! -d $BENCH_DIR/B2 ]]; then
    log "== making B1 and B2 in $BENCH_DIR"
    mkdir -p "$BENCH_DIR/B2"
    "$BASE/bench/make_bench_drawings" big "$BENCH_DIR/B1.DWG" 200000 >/dev/null
    "$BASE/bench/make_bench_drawings" archive "$BENCH_DIR/B2" 10000 >/dev/null
  fi
  ln -s "$BENCH_DIR/B1.DWG" "$data/B1.DWG"
  ln -s "$BENCH_DIR/B2" "$data/B2"
  local number=0 drawing
  : >"$WORK/REAL.NAMES"
  if [[ -d $REAL ]]; then
    while IFS= read -r drawing; do
      ln -s "$drawing" "$data/REAL/$(printf 'R%07d.DWG' "$number")"
      printf 'R%07d.DWG %s\n' "$number" "$drawing" >>"$WORK/REAL.NAMES"
      number=$((number + 1))
    done < <(find "$REAL" -maxdepth 1 -type f -iname '*.dwg' | LC_ALL=C sort)
  fi
  log "== $number real drawings; making $MUTANTS mutants"
  local seeds=("$REPO"/fuzz/corpus/drawing/*)
  ((number > 0)) && seeds+=("$data"/REAL/*.DWG)
  seeds+=($(find "$BENCH_DIR/B2" -name 'D00000[0-4]?.DWG' | LC_ALL=C sort))
  python3 "$REPO/tools/mutate_drawings.py" "$data/MUT" "$MUTANTS" "${seeds[@]}"
  # Every block field, then a column for every tag of the drawings (the inventory's starter
  # template, made by the base build), then the benchmark's tags.
  printf '%s\r\n' 'BL:DWGNAME C008000' 'BL:LEVEL N002000' 'BL:NAME C012000' 'BL:X N012004' \
    'BL:Y N012004' 'BL:Z N012004' 'BL:NUMBER N006000' 'BL:HANDLE C016000' 'BL:LAYER C012000' \
    'BL:ORIENT N010003' 'BL:XSCALE N010003' 'BL:YSCALE N010003' 'BL:ZSCALE N010003' \
    'BL:XEXTRUDE N008002' 'BL:YEXTRUDE N008002' 'BL:ZEXTRUDE N008002' >"$data/ALL.TXT"
  local starter=$WORK/STARTER.TXT
  (cd "$data" && "$BASE/tagsift" --tags --starter-template "$starter" --force REAL B2/D0000000.DWG \
    </dev/null >/dev/null 2>&1) || true
  [[ -f $starter ]] && grep -v '^BL:' "$starter" | tr -d '\r' | head -200 |
    awk '{printf "%s\r\n", $0}' >>"$data/ALL.TXT"
  printf '%s\r\n' 'PART_NO C010000' 'DESC C024000' 'QTY N004000' 'WEIGHT N010002' \
    'MAKER C010000' 'LENGTH N010003' >>"$data/ALL.TXT"
  awk '!seen[$1]++' "$data/ALL.TXT" >"$data/ALL.NEW" && mv "$data/ALL.NEW" "$data/ALL.TXT"
}

# run SIDE NAME OUTPUT_FILE COMMAND...: COMMAND in the run folder with standard input closed,
# in a session of its own; its standard output, error and status, and OUTPUT_FILE ("-" for
# none) when it made one, are kept under results/SIDE/NAME.*.
run() {
  local side=$1 name=$2 output=$3
  shift 3
  local keep=$WORK/results/$side/$name
  mkdir -p "$(dirname "$keep")"
  [[ $output != - ]] && rm -f "$WORK/run/$output"
  local status=0
  (cd "$WORK/run" && exec setsid timeout 300 "$@" <&- >"$keep.out" 2>"$keep.err") || status=$?
  echo "$status" >"$keep.status"
  # The run's time in the modern line's summary is the one thing that may differ.
  sed -E -i '/^tagsift: /s/, [0-9]+\.[0-9]+ s$/, (time) s/' "$keep.err"
  if [[ $output != - && -f $WORK/run/$output ]]; then mv "$WORK/run/$output" "$keep.file"; fi
}

# The runs of both command lines over one set of drawings: SET is the classic specification
# (DOS form), SETPATH the host path the modern line is given.
run_set() {
  local side=$1 build=$2 label=$3 spec=$4 setpath=$5 jobs format
  for jobs in 1 "$JOBS"; do
    local name=$label/j$jobs
    for format in SDF CDF; do
      TAGSIFT_JOBS=$jobs run "$side" "$name/classic-$format" OUT.TXT \
        "$build/tagsift" "$spec" ALL.TXT "$format" OUT
    done
    for format in csv jsonl sdf cdf; do
      run "$side" "$name/modern-$format" OUT.X \
        "$build/tagsift" -j "$jobs" -t ALL.TXT -f "$format" -o OUT.X "$setpath"
    done
    for format in table csv jsonl; do
      run "$side" "$name/tags-$format" - "$build/tagsift" -j "$jobs" --tags -f "$format" "$setpath"
    done
    run "$side" "$name/starter" STARTER.TXT \
      "$build/tagsift" -j "$jobs" --tags --starter-template STARTER.TXT "$setpath"
  done
}

# dwgdump over each drawing of a list, into one output, error and status file per list.
dump_list() {
  local side=$1 build=$2 name=$3 drawing status
  shift 3
  local keep=$WORK/results/$side/$name
  mkdir -p "$(dirname "$keep")"
  : >"$keep.out"
  : >"$keep.err"
  for drawing in "$@"; do
    printf '== %s\n' "$drawing" >>"$keep.out"
    printf '== %s\n' "$drawing" >>"$keep.err"
    status=0
    (cd "$WORK/run" && timeout 300 "$build/dwgdump" "$drawing" <&- >>"$keep.out" 2>>"$keep.err") ||
      status=$?
    printf 'status %s\n' "$status" >>"$keep.out"
  done
}

run_side() {
  local side=$1 build=$2 folder
  log "== $side: $build"
  run_set "$side" "$build" REAL 'REAL\*.DWG' REAL
  run_set "$side" "$build" B1 B1.DWG B1.DWG
  run_set "$side" "$build" B2 'B2\*.DWG' B2
  for folder in "$WORK"/run/MUT/M*; do
    folder=$(basename "$folder")
    run_set "$side" "$build" "MUT/$folder" "MUT\\$folder\\*.DWG" "MUT/$folder"
  done
  log "== $side: dwgdump"
  (cd "$WORK/run" && dump_list "$side" "$build" dump/REAL REAL/*.DWG)
  (cd "$WORK/run" && dump_list "$side" "$build" dump/B2 $(ls B2/*.DWG | awk "NR % $DUMP_EVERY == 1"))
  for folder in "$WORK"/run/MUT/M*; do
    (cd "$WORK/run" && dump_list "$side" "$build" "dump/$(basename "$folder")" \
      MUT/"$(basename "$folder")"/*.DWG)
  done
  local status=0
  (cd "$WORK/run" && "$build/dwgdump" B1.DWG <&- 2>"$WORK/results/$side/dump/B1.err" | cksum \
    >"$WORK/results/$side/dump/B1.cksum") || status=$?
  echo "$status" >"$WORK/results/$side/dump/B1.status"
}

make_data
run_side base "$BASE"
run_side new "$NEW"
runs=$(find "$WORK/results/base" -name '*.status' | wc -l)
bytes=$(du -sb "$WORK/results/base" | cut -f1)
if diff -r -q "$WORK/results/base" "$WORK/results/new" >"$WORK/DIFFERENCES"; then
  echo "compare_builds: the same: $runs runs ($MUTANTS mutants, jobs 1 and $JOBS)," \
    "$bytes bytes of output each; work in $WORK"
  exit 0
fi
echo "compare_builds: DIFFERENT in $(wc -l <"$WORK/DIFFERENCES") files of $runs runs:"
head -40 "$WORK/DIFFERENCES"
exit 1
