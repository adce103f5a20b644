#!/usr/bin/env bash
# System test of the deck under Wine + Xvfb: the Stream Deck driver switched
# on (Wine has no HID devices, so no rows) and blocked while a program named
# StreamDeck.exe runs; deck keys pressed through the panel's route (the
# crosshair toggle, a program by full path, a deleted program's toast, the
# calculator that Wine lacks, typed text with a check mark and an emoji);
# and the icon pack store's round trip.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
ombrel_step
TMP=$(mktemp -d)
C="$WINEPREFIX/drive_c"
SHOTS="${BUILD:-build}/deck-shots"
GAME=$(realpath "${BUILD:-build}/win/ombrel_fakegame.exe")
TYPER=$(realpath "${BUILD:-build}/win/ombrel_typeprobe.exe")
visible() { probe windows | awk -v c="$1" '$1 == c {print $3}'; }
state() { curl -s -m 10 "$BASE/api/state?k=$KEY"; }
press() { curl -s -m 30 -X POST -H "X-Key: $KEY" "$BASE/api/deck/press?page=0&i=$1"; }
# Waits up to 15 s for the status poll's "hw" to hold a text.
wait_hw() { for _ in $(seq 75); do state | grep -q "$1" && return 0; sleep 0.2; done; return 1; }

ombrel_stop_all
rm -rf "$DATA" "$C/deckapp" "$C/elgato" "$C/typed.txt" "$SHOTS"
mkdir -p "$DATA" "$C/deckapp" "$C/elgato" "$SHOTS"
cp "$GAME" "$C/deckapp/deckapp.exe"
cp "$GAME" "$C/elgato/StreamDeck.exe"
cat >"$DATA/settings.json" <<'JSON'
{"v": 5, "show": true, "deck": {"hw": true, "pages": [{"name": "Main", "cols": 5, "rows": 3, "buttons": [
  {"act": {"type": "ombrel", "value": "xhair"}},
  {"act": {"type": "app", "value": "C:\\deckapp\\deckapp.exe"}},
  {"act": {"type": "app", "value": "C:\\deckapp\\gone.exe"}},
  {"act": {"type": "sys", "value": "calc"}},
  {"act": {"type": "text", "value": "Ombrel \u2713 \ud83c\udfae"}},
  {"act": {"type": "page", "value": "next"}}]}]}}
JSON
ombrel_start_panel
PID=$!

# ---- the driver ------------------------------------------------------------
sleep 3
check "with the driver on and no devices, \"hw\" is empty" 'state | grep -q "\"hw\":\[\]"'
"$WINE" 'C:\elgato\StreamDeck.exe' >/dev/null 2>&1 &
ELGATO=$!
wait_hw 'isn’t touching your deck'
check "while StreamDeck.exe runs, \"hw\" is the one blocking row" \
  'state | grep -q "\"hw\":\[{\"name\":\"Stream Deck\",\"keys\":0,\"cols\":0,\"rows\":0,\"ok\":false,\"err\":\"Elgato’s app is open, so Ombrel isn’t touching your deck\"}\]"'
"$WINE" 'C:\elgato\StreamDeck.exe' --quit >/dev/null 2>&1
wait "$ELGATO" 2>/dev/null
wait_hw '"hw":\[\]'
check "... and once it has ended, \"hw\" is empty again" 'state | grep -q "\"hw\":\[\]"'

# ---- keys ------------------------------------------------------------------
check "the crosshair is shown" '[[ $(visible TMX_Cross) == 1 ]]'
go=$(press 0)
sleep 1
check "an \"ombrel\" xhair key hides the crosshair ($go)" '[[ $go == "{\"go\":\"\"}" && $(visible TMX_Cross) == 0 ]]'
press 0 >/dev/null
sleep 1
check "... and a second press shows it again" '[[ $(visible TMX_Cross) == 1 ]]'

press 1 >/dev/null
ombrel_wait_file "$C/deckapp/fakegame.log"
check "an \"app\" key starts its program by full path" '[[ -s $C/deckapp/fakegame.log ]]'
"$WINE" 'C:\deckapp\deckapp.exe' --quit >/dev/null 2>&1
sleep 1

press 2 >/dev/null
sleep 0.3
# The toast on the screen (kept for a look), its orange text counted near the top centre.
for _ in 1 2 3 4 5; do
  xwd -root -silent -display "$DISPLAY" >"$TMP/toast.xwd" 2>/dev/null && break
  sleep 0.1
done
convert "xwd:$TMP/toast.xwd" "$SHOTS/deleted-app-toast.png" 2>/dev/null
orange=$(convert "$SHOTS/deleted-app-toast.png" -crop 240x50+840+68 +repage -fuzz 20% -fill white -opaque "#FFB347" \
  -fill black +opaque white -format "%[fx:round(mean*w*h)]" info: 2>/dev/null)
check "a key whose program was deleted shows its toast in orange (${orange:-0} pixels)" '[[ ${orange:-0} -ge 100 ]]'
check "... and starts nothing" '[[ ! -e $C/deckapp/gone.exe ]] && ! "$WINE" tasklist 2>/dev/null | grep -qi gone.exe'

go=$(press 3)
sleep 1
check "the calculator key, with no calc.exe under Wine, answers and starts nothing ($go)" \
  '[[ $go == "{\"go\":\"\"}" && ! -e $C/windows/system32/calc.exe ]] && state | grep -q "\"hw\":"'

go=$(press 5)
check "a page key answers its move ($go)" '[[ $go == "{\"go\":\"page:next\"}" ]]'

timeout 30 "$WINE" "$TYPER" 'C:\typed.txt' 6 >"$TMP/typer.out" 2>/dev/null &
TYPERPID=$!
for _ in $(seq 50); do grep -q ready "$TMP/typer.out" && break; sleep 0.2; done
sleep 0.5
press 4 >/dev/null
wait "$TYPERPID" 2>/dev/null
typed=$(cat "$C/typed.txt" 2>/dev/null)
check "a \"text\" key types \"Ombrel ✓ 🎮\" into the window in front (got \"$typed\")" '[[ $typed == "Ombrel ✓ 🎮" ]]'

# ---- icon packs ------------------------------------------------------------
PACK='{"name":"Step pack","icons":[{"n":"dot","d":"data:image/png;base64,iVBORw0KGgo="}]}'
id=$(curl -s -m 10 -X POST -H "X-Key: $KEY" --data-binary "$PACK" "$BASE/api/deck/packs?k=$KEY" |
  python3 -c 'import json,sys; print(json.load(sys.stdin).get("id",""))' 2>/dev/null)
check "a pack is imported under a 12-digit id ($id)" '[[ $id =~ ^[0-9a-f]{12}$ ]]'
check "... listed with its name and icon count" \
  'curl -s -m 10 "$BASE/api/deck/packs?k=$KEY" | grep -q "{\"id\":\"$id\",\"name\":\"Step pack\",\"n\":1}"'
check "... and read back byte for byte" '[[ $(curl -s -m 10 "$BASE/api/deck/packs?id=$id&k=$KEY") == "$PACK" ]]'
curl -s -m 10 -X POST -H "X-Key: $KEY" "$BASE/api/deck/packs?del=$id&k=$KEY" >/dev/null
code=$(curl -s -m 10 -o /dev/null -w '%{http_code}' "$BASE/api/deck/packs?id=$id&k=$KEY")
check "... and gone once deleted ($code)" '[[ $code == 404 ]]'

ombrel_quit
ombrel_stop_all
rm -rf "$TMP" "$C/deckapp" "$C/elgato" "$C/typed.txt"
ombrel_result deck
