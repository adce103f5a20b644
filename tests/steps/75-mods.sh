#!/usr/bin/env bash
# System test of the mods page's routes under Wine + Xvfb: a Steam library
# with Valheim, one-click installs through the local fake of the maker's
# service (the loader pack, "owner-lib" and "owner-cool", which needs both;
# every archive also carries a batch file and a path that climbs out), the
# one-install rule, the loader and mod switches, a settings change, a library
# held open the way a running game holds it, and the removal of both mods.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
ombrel_step
C="$WINEPREFIX/drive_c"
ROOT="$C/modspc"
GAME="$ROOT/Steam/steamapps/common/Valheim"
WTEMP="$C/users/$(whoami)/AppData/Local/Temp"
TMP=$(mktemp -d)
unseed() {
  rm -rf "$ROOT"
  "$WINE" reg delete 'HKCU\Software\Valve' /f >/dev/null 2>&1
}

ombrel_start_svc
svc() { curl -s -m 10 -X POST --data-binary "$2" "$SITE$1" >/dev/null; }

ombrel_stop_all
unseed
mkdir -p "$GAME"
printf '"AppState"\n{\n\t"appid"\t\t"892970"\n\t"name"\t\t"Valheim"\n\t"installdir"\t\t"Valheim"\n}\n' \
  >"$ROOT/Steam/steamapps/appmanifest_892970.acf"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Valve\\Steam]\r\n"SteamPath"="C:/modspc/Steam"\r\n' \
  >"$ROOT/steam.reg"
"$WINE" reg import 'C:\modspc\steam.reg' >/dev/null 2>&1

# The three archives, each with a batch file and a name that climbs out.
python3 - "$TMP" <<'PY'
import sys, zipfile
out = sys.argv[1]
def make(name, files):
    with zipfile.ZipFile(f"{out}/{name}", "w", zipfile.ZIP_DEFLATED) as z:
        for n, data in files.items():
            z.writestr(zipfile.ZipInfo(n), data)
bad = {"install.bat": "del /q *", "../../../../../evil.dll": "evil"}
make("pack.zip", {"BepInExPack_Valheim/winhttp.dll": "proxy", "BepInExPack_Valheim/doorstop_config.ini":
                  "[General]\r\nenabled = true\r\ntarget_assembly = BepInEx\\core\\BepInEx.Preloader.dll\r\n",
                  "BepInExPack_Valheim/BepInEx/core/BepInEx.dll": "core" * 1000, "icon.png": "i", **bad})
make("owner-lib.zip", {"plugins/Lib.dll": "lib" * 5000, "config/lib.cfg": "[A]\nx = 1\n", "README.md": "lib", **bad})
make("owner-cool.zip", {"plugins/Cool.dll": "cool" * 5000,
                        "config/cool.cfg": "[General]\r\n# Setting type: Boolean\r\nEnabled = true\r\n", **bad})
PY
for f in pack owner-lib owner-cool; do
  curl -s -m 10 -X POST --data-binary @"$TMP/$f.zip" "$SITE/_test/file?name=$f.zip" >/dev/null
done
svc /_test/set '{"mods": {"valheim": [
  {"full": "owner-cool", "name": "cool", "url": "https://cdn.example/owner-cool.zip", "deps": ["owner-lib-1.0.0", "denikson-BepInExPack_Valheim-5.4.2202"]},
  {"full": "owner-lib", "name": "lib", "url": "https://cdn.example/owner-lib.zip", "deps": ["denikson-BepInExPack_Valheim-5.4.2202"]},
  {"full": "denikson-BepInExPack_Valheim", "name": "BepInExPack_Valheim", "url": "https://cdn.example/pack.zip", "deps": []}]}}'

rm -rf "$DATA"
mkdir -p "$DATA" "$WTEMP"
printf '{"v": 5, "site": "%s"}\n' "$SITE" >"$DATA/settings.json"
ls -A "$WTEMP" | sort >"$TMP/temp.before"
ombrel_start_panel
# mods ACTION JSON: the reply body, then its status on the last line.
mods() { curl -s -m 60 -X POST -H "X-Key: $KEY" --data-binary "$2" "$BASE/api/mods/$1?k=$KEY" -w '\n%{http_code}'; }

r=$(mods install '{"g":"valheim","full":"owner-cool"}')
check "the install places the pack and both mods ($(echo $r))" '[[ $r == *"{\"ok\":true,\"n\":3}"* ]]'
check "... in the BepInEx layout" '[[ -f $GAME/winhttp.dll && -f $GAME/BepInEx/core/BepInEx.dll && -f $GAME/BepInEx/plugins/owner-lib/Lib.dll && -f $GAME/BepInEx/plugins/owner-cool/Cool.dll && -f $GAME/BepInEx/plugins/owner-lib/README.md && -f $GAME/BepInEx/config/cool.cfg && -f $GAME/BepInEx/config/lib.cfg ]]'
check "no batch file and no climbing name lands anywhere" '[[ -z $(find "$ROOT" -iname "*.bat") && -z $(find "$C" -name evil.dll 2>/dev/null) && ! -e $GAME/icon.png ]]'
curl -s -m 30 "$BASE/api/mods?k=$KEY" >"$TMP/list.json"
check "the listing shows BepInEx on with both mods" 'python3 -c "
import json,sys; g=[x for x in json.load(open(sys.argv[1]))[\"games\"] if x[\"id\"]==\"valheim\"][0]
sys.exit(not (g[\"installed\"] and g[\"lib\"]==\"steam:892970\" and g[\"bep\"] and g[\"bepOn\"] and g[\"mods\"]==[\"owner-cool\",\"owner-lib\"] and g[\"off\"]==[]))" "$TMP/list.json"'

# One install at a time: a second one during a slow download gets 409.
svc /_test/set '{"mods_dl_delay_ms": 4000}'
mods install '{"g":"valheim","full":"owner-lib"}' >"$TMP/first" &
FIRST=$!
sleep 1.5
r=$(mods install '{"g":"valheim","full":"owner-cool"}')
check "a second install while one downloads gets 409 ($(echo $r))" '[[ $r == *"Another mod is installing. One moment."*409 ]]'
busy=$(curl -s -m 30 "$BASE/api/mods?k=$KEY" | grep -o '"busy":true,"msg":"Downloading lib…"')
check "the listing reports the download in progress" '[[ -n $busy ]]'
wait $FIRST
check "... and the first install finishes ($(tr '\n' ' ' < "$TMP/first"))" 'grep -q "{\"ok\":true,\"n\":1}" "$TMP/first"'
svc /_test/set '{"mods_dl_delay_ms": 0}'

r=$(mods toggle '{"g":"valheim","on":false}')
crs=$(grep -c $'\r$' "$GAME/doorstop_config.ini")
check "the loader switches off, one line changed ($(echo $r))" '[[ $r == *200 && $crs == 3 ]] && grep -q "^enabled = false" "$GAME/doorstop_config.ini" && grep -q "^target_assembly" "$GAME/doorstop_config.ini"'
check "... and the listing says so" 'curl -s -m 30 "$BASE/api/mods?k=$KEY" | grep -q "\"id\":\"valheim\".*\"bepOn\":false"'
r=$(mods toggle '{"g":"valheim","on":true}')
check "the loader switches back on" '[[ $r == *200 ]] && grep -q "^enabled = true" "$GAME/doorstop_config.ini"'
r=$(mods onoff '{"g":"valheim","name":"owner-cool","on":false}')
check "a mod switches off ($(echo $r))" '[[ $r == *200 && -f $GAME/BepInEx/plugins/owner-cool/Cool.dll.off && ! -e $GAME/BepInEx/plugins/owner-cool/Cool.dll ]]'
check "... and the listing lists it off" 'curl -s -m 30 "$BASE/api/mods?k=$KEY" | grep -q "\"off\":\[\"owner-cool\"\]"'
r=$(mods onoff '{"g":"valheim","name":"owner-cool","on":true}')
check "... and back on" '[[ $r == *200 && -f $GAME/BepInEx/plugins/owner-cool/Cool.dll ]]'
r=$(mods onoff '{"g":"valheim","name":"..","on":false}')
check "a climbing mod name is refused ($(echo $r))" '[[ $r == *"not found"*400 ]]'
r=$(mods cfgset '{"g":"valheim","file":"cool.cfg","sec":"General","key":"Enabled","val":"TRUE"}')
check "a bad setting value is refused ($(echo $r))" '[[ $r == *"On or off only."*400 ]]'
r=$(mods cfgset '{"g":"valheim","file":"cool.cfg","sec":"General","key":"Enabled","val":"false"}')
printf '[General]\r\n# Setting type: Boolean\r\nEnabled = false\r\n' >"$TMP/cool.want"
check "a setting is written, its CR LF kept" '[[ $r == *200 ]] && cmp -s "$TMP/cool.want" "$GAME/BepInEx/config/cool.cfg"'
r=$(mods cfg '{"g":"valheim"}')
check "the settings files are listed" '[[ $r == *"\"name\":\"cool\""*"\"val\":\"false\",\"type\":\"bool\""* ]]'

# A library held open, as by the running game.
# (straight to a file: "held" must show while the file is held, not when a pipe ends)
timeout 60 "$WINE" "$PROBE" hold 'C:\modspc\Steam\steamapps\common\Valheim\BepInEx\plugins\owner-cool\Cool.dll' 8 >"$TMP/hold" 2>/dev/null &
HOLD=$!
for _ in $(seq 50); do grep -q held "$TMP/hold" && break; sleep 0.2; done
r=$(mods onoff '{"g":"valheim","name":"owner-cool","on":false}')
check "a held library gives the sentence ($(echo $r))" '[[ $r == *"Close the game first, then switch it."*400 && -f $GAME/BepInEx/plugins/owner-cool/Cool.dll ]]'
wait $HOLD

r1=$(mods remove '{"g":"valheim","name":"owner-cool"}')
r2=$(mods remove '{"g":"valheim","name":"owner-lib"}')
check "both mods are removed" '[[ $r1 == *"{\"ok\":true}"* && $r2 == *"{\"ok\":true}"* && ! -e $GAME/BepInEx/plugins/owner-cool && ! -e $GAME/BepInEx/plugins/owner-lib ]]'
check "the pack and the kept settings files remain" '[[ -f $GAME/BepInEx/core/BepInEx.dll && -f $GAME/winhttp.dll && -f $GAME/BepInEx/config/cool.cfg && -f $GAME/BepInEx/config/lib.cfg ]]'
ls -A "$WTEMP" | sort >"$TMP/temp.after"
check "the temporary folder holds nothing new" 'cmp -s "$TMP/temp.before" "$TMP/temp.after"'
r=$(mods cfg '{"g":"peak"}')
check "a game that is not installed answers its sentence" '[[ $r == *"Game not found."*404 ]]'

ombrel_stop_all
unseed
kill $SVC_PID 2>/dev/null; wait $SVC_PID 2>/dev/null
rm -rf "$TMP"
ombrel_result mods
