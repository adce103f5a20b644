#!/usr/bin/env bash
# System test of the game library under Wine + Xvfb: a fake PC (the library
# fixtures copied to C:\fakepc and C:\XboxGames, Epic's manifests under
# C:\ProgramData, the registry seeded from the fixtures' .reg map), then the
# panel's library, art and launch routes over loopback, with game art fetched
# from the local fake of the maker's service and kept in the data folder.
# Then the play tracker: a stand-in game (tests/win/fakegame.cpp) copied over
# Counter-Strike's hl.exe is put in front, and "playtime.json" and the play
# route are checked, through a tray quit and a forced end.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
ombrel_step
FIX=tests/fixtures/games/pc
C="$WINEPREFIX/drive_c"
TMP=$(mktemp -d)
unseed() {
  rm -rf "$C/fakepc" "$C/XboxGames" "$C/ProgramData/Epic"
  for k in 'HKCU\Software\Valve' 'HKLM\SOFTWARE\WOW6432Node\GOG.com' \
           'HKLM\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Riot Game valorant.live' \
           'HKLM\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Riot Client' \
           'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Diablo IV' \
           'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\EA app' \
           'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Notepad++' \
           'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Battlefield' \
           'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\WitcherCopy'; do
    "$WINE" reg delete "$k" /f >/dev/null 2>&1
  done
}

# The local fake of the maker's service, where `site` points.
ombrel_start_svc
# How many times the service was asked for art of one kind and game name.
art_asks() {
  curl -s -m 10 "$SITE/_test/log" | python3 -c '
import json, sys, urllib.parse as u
n = 0
for e in json.load(sys.stdin):
    p = u.urlsplit(e["path"])
    q = u.parse_qs(p.query)
    n += p.path == "/api/app/art" and q.get("t") == [sys.argv[1]] and q.get("name") == [sys.argv[2]]
print(n)' "$1" "$2"
}

ombrel_stop_all
unseed
# The fake PC: @ROOT@ becomes C:/fakepc in the text files and the registry map.
mkdir -p "$C/fakepc" "$C/ProgramData"
cp -r "$FIX"/. "$C/fakepc/"
find "$C/fakepc" -type f \( -name '*.vdf' -o -name '*.acf' -o -name '*.item' -o -name '*.config' -o -name '*.reg' \) \
  -exec sed -i 's#@ROOT@#C:/fakepc#g' {} +
mv "$C/fakepc/D/XboxGames" "$C/XboxGames"
mv "$C/fakepc/ProgramData/Epic" "$C/ProgramData/Epic"
"$WINE" reg import 'C:\fakepc\registry.reg' >/dev/null 2>&1
rm -rf "$DATA"
mkdir -p "$DATA"
printf '{"v": 5, "site": "%s"}\n' "$SITE" >"$DATA/settings.json"
# The start-up scan runs on its own; a rescan asked during it answers at once.
ombrel_start_panel
curl -s -m 60 "$BASE/api/library?rescan=1&k=$KEY" > "$TMP/lib.json"
check "the library lists the Steam games of both libraries" 'grep -q "\"id\":\"steam:10\",\"name\":\"Counter-Strike\",\"src\":\"steam\",\"exe\":\"hl.exe\"" "$TMP/lib.json" && grep -q "\"id\":\"steam:70\",\"name\":\"Portal 2\"" "$TMP/lib.json"'
check "the library lists the Xbox game with its program" 'grep -q "\"id\":\"xbox:Microsoft.ForzaHorizon5\",\"name\":\"Forza Horizon 5\",\"src\":\"xbox\",\"exe\":\"forzahorizon5.exe\"" "$TMP/lib.json"'
check "the library lists Epic, GOG and uninstall-entry games" 'grep -q "\"id\":\"epic:Fortnite\"" "$TMP/lib.json" && grep -q "\"id\":\"gog:1207664643\",\"name\":\"The Witcher 3\",\"src\":\"gog\",\"exe\":\"witcher3.exe\"" "$TMP/lib.json" && grep -q "\"name\":\"VALORANT\",\"src\":\"riot\",\"exe\":\"valorant-win64-shipping.exe\"" "$TMP/lib.json" && grep -q "\"name\":\"Diablo IV\",\"src\":\"battlenet\"" "$TMP/lib.json"'
check "filtered and broken entries stay out (13 games)" '[[ $(grep -o "\"id\":" "$TMP/lib.json" | wc -l) == 13 ]] && ! grep -q "Soundtrack\|Proton\|Broken\|EA app\|Riot Client\|Unreal" "$TMP/lib.json"'
check "the scan has finished" 'grep -q "\"scanning\":false" "$TMP/lib.json"'

code=$(curl -s -m 30 -o "$TMP/cover" -D "$TMP/cover.h" -w '%{http_code}' "$BASE/api/art?id=steam%3A10&t=cover&k=$KEY")
check "/api/art serves the Steam cover (status $code)" '[[ $code == 200 ]] && cmp -s "$TMP/cover" "$FIX/Steam/appcache/librarycache/10_library_600x900.jpg"'
check "the cover is sent as a PNG, cached privately" 'grep -qi "^Content-Type: image/png" "$TMP/cover.h" && grep -qi "^Cache-Control: private, max-age=600" "$TMP/cover.h"'
code=$(curl -s -m 30 -o "$TMP/logo" -w '%{http_code}' "$BASE/api/art?id=xbox%3AMicrosoft.ForzaHorizon5&t=logo&k=$KEY")
check "the Xbox logo is its largest scaled picture (status $code)" '[[ $code == 200 ]] && cmp -s "$TMP/logo" "$FIX/D/XboxGames/Forza/Content/Assets/Logo.scale-400.png"'
code=$(curl -s -m 30 -o /dev/null -w '%{http_code}' "$BASE/api/art?id=xbox%3AMicrosoft.Halo&t=hero&k=$KEY")
check "a game without a hero has no hero picture (status $code)" '[[ $code == 404 ]]'

# The Witcher 3 (GOG) has no picture on the PC: its cover comes from the service.
python3 -c '
import random, struct, sys, zlib
w, h = 64, 96
rnd = random.Random(7)
raw = b"".join(b"\0" + bytes(rnd.randrange(256) for _ in range(w * 3)) for _ in range(h))
def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
sys.stdout.buffer.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                       + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))' >"$TMP/web.png"
curl -s -m 10 -X POST --data-binary @"$TMP/web.png" "$SITE/_test/file?name=witcher" >/dev/null
curl -s -m 10 -X POST --data-binary '{"art": {"cover|The Witcher 3": "witcher"}}' "$SITE/_test/set" >/dev/null
W="$BASE/api/art?id=gog%3A1207664643&k=$KEY"
code=$(curl -s -m 30 -o "$TMP/web1" -w '%{http_code}' "$W&t=cover")
check "a cover missing on the PC comes from the service (status $code)" '[[ $code == 200 ]] && cmp -s "$TMP/web1" "$TMP/web.png"'
check "... asked for by kind and name once ($(art_asks cover "The Witcher 3"))" '[[ $(art_asks cover "The Witcher 3") == 1 ]]'
kept=$(for f in "$DATA"/art/web2-*.img; do cmp -s "$f" "$TMP/web.png" && echo "$f"; done)
check "... and kept in the art folder" '[[ -n $kept ]]'
curl -s -m 10 -X POST --data-binary '{"art": {}}' "$SITE/_test/set" >/dev/null
code=$(curl -s -m 30 -o "$TMP/web2" -w '%{http_code}' "$W&t=cover")
check "the kept cover answers without asking the service again (status $code)" '[[ $code == 200 ]] && cmp -s "$TMP/web2" "$TMP/web.png" && [[ $(art_asks cover "The Witcher 3") == 1 ]]'
marks() { find "$DATA/art" -name 'web2-*.img' -empty | wc -l; }
before=$(marks)
code=$(curl -s -m 30 -o /dev/null -w '%{http_code}' "$W&t=hero")
check "a hero the service has none of answers nothing (status $code)" '[[ $code == 404 && $(art_asks hero "The Witcher 3") == 1 ]]'
check "... and leaves an empty mark in the art folder" '[[ $(marks) == $((before + 1)) ]]'
code=$(curl -s -m 30 -o /dev/null -w '%{http_code}' "$W&t=hero")
check "... which answers the next request without asking (status $code)" '[[ $code == 404 && $(art_asks hero "The Witcher 3") == 1 ]]'

body=$(curl -s -m 30 -X POST -H "X-Key: $KEY" "$BASE/api/launch?id=xbox%3AMicrosoft.Halo")
check "a game without a launch action is refused" '[[ $body == *"Open it from its own launcher."* ]]'

# ---- play tracker --------------------------------------------------------
ombrel_stop_all
HL="$C/fakepc/Steam/steamapps/common/Counter-Strike/hl.exe"
GAMELOG="$C/fakegame.log"
cp "${BUILD:-build}/win/ombrel_fakegame.exe" "$HL"
rm -f "$GAMELOG" "$DATA/playtime.json" "$DATA/playtime.json.tmp"
printf '{"v": 5, "site": "%s", "games": {"hl.exe": {"name": "Counter-Strike"}}}\n' "$SITE" >"$DATA/settings.json"
curl -s -m 10 -X POST "$SITE/_test/reset" >/dev/null
play_file() { tr -d '\r' < "$DATA/playtime.json" 2>/dev/null; }
# A field of hl.exe's record in "playtime.json" (empty when absent).
hl() { play_file | python3 -c 'import json,sys
try: print(json.dumps(json.load(sys.stdin)["hl.exe"][sys.argv[1]]))
except Exception: print("")' "$1"; }
ach_asks() { curl -s -m 10 "$SITE/_test/log" | grep -o '"/api/app/ach?[^"]*"' | wc -l; }
start_game() { "$WINE" "$HL" 'C:\fakegame.log' >/dev/null 2>&1 & GAME=$!; }
panel() { URL=$(tr -d '\r\n' < "$DATA/panel.url" 2>/dev/null); BASE=${URL%%/\?k=*}; KEY=${URL##*k=}; }

rm -f "$DATA/panel.url"
ombrel_start_tray
ombrel_wait_file "$DATA/panel.url"
panel
start_game
sleep 70
"$WINE" notepad >/dev/null 2>&1 &
NOTEPAD=$!
sleep 12
curl -s -m 30 "$BASE/api/play?exe=hl.exe&lib=steam%3A10&k=$KEY" >"$TMP/play.json"
check "the play view has Steam's minutes and the fixture's achievements, newest first" \
  'grep -q "\"steamMin\":300" "$TMP/play.json" && grep -q "\"steamAch\":\[{\"name\":\"Nur Deutsch\",\"desc\":\"Nur auf Deutsch\",\"hidden\":false,\"got\":true,\"at\":1700000200},{\"name\":\"Alpha\"" "$TMP/play.json" && ! grep -q achFrom "$TMP/play.json"'
check "... asking the service nothing" '[[ $(ach_asks) == 0 ]]'
curl -s -m 30 "$BASE/api/play?lib=epic%3AFortnite&k=$KEY" >"$TMP/epic1.json"
curl -s -m 30 "$BASE/api/play?lib=epic%3AFortnite&k=$KEY" >"$TMP/epic2.json"
check "an Epic game's achievements come from the service's list, asked once in two calls" \
  'grep -q "\"achFrom\":\"list\"" "$TMP/epic1.json" && cmp -s "$TMP/epic1.json" "$TMP/epic2.json" && [[ $(ach_asks) == 1 ]]'
ombrel_quit
total=$(hl total)
check "a tray quit saves: hl.exe has 55 to 75 s ($total)" '[[ -n $total ]] && (( total >= 55 && total <= 75 ))'
check "... in one session" '[[ $(hl sessions) == 1 ]]'
check "... with the awards first and set" '[[ $(hl got) == *"\"first\""* && $(hl got) == *"\"set\""* ]]'
check "Notepad in front adds nothing" '! play_file | grep -q notepad'
check "the stand-in game took the front" 'grep -q "activateapp 1" "$GAMELOG"'

# A forced end keeps what was saved; the next run ignores a stale ".tmp".
ombrel_start_tray
"$WINE" "$HL" --front >/dev/null 2>&1
sleep 75
saved=$(hl total)
ombrel_stop_all
printf '{"hl.exe": {"total": 5' >"$DATA/playtime.json.tmp"
check "the tracker saves on its own about once a minute ($saved)" '[[ -n $saved ]] && (( saved > total ))'
ombrel_start_tray
"$WINE" "$HL" --front >/dev/null 2>&1
sleep 12
ombrel_quit
after=$(hl total)
check "after a forced end, a restart keeps every saved tick ($saved, then $after)" '[[ -n $after ]] && (( after > saved && after <= saved + 20 ))'
"$WINE" "$HL" --quit >/dev/null 2>&1
kill $NOTEPAD $GAME 2>/dev/null; wait $NOTEPAD $GAME 2>/dev/null

ombrel_stop_all
unseed
kill $SVC_PID 2>/dev/null; wait $SVC_PID 2>/dev/null
rm -rf "$TMP"
ombrel_result games
