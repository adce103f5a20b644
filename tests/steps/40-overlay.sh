#!/usr/bin/env bash
# System test of the overlays under Wine + Xvfb: the default crosshair on the
# screen (read back from the X server) with `show` on and off, a toast after a
# hotkey pressed through SendInput, and a full-screen stand-in game in front
# with its own crosshair, lens and the HUD.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
ombrel_step
KEYS=$(realpath "${BUILD:-build}/win/ombrel_sendkeys.exe")
SHOT=$(mktemp -d)
start() {  # with "show" as given, written into the settings before the start
  mkdir -p "$DATA"
  echo "{\"v\": 5, \"show\": $1}" >"$DATA/settings.json"
  ombrel_start_tray
  sleep 1
}
shoot() { xwd -root -silent -display "$DISPLAY" >"$SHOT/screen.xwd" 2>/dev/null; }
# Pixels of a colour (r g b, each within 40) in a w x h box at (x, y) of the last screenshot.
near() {
  convert "xwd:$SHOT/screen.xwd" -crop "$3x$4+$1+$2" +repage -depth 8 txt:- 2>/dev/null |
    sed -n 's/^[0-9]*,[0-9]*: *(\([0-9.]*\),\([0-9.]*\),\([0-9.]*\).*/\1 \2 \3/p' |
    awk -v r="$5" -v g="$6" -v b="$7" \
      'function d(a, c) { return a > c ? a - c : c - a } d($1, r) < 40 && d($2, g) < 40 && d($3, b) < 40 {n++} END {print n + 0}'
}
# One pixel of the last screenshot as "r g b".
pixel() {
  convert "xwd:$SHOT/screen.xwd" -crop "1x1+$1+$2" +repage -depth 8 txt:- 2>/dev/null |
    sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}
# Pixels of the crosshair green (#00ff66) in a box of a new screenshot.
green() { shoot; near "$1" "$2" "$3" "$4" 0 255 102; }
visible() { probe windows | awk -v c="$1" '$1 == c {print $3}'; }

ombrel_stop_all
rm -rf "$DATA"

# The primary monitor is the whole 1920 x 1080 screen: the centre is (960, 540).
start true
n=$(green 939 519 42 42)
check "show on: the default crosshair's green at the screen centre ($n pixels)" '[[ $n -ge 40 ]]'
arm=$(near 964 539 6 2 0 255 102)
check "show on: the right arm fills x 4..9, y -1..0 from the centre ($arm of 12 pixels)" '[[ $arm == 12 ]]'
far=$(near 0 0 900 500 0 255 102)
check "no crosshair green away from the centre ($far pixels)" '[[ $far == 0 ]]'
check "the crosshair window is shown" '[[ $(visible TMX_Cross) == 1 ]]'

# F8 ("toggle") pressed through SendInput: the crosshair goes, a toast comes.
timeout 30 "$WINE" "$KEYS" 119 >/dev/null 2>&1
shoot
n=$(near 939 519 42 42 0 255 102)
check "after F8 the crosshair is gone ($n pixels)" '[[ $n == 0 ]]'
# "Crosshair OFF" is 13 bytes: a 149 x 38 toast centred 74 px from the top, text in #8FA3B8.
t=$(near 885 74 150 38 0x8F 0xA3 0xB8)
check "the toast's grey text is on the screen below the top centre ($t pixels)" '[[ $t -ge 20 ]]'
grep -q '"show": false' "$DATA/settings.json"
check "F8 saved show off" '[[ $? == 0 ]]'
sleep 2
check "the toast is gone after 1.8 s" '[[ $(visible TMX_Toast) == 0 ]]'
ombrel_quit

start false
n=$(green 939 519 42 42)
check "show off: no crosshair green at the centre ($n pixels)" '[[ $n == 0 ]]'
check "show off: the crosshair window is hidden" '[[ $(visible TMX_Cross) == 0 ]]'
ombrel_quit

# ---- a game in front: per-game crosshair, its own lens, the HUD ------------
# "fakegame.exe" covers the screen in #203040 and takes the front. Its entry
# gives a red crosshair, the profile "night", the normal cursor and its own
# lens (toggled by F9, which no longer picks the next crosshair, dim 0.5, a
# magenta ring); the HUD info panel shows
# clock, timer, CPU, RAM and ping at the top left.
GAMEDIR="$WINEPREFIX/drive_c/fakegame"
mkdir -p "$GAMEDIR" "$DATA"
cp "${BUILD:-build}/win/ombrel_fakegame.exe" "$GAMEDIR/fakegame.exe"
RED="TMX1:$(printf '{"color":"#ff0000"}' | base64 -w0)"
CURPNG=$(cd tests/steps && python3 -c 'from steplib import png_url; print(png_url(32, 32))')
cat >"$DATA/settings.json" <<JSON
{"v": 5, "show": true, "scopeOn": true,
 "keys": {"scope": {"vk": 120, "label": "F9"}, "next": {"vk": 115, "label": "F4"}},
 "hud": {"info": {"on": true, "corner": "tl"}, "clock": true, "timer": true, "cpu": true, "ram": true,
         "ping": true, "pingHost": "127.0.0.1:9", "scale": 1, "bg": 0.8},
 "display": {"profiles": [{"id": "night", "name": "Night", "temp": 3400}]},
 "cursor": {"on": true, "png": "$CURPNG", "hotX": 0, "hotY": 0, "only": true},
 "games": {"fakegame.exe": {"name": "Fake Game", "xhair": "$RED", "display": "night", "cursor": "normal",
   "zoom": "own", "scope": {"zoom": 2, "size": 320, "shape": "circle", "toggle": true, "border": true,
   "cross": true, "ringW": 6, "ringColor": "#ff00ff", "ringA": 1, "feather": 0, "dim": 0.5, "reticle": "none",
   "retColor": "#ff2e4d", "ease": 0, "delay": 0, "sens": 1, "shadow": 0.45}}}}
JSON
rm -f "$DATA/panel.url"
ombrel_start_tray
ombrel_wait_file "$DATA/panel.url"
URL=$(tr -d '\r\n' < "$DATA/panel.url"); BASE=${URL%%/\?k=*}; KEY=${URL##*k=}
state() { curl -s -m 10 "$BASE/api/state?k=$KEY" | python3 -c 'import json,sys; print(json.dumps(json.load(sys.stdin).get(sys.argv[1])))' "$1"; }
sleep 0.5
g=$(green 939 519 42 42)
check "before the game: the green crosshair ($g pixels)" '[[ $g -ge 40 ]]'
for _ in $(seq 25); do [[ $(state cursorOn) == true ]] && break; sleep 0.2; done
check "... and the own cursor is in use (cursorOn $(state cursorOn))" '[[ $(state cursorOn) == true ]]'
"$WINE" "$GAMEDIR/fakegame.exe" 'C:\fakegame\fakegame.log' >/dev/null 2>&1 &
GAME=$!
for _ in $(seq 50); do [[ $(state fg) == '"fakegame.exe"' ]] && break; sleep 0.2; done
check "the game in front is published as fg ($(state fg))" '[[ $(state fg) == "\"fakegame.exe\"" ]]'
check "... and as the profile's program ($(state profile))" '[[ $(state profile) == "\"fakegame.exe\"" ]]'
for _ in $(seq 25); do [[ $(state display) == '"night"' && $(state cursorOn) == false ]] && break; sleep 0.2; done
check "... with its display profile ($(state display)) and the normal cursor (cursorOn $(state cursorOn))" \
  '[[ $(state display) == "\"night\"" && $(state cursorOn) == false ]]'
sleep 0.5
shoot
red=$(near 939 519 42 42 255 0 0)
check "the game's red crosshair at the centre ($red pixels)" '[[ $red -ge 40 ]]'
check "... and no green one ($(near 939 519 42 42 0 255 102) pixels)" '[[ $(near 939 519 42 42 0 255 102) == 0 ]]'
wins=$(probe windows)
hud=$(echo "$wins" | awk '$1 == "TMX_Hud" {print $3, $4, $5, $6, $7}')
check "the HUD info panel with five entries at the top left: 488 x 46 ($hud)" '[[ $hud == "1 "*" 488 46" ]]'
live=$(curl -s -m 10 "$BASE/api/perf/live?k=$KEY")
sleep 3
live=$(curl -s -m 10 "$BASE/api/perf/live?k=$KEY")
check "/api/perf/live has valid statistics within 3 s ($live)" '[[ $live == *"\"sysOK\":true"* && $live == *"\"memGB\":"* ]]'

timeout 30 "$WINE" "$KEYS" 120 >/dev/null 2>&1  # F9: the lens toggles on
sleep 0.5
shoot
wins=$(probe windows)
lens=$(echo "$wins" | awk '$1 == "TMX_Scope" {print $3, $4, $5, $6, $7}')
check "F9 shows the 364 x 364 lens centred on the aim point ($lens)" '[[ $lens == "1 778 358 364 364" ]]'
order=$(echo "$wins" | awk '$1 == "TMX_Cross" || $1 == "TMX_Scope" || $1 == "TMX_Dim" {print $1}' | tr '\n' ' ')
check "crosshair over lens over dim layer ($order)" '[[ $order == "TMX_Cross TMX_Scope TMX_Dim " ]]'
ring=$(near 1114 535 8 10 255 0 255)
check "magenta at the lens's right edge ($ring pixels)" '[[ $ring -ge 10 ]]'
# Xvfb has no compositor: Wine shows a layered window's partly transparent
# pixels over black, so the half-dark layer reads as black here (its alpha is
# checked by the host tests).
dim=$(echo "$wins" | awk '$1 == "TMX_Dim" {print $3, $4, $5, $6, $7}')
check "the dim layer covers the monitor ($dim) around the lens, with $(pixel 110 910) away from it" \
  '[[ $dim == "1 0 0 1920 1080" && $(pixel 110 910) == "0 0 0" ]]'
check "the crosshair stays over the lens ($(near 939 519 42 42 255 0 0) red pixels)" '[[ $(near 939 519 42 42 255 0 0) -ge 40 ]]'
timeout 30 "$WINE" "$KEYS" 120 >/dev/null 2>&1  # F9 again: off
sleep 0.5
check "F9 again hides the lens and the dim layer" '[[ $(visible TMX_Scope) == 0 && $(visible TMX_Dim) == 0 ]]'
# Without a window manager, X may restack the game over the crosshair when the
# lens goes; the overlays are raised again within 1.5 s.
for _ in $(seq 10); do shoot; red=$(near 939 519 42 42 255 0 0); [[ $red -ge 40 ]] && break; sleep 0.3; done
check "... and the red crosshair shows on its own ($red pixels)" '[[ $red -ge 40 ]]'

timeout 30 "$WINE" "$GAMEDIR/fakegame.exe" --quit >/dev/null 2>&1
wait "$GAME" 2>/dev/null
for _ in $(seq 50); do [[ $(state profile) == '""' ]] && break; sleep 0.2; done
check "closing the game clears the profile ($(state profile))" '[[ $(state profile) == "\"\"" ]]'
for _ in $(seq 25); do [[ $(state display) == '""' && $(state cursorOn) == true ]] && break; sleep 0.2; done
check "... puts the display colour back ($(state display)) and the own cursors on (cursorOn $(state cursorOn))" \
  '[[ $(state display) == "\"\"" && $(state cursorOn) == true ]]'
sleep 2
g=$(green 939 519 42 42)
check "... and brings the green crosshair back ($g pixels)" '[[ $g -ge 40 ]]'
ombrel_quit

ombrel_stop_all
rm -rf "$SHOT" "$GAMEDIR"
ombrel_result overlay
