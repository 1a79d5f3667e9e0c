#!/bin/sh
# tests/windows/check_package.sh WINDOWS_BUILD: the Windows zip that `make windows-package` made
# holds both programs and the demo, and its texts (the licence, the README, the manual pages) end
# every line in CR LF, as Windows' editors want them.
set -eu
build=$(cd "$1" && pwd)
zip=$(ls "$build"/tagsift-*-windows-x86_64.zip | head -1)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tagsift-zip.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cmake -E tar xf "$zip")
top=$scratch/$(basename "$zip" .zip)
failures=0
for file in tagsift.exe dwgdump.exe LICENSE.TXT README.md TAGSIFT.TXT DWGDUMP.TXT \
  EXAMPLES/BOMTPL.TXT EXAMPLES/SAMPLES/PUMPSTN.DWG; do
  [ -f "$top/$file" ] || { echo "FAILED: the zip lacks $file"; failures=$((failures + 1)); }
done
for text in LICENSE.TXT README.md TAGSIFT.TXT DWGDUMP.TXT; do
  [ -f "$top/$text" ] || continue
  if ! awk '!/\r$/ { bare = 1 } END { exit bare }' "$top/$text"; then
    echo "FAILED: $text has a line that does not end in CR LF"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "the Windows zip holds its files, its texts in CR LF"
