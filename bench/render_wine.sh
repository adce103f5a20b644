#!/usr/bin/env bash
# The largest crosshair's renders in the Windows build under Wine, as the
# overlay draws them after the crosshair is changed (tests/win/rendertime.cpp):
# each render into a fresh bitmap and copied, as the overlay drew before, and
# into the same memory with the picture's samples kept in the frame after the
# rest render, as it draws now; the two in turn, round after round.
#   bench/render_wine.sh [rounds] [runs a round]   (build/win must be built)
#
# Measured 2026-12-18 on the 8-core build machine with nothing else running,
# 3 rounds of 20 runs, ms (means of the rest render, of the shot's first
# frame and of its slowest frame after that; the slowest frame of all), the
# range over the rounds:
#          rest        shot1       shotn       worst
#   fresh  29.7-34.8   30.4-31.0   30.9-35.2   38-164
#   kept    3.6-4.1     3.6-3.7     4.3-5.2    5.9-12.4
# A new bitmap of 8.8 MB each render is fresh memory from the system each
# time, which under Wine costs some 25 ms (the host build's allocator keeps
# the memory, so bench/overlay.cpp does not see it). The frames after the
# first still take longer here than in the host build (3.3-3.6 ms): under
# Wine a helper thread's sleep and wake go through the Wine server.
set -uo pipefail
cd "$(dirname "$0")/.."
source tools/wine.sh
ombrel_prefix
"$WINE" "$(realpath "${BUILD:-build}/win/ombrel_rendertime.exe")" "$@"
