#!/usr/bin/env bash
# System test of the settings file under Wine + Xvfb: a broken file is kept
# aside byte for byte and the program runs on the defaults; a file of version
# 0 is left as it is until the first change, which writes version 5.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
ombrel_step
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
ombrel_wait_file "$DATA/settings.json.bad"
check "a broken settings file is kept as settings.json.bad" 'cmp -s "$DATA/settings.json.bad" /tmp/ombrel-broken.$$'
check "the program runs on the defaults" 'sleep 1; kill -0 $PID 2>/dev/null'
check "no defaults were written over the broken file" '! grep -q "Classic Green" "$DATA/settings.json" 2>/dev/null'
stop
# A second broken file is kept under a new name beside the first.
printf '{"v": 5, "show": "again"}' > "$DATA/settings.json"
start
ombrel_wait_file "$DATA/settings.json.bad.1"
check "a second broken file is kept as settings.json.bad.1" '[[ $(cat "$DATA/settings.json.bad.1") == "{\"v\": 5, \"show\": \"again\"}" ]]'
check "the first kept file is untouched" 'cmp -s "$DATA/settings.json.bad" /tmp/ombrel-broken.$$'
stop
rm -f /tmp/ombrel-broken.$$

# A file of version 0 stays as it is at start (nothing is written at load);
# the first change, made through the panel's settings route, leaves a
# version 5 file with the old per-program table moved under lower-case names.
rm -rf "$DATA"; mkdir -p "$DATA"
V0='{"show": true, "keepExes": ["Game.EXE"], "profiles": {"Game.EXE": "TMX1:e30="}}'
printf '%s' "$V0" > "$DATA/settings.json"
start
ombrel_wait_file "$DATA/panel.url"
check "the program starts on a version 0 file" 'kill -0 $PID 2>/dev/null'
check "the version 0 file is not rewritten at load" '[[ $(cat "$DATA/settings.json") == "$V0" ]]'
check "nothing is kept aside" '[[ ! -e "$DATA/settings.json.bad" ]]'
# Take the document from the status poll and post it back unchanged.
python3 - "$DATA/panel.url" <<'PY'
import json, sys, urllib.request
addr = open(sys.argv[1], encoding="utf-8").read().strip()
base, key = addr.split("/?")[0].rstrip("/"), addr.rsplit("k=", 1)[-1]
def call(path, body=None):
    req = urllib.request.Request(base + path, data=body, headers={"X-Key": key})
    with urllib.request.build_opener(urllib.request.ProxyHandler({})).open(req, timeout=20) as r:
        return json.loads(r.read())
cfg = call("/api/state")["cfg"]
sys.exit(0 if call("/api/config", json.dumps(cfg).encode()).get("ok") else 1)
PY
rc=$?
check "the settings route takes the document (rc=$rc)" '[[ $rc == 0 ]]'
check "the first change leaves a version 5 file" 'grep -q "^  \"v\": 5,\$" "$DATA/settings.json"'
check "the old tables moved into games under the lower-case name" \
  'python3 -c "import json,sys; g=json.load(open(sys.argv[1]))[\"games\"]; sys.exit(not (list(g)==[\"game.exe\"] and g[\"game.exe\"][\"keep\"] and g[\"game.exe\"][\"xhair\"]==\"TMX1:e30=\"))" "$DATA/settings.json"'
stop

ombrel_result settings
