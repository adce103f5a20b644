#!/usr/bin/env bash
# System test of the import from Elgato's Stream Deck app under Wine: a small
# app folder written under the Wine user's AppData, its profiles and packs
# listed through "/api/deck/elgato", a profile's pages converted, the packs
# copied into the pack store once, the Elgato folder left as it was and the
# picture outside it never read.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
ombrel_step
TMP=$(mktemp -d)
APPDATA_DIR=$(dirname "$DATA")
ROOT="$APPDATA_DIR/Elgato/StreamDeck"
OUTSIDE="$APPDATA_DIR/Elgato/outside.png"
api() { curl -s -m 30 "$@"; }
tree_sum() { (cd "$ROOT" && find . -type f | sort | xargs -d '\n' sha256sum) | sha256sum; }
# jq-free JSON checks: python3 -c CODE with the reply in j.
pyj() { python3 -c "import json,sys,base64; j=json.load(open('$1')); sys.exit(0 if ($2) else 1)"; }

ombrel_stop_all
rm -rf "$DATA" "$APPDATA_DIR/Elgato"
mkdir -p "$DATA"
python3 tests/steps/elgato_fixture.py "$APPDATA_DIR"
touch -a -d '2001-01-01 00:00' "$OUTSIDE"
before_atime=$(stat -c %X "$OUTSIDE")
before_sum=$(tree_sum)
ombrel_start_panel
PID=$!

api "$BASE/api/deck/elgato?k=$KEY" >"$TMP/list.json"
check "the listing finds the folder, both profiles by name with their models and page counts" \
  "pyj $TMP/list.json 'j[\"found\"] and [(p[\"name\"],p[\"model\"],p[\"pages\"]) for p in j[\"profiles\"]] == [(\"Desk\",\"Stream Deck Mini\",1),(\"Streaming\",\"Stream Deck XL\",2)]'"
check "... and both icon packs with their file counts" \
  "pyj $TMP/list.json 'j[\"packs\"] == [{\"name\":\"Plain\",\"n\":1},{\"name\":\"Stars\",\"n\":3}]'"
id=$(python3 -c "import json; print([p['id'] for p in json.load(open('$TMP/list.json'))['profiles'] if p['name']=='Streaming'][0])" 2>/dev/null)

api "$BASE/api/deck/elgato?profile=$id&k=$KEY" >"$TMP/pages.json"
check "a profile's pages come over in order on the XL grid" \
  "pyj $TMP/pages.json '[(p[\"name\"],p[\"cols\"],p[\"rows\"],p[\"at\"]) for p in j[\"pages\"]] == [(\"Main\",8,4,1),(\"Two\",8,4,2)]'"
check "... a key keeps its picture from the page folder, its title and its website" \
  "pyj $TMP/pages.json 'j[\"pages\"][0][\"buttons\"][0] == {\"img\":\"data:image/png;base64,\"+base64.b64encode(open(\"$ROOT/ProfilesV2/XL.sdProfile/Profiles/P1/Images/web.png\",\"rb\").read()).decode(),\"title\":\"Site\",\"act\":{\"type\":\"url\",\"value\":\"https://example.com\"},\"was\":\"com.elgato.streamdeck.system.website\"}'"
check "... a hotkey becomes keys with Alt, a page jump keeps its number, a picture comes from an icon pack" \
  "pyj $TMP/pages.json 'j[\"pages\"][0][\"buttons\"][1][\"act\"][\"key\"][\"vk\"] == 65 and j[\"pages\"][0][\"buttons\"][1][\"act\"][\"key\"][\"alt\"] and j[\"pages\"][0][\"buttons\"][3][\"act\"] == {\"type\":\"page\",\"value\":\"2\"} and j[\"pages\"][0][\"buttons\"][3][\"img\"].endswith(base64.b64encode(open(\"$ROOT/IconPacks/Stars.sdIconPack/icons/star.png\",\"rb\").read()).decode())'"
check "... and a picture path that climbs out of the folder gives no picture" \
  "pyj $TMP/pages.json 'j[\"pages\"][0][\"buttons\"][2][\"img\"] == \"\" and j[\"pages\"][0][\"buttons\"][2][\"act\"][\"value\"] == \"volup\"'"
code=$(curl -s -m 10 -o "$TMP/gone.json" -w '%{http_code}' "$BASE/api/deck/elgato?profile=abcdefabcdef&k=$KEY")
check "an unknown profile answers 404 \"That profile is gone.\" ($code)" \
  "[[ $code == 404 ]] && pyj $TMP/gone.json 'j == {\"error\":\"That profile is gone.\"}'"

first=$(api -X POST -H "X-Key: $KEY" "$BASE/api/deck/elgato?do=packs&k=$KEY")
check "bringing the packs over copies 2 packs with 3 icons ($first)" '[[ $first == "{\"icons\":3,\"packs\":2}" ]]'
second=$(api -X POST -H "X-Key: $KEY" "$BASE/api/deck/elgato?do=packs&k=$KEY")
check "... and a second time copies nothing ($second)" '[[ $second == "{\"icons\":0,\"packs\":0}" ]]'
stars=$(grep -l '"name":"Stars"' "$DATA"/packs/*.json 2>/dev/null | head -1)
check "the store holds two pack files named by 12 hex digits" \
  '[[ $(ls "$DATA/packs" | grep -cE "^[0-9a-f]{12}\.json$") == 2 ]]'
check "... the Stars pack from the app with its icons by name, the oversized picture left out" \
  "pyj '$stars' 'j[\"from\"] == \"elgato\" and [i[\"n\"] for i in j[\"icons\"]] == [\"moon\",\"Gold star\"]'"
check "... and the store's own list shows them" \
  'api "$BASE/api/deck/packs?k=$KEY" | grep -q "\"name\":\"Stars\",\"n\":2"'

check "nothing in the Elgato folder was changed" '[[ $(tree_sum) == "$before_sum" ]]'
check "the picture outside the folder was never read" '[[ $(stat -c %X "$OUTSIDE") == "$before_atime" ]] && ! grep -rq "$(printf OUTSIDE-SECRET | base64)" "$TMP"'

ombrel_quit
ombrel_stop_all
rm -rf "$TMP" "$APPDATA_DIR/Elgato"
ombrel_result elgato
