# make install with PREFIX and DESTDIR puts the stripped programs, both manual pages and the
# documents in their places; the installed programs run as the built ones; make uninstall with
# the same settings leaves nothing behind.
. "$(dirname "$0")/common.sh"
need make
destdir=$scratch/dest
prefix=/opt/tagsift
# The build is made already (the test runs after it), so this installs without building.
make -s -o programs -C "$source" BUILD="$build" PREFIX="$prefix" DESTDIR="$destdir" install >"$scratch/log" 2>&1 ||
  { cat "$scratch/log"; fail "make install failed"; }
tree=$destdir$prefix
expect_file "$tree/bin/tagsift" "$tree/bin/dwgdump" "$tree/share/man/man1/tagsift.1.gz" \
  "$tree/share/man/man1/dwgdump.1.gz" "$tree/share/doc/tagsift/LICENSE" \
  "$tree/share/doc/tagsift/README.md" "$tree/share/doc/tagsift/CHANGELOG.md"
stripped "$tree/bin/tagsift" "$tree/bin/dwgdump"
runs_as_built "$tree/bin"
cmp -s "$source/LICENSE" "$tree/share/doc/tagsift/LICENSE" || fail "the installed LICENSE differs"
# Nothing is installed outside the prefix.
outside=$(cd "$destdir" && find . -type f | grep -v "^\.$prefix/" || true)
[ -z "$outside" ] || fail "installed outside $prefix: $outside"

# Something of the user's own in the same folders stays.
echo mine >"$tree/bin/mine"
make -s -C "$source" BUILD="$build" PREFIX="$prefix" DESTDIR="$destdir" uninstall >"$scratch/log" 2>&1 ||
  { cat "$scratch/log"; fail "make uninstall failed"; }
left=$(cd "$destdir" && find . -type f)
[ "$left" = ".$prefix/bin/mine" ] || fail "make uninstall left: $left"
[ ! -d "$tree/share/doc/tagsift" ] || fail "make uninstall left the documents folder"
finish
