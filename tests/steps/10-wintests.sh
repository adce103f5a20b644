#!/usr/bin/env bash
# The Windows build's own unit tests, under Wine.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
ombrel_display
ombrel_prefix
timeout 300 "$WINE" "${BUILD:-build}/win/ombrel_wintests.exe" --gtest_brief=1 2>&1 | tr -d '\r' | tail -20
exit "${PIPESTATUS[0]}"
