#!/usr/bin/env bash
# System test of the pop-out deck under Wine + Xvfb: "/api/deck/open" shows
# the layered TMX_DeckPop window at its default spot with its key pictures on
# the screen (read back from the X server) and its toast; the deck hotkey and
# WM_CLOSE hide it; mouse clicks through SendInput press an "ombrel" xhair key
# and a page key; a drag of the resize grip makes the keys bigger. Both
# builds draw the test table of decks, and the pictures must agree.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
ombrel_step
KEYS=$(realpath "${BUILD:-build}/win/ombrel_sendkeys.exe")
SHOT=$(mktemp -d)
visible() { probe windows | awk -v c="$1" '$1 == c {print $3}'; }
exstyle() { probe windows | awk -v c="$1" '$1 == c {print $2}'; }
rect() { probe rect TMX_DeckPop; }
open_deck() { curl -s -m 10 -X POST -H "X-Key: $KEY" "$BASE/api/deck/open?k=$KEY"; }
setting() { python3 -c "import json,sys; print(json.load(open(sys.argv[1], encoding='utf-8'))['deck'].get('$1'))" "$DATA/settings.json" 2>/dev/null; }
shoot() { xwd -root -silent -display "$DISPLAY" >"$SHOT/screen.xwd" 2>/dev/null; }
# Pixels of a colour (r g b, each within 40) in a w x h box at (x, y) of the last screenshot.
near() {
  convert "xwd:$SHOT/screen.xwd" -crop "$3x$4+$1+$2" +repage -depth 8 txt:- 2>/dev/null |
    sed -n 's/^[0-9]*,[0-9]*: *(\([0-9.]*\),\([0-9.]*\),\([0-9.]*\).*/\1 \2 \3/p' |
    awk -v r="$5" -v g="$6" -v b="$7" \
      'function d(a, c) { return a > c ? a - c : c - a } d($1, r) < 40 && d($2, g) < 40 && d($3, b) < 40 {n++} END {print n + 0}'
}
# A solid 48 x 48 PNG data URL of colour R G B.
solid() {
  python3 - "$@" <<'PY'
import base64, struct, sys, zlib
r, g, b = (int(v) for v in sys.argv[1:4])
raw = b"".join(b"\0" + bytes([r, g, b, 255]) * 48 for _ in range(48))
def chunk(t, d):
    return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 48, 48, 8, 6, 0, 0, 0)) + \
    chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
print("data:image/png;base64," + base64.b64encode(png).decode())
PY
}

# ---- the same pictures in both builds ---------------------------------------
# The host's table lands in page-shots for review; the Windows build's copy
# must match it, or be one level off where the maths library rounds apart.
# The group tabs' words come from the system's font on Windows and from
# plain blocks on the host, so those two decks are compared above their bar.
HOSTSHOTS="${BUILD:-build}/page-shots"
mkdir -p "$HOSTSHOTS" "$SHOT/win"
"${BUILD:-build}/host/popshot" --table "$HOSTSHOTS"
timeout 120 "$WINE" "${BUILD:-build}/win/ombrel_popshot.exe" --table "$("$WINE" winepath -w "$SHOT/win" 2>/dev/null | tr -d '\r')" >/dev/null 2>&1
same=$(python3 - "$HOSTSHOTS" "$SHOT/win" <<'PY'
import os, subprocess, sys
host, win = sys.argv[1], sys.argv[2]
names = sorted(n for n in os.listdir(win) if n.startswith("deck-") and n.endswith(".png"))
raw = lambda p: subprocess.run(["convert", p, "-depth", "8", "rgba:-"], capture_output=True).stdout
width = lambda p: int(subprocess.run(["identify", "-format", "%w", p], capture_output=True, text=True).stdout or 0)
worded = {"deck-groups.png", "deck-narrowgroups.png"}  # tabs with words in the page bar
equal = near = off = 0
for n in names:
    a, b = raw(os.path.join(host, n)), raw(os.path.join(win, n))
    if n in worded and a and len(a) == len(b):
        cut = len(a) - 48 * 4 * width(os.path.join(win, n))  # the bar is in the bottom 48 rows
        a, b = a[:cut], b[:cut]
    if a == b and a:
        equal += 1
    elif a and len(a) == len(b) and max(abs(x - y) for x, y in zip(a, b)) <= 1:
        near += 1
    else:
        off += 1
        print("differs:", n, file=sys.stderr)
print(len(names), equal, near, off)
PY
)
read -r total equal near off <<<"$same"
check "both builds draw the ${total:-0} decks of the table alike ($equal equal, $near one level off, $off apart)" \
  '[[ ${total:-0} -ge 15 && $off == 0 ]]'

ombrel_stop_all
rm -rf "$DATA"
mkdir -p "$DATA"
RED=$(solid 255 32 32)
BLUE=$(solid 32 64 255)
cat >"$DATA/settings.json" <<JSON
{"v": 5, "show": true, "deck": {"popTop": true, "pages": [
  {"name": "Main", "cols": 5, "rows": 3, "buttons": [
    {"img": "$RED", "act": {"type": "ombrel", "value": "xhair"}},
    {"img": "$BLUE", "act": {"type": "page", "value": "next"}}]},
  {"name": "Games", "cols": 4, "rows": 2, "buttons": []}]}}
JSON
ombrel_start_panel
PID=$!

# ---- showing ---------------------------------------------------------------
probe shown TMX_Toast 15000 >"$SHOT/toast" &
TOAST=$!
sleep 1
r=$(open_deck)
wait $TOAST
check "\"/api/deck/open\" answers ok ($r) and the toast is shown" '[[ $r == "{\"ok\":true}" && $(cat "$SHOT/toast") == 1 ]]'
sleep 1
check "TMX_DeckPop is shown with extended style 0x08080088 ($(exstyle TMX_DeckPop))" \
  '[[ $(visible TMX_DeckPop) == 1 && $(exstyle TMX_DeckPop) == 0x08080088 ]]'
at=$(rect)
check "384 x 280, 40 px from the right and 90 from the bottom ($at)" '[[ $at == "1496 710 384 280" ]]'
for _ in $(seq 10); do  # the layered window's pixels may reach the X server a moment after it shows
  shoot
  red=$(near 1516 730 40 40 255 32 32)
  blue=$(near 1590 730 40 40 32 64 255)
  [[ $red -ge 1500 && $blue -ge 1500 ]] && break
  sleep 0.3
done
check "the key pictures are on the screen ($red red, $blue blue pixels)" '[[ $red -ge 1500 && $blue -ge 1500 ]]'
open_deck >/dev/null
sleep 1
check "a second open keeps it shown" '[[ $(visible TMX_DeckPop) == 1 ]]'

# ---- clicks and the grip -----------------------------------------------------
cross=$(visible TMX_Cross)
"$WINE" "$KEYS" click 1540 754 >/dev/null 2>&1
sleep 1
check "a click on the \"ombrel\" xhair key flips TMX_Cross ($cross -> $(visible TMX_Cross))" \
  '[[ -n $cross && $(visible TMX_Cross) != "$cross" ]]'
# Dragging the pad moves the window; its new spot is saved (room for the grip).
"$WINE" "$KEYS" drag 1576 715 -400 >/dev/null 2>&1
sleep 2
at=$(rect)
# (the mouse's absolute coordinates may land one pixel off)
px=$(setting popX)
check "dragging the pad moves the window 400 px left and saves popX/popY ($at; $px,$(setting popY))" \
  '[[ $at == "$px 710 384 280" && $px -ge 1095 && $px -le 1097 && $(setting popY) == 710 ]]'
"$WINE" "$KEYS" drag $((px + 376)) 982 50 >/dev/null 2>&1
sleep 2
at=$(rect)
check "a 50 px grip drag saves popKey 74 ($(setting popKey)) and the window is 434 wide ($at)" \
  '[[ $(setting popKey) == 74 && $(echo "$at" | cut -d" " -f3) == 434 ]]'
x0=$(echo "$at" | cut -d" " -f1)
y0=$(echo "$at" | cut -d" " -f2)
"$WINE" "$KEYS" click $((x0 + 12 + 84 + 37)) $((y0 + 12 + 37)) >/dev/null 2>&1
sleep 2
at=$(rect)
check "a click on a \"page\" next key saves popPage 1 ($(setting popPage)) and takes its size ($at)" \
  '[[ $(setting popPage) == 1 && $(echo "$at" | cut -d" " -f3-) == "350 226" ]]'

# ---- hiding ------------------------------------------------------------------
probe close TMX_DeckPop
sleep 1
check "WM_CLOSE hides it, and the window stays" '[[ $(visible TMX_DeckPop) == 0 ]]'
open_deck >/dev/null
for _ in $(seq 30); do [[ $(visible TMX_DeckPop) == 1 ]] && break; sleep 0.2; done
check "... and \"/api/deck/open\" shows it again" '[[ $(visible TMX_DeckPop) == 1 ]]'
"$WINE" "$KEYS" 17 16 68 >/dev/null 2>&1
sleep 1
check "Ctrl+Shift+D hides it" '[[ $(visible TMX_DeckPop) == 0 ]]'
r=$(open_deck)
for _ in $(seq 30); do [[ $(visible TMX_DeckPop) == 1 ]] && break; sleep 0.2; done
check "\"/api/deck/open\" right after shows it again ($r)" '[[ $(visible TMX_DeckPop) == 1 ]]'

ombrel_quit
ombrel_stop_all
rm -rf "$SHOT"
ombrel_result popout
