#!/usr/bin/env bash
# The deck's icon sets as the panel server serves them, from the host build and
# from ombrel.exe under Wine.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
B=${BUILD:-build}
client() {  # client URL_FILE NAME -> adds the client's counts
  local out; out=$(python3 tests/steps/deckicons_client.py "$1" "$2")
  echo "$out"
  local line; line=$(tail -n1 <<<"$out")
  local p f; p=$(sed -n 's/.*: \([0-9]*\) passed.*/\1/p' <<<"$line"); f=$(sed -n 's/.*, \([0-9]*\) failed.*/\1/p' <<<"$line")
  passed=$((passed + ${p:-0})); fails=$((fails + ${f:-1}))
}

HOSTDIR=$(mktemp -d)
APPDATA=$HOSTDIR ASAN_OPTIONS=detect_leaks=0 "$B/host/ombrel_host" --tray >"$HOSTDIR/log" 2>&1 &
HOSTPID=$!
client "$HOSTDIR/TALMERIC Ombrel/panel.url" host
kill "$HOSTPID" 2>/dev/null; wait "$HOSTPID" 2>/dev/null
rm -rf "$HOSTDIR"

ombrel_step
ombrel_stop_all
rm -f "$DATA/panel.url"
"$WINE" "$EXE" --tray >/dev/null 2>&1 &
WINEPID=$!
client "$DATA/panel.url" wine
ombrel_stop_all
wait "$WINEPID" 2>/dev/null

ombrel_result deckicons
