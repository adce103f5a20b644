#!/usr/bin/env bash
# Builds the benchmarks without sanitizers (optimised) and runs one or all:
#   tools/bench.sh [NAME] [benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -DOMBREL_TARGET=host -DOMBREL_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/bench -j "$(nproc)" >/dev/null
if [[ $# -gt 0 && $1 != -* ]]; then
  name=$1; shift
  exec build/bench/bench_"$name" "$@"
fi
for b in build/bench/bench_*; do "$b" "$@"; done
