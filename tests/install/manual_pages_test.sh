# Both installed manual pages as man shows them: the right page, the project's version in its
# title line, and no complaint from the formatter.
. "$(dirname "$0")/common.sh"
need man
destdir=$scratch/dest
DESTDIR=$destdir cmake --install "$build" --prefix /usr --component programs >/dev/null
for page in tagsift dwgdump; do
  file=$destdir/usr/share/man/man1/$page.1.gz
  expect_file "$file"
  [ -f "$file" ] || continue
  MANWIDTH=80 MAN_KEEP_FORMATTING= man -P cat -l --warnings "$file" >"$scratch/$page.txt" \
    2>"$scratch/$page.err" || fail "man -l $page.1.gz failed"
  [ ! -s "$scratch/$page.err" ] || fail "man -l $page.1.gz complained: $(cat "$scratch/$page.err")"
  upper=$(echo "$page" | tr a-z A-Z)
  head -1 "$scratch/$page.txt" | grep -q "^$upper(1)" || fail "$page.1.gz is not the $page page"
  grep -q "TAGSIFT $version" "$scratch/$page.txt" || fail "$page.1.gz does not name version $version"
  grep -q "EXIT STATUS" "$scratch/$page.txt" || fail "$page.1.gz has no EXIT STATUS"
done
finish
