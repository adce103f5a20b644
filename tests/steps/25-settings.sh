#!/usr/bin/env bash
# System test of the settings file under Wine + Xvfb: a broken file is kept
# aside byte for byte and the program runs on the defaults; an old file is
# left as it is until the first change.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
ombrel_display
ombrel_prefix
EXE=$(realpath "${BUILD:-build}/win/ombrel.exe")
DATA="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming/TALMERIC Ombrel"
passed=0 fails=0
check() { if eval "$2"; then echo "ok   $1"; passed=$((passed+1)); else echo "FAIL $1"; fails=$((fails+1)); fi; }
PID=
start() { "$WINE" "$EXE" --tray >/dev/null 2>&1 & PID=$!; }
stop() {
  [[ -n $PID ]] && kill "$PID" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
  [[ -n $PID ]] && kill -9 "$PID" 2>/dev/null
  wait "$PID" 2>/dev/null
  PID=
}
trap stop EXIT

# A file that fails to decode (one value of the wrong type).
rm -rf "$DATA"; mkdir -p "$DATA"
printf '{"v": 5, "show": "yes", "offX": 12}' > "$DATA/settings.json"
cp "$DATA/settings.json" /tmp/ombrel-broken.$$
start
for _ in $(seq 150); do [[ -f "$DATA/settings.json.bad" ]] && break; sleep 0.2; done
check "a broken settings file is kept as settings.json.bad" 'cmp -s "$DATA/settings.json.bad" /tmp/ombrel-broken.$$'
check "the program runs on the defaults" 'sleep 1; kill -0 $PID 2>/dev/null'
check "no defaults were written over the broken file" '! grep -q "Classic Green" "$DATA/settings.json" 2>/dev/null'
stop
rm -f /tmp/ombrel-broken.$$

# A file of version 0 stays as it is at start (nothing is written at load).
rm -rf "$DATA"; mkdir -p "$DATA"
printf '{"show": true, "keepExes": ["Game.EXE"]}' > "$DATA/settings.json"
start
sleep 4
check "the program starts on a version 0 file" 'kill -0 $PID 2>/dev/null'
check "the version 0 file is not rewritten at load" '[[ $(cat "$DATA/settings.json") == "{\"show\": true, \"keepExes\": [\"Game.EXE\"]}" ]]'
check "nothing is kept aside" '[[ ! -e "$DATA/settings.json.bad" ]]'
stop

echo "settings: $passed passed, $fails failed"
[[ $fails == 0 ]]
