#!/usr/bin/env bash
# Builds the page and the JavaScript module into BUILD/web with Debian's emscripten (no SDK, no
# ports, nothing downloaded): web/build.sh [BUILD] [JOBS]
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-web}
jobs=${2:-$(nproc)}
# emscripten's JavaScript optimiser needs acorn: Debian's node-acorn, under /usr/share/nodejs,
# which a node other than Debian's does not look in.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
mkdir -p "$build"
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G "$(command -v ninja >/dev/null && echo Ninja || echo 'Unix Makefiles')")
emcmake cmake -S "$source" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DTAGSIFT_TESTS=OFF \
  >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" --target web -j "$jobs"
