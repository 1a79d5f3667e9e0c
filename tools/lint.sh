#!/usr/bin/env bash
# tools/lint.sh BUILD [JOBS]: the format check and clang-tidy, as `make lint` runs them.
#
# 1. clang-format --dry-run -Werror over every tracked C++ file (.clang-format).
# 2. clang-tidy (.clang-tidy) over the sources of src/ and tools/ that BUILD's
#    compile_commands.json names, JOBS files at a time (default: the cores). A finding in a
#    header is reported once, whichever source met it.
# Exit status: 0 clean, 1 a finding (listed), 2 a wrong call or a missing tool.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if (($# < 1 || $# > 2)); then
  echo "usage: tools/lint.sh BUILD [JOBS]" >&2
  exit 2
fi
BUILD=$1
JOBS=${2:-$(nproc)}
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
CLANG_TIDY=${CLANG_TIDY:-clang-tidy}
for tool in "$CLANG_FORMAT" "$CLANG_TIDY"; do
  command -v "$tool" >/dev/null || { echo "lint: $tool is missing (apt-get install clang-format clang-tidy)" >&2; exit 2; }
done
[ -f "$BUILD/compile_commands.json" ] || { echo "lint: $BUILD/compile_commands.json is missing" >&2; exit 2; }
BUILD=$(cd "$BUILD" && pwd)
cd "$REPO"

# The files allowed to keep process-wide variables: the host layer's own state (signal slots,
# the console mode, the open-file list, the sizes of the files it has open, the host in use),
# which belongs to the process and is documented where it is declared, and the last open error
# of each thread (thread_local, as errno is), which the open's status is to replace. A file
# leaves the list when its last such variable goes; the run says which ones no longer need to be
# on it.
GLOBALS_ALLOWED=(
  src/host/console_posix.cc src/host/host_file_posix.cc src/host/signals.cc
  src/host/signals_posix.cc src/host/host.cc
  src/dos/file_open.cc
)
GLOBALS_CHECK=cppcoreguidelines-avoid-non-const-global-variables

status=0

mapfile -t formatted < <(git ls-files '*.cc' '*.h' '*.cpp' '*.hpp')
if ! "$CLANG_FORMAT" --dry-run -Werror "${formatted[@]}"; then
  echo "lint: the files above differ from clang-format's layout (clang-format -i FILE mends them)" >&2
  status=1
fi

# The sources of src/ and tools/ in the build, each once.
mapfile -t sources < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$BUILD/compile_commands.json" |
  grep -E "^$REPO/(src|tools)/" | sort -u)
if ((${#sources[@]} == 0)); then
  echo "lint: $BUILD/compile_commands.json names no source of src/ or tools/" >&2
  exit 2
fi
output=$(mktemp)
trap 'rm -f "$output"' EXIT
printf '%s\n' "${sources[@]}" |
  xargs -P "$JOBS" -n 1 "$CLANG_TIDY" -p "$BUILD" --quiet >"$output" 2>&1 || true

# Findings as "path:line:col: warning: text [check]", with the path made relative, each once.
findings=$(grep -E '^/.*:[0-9]+:[0-9]+: (warning|error): ' "$output" | sed "s|^$REPO/||" | sort -u || true)
allowed=$(printf '%s\n' "${GLOBALS_ALLOWED[@]}")
kept=$(printf '%s\n' "$findings" | awk -v check="[$GLOBALS_CHECK]" -v list="$allowed" '
  BEGIN { n = split(list, files, "\n"); for (i = 1; i <= n; ++i) allowed[files[i]] = 1 }
  $0 == "" { next }
  {
    split($0, parts, ":")
    if (index($0, check) && (parts[1] in allowed)) { used[parts[1]] = 1; next }
    print
  }
  END { for (file in allowed) if (!(file in used)) print "lint: " file " holds no process-wide variable now: take it off GLOBALS_ALLOWED in tools/lint.sh" > "/dev/stderr" }')
if [ -n "$kept" ]; then
  printf '%s\n' "$kept"
  echo "lint: clang-tidy findings above (clang-tidy -p $BUILD FILE shows each in its place)" >&2
  status=1
fi
# A source clang-tidy could not read is a failure too (a compile error has no finding line).
if grep -qE '^Error while processing|error: .*\[clang-diagnostic-error\]' "$output"; then
  grep -E '^Error while processing' "$output" >&2 || true
  status=1
fi
exit $status
