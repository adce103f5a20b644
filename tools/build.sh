#!/usr/bin/env bash
# Builds one or both targets: tools/build.sh [host|win|all]
# BUILD (default build/) holds host/ and win/.
set -euo pipefail
cd "$(dirname "$0")/.."
B=${BUILD:-build}
JOBS=${JOBS:-$(nproc)}
what=${1:-all}
if [[ $what == host || $what == all ]]; then
  cmake -S . -B "$B/host" -DOMBREL_TARGET=host ${HOST_FLAGS:-} >/dev/null
  cmake --build "$B/host" -j "$JOBS"
fi
if [[ $what == win || $what == all ]]; then
  cmake -S . -B "$B/win" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$B/win" -j "$JOBS"
fi
