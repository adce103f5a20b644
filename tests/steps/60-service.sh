#!/usr/bin/env bash
# The web-service features end to end under Wine: ombrel.exe (WinHTTP, DPAPI)
# against the local fake of the maker's service, driven through its own panel
# server: account link, expired code, unlink, the protected token, backup and
# restore, the community proxy, an unreachable service, forged and foreign
# updates refused, and a signed update swapping the program file and restarting.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
ombrel_step
UPDEXE=$(realpath "${BUILD:-build}/win/ombrel_updtest.exe")
PROG="$WINEPREFIX/drive_c/ombrel-svc"
TMP=$(mktemp -d)
svc() { curl -s -m 10 -X "$1" --data-binary "${3:-}" "$SITE$2"; }
svclog() { curl -s -m 10 "$SITE/_test/log"; }
jget() { python3 -c 'import json,sys; d=json.load(sys.stdin); print(eval(sys.argv[1]))' "$1"; }

# The panel: address from panel.url, every call with the key header.
start_app() {  # exe
  rm -f "$DATA/panel.url"
  "$WINE" "$1" --tray >/dev/null 2>&1 &
  for _ in $(seq 150); do [[ -s "$DATA/panel.url" ]] && break; sleep 0.2; done
  URL=$(tr -d '\r\n' <"$DATA/panel.url" 2>/dev/null)
  KEY=${URL##*k=}
  PANEL=${URL%%/\?k=*}
}
api() {  # method path [query] -> body, then a line with the status
  curl -s -m 60 -X "$1" -H "X-Key: $KEY" "$PANEL$2?k=$KEY${3:+&$3}" -w '\n%{http_code}'
}
status_of() { tail -n1 <<<"$1"; }
body_of() { sed '$d' <<<"$1"; }
write_settings() {
  mkdir -p "$DATA"
  printf '{"v": 5, "site": "%s", "autoUpdate": false}\n' "$SITE" >"$DATA/settings.json"
}

ombrel_stop_all
ombrel_start_svc
rm -rf "$DATA" "$PROG"
mkdir -p "$PROG"
cp "$EXE" "$PROG/ombrel.exe"
write_settings
start_app "$PROG/ombrel.exe"
check "the program serves its panel" '[[ -n $KEY && -n $PANEL ]]'

# ---- account link ----------------------------------------------------------
svc POST /_test/set '{"poll_mode": "linked", "polls_before_link": 1}' >/dev/null
r=$(api POST /api/link/start)
check "link start answers the code ($(status_of "$r"))" '[[ $(status_of "$r") == 200 && $(body_of "$r" | jget "d[\"code\"]") == K7Q-1 ]]'
user=
for _ in $(seq 40); do
  user=$(body_of "$(api GET /api/link/status)" | jget 'd["user"]' 2>/dev/null)
  [[ -n $user ]] && break; sleep 0.5
done
check "the poller links the account (user=$user)" '[[ $user == ace ]]'
for _ in $(seq 50); do grep -q '"tokenEnc"' "$DATA/settings.json" 2>/dev/null && break; sleep 0.1; done
check "the token is stored protected (tokenEnc present)" 'grep -q "\"tokenEnc\"" "$DATA/settings.json"'
check "the token is nowhere in the clear on disk" '! grep -rq "tok-SECRET-123" "$DATA"'
check "the poll code went out escaped" 'svclog | grep -q "link/poll?poll=p%2F1%3F%26%23%3D1"'

# ---- backup and restore ----------------------------------------------------
r=$(api POST /api/backup)
check "backup upload reaches the service ($(status_of "$r"))" '[[ $(status_of "$r") == 200 ]]'
check "the upload carries the unprotected token and no account fields" \
  'svclog | jget "[e for e in d if e[\"path\"]==\"/api/app/backup\" and e[\"method\"]==\"POST\"][-1]" | grep -q "Bearer tok-SECRET-123" &&
   ! svclog | jget "[e[\"body\"] for e in d if e[\"path\"]==\"/api/app/backup\"][-1]" | grep -q tokenEnc'
r=$(api GET /api/backup)
check "backup read says ok with its time" '[[ $(status_of "$r") == 200 && $(body_of "$r" | jget "d[\"ok\"]") == True ]]'
r=$(curl -s -m 30 "$PANEL/api/backup?k=$KEY&apply=1" -w '\n%{http_code}')
check "a restore without the key header is refused ($(status_of "$r"))" '[[ $(status_of "$r") == 403 ]]'
r=$(api GET /api/backup apply=1)
check "a restore with the key header works ($(status_of "$r"))" '[[ $(status_of "$r") == 200 ]]'
check "the restore keeps the linked account" 'grep -q "\"username\": \"ace\"" "$DATA/settings.json" && grep -q "\"tokenEnc\"" "$DATA/settings.json"'

# ---- community proxy -------------------------------------------------------
api POST /api/site/xhair "kind=cursor" >/dev/null
check "the proxy forwards without the panel key" 'svclog | jget "d[-1][\"path\"]" | grep -qx "/api/app/xhair?kind=cursor"'
api DELETE /api/site/xhair/ab12 >/dev/null
check "the proxy forwards DELETE" '[[ $(svclog | jget "d[-1][\"method\"]+\" \"+d[-1][\"path\"]") == "DELETE /api/app/xhair/ab12" ]]'

# ---- expired code, unlink --------------------------------------------------
svc POST /_test/set '{"poll_mode": "expired"}' >/dev/null
api POST /api/link/start >/dev/null
err=
for _ in $(seq 20); do
  err=$(body_of "$(api GET /api/link/status)" | jget 'd["error"]' 2>/dev/null)
  [[ -n $err ]] && break; sleep 0.5
done
check "an expired code says so ($err)" '[[ $err == "That code ran out. Press Link account again." ]]'
r=$(api POST /api/unlink)
for _ in $(seq 50); do grep -q tokenEnc "$DATA/settings.json" 2>/dev/null || break; sleep 0.1; done
check "unlink forgets the account" '[[ $(status_of "$r") == 200 ]] && ! grep -q tokenEnc "$DATA/settings.json" && grep -q "\"username\": \"\"" "$DATA/settings.json"'

# ---- unreachable service ---------------------------------------------------
kill $SVC_PID; wait $SVC_PID 2>/dev/null
r=$(api POST /api/backup)
check "an offline service gives the 502 sentence" '[[ $(status_of "$r") == 502 && $(body_of "$r") == "{\"error\":\"Couldn'"'"'t reach the site. Check your internet.\"}" ]]'
ombrel_start_svc "$PORT"

# ---- updates the real program must refuse ----------------------------------
cp "$UPDEXE" "$TMP/new.exe"; printf '\nnext version' >>"$TMP/new.exe"
curl -s -m 30 -X POST --data-binary @"$TMP/new.exe" "$SITE/_test/file?name=new" >/dev/null
svc POST "/_test/release?version=9.0&file=new" >/dev/null   # signed by the test key only
r=$(api POST /api/update/check)
check "an update not signed by the release key is a failed check ($(body_of "$r" | jget 'd["status"]'))" \
  '[[ $(body_of "$r" | jget "d[\"status\"]") == error && $(body_of "$r" | jget "d[\"message\"]") == "The update couldn'"'"'t be verified, so it wasn'"'"'t installed." ]]'
check "... and writes nothing" '[[ ! -e "$PROG/ombrel.exe.new" && ! -e "$PROG/ombrel.exe.old" ]] && cmp -s "$EXE" "$PROG/ombrel.exe" && ! svclog | grep -q "/files/"'
ombrel_stop_all

# ---- the test-key program: foreign and good updates ------------------------
cp "$UPDEXE" "$PROG/ombrel.exe"
write_settings
start_app "$PROG/ombrel.exe"
svc POST "/_test/release?version=9.0&file=new&url=http://localhost:$PORT/files/new" >/dev/null
r=$(api POST /api/update/check)
check "an update on another host stays ready ($(body_of "$r" | jget 'd["status"]'))" '[[ $(body_of "$r" | jget "d[\"status\"]") == ready ]]'
check "... and writes nothing" '[[ ! -e "$PROG/ombrel.exe.new" ]] && cmp -s "$UPDEXE" "$PROG/ombrel.exe"'

svc POST "/_test/release?version=9.0&file=new" >/dev/null
rm -f "$PROG/ombrel.exe.args"
api POST /api/update/check >/dev/null 2>&1   # no answer: the process ends
for _ in $(seq 60); do [[ -s "$PROG/ombrel.exe.args" ]] && break; sleep 0.5; done
check "a signed update swaps the program file" 'cmp -s "$TMP/new.exe" "$PROG/ombrel.exe"'
check "the new copy starts with --updated --tray ($(tr -d '\r' <"$PROG/ombrel.exe.args" 2>/dev/null))" '[[ $(tr -d "\r" <"$PROG/ombrel.exe.args") == "--updated --tray" ]]'
for _ in $(seq 40); do [[ ! -e "$PROG/ombrel.exe.old" ]] && break; sleep 0.5; done
check "the .old file is gone after the next start" '[[ ! -e "$PROG/ombrel.exe.old" ]]'
r=$(curl -s -m 10 -H "X-Key: $KEY" "$PANEL/api/link/status?k=$KEY" -w '\n%{http_code}')
check "the updated program serves its panel again" '[[ $(status_of "$r") == 200 ]]'

ombrel_stop_all
kill $SVC_PID 2>/dev/null; wait $SVC_PID 2>/dev/null
rm -rf "$TMP" "$PROG"
ombrel_result service
