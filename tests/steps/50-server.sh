#!/usr/bin/env bash
# The panel server's request contract, checked by a client over loopback:
# first against the host build (the same start-up on the fake platform), then
# against ombrel.exe under Wine. Each run ends with "/api/quit", which must
# end the program with status 0.
set -uo pipefail
cd "$(dirname "$0")/../.."
B=${BUILD:-build}
fails=0
total=0
check() { total=$((total+1)); if eval "$2"; then echo "ok   $1"; else echo "FAIL $1"; fails=$((fails+1)); fi; }
client() {  # client URL_FILE NAME -> adds the client's counts
  local out; out=$(python3 tests/steps/server_client.py "$1" "$2"); local rc=$?
  echo "$out"
  local line; line=$(tail -n1 <<<"$out")
  local p f; p=$(sed -n 's/.*: \([0-9]*\) passed.*/\1/p' <<<"$line"); f=$(sed -n 's/.*, \([0-9]*\) failed.*/\1/p' <<<"$line")
  total=$((total + ${p:-0} + ${f:-0})); fails=$((fails + ${f:-1}))
  [[ -n $p ]] || { total=$((total+1)); echo "FAIL the $2 client did not finish"; }
  return $rc
}
wait_exit() {  # wait_exit PID SECONDS -> 0 when it ended in time
  for _ in $(seq $(($2 * 10))); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}

# --- host build --------------------------------------------------------------
HOSTDIR=$(mktemp -d)
APPDATA=$HOSTDIR "$B/host/ombrel_host" --tray >"$HOSTDIR/log" 2>&1 &
HOSTPID=$!
client "$HOSTDIR/TALMERIC Ombrel/panel.url" host-client
check "host: the program ends soon after /api/quit" 'wait_exit $HOSTPID 10'
wait $HOSTPID 2>/dev/null; rc=$?
check "host: exit status 0 after /api/quit (rc=$rc)" '[[ $rc == 0 ]]'
kill $HOSTPID 2>/dev/null
rm -rf "$HOSTDIR"

# --- ombrel.exe under Wine ---------------------------------------------------
source tools/wine.sh
ombrel_display
ombrel_prefix
EXE=$(realpath "$B/win/ombrel.exe")
DATA="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming/TALMERIC Ombrel"
"$WINE" taskkill /f /im ombrel.exe >/dev/null 2>&1
rm -f "$DATA/panel.url"
"$WINE" "$EXE" --tray >/dev/null 2>&1 &
WINEPID=$!
client "$DATA/panel.url" wine-client
check "wine: the program ends soon after /api/quit" 'wait_exit $WINEPID 20'
wait $WINEPID 2>/dev/null; rc=$?
check "wine: exit status 0 after /api/quit (rc=$rc)" '[[ $rc == 0 ]]'
kill $WINEPID 2>/dev/null
"$WINE" taskkill /f /im ombrel.exe >/dev/null 2>&1

echo "server: $((total-fails)) passed, $fails failed"
[[ $fails == 0 ]]
