#!/bin/sh
# tools/xlsxwriter_source.sh DIR
#
# Puts the source of the distribution's libxlsxwriter in DIR (as `apt-get source libxlsxwriter`
# unpacks it), for the builds that compile it into the programs: the statically linked Linux
# programs and the Windows build. The distribution ships the library as a shared one only.
#
# apt fetches the source package from the archives this machine installs its packages from: each
# binary entry of the apt sources becomes a source entry of the same archive, suites, components
# and Signed-By keyring, in a configuration of apt's own under DIR's parent, so that the
# machine's apt sources and lists stay as they are (and no root is needed). Needs apt and
# dpkg-source (package dpkg-dev). Does nothing when DIR holds the source already.
set -eu

[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
target=$1
[ -f "$target/src/workbook.c" ] && exit 0
for program in apt-get dpkg-source; do
  command -v "$program" >/dev/null 2>&1 || {
    echo "$0: $program is missing: the libxlsxwriter source cannot be fetched" >&2
    exit 1
  }
done

mkdir -p "$(dirname "$target")"
parent=$(cd "$(dirname "$target")" && pwd)
target=$parent/$(basename "$target")
work=$(mktemp -d "$parent/.xlsxwriter-source.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/unpack"

# The source entries: deb822 stanzas (*.sources) with their Types made deb-src, and one-line
# entries (sources.list, *.list) from "deb" to "deb-src".
sources=$work/source.sources
: >"$sources"
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /(^|\n)Types:[^\n]*(^| )deb( |\n|$)/ {
         gsub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$file" \
    >>"$sources"
done
list=$work/source.list
: >"$list"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >>"$list"
done

apt_options="-o Dir::Etc::SourceList=$list -o Dir::Etc::SourceParts=$work/parts
  -o Dir::State::Lists=$work/lists -o Dir::Cache=$work/cache -o APT::Sandbox::User=root"
mkdir -p "$work/parts"
cp "$sources" "$work/parts/source.sources"
# shellcheck disable=SC2086 # one word per option
apt-get $apt_options -q update </dev/null >"$work/update.log" 2>&1 || {
  cat "$work/update.log" >&2
  echo "$0: the source lists of the apt archives cannot be fetched" >&2
  exit 1
}
# shellcheck disable=SC2086
(cd "$work/unpack" && apt-get $apt_options -q source libxlsxwriter </dev/null) \
  >"$work/source.log" 2>&1 || {
  cat "$work/source.log" >&2
  echo "$0: the source package libxlsxwriter cannot be fetched" >&2
  exit 1
}
unpacked=$(find "$work/unpack" -mindepth 1 -maxdepth 1 -type d -name 'libxlsxwriter-*' | head -n 1)
[ -n "$unpacked" ] && [ -f "$unpacked/src/workbook.c" ] || {
  echo "$0: the source package libxlsxwriter unpacked to no source tree" >&2
  exit 1
}
rm -rf "$target"
mv "$unpacked" "$target"
echo "$0: the source of $(basename "$unpacked") is in $target" >&2
