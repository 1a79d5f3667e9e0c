# Shared by the install tests: sh TEST.sh SOURCE_DIR BUILD_DIR VERSION [...]. Sets source, build,
# version and scratch (a new folder, removed at the end); check, skip and fail.
set -eu
source=$1
build=$2
version=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tagsift-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  printf 'FAILED: %s\n' "$*"
  failures=$((failures + 1))
}
skip() {
  printf 'skipped: %s\n' "$*"
  exit 77
}
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
  done
}
# expect_file PATH...: each exists as a file.
expect_file() {
  for path in "$@"; do
    [ -f "$path" ] || fail "$path is missing"
  done
}
# runs_as_built PROGRAM_DIR: the programs there answer --version, and extract what the built
# tagsift extracts from the sample drawings, byte for byte.
runs_as_built() {
  out=$("$1/tagsift" --version </dev/null) || fail "$1/tagsift --version failed"
  [ "$out" = "tagsift $version
Licence: Apache-2.0" ] || fail "$1/tagsift --version said: $out"
  out=$("$1/dwgdump" --version </dev/null) || fail "$1/dwgdump --version failed"
  [ "$out" = "dwgdump $version
Licence: Apache-2.0" ] || fail "$1/dwgdump --version said: $out"
  samples=$build/examples/SAMPLES
  "$build/tagsift" -q -t "$source/examples/BOMTPL.TXT" "$samples" </dev/null >"$scratch/built.csv" ||
    fail "the built tagsift failed on the samples"
  "$1/tagsift" -q -t "$source/examples/BOMTPL.TXT" "$samples" </dev/null >"$scratch/installed.csv" ||
    fail "$1/tagsift failed on the samples"
  cmp -s "$scratch/built.csv" "$scratch/installed.csv" ||
    fail "$1/tagsift extracts other bytes than the built one"
  [ -s "$scratch/installed.csv" ] || fail "$1/tagsift extracted nothing"
  "$1/dwgdump" "$samples/PUMPSTN.DWG" </dev/null | grep -q '"kind":"walk_end"' ||
    fail "$1/dwgdump does not dump the sample drawing"
}
# stripped PROGRAM...: no symbol table left.
stripped() {
  if command -v readelf >/dev/null 2>&1; then
    for program in "$@"; do
      ! readelf -S "$program" | grep -q '\.symtab' || fail "$program is not stripped"
    done
  fi
}
finish() {
  [ "$failures" -eq 0 ] || exit 1
  echo passed
}
