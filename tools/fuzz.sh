#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan on) and
# runs one: tools/fuzz.sh [seconds] [games|json|zip|deck]   (default 60, games)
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
# deck: the Elgato app's files and the pack store's body check; the target
# writes its own seeds (the small folder it reads).
if [[ $target == deck ]]; then
  mkdir -p "$corpus"
  ELGATO_SEEDS="$corpus" "$B/fuzz_deck" || true
  "$B/fuzz_deck" -max_total_time="$secs" -max_len=65536 -timeout=10 -rss_limit_mb=2048 "$corpus"
  exit
fi
mkdir -p "$corpus"
case $target in
  games)  # Seeds: the fixture manifests, configs and registry map.
    seeds=$(find tests/fixtures/games -type f \( -name '*.acf' -o -name '*.vdf' -o -name '*.config' -o -name '*.item' -o -name '*.reg' -o -name '*.bin' \)) ;;
  json)  # Seeds: the settings documents of every version.
    seeds=$(find tests/fixtures/settings -type f -name '*.json') ;;
  *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
esac
for f in $seeds; do cp "$f" "$corpus/seed-$(echo "$f" | tr '/ ' '__')"; done
"$B/fuzz_$target" -max_total_time="$secs" -max_len=65536 -timeout=10 -rss_limit_mb=2048 "$corpus"
