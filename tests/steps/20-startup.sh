#!/usr/bin/env bash
# System test of start-up under Wine + Xvfb: first instance, second instance,
# the one-shot switches and the settings file of a first start.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
ombrel_step

ombrel_stop_all
rm -rf "$DATA"
"$WINE" "$EXE" --tray >/dev/null 2>&1 &
FIRST=$!
ombrel_wait_file "$DATA/settings.json"
check "first start writes settings.json" '[[ -f "$DATA/settings.json" ]]'
check "settings.json holds the defaults at version 5" 'grep -q "\"v\": 5," "$DATA/settings.json" && grep -q "\"name\": \"Classic Green\"" "$DATA/settings.json"'
check "the first instance keeps running" 'kill -0 $FIRST 2>/dev/null'

timeout 30 "$WINE" "$EXE" --tray >/dev/null 2>&1; rc=$?
check "a second instance exits at once with status 0 (rc=$rc)" '[[ $rc == 0 ]]'
timeout 30 "$WINE" "$EXE" --gamma >/dev/null 2>&1; rc=$?
check "--gamma ends without waiting for the instance (rc=$rc)" '[[ $rc == 0 ]]'
timeout 30 "$WINE" "$EXE" --eq --gamma >/dev/null 2>&1; rc=$?
check "--eq ends without waiting for the instance (rc=$rc)" '[[ $rc == 0 ]]'
check "the first instance still runs" 'kill -0 $FIRST 2>/dev/null'

# An update restart waits for the old copy's mutex, then becomes the first instance.
"$WINE" "$EXE" --updated --tray >/dev/null 2>&1 &
NEXT=$!
sleep 3
check "the restarted copy waits while the old one runs" 'kill -0 $NEXT 2>/dev/null'
kill $FIRST; wait $FIRST 2>/dev/null
sleep 4
check "after the old copy ends, the restarted copy runs on as the first instance" 'kill -0 $NEXT 2>/dev/null'
timeout 30 "$WINE" "$EXE" --tray >/dev/null 2>&1; rc=$?
check "and a further start is a second instance (rc=$rc)" '[[ $rc == 0 ]] && kill -0 $NEXT 2>/dev/null'

ombrel_stop_all
wait $NEXT 2>/dev/null
ombrel_result startup
