#!/usr/bin/env bash
# Builds ombrel.exe and runs it under Wine (Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh win
source tools/wine.sh
ombrel_display
ombrel_prefix
exec "$WINE" "${BUILD:-build}/win/ombrel.exe" "$@"
