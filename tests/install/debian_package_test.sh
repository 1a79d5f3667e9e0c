# The Debian package as dpkg sees it: its control fields (a maintainer address that is one, the
# dependencies as the linking needs them), its files, and a scratch root it is unpacked into,
# whose programs run.
. "$(dirname "$0")/common.sh"
static=${4:-ON}
need cpack dpkg-deb
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/log" 2>&1 ||
  { cat "$scratch/log"; fail "cpack failed"; finish; }
deb=$(ls "$scratch/package"/tagsift_"$version"_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { ls "$scratch/package"; fail "no tagsift_${version}_*.deb made"; finish; }

dpkg-deb -I "$deb" >"$scratch/info"
field() { sed -n "s/^ $1: //p" "$scratch/info"; }
[ "$(field Package)" = tagsift ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
maintainer=$(field Maintainer)
echo "$maintainer" | grep -Eq '^[^<>]+ <[^@<> ]+@[^@<> ]+\.[a-z]+>$' ||
  fail "Maintainer is not Name <address>: $maintainer"
echo "$maintainer" | grep -q '\.invalid>' && fail "Maintainer address is invalid: $maintainer"
depends=$(field Depends)
if [ "$static" = ON ]; then
  # Linked statically, the programs still load the C library's iconv modules: the same upstream
  # version of libc6, and no other package.
  glibc=$(getconf GNU_LIBC_VERSION | sed -n 's/^glibc \([0-9]*\)\.\([0-9]*\).*/\1 \2/p')
  set -- $glibc
  expected="libc6 (>= $1.$2), libc6 (<< $1.$(($2 + 1)))"
  [ "$depends" = "$expected" ] || fail "statically linked programs: Depends: $depends, not $expected"
else
  echo "$depends" | grep -q 'libc6 (>= ' || fail "Depends without a versioned libc6: $depends"
fi

dpkg-deb -c "$deb" | awk '{print $6}' | sort >"$scratch/files"
for path in ./usr/bin/tagsift ./usr/bin/dwgdump ./usr/share/man/man1/tagsift.1.gz \
  ./usr/share/man/man1/dwgdump.1.gz ./usr/share/doc/tagsift/copyright \
  ./usr/share/doc/tagsift/changelog.gz; do
  grep -qx "$path" "$scratch/files" || fail "the package lacks $path"
done

root=$scratch/root
dpkg -x "$deb" "$root"
stripped "$root/usr/bin/tagsift" "$root/usr/bin/dwgdump"
runs_as_built "$root/usr/bin"
head -1 "$root/usr/share/doc/tagsift/copyright" |
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in Debian's machine-readable form"
grep -q '^License: Apache-2.0' "$root/usr/share/doc/tagsift/copyright" ||
  fail "the copyright file names no Apache-2.0 licence"
gzip -dc "$root/usr/share/doc/tagsift/changelog.gz" | cmp -s - "$source/CHANGELOG.md" ||
  fail "changelog.gz is not CHANGELOG.md"
finish
