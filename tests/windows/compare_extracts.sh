#!/usr/bin/env bash
# The Linux and the Windows build side by side: each runs the same command lines in the same
# folder, and every extract file (and tag inventory) must be byte-identical between them (and
# the exit statuses equal). Three sets: the demo, the real drawings (../shared/dwg, or $TAGSIFT_REAL_DRAWINGS;
# also what dwgdump sees in each), and an archive of 2,000 drawings of mixed versions.
# Usage: tests/windows/compare_extracts.sh LINUX_BUILD WINDOWS_BUILD WORK_DIR, with Wine set up
# as tests/windows/run.sh sets it up.
set -euo pipefail
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
work=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
real=${TAGSIFT_REAL_DRAWINGS:-$source_dir/../shared/dwg}
compared=0
differed=0
# An xlsx workbook records its creation time: fixed, so that both builds' workbooks are the same
# bytes.
export SOURCE_DATE_EPOCH=1700000000

# same WHAT LINUX_FILE WINDOWS_FILE: counts the pair, and reports it when it differs or is empty.
same() {
  compared=$((compared + 1))
  if [ ! -s "$2" ] || ! cmp -s "$2" "$3"; then
    differed=$((differed + 1))
    echo "DIFFERS: $1 ($PWD: $2, $3)"
    diff <(od -c "$2" 2>&1) <(od -c "$3" 2>&1) | head -20 || true
  fi
}

# status FILE COMMAND...: runs COMMAND without standard input, its screen discarded, and writes
# its exit status to FILE.
status() {
  local file=$1
  shift
  local code=0
  "$@" </dev/null >/dev/null 2>&1 || code=$?
  echo "$code" >"$file"
}

# again WHAT: says that the Windows side of WHAT differed and runs once more. Wine on a loaded
# machine has lost a program start; a real difference differs the second time too.
again() {
  echo "compare_extracts: $1 differed under Wine; run once more"
}

# classic DRAWINGS TEMPLATE FORMAT NAME: the classic command line by both builds, into LNAME.TXT
# and WNAME.TXT (NAME of at most 7 characters).
classic() {
  status L.STATUS "$linux/tagsift" "$1" "$2" "$3" "L$4"
  status W.STATUS wine "$windows/tagsift.exe" "$1" "$2" "$3" "W$4"
  if ! cmp -s L.STATUS W.STATUS || ! cmp -s "L$4.TXT" "W$4.TXT"; then
    again "tagsift $*"
    status W.STATUS wine "$windows/tagsift.exe" "$1" "$2" "$3" "W$4"
  fi
  same "exit status of $*" L.STATUS W.STATUS
  same "tagsift $*" "L$4.TXT" "W$4.TXT"
}

# modern NAME ARGUMENTS...: the modern command line by both builds, into L-NAME and W-NAME.
modern() {
  local name=$1
  shift
  status L.STATUS "$linux/tagsift" -q -o "L-$name" "$@"
  status W.STATUS wine "$windows/tagsift.exe" -q -o "W-$name" "$@"
  if ! cmp -s L.STATUS W.STATUS || ! cmp -s "L-$name" "W-$name"; then
    again "tagsift $*"
    status W.STATUS wine "$windows/tagsift.exe" -q -o "W-$name" "$@"
  fi
  same "exit status of $*" L.STATUS W.STATUS
  same "tagsift $*" "L-$name" "W-$name"
}

rm -rf "$work"
mkdir -p "$work"

# The demo: its templates and sample drawings, its command lines.
mkdir "$work/demo"
cp -r "$linux/examples/SAMPLES" "$source_dir/examples/BOMTPL.TXT" \
  "$source_dir/examples/TITLETPL.TXT" "$work/demo"
cd "$work/demo"
classic 'SAMPLES\*.DWG' BOMTPL.TXT SDF BOM
classic 'SAMPLES\*.DWG' BOMTPL.TXT CDF BOMCDF
classic 'SAMPLES\PUMPSTN.DWG;SAMPLES\TANKFARM.DWG' TITLETPL.TXT SDF TITLES
classic 'SAMPLES\*.DWG' TITLETPL.TXT CDF TITLECD
modern bom.csv -t BOMTPL.TXT SAMPLES
modern bom.jsonl -f jsonl -t BOMTPL.TXT SAMPLES
modern tags.csv --tags -f csv SAMPLES
# xlsx, when the builds have it (both compile the same libxlsxwriter source, or neither does).
xlsx=false
if [ "$("$linux/tagsift" -q -f xlsx -t BOMTPL.TXT SAMPLES 2>/dev/null | head -c 2)" = PK ]; then
  xlsx=true
  modern bom.xlsx -f xlsx -t BOMTPL.TXT SAMPLES
  modern tags.xlsx --tags -f xlsx SAMPLES
else
  echo "compare_extracts: the Linux build has no xlsx; the xlsx workbooks are left out"
fi

# The real drawings, under every block field and the collection's attribute tags.
if [ -d "$real" ]; then
  mkdir "$work/real"
  cd "$work/real"
  ln -s "$(cd "$real" && pwd)" DWG
  printf '%s\r\n' 'BL:DWGNAME C008000' 'BL:LEVEL C004000' 'BL:NAME C010000' 'BL:X N012004' \
    'BL:Y N012004' 'BL:Z N012004' 'BL:NUMBER N004000' 'BL:HANDLE C008000' 'BL:LAYER C010000' \
    'BL:ORIENT N010004' 'BL:XSCALE N010004' 'BL:YSCALE N010004' 'BL:ZSCALE N010004' \
    'BL:XEXTRUDE N008004' 'BL:YEXTRUDE N008004' 'BL:ZEXTRUDE N008004' 'ATTR1 C010000' \
    'ATTR2 N006001' >ALL.TXT
  classic 'DWG\*.DWG' ALL.TXT SDF REALSDF
  classic 'DWG\*.DWG' ALL.TXT CDF REALCDF
  modern real.csv -t ALL.TXT DWG
  modern real.jsonl -f jsonl -t ALL.TXT DWG
  modern tags.jsonl --tags -f jsonl DWG
  if $xlsx; then modern real.xlsx -f xlsx -t ALL.TXT DWG; fi
  # What the reader sees in every drawing, field by field.
  : >L-dump.jsonl
  : >W-dump.jsonl
  for drawing in DWG/*.DWG; do
    "$linux/dwgdump" "$drawing" >L-one.jsonl 2>&1 </dev/null || true
    wine "$windows/dwgdump.exe" "$drawing" >W-one.jsonl 2>&1 </dev/null || true
    if ! cmp -s L-one.jsonl W-one.jsonl; then
      again "dwgdump $drawing"
      wine "$windows/dwgdump.exe" "$drawing" >W-one.jsonl 2>&1 </dev/null || true
    fi
    cat L-one.jsonl >>L-dump.jsonl
    cat W-one.jsonl >>W-dump.jsonl
  done
  same "dwgdump of every real drawing" L-dump.jsonl W-dump.jsonl
else
  echo "compare_extracts: no real drawings at $real; that set is left out"
fi

# An archive of 2,000 small drawings of mixed versions, each with attributed insertions.
mkdir "$work/archive"
cd "$work/archive"
mkdir ARCHIVE
"$linux/bench/make_bench_drawings" archive ARCHIVE 2000 >LINES
printf '%s\r\n' 'BL:DWGNAME C008000' 'BL:NAME C008000' 'BL:LAYER C008000' 'BL:HANDLE C008000' \
  'BL:X N012003' 'BL:Y N012003' 'PART_NO C010000' 'DESC C024000' 'QTY N004000' \
  'WEIGHT N010002' 'MAKER C010000' 'LENGTH N010003' >EXTRACT.TXT
classic 'ARCHIVE\*.DWG' EXTRACT.TXT SDF ARCHSDF
classic 'ARCHIVE\*.DWG' EXTRACT.TXT CDF ARCHCDF
modern archive.csv -t EXTRACT.TXT ARCHIVE
modern tags.csv --tags -f csv ARCHIVE
if $xlsx; then modern archive.xlsx -f xlsx -t EXTRACT.TXT ARCHIVE; fi
lines=$(tr -cd '\n' <LARCHSDF.TXT | wc -c)
if [ "$lines" -ne "$(cat LINES)" ]; then
  echo "DIFFERS: the archive gave $lines lines, not $(cat LINES)"
  differed=$((differed + 1))
fi

echo "compare_extracts: $((compared - differed)) passed, $differed failed"
[ "$differed" -eq 0 ]
