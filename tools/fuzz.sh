#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan on) and
# runs one: tools/fuzz.sh [seconds]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
B=${BUILD:-build}/fuzz
secs=${1:-60}
cmake -S . -B "$B" -DOMBREL_TARGET=host -DOMBREL_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$B" -j "${JOBS:-$(nproc)}" --target fuzz_games
corpus="$B/corpus-games"
mkdir -p "$corpus"
# Seeds: the fixture manifests, configs, registry map and Steam statistics.
find tests/fixtures/games -type f \( -name '*.acf' -o -name '*.vdf' -o -name '*.config' -o -name '*.item' -o -name '*.reg' -o -name '*.bin' \) |
  while read -r f; do cp "$f" "$corpus/seed-$(echo "$f" | tr '/ ' '__')"; done
"$B/fuzz_games" -max_total_time="$secs" -max_len=65536 -timeout=10 -rss_limit_mb=2048 "$corpus"
