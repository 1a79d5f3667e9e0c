#!/usr/bin/env bash
# Runs tagsift on the sample drawings with the two example templates, in SDF and in CDF, and
# shows the extract files. Usage: examples/demo.sh BUILD_DIR (a build made with CMake).
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
tagsift=$build/tagsift
examples=$build/examples
if [ ! -x "$tagsift" ]; then
  echo "$0: $tagsift is missing; build first (make build)" >&2
  exit 1
fi
if [ ! -f "$examples/SAMPLES/PUMPSTN.DWG" ] || [ ! -f "$examples/SAMPLES/TANKFARM.DWG" ]; then
  mkdir -p "$examples/SAMPLES"
  "$build/examples/make_samples" "$examples/SAMPLES"
fi

cd "$examples"
modern() {
  echo "\$ tagsift $*"
  "$tagsift" "$@" </dev/null
  echo
}
run() {
  echo "\$ tagsift $*"
  # A new session without standard input: an error's key wait never holds the demo up.
  setsid -w "$tagsift" "$@" </dev/null
  echo
}
show() {
  echo "--- $1"
  tr -d '\r' <"$1"
  echo
}

# The extract file always gets the extension .TXT, so the templates have names of their own.
run 'SAMPLES\*.DWG' BOMTPL.TXT SDF BOM
show BOM.TXT
run 'SAMPLES\*.DWG' BOMTPL.TXT CDF BOMCDF
show BOMCDF.TXT
run 'SAMPLES\PUMPSTN.DWG;SAMPLES\TANKFARM.DWG' TITLETPL.TXT SDF TITLES
show TITLES.TXT
run 'SAMPLES\*.DWG' TITLETPL.TXT CDF TITLECDF
show TITLECDF.TXT

# The modern command line: host paths, csv (UTF-8, RFC 4180) to standard output.
modern -t BOMTPL.TXT SAMPLES

# Knowing an archive before writing a template: its blocks and tags, and a first template.
modern --tags SAMPLES
rm -f STARTER.TXT
modern --tags --starter-template STARTER.TXT SAMPLES
show STARTER.TXT
