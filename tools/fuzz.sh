#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan on) and
# runs one: tools/fuzz.sh [seconds] [games|zip]   (default 60, games)
set -euo pipefail
cd "$(dirname "$0")/.."
B=${BUILD:-build}/fuzz
secs=${1:-60}
target=${2:-games}
cmake -S . -B "$B" -DOMBREL_TARGET=host -DOMBREL_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$B" -j "${JOBS:-$(nproc)}" --target "fuzz_$target"
corpus="$B/corpus-$target"
if [[ $target == zip ]]; then
  # Seeds: the crafted archives of the tests, written by the target itself.
  mkdir -p "$corpus"
  ZIP_SEEDS="$corpus" "$B/fuzz_zip" -max_total_time="$secs" -max_len=1048576 -timeout=10 -rss_limit_mb=2048 "$corpus"
  exit
fi
mkdir -p "$corpus"
# Seeds: the fixture manifests, configs and registry map.
find tests/fixtures/games -type f \( -name '*.acf' -o -name '*.vdf' -o -name '*.config' -o -name '*.item' -o -name '*.reg' \) |
  while read -r f; do cp "$f" "$corpus/seed-$(echo "$f" | tr '/ ' '__')"; done
"$B/fuzz_games" -max_total_time="$secs" -max_len=65536 -timeout=10 -rss_limit_mb=2048 "$corpus"
