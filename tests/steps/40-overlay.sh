#!/usr/bin/env bash
# System test of the overlays under Wine + Xvfb: the default crosshair on the
# screen (read back from the X server) with `show` on and off, and a toast
# after a hotkey pressed through SendInput.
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

ombrel_stop_all
rm -rf "$SHOT"
ombrel_result overlay
