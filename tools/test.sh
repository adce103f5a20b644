#!/usr/bin/env bash
# Installs what is missing, builds both targets and runs every test:
# host unit tests (ctest), then each step under tests/steps in name order
# (Windows tests under Wine, system tests, page tests). Each phase's time is
# printed as "time: PHASE N s".
set -euo pipefail
cd "$(dirname "$0")/.."
t0=$SECONDS
took() { echo "time: $1 $((SECONDS - t0)) s"; t0=$SECONDS; }
bash tools/setup.sh; took setup
B=${BUILD:-build}
# The display and the Wine prefix of the steps are made while the builds run.
(source tools/wine.sh && ombrel_display && ombrel_prefix) >/dev/null 2>&1 &
prefix=$!
bash tools/build.sh host; took "host build"
bash tools/build.sh win; took "win build"
wait $prefix || true
fail=0
# The tests' own folders (TMPDIR points here for them): emptied before each run.
rm -rf "$B/host/testtmp" && mkdir -p "$B/host/testtmp"
(cd "$B/host" && ctest --output-on-failure -j "$(nproc)" --timeout 300) || fail=1
took ctest
passed=0; failed=0
for step in tests/steps/*.sh; do
  [[ -e $step ]] || continue
  echo "== $step"
  if BUILD="$B" bash "$step"; then passed=$((passed+1)); else failed=$((failed+1)); echo "FAILED: $step"; fi
  took "$step"
done
(source tools/wine.sh && WINEPREFIX=$PWD/$B/wineprefix ombrel_cleanup)
echo "time: $SECONDS s in all"
echo "steps: $passed passed, $failed failed"
[[ $fail == 0 && $failed == 0 ]]
