#!/usr/bin/env bash
# Installs what is missing, builds both targets and runs every test:
# host unit tests (ctest), then each step under tests/steps in name order
# (Windows tests under Wine, system tests, page tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh all
B=${BUILD:-build}
fail=0
(cd "$B/host" && ctest --output-on-failure -j "$(nproc)" --timeout 300) || fail=1
passed=0; failed=0
for step in tests/steps/*.sh; do
  [[ -e $step ]] || continue
  echo "== $step"
  if BUILD="$B" bash "$step"; then passed=$((passed+1)); else failed=$((failed+1)); echo "FAILED: $step"; fi
done
(source tools/wine.sh && WINEPREFIX=$PWD/$B/wineprefix ombrel_cleanup)
echo "steps: $passed passed, $failed failed"
[[ $fail == 0 && $failed == 0 ]]
