#!/usr/bin/env bash
# System test of instant replay, the performance switches and keep running
# under Wine + Xvfb, and the Discord presence against a stand-in Discord
# (tests/win/fakediscord.cpp). Wine has no Game Bar and no powercfg.exe: a clip the step
# writes under the Captures folder ("My Video" points at a folder of the step)
# stands for a recorded one, the clip request must end with the "recording
# off" sentence, and the power plan must fail with its sentence. Uploads go to
# the local fake of the maker's service. The stand-in game
# (tests/win/fakegame.cpp) is the kept game.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
ombrel_step
C="$WINEPREFIX/drive_c"
R="$C/replaystep"
TMP=$(mktemp -d)
DVR='HKCU\Software\Microsoft\Windows\CurrentVersion\GameDVR'
STORE='HKCU\System\GameConfigStore'
SHELLF='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
regval() { "$WINE" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n {print $3}'; }
# api METHOD PATH?QUERY [SECONDS]: the reply body
api() { curl -s -m "${3:-30}" -X "$1" -H "X-Key: $KEY" "$BASE$2&k=$KEY"; }
get() { curl -s -m 30 "$BASE$1&k=$KEY"; }
jget() { python3 -c 'import json,sys; d=json.load(sys.stdin); print(eval(sys.argv[1]))' "$1"; }
# The stand-in Discord: dstart MODE (answer, refuse, silent) serves discord-ipc-0 as user "Templeton".
FAKED=$(realpath "${BUILD:-build}/win/ombrel_fakediscord.exe")
DLOG="$C/replaystep/discord.log"
DPID=""
dstart() { "$WINE" "$FAKED" 'C:\replaystep\discord.log' "$1" 0 Templeton >/dev/null 2>&1 & DPID=$!; sleep 1; }
dstop() {
  "$WINE" taskkill /f /im ombrel_fakediscord.exe >/dev/null 2>&1
  [[ -n $DPID ]] && wait "$DPID" 2>/dev/null
  DPID=""
}
dstatus() { get "/api/state?x=1" | jget 'd["discord"]' 2>/dev/null; }
# dwait TEXT: up to 15 s for the presence status to read TEXT (two presence steps and more)
dwait() { for _ in $(seq 30); do [[ $(dstatus) == "$1" ]] && return 0; sleep 0.5; done; return 1; }
clears() { grep -cE '^frame 1 \{"args":\{"pid":[0-9]+\},"cmd":"SET_ACTIVITY"' "$DLOG" 2>/dev/null | tr -d '\r'; }
# setcfg STATEMENT: the settings document changed by a Python statement on c, posted back
setcfg() {
  get "/api/state?x=1" | python3 -c 'import json,sys; c=json.load(sys.stdin)["cfg"]; exec(sys.argv[1]); print(json.dumps(c))' "$1" |
    curl -s -m 30 -X POST -H "X-Key: $KEY" -H 'Content-Type: application/json' --data-binary @- "$BASE/api/config?k=$KEY" >/dev/null
}

ombrel_start_svc
ombrel_stop_all
dstop
rm -rf "$R"
mkdir -p "$R/Videos/Captures/Match"
"$WINE" reg add "$SHELLF" /v 'My Video' /t REG_EXPAND_SZ /d 'C:\replaystep\Videos' /f >/dev/null 2>&1
for v in AppCaptureEnabled HistoricalCaptureEnabled; do "$WINE" reg add "$DVR" /v $v /t REG_DWORD /d 0 /f >/dev/null 2>&1; done
"$WINE" reg add "$STORE" /v GameDVR_Enabled /t REG_DWORD /d 0 /f >/dev/null 2>&1
head -c 3000000 /dev/urandom >"$R/Videos/Captures/Match/round.mp4"
head -c 1000 /dev/urandom >"$R/Videos/Captures/Match/old.mp4"
touch -d '31 days ago' "$R/Videos/Captures/Match/old.mp4"
# A folder link in Captures (Wine reports a Unix link as a reparse point, as
# Windows does a junction) to a folder with a recent clip: never walked into.
mkdir -p "$R/outside"
head -c 1000 /dev/urandom >"$R/outside/behind.mp4"
ln -s "$R/outside" "$R/Videos/Captures/linked"
rm -rf "$DATA"
mkdir -p "$DATA"
printf '{"v": 5, "site": "%s", "discord": true, "games": {"hl.exe": {"name": "Counter-Strike", "keep": true}}}\n' "$SITE" >"$DATA/settings.json"
# The service's answer to the update check carries the Discord client id (an
# older version than this one, so nothing is installed).
curl -s -m 10 -X POST "$SITE/_test/file?name=old&gen=1000" >/dev/null
curl -s -m 10 -X POST "$SITE/_test/release?version=0.0.1&file=old" >/dev/null
dstart answer
ombrel_start_panel

# ---- replay: the list, the clip file with ranges ----------------------------
get "/api/replay?x=1" >"$TMP/replay.json"
ID=$(jget '[c["id"] for c in d["clips"] if c["name"] == "round.mp4"][0]' <"$TMP/replay.json" 2>/dev/null)
check "a clip written under Captures is listed (id $ID)" '[[ -n $ID ]]'
check "... and one older than 30 days is not" '! grep -q old.mp4 "$TMP/replay.json"'
check "... nor one behind a folder link in Captures" '! grep -q behind.mp4 "$TMP/replay.json" && [[ -n $ID ]]'
check "the replay state says recording is off and names the folder" \
  '[[ $(jget "d[\"enabled\"]" <"$TMP/replay.json") == False && $(jget "d[\"folder\"]" <"$TMP/replay.json") == "C:\\replaystep\\Videos\\Captures" ]]'
code=$(curl -s -m 30 -o "$TMP/part" -D "$TMP/part.h" -w '%{http_code}' -H 'Range: bytes=1000-1999' "$BASE/api/clip?id=$ID&k=$KEY")
dd if="$R/Videos/Captures/Match/round.mp4" of="$TMP/want" bs=1000 skip=1 count=1 2>/dev/null
check "/api/clip answers a range with 206 and its bytes (status $code)" '[[ $code == 206 ]] && cmp -s "$TMP/part" "$TMP/want"'
check "... as video/mp4 with Content-Range and Last-Modified" \
  'grep -qi "^Content-Type: video/mp4" "$TMP/part.h" && grep -qi "^Content-Range: bytes 1000-1999/3000000" "$TMP/part.h" && grep -qi "^Last-Modified: " "$TMP/part.h"'
code=$(curl -s -m 30 -o "$TMP/whole" -w '%{http_code}' "$BASE/api/clip?id=$ID&k=$KEY")
check "the whole clip comes byte for byte (status $code)" '[[ $code == 200 ]] && cmp -s "$TMP/whole" "$R/Videos/Captures/Match/round.mp4"'
code=$(curl -s -m 30 -o /dev/null -w '%{http_code}' -H 'Range: bytes=5000000-' "$BASE/api/clip?id=$ID&k=$KEY")
check "a range past the end answers 416 (status $code)" '[[ $code == 416 ]]'
code=$(curl -s -m 30 -o /dev/null -w '%{http_code}' "$BASE/api/clip?id=nope&k=$KEY")
check "an unknown clip answers 404 (status $code)" '[[ $code == 404 ]]'

# ---- upload ----------------------------------------------------------------
r=$(api POST "/api/clip/upload?id=$ID")
check "without a linked account: \"Link your account first.\" ($r)" '[[ $r == *"Link your account first."* ]]'
curl -s -m 10 -X POST --data-binary '{"poll_mode": "linked", "polls_before_link": 0, "upload_delay_ms": 3000}' "$SITE/_test/set" >/dev/null
api POST "/api/link/start?x=1" >/dev/null
for _ in $(seq 60); do api GET "/api/link/status?x=1" | grep -q '"user":"ace"' && break; sleep 0.5; done
api POST "/api/clip/upload?id=$ID" 60 >"$TMP/up1" &
UP=$!
sleep 1.5
r=$(api POST "/api/clip/upload?id=$ID")
check "a second upload at once: \"Another clip is uploading.\" ($r)" '[[ $r == *"Another clip is uploading."* ]]'
wait $UP
curl -s -m 10 "$SITE/_test/uploads" >"$TMP/uploads.json"
want=$(sha256sum "$R/Videos/Captures/Match/round.mp4" | cut -d" " -f1)
check "the linked upload reaches the service byte for byte" \
  '[[ $(jget "d[0][\"sha256\"]" <"$TMP/uploads.json") == $want && $(jget "len(d)" <"$TMP/uploads.json") == 1 ]]'
check "... named, in \"Ombrel clips\", as video/mp4 with the token" \
  '[[ $(jget "d[0][\"name\"]+\"|\"+d[0][\"folder\"]+\"|\"+d[0][\"ctype\"]+\"|\"+d[0][\"auth\"]" <"$TMP/uploads.json") == "round.mp4|Ombrel clips|video/mp4|Bearer tok-SECRET-123" ]]'
check "the route answers the share link, and the list shows it" \
  'grep -q "\"url\":\"https://example.test/clip/${want:0:12}\"" "$TMP/up1" && get "/api/replay?x=1" | grep -q "\"up\":\"https://example.test/clip/${want:0:12}\""'

# ---- replay: a clip request with background recording off -----------------
start=$(date +%s)
api POST "/api/replay?do=clip" >/dev/null
msg=""
for _ in $(seq 150); do
  msg=$(get "/api/state?x=1" | jget 'd["clipFail"]' 2>/dev/null)
  [[ -n $msg ]] && break
  sleep 0.5
done
took=$(( $(date +%s) - start ))
check "do=clip ends within 70 s with the recording-off sentence (${took} s: $msg)" \
  '[[ $msg == "No clip: Windows'"'"' background recording is off. Ombrel turned it back on; try again." ]] && (( took <= 70 ))'
check "... and the three recording values read 1" \
  '[[ $(regval "$DVR" AppCaptureEnabled) == 0x1 && $(regval "$DVR" HistoricalCaptureEnabled) == 0x1 && $(regval "$STORE" GameDVR_Enabled) == 0x1 ]]'

# ---- performance switches --------------------------------------------------
r=$(curl -s -m 30 -w '\n%{http_code}' -X POST -H "X-Key: $KEY" "$BASE/api/perf?do=plan&v=high&k=$KEY")
check "plan \"high\" answers 400 \"Windows didn't switch the power plan.\" (no powercfg here)" \
  '[[ ${r##*$'"'"'\n'"'"'} == 400 && $r == *"Windows didn'"'"'t switch the power plan."* ]]'
r=$(api POST "/api/perf?do=gamemode&v=0")
check "Game Mode off reaches the registry and the state" \
  '[[ $(regval "HKCU\Software\Microsoft\GameBar" AutoGameModeEnabled) == 0x0 && $(regval "HKCU\Software\Microsoft\GameBar" AllowAutoGameMode) == 0x0 && $r == *"\"gameMode\":false"* ]]'
r=$(api POST "/api/perf?do=accel&v=1")
check "mouse acceleration on reaches the state" '[[ $r == *"\"accel\":true"* ]]'
r=$(api POST "/api/perf?do=accel&v=0")
check "... and off again" '[[ $r == *"\"accel\":false"* ]]'
T="$("$WINE" winepath -u "$("$WINE" cmd /c 'echo %TEMP%' 2>/dev/null | tr -d '\r')" 2>/dev/null)/ombrel-step"
rm -rf "$T"
mkdir -p "$T/emptynew"
echo old >"$T/old.tmp"
echo recent >"$T/recent.tmp"
touch -d '25 hours ago' "$T/old.tmp"
touch -d '23 hours ago' "$T/recent.tmp"
# A folder link deeper in the temp tree, to an old file outside it.
mkdir -p "$T/deep" "$R/outside2"
echo precious >"$R/outside2/precious.doc"
touch -d '25 hours ago' "$R/outside2/precious.doc"
ln -s "$R/outside2" "$T/deep/zz-link"
r=$(api POST "/api/perf?do=temp")
check "do=temp removes a 25-hour-old file and an empty new folder, keeps a 23-hour-old file" \
  '[[ ! -e $T/old.tmp && ! -e $T/emptynew && -e $T/recent.tmp && $r == *"\"files\":"* && $r == *"\"cleaned\":"* ]]'
check "... and neither enters nor removes a folder link in it" '[[ -L $T/deep/zz-link && -e $R/outside2/precious.doc ]]'
rm -rf "$T"

# ---- keep running ----------------------------------------------------------
GAME="$R/hl.exe"
GAMELOG="$R/game.log"
cp "${BUILD:-build}/win/ombrel_fakegame.exe" "$GAME"
"$WINE" "$GAME" 'C:\replaystep\game.log' >/dev/null 2>&1 &
GPID=$!
sleep 3
kept=""
for _ in $(seq 20); do kept=$(get "/api/state?x=1" | jget '[k["exe"] for k in d.get("keeps") or []]' 2>/dev/null); [[ $kept == *hl.exe* ]] && break; sleep 0.5; done
check "the game with keep set is kept once in front ($kept)" '[[ $kept == *hl.exe* ]]'

# ---- Discord presence, with the game in front ------------------------------
for _ in $(seq 30); do grep -q 'Playing Counter-Strike' "$DLOG" 2>/dev/null && break; sleep 0.5; done
check "Discord: the handshake carries the service's client id" \
  'grep -qF '"'"'frame 0 {"client_id":"123456789012345678","v":1}'"'"' "$DLOG"'
check "... the activity is \"Playing Counter-Strike\", and the status \"on:Templeton\" ($(dstatus))" \
  'grep -qF '"'"'"details":"Playing Counter-Strike"'"'"' "$DLOG" && dwait "on:Templeton"'
# The same activity is sent again only after a minute; a new one finds the
# restarted Discord at once.
dstop; : >"$DLOG"; dstart answer
setcfg 'c["games"]["hl.exe"]["name"] = "Counter-Strike 2"'
for _ in $(seq 30); do grep -qF "Playing Counter-Strike 2" "$DLOG" && break; sleep 0.5; done
check "after Discord restarts, the next activity finds it ($(dstatus))" \
  'grep -q "^frame 0 " "$DLOG" && grep -qF "Playing Counter-Strike 2" "$DLOG" && dwait "on:Templeton"'
dstop; : >"$DLOG"; dstart silent
# A new activity finds the old pipe gone; the next step meets the silent one.
setcfg 'c["games"]["hl.exe"]["name"] = "Counter-Strike 3"'
for _ in $(seq 40); do grep -q '^closed ' "$DLOG" && break; sleep 0.5; done
dwait "not-open"
st=$(dstatus)
held=$(tr -d '\r' <"$DLOG" | awk '$1 == "closed" {print $2; exit}')
check "a silent Discord: \"not-open\" ($st), its pipe closed within 4 s (${held:-never} ms)" \
  '[[ $st == not-open && -n $held ]] && (( held <= 4000 ))'
dstop; : >"$DLOG"; dstart refuse
dwait "Discord said: Invalid Client ID"
st=$(dstatus)
check "a refusal shows \"Discord said: Invalid Client ID\" ($st)" '[[ $st == "Discord said: Invalid Client ID" ]]'
dstop; : >"$DLOG"; dstart answer
dwait "on:Templeton"
setcfg 'c["discord"] = False'
dwait off
sleep 0.3
check "switching the presence off: \"off\" ($(dstatus)) and the clearing frame ($(clears))" \
  '[[ $(dstatus) == off && $(clears) == 1 ]]'
setcfg 'c["discord"] = True'
dwait "on:Templeton"
lines() { tr -d '\r' <"$GAMELOG" | wc -l; }
n1=$(lines); sleep 2; n2=$(lines)
check "while in front it gets no messages ($n1, then $n2)" '[[ $n1 == $n2 ]]'
"$WINE" notepad >/dev/null 2>&1 &
NOTEPAD=$!
sleep 3
tail -n 3 "$GAMELOG" | tr -d '\r' >"$TMP/last3"
check "not in front it gets the three messages in order ($(tr '\n' ',' <"$TMP/last3"))" \
  '[[ $(tr "\n" "," <"$TMP/last3") == "activateapp 1,ncactivate 1,activate 1," && $(lines) -gt $((n2 + 6)) ]]'
api POST "/api/keep/remove?exe=hl.exe" >/dev/null
sleep 1
n3=$(lines); sleep 2; n4=$(lines)
check "/api/keep/remove stops it ($n3, then $n4)" '[[ $n3 == $n4 ]]'
"$WINE" "$GAME" --quit >/dev/null 2>&1
kill $NOTEPAD 2>/dev/null
wait $GPID $NOTEPAD 2>/dev/null
n0=$(clears)
ombrel_quit
sleep 0.5
check "quitting sends a clearing frame ($n0, then $(clears))" '[[ $(clears) == $((n0 + 1)) ]]'
dstop

ombrel_stop_all
"$WINE" reg delete "$SHELLF" /v 'My Video' /f >/dev/null 2>&1
rm -rf "$R"
kill $SVC_PID 2>/dev/null; wait $SVC_PID 2>/dev/null
rm -rf "$TMP"
ombrel_result replay
