#!/usr/bin/env bash
# Idle cost of ombrel.exe under Wine + Xvfb: CPU time (user + system) of the
# program's process, and of the Wine server that carries its window messages,
# per second of wall time while it sits in the tray with nothing shown.
#   bench/ui_idle_wine.sh [seconds]   (build/win/ombrel.exe must exist)
set -uo pipefail
cd "$(dirname "$0")/.."
source tools/wine.sh
ombrel_display
ombrel_prefix
secs=${1:-10}
EXE=$(realpath "${BUILD:-build}/win/ombrel.exe")
"$WINE" taskkill /f /im ombrel.exe >/dev/null 2>&1
"$WINE" "$EXE" --tray >/dev/null 2>&1 &
pid=$!
sleep 8
# The Wine server of this prefix (other prefixes may have their own).
srv=
for p in $(pgrep 'wineserver'); do
  if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then srv=$p; break; fi
done
[[ -n $srv && -r /proc/$pid/stat ]] || { echo "ombrel.exe or its wineserver not found"; exit 1; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
p0=$(ticks "$pid"); s0=$(ticks "$srv"); t0=$(date +%s.%N)
sleep "$secs"
p1=$(ticks "$pid"); s1=$(ticks "$srv"); t1=$(date +%s.%N)
"$WINE" taskkill /f /im ombrel.exe >/dev/null 2>&1
awk -v p=$((p1-p0)) -v s=$((s1-s0)) -v hz="$hz" -v a="$t0" -v b="$t1" 'BEGIN {
  w = b - a
  printf "ombrel.exe: %.2f %% of one core; wineserver: %.2f %% (over %.1f s)\n", 100*p/hz/w, 100*s/hz/w, w }'
