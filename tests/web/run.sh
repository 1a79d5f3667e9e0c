#!/usr/bin/env bash
# The WebAssembly build and its tests, as CTest runs them:
#   run.sh build WEB_BUILD                      web/build.sh into WEB_BUILD
#   run.sh node WEB_BUILD TAGSIFT MAKE_SAMPLES MAKE_ARCHIVE SHARED_DWG
#   run.sh browser WEB_BUILD TAGSIFT MAKE_ARCHIVE SHARED_DWG ARTEFACTS
# A tool that is not installed skips the test (status 77) with the reason; under CI=true, where
# .ci/run installs them all, it fails instead.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
kind=$1
web_build=$2
skip() {
  if [ "${CI:-}" = true ]; then
    echo "tests/web: $* (CI=true: a failure, not a skip)" >&2
    exit 1
  fi
  echo "skipped: $*"
  exit 77
}
built() {
  [ -f "$web_build/web/tagsift.js" ] || skip "no WebAssembly build in $web_build (the test web.build makes it)"
}
case $kind in
  build)
    command -v emcc >/dev/null || skip "emscripten (emcc) is not installed"
    [ -d /usr/share/nodejs/acorn ] || skip "node-acorn is not installed (/usr/share/nodejs/acorn)"
    exec bash "$source/web/build.sh" "$web_build" "$(nproc)"
    ;;
  node)
    built
    command -v node >/dev/null || skip "node is not installed"
    export TAGSIFT_WEB=$web_build/web TAGSIFT_PROGRAM=$3 TAGSIFT_MAKE_SAMPLES=$4 \
      TAGSIFT_MAKE_ARCHIVE=$5 TAGSIFT_SHARED_DWG=${TAGSIFT_REAL_DRAWINGS:-$6} TAGSIFT_SOURCE=$source
    exec node --test "$source/tests/web/module_test.mjs"
    ;;
  browser)
    built
    # Debian's selenium is a module of Debian's python3, which may not be the first on the PATH.
    /usr/bin/python3 -c 'import selenium' 2>/dev/null || skip "python3-selenium is not installed"
    command -v chromium >/dev/null || skip "chromium is not installed"
    command -v chromedriver >/dev/null || skip "chromium-driver is not installed"
    exec /usr/bin/python3 "$source/tests/web/browser_test.py" "$web_build/web" "$3" "$4" \
      "${TAGSIFT_REAL_DRAWINGS:-$5}" "$6"
    ;;
esac
echo "run.sh: unknown test $kind" >&2
exit 2
