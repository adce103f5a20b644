#!/usr/bin/env bash
# The panel server's request contract, checked by a client over loopback:
# first against the host build (the same start-up on the fake platform), then
# against ombrel.exe under Wine. Each run ends with "/api/quit", which must
# end the program with status 0.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
B=${BUILD:-build}
client() {  # client URL_FILE NAME -> adds the client's counts
  local out; out=$(python3 tests/steps/server_client.py "$1" "$2"); local rc=$?
  echo "$out"
  local line; line=$(tail -n1 <<<"$out")
  local p f; p=$(sed -n 's/.*: \([0-9]*\) passed.*/\1/p' <<<"$line"); f=$(sed -n 's/.*, \([0-9]*\) failed.*/\1/p' <<<"$line")
  passed=$((passed + ${p:-0})); fails=$((fails + ${f:-1}))
  [[ -n $p ]] || echo "FAIL the $2 client did not finish"
  return $rc
}
wait_exit() {  # wait_exit PID SECONDS -> 0 when it ended in time
  for _ in $(seq $(($2 * 10))); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}
after_quit() {  # after_quit NAME PID SECONDS: it ends in time, with status 0
  check "$1: the program ends soon after /api/quit" "wait_exit $2 $3"
  kill -0 "$2" 2>/dev/null && kill "$2"
  wait "$2" 2>/dev/null; rc=$?
  check "$1: exit status 0 after /api/quit (rc=$rc)" '[[ $rc == 0 ]]'
}

# --- host build --------------------------------------------------------------
HOSTDIR=$(mktemp -d)
APPDATA=$HOSTDIR "$B/host/ombrel_host" --tray >"$HOSTDIR/log" 2>&1 &
HOSTPID=$!
client "$HOSTDIR/TALMERIC Ombrel/panel.url" host-client
after_quit host $HOSTPID 10
rm -rf "$HOSTDIR"

# --- ombrel.exe under Wine ---------------------------------------------------
ombrel_step
ombrel_stop_all
rm -f "$DATA/panel.url"
"$WINE" "$EXE" --tray >/dev/null 2>&1 &
WINEPID=$!
client "$DATA/panel.url" wine-client
after_quit wine $WINEPID 20
ombrel_stop_all

ombrel_result server
