#!/usr/bin/env bash
# System test of the load order, own mods, save backups and Minecraft under
# Wine + Xvfb: a Steam library with Skyrim Special Edition, Stardew Valley and
# Inscryption; plugins.txt under LOCALAPPDATA and a .minecraft folder under
# APPDATA; the real Open dialog answered with xdotool; Minecraft files from
# the local fake of the maker's service. Wine has no tar.exe, so a .7z gives
# the program's own sentence.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
ombrel_step
C="$WINEPREFIX/drive_c"
ROOT="$C/mods2pc"
COMMON="$ROOT/Steam/steamapps/common"
SKY="$COMMON/Skyrim Special Edition"
SDV="$COMMON/Stardew Valley"
INS="$COMMON/Inscryption"
LOCAL="$C/users/$(whoami)/AppData/Local"
ROAM="$C/users/$(whoami)/AppData/Roaming"
TXT="$LOCAL/Skyrim Special Edition/plugins.txt"
SAVES="$ROAM/StardewValley/Saves"
MC="$ROAM/.minecraft"
WTEMP="$LOCAL/Temp"
TMP=$(mktemp -d)
unseed() {
  rm -rf "$ROOT" "$LOCAL/Skyrim Special Edition" "$SAVES" "$MC"
  "$WINE" reg delete 'HKCU\Software\Valve' /f >/dev/null 2>&1
}

ombrel_start_svc
svc() { curl -s -m 10 -X POST --data-binary "$2" "$SITE$1" >/dev/null; }

ombrel_stop_all
unseed
game() {  # APPID NAME
  mkdir -p "$COMMON/$2"
  printf '"AppState"\n{\n\t"appid"\t\t"%s"\n\t"name"\t\t"%s"\n\t"installdir"\t\t"%s"\n}\n' "$1" "$2" "$2" \
    >"$ROOT/Steam/steamapps/appmanifest_$1.acf"
}
mkdir -p "$ROOT/Steam/steamapps"
game 489830 "Skyrim Special Edition"
game 413150 "Stardew Valley"
game 1092790 "Inscryption"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Valve\\Steam]\r\n"SteamPath"="C:/mods2pc/Steam"\r\n' \
  >"$ROOT/steam.reg"
"$WINE" reg import 'C:\mods2pc\steam.reg' >/dev/null 2>&1

mkdir -p "$SKY/Data" "$LOCAL/Skyrim Special Edition" "$SDV/Mods/CoolMod-1.2"
for f in Skyrim.esm ccBGSSSE025-AdvDSGS.esm Patch.esp Zed.esp Alpha.esm; do echo x >"$SKY/Data/$f"; done
printf '# This file is used by the game\n*Patch.esp\nSkyrim.esm\n*ccBGSSSE025-AdvDSGS.esm\n*Gone.esp\n' >"$TXT"
printf '{"Name":"the original"}' >"$SDV/Mods/CoolMod-1.2/manifest.json"
cp "$SDV/Mods/CoolMod-1.2/manifest.json" "$TMP/manifest.orig"
mkdir -p "$SAVES/Farm_1"
head -c 3000000 /dev/urandom >"$SAVES/Farm_1/Farm_1"
echo info >"$SAVES/Farm_1/SaveGameInfo"
cp -r "$SAVES" "$TMP/saves.orig"
echo cards >"$INS/SaveFile.gwsave"
mkdir -p "$MC/versions/fabric-loader-0.16.9-1.21.1" "$MC/versions/fabric-loader-0.16.9-1.9"
echo '{"inheritsFrom":"1.21.1"}' >"$MC/versions/fabric-loader-0.16.9-1.21.1/fabric-loader-0.16.9-1.21.1.json"
echo '{"inheritsFrom":"1.9"}' >"$MC/versions/fabric-loader-0.16.9-1.9/fabric-loader-0.16.9-1.9.json"

python3 - "$ROOT" <<'PY'
import sys, zipfile
out = sys.argv[1]
with zipfile.ZipFile(f"{out}/CoolMod-1.2.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("CoolMod/manifest.json", '{"Name":"CoolMod"}')
    z.writestr("CoolMod/CoolMod.dll", "dll" * 1000)
    z.writestr("README.txt", "readme")
    z.writestr("CoolMod/run.bat", "del /q *")
with zipfile.ZipFile(f"{out}/Broken.zip", "w", zipfile.ZIP_STORED) as z:
    z.writestr("Broken/a.dll", "aaaaaaaaaaaaaaaaaaaa")
data = bytearray(open(f"{out}/Broken.zip", "rb").read())
data[data.index(b"aaaaaaaa")] = ord("b")  # the stored bytes no longer match their CRC
open(f"{out}/Broken.zip", "wb").write(bytes(data))
open(f"{out}/Packed.7z", "wb").write(b"7z\xbc\xaf\x27\x1c" + b"\0" * 32)
PY

rm -rf "$DATA"
mkdir -p "$DATA" "$WTEMP"
ls -A "$WTEMP" | sort >"$TMP/temp.before"
printf '{"v": 5, "site": "%s"}\n' "$SITE" >"$DATA/settings.json"
ombrel_start_panel
mods() { curl -s -m 60 -X POST -H "X-Key: $KEY" --data-binary "$2" "$BASE/api/mods/$1?k=$KEY" -w '\n%{http_code}'; }
mc() { curl -s -m 60 -X POST -H "X-Key: $KEY" --data-binary "$2" "$BASE/api/mc/$1?k=$KEY" -w '\n%{http_code}'; }

# ---- Skyrim Special Edition: the load order ----------------------------------
r=$(mods plugins '{"g":"skyrim"}')
check "the load order lists the patch, then the unlisted plugins ($(echo $r))" \
  '[[ $r == *"{\"plugins\":[{\"name\":\"Patch.esp\",\"on\":true},{\"name\":\"Alpha.esm\",\"on\":false},{\"name\":\"Zed.esp\",\"on\":false}]}"* ]]'
cp "$TXT" "$TMP/txt.orig"
r=$(mods plugin '{"g":"skyrim","name":"Zed.esp","key":"up"}')
printf '# This file is used by the game\r\nSkyrim.esm\r\n*ccBGSSSE025-AdvDSGS.esm\r\n*Patch.esp\r\nZed.esp\r\nAlpha.esm\r\n' >"$TMP/txt.want"
check "a plugin moves up; the game's lines stay, CR LF throughout ($(echo $r | tail -c 5))" \
  '[[ $r == *200 ]] && cmp -s "$TMP/txt.want" "$TXT" && cmp -s "$TMP/txt.orig" "$TXT.ombrel-backup"'
r=$(mods plugin '{"g":"skyrim","name":"zed.esp","on":true}')
check "a plugin switches on" '[[ $r == *"{\"name\":\"Zed.esp\",\"on\":true}"*200 ]] && grep -q $'"'"'^\*Zed.esp\r$'"'"' "$TXT"'
r=$(mods plugin '{"g":"skyrim","name":"Zed.esp\r\n*Evil.esp","on":true}')
check "a name with a line break is refused ($(echo $r))" '[[ $r == *"not found"*400 ]] && ! grep -q Evil "$TXT"'
cp "$TXT" "$TMP/txt.before"
mv "$SKY" "$SKY.away"
r=$(mods plugin '{"g":"skyrim","name":"Zed.esp","on":false}')
check "a vanished game answers its sentence and leaves plugins.txt unchanged ($(echo $r))" \
  '[[ $r == *"Game not found."*404 ]] && cmp -s "$TMP/txt.before" "$TXT"'
mv "$SKY.away" "$SKY"
r=$(mods playext '{"g":"skyrim"}')
check "without a script extender the play button says so" '[[ $r == *"Install the script extender first."*404 ]]'

# ---- Stardew Valley: an own mod through the real Open dialog -----------------
# addfile PATH: asks for a mod and answers the Open dialog with the path.
addfile() {
  mods addfile '{"g":"stardew"}' >"$TMP/add.out" &
  local job=$! win=""
  for _ in $(seq 100); do
    win=$(xdotool search --name "Pick the mod you downloaded" 2>/dev/null | head -1)
    [[ -n $win ]] && break
    sleep 0.2
  done
  if [[ -n $win ]]; then
    sleep 0.5
    xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win" 2>/dev/null
    xdotool type --delay 5 "$1"
    xdotool key Return
  fi
  wait $job
  cat "$TMP/add.out"
}
r=$(addfile 'C:\mods2pc\CoolMod-1.2.zip')
check "CoolMod-1.2.zip is added through the Open dialog ($(echo $r | head -c 200))" \
  '[[ $r == *"\"ok\":true"*"\"name\":\"CoolMod-1.2\""*200 ]] && [[ -f $SDV/Mods/CoolMod-1.2/CoolMod.dll && ! -e $SDV/Mods/CoolMod-1.2/run.bat && ! -e $SDV/Mods/CoolMod-1.2/README.txt ]] && grep -q CoolMod "$SDV/Mods/CoolMod-1.2/manifest.json"'
r=$(mods mine '{"g":"stardew","name":"CoolMod-1.2","on":false}')
check "switched off, the game's own file comes back" '[[ $r == *200 && ! -e $SDV/Mods/CoolMod-1.2/CoolMod.dll ]] && cmp -s "$TMP/manifest.orig" "$SDV/Mods/CoolMod-1.2/manifest.json"'
r=$(mods mine '{"g":"stardew","name":"CoolMod-1.2","on":true}')
check "switched on again, the mod's files are back" '[[ $r == *200 && -f $SDV/Mods/CoolMod-1.2/CoolMod.dll ]] && grep -q CoolMod "$SDV/Mods/CoolMod-1.2/manifest.json"'
check "the listing shows the own mod" 'curl -s -m 30 "$BASE/api/mods?k=$KEY" | grep -q "\"mine\":\[{\"name\":\"CoolMod-1.2\",\"files\":\[\"CoolMod-1.2\\\\\\\\CoolMod.dll\""'
r=$(mods mine '{"g":"stardew","name":"CoolMod-1.2","key":"remove"}')
check "removed, the original file comes back byte for byte" '[[ $r == *200 && ! -e $SDV/Mods/CoolMod-1.2/CoolMod.dll ]] && cmp -s "$TMP/manifest.orig" "$SDV/Mods/CoolMod-1.2/manifest.json"'
r=$(addfile 'C:\mods2pc\Broken.zip')
check "a broken zip gives its sentence and copies nothing ($(echo $r))" '[[ $r == *"That zip is broken."*400 && ! -e $SDV/Mods/Broken ]]'
r=$(addfile 'C:\mods2pc\Packed.7z')
check "a .7z without tar.exe gives the program's sentence ($(echo $r))" \
  '[[ $r == *"Windows couldn'"'"'t open that file. Unpack it yourself, zip it again and add the .zip."*400 ]]'

ls -A "$WTEMP" | sort >"$TMP/temp.after"
check "no unpacking folder is left in the temporary folder" 'cmp -s "$TMP/temp.before" "$TMP/temp.after"'

# ---- Save backups --------------------------------------------------------------
r=$(mods backup '{"g":"stardew"}')
NAME=$(echo "$r" | head -1 | python3 -c 'import json,sys; print(json.load(sys.stdin)["name"])' 2>/dev/null)
BK="$DATA/save-backups/stardew/$NAME"
check "a backup is made under its local time ($NAME)" '[[ $NAME =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}-[0-9]{2}-[0-9]{2}\.zip$ && -f $BK ]]'
check "... and passes unzip -t" 'unzip -tq "$BK" >/dev/null'
check "... and python's zipfile, deflated, without folder entries" 'python3 -c "
import sys, zipfile; z = zipfile.ZipFile(sys.argv[1])
sys.exit(not (z.testzip() is None and sorted(z.namelist()) == [\"Farm_1/Farm_1\", \"Farm_1/SaveGameInfo\"] and all(i.compress_type == 8 for i in z.infolist())))" "$BK"'
head -c 1000 /dev/urandom >"$SAVES/Farm_1/Farm_1"
echo new >"$SAVES/Farm_1/NewFile"
r=$(mods restore "{\"g\":\"stardew\",\"name\":\"$NAME\"}")
check "the restore is byte-exact and leaves a newer file ($(echo $r))" \
  '[[ $r == *200 ]] && cmp -s "$TMP/saves.orig/Farm_1/Farm_1" "$SAVES/Farm_1/Farm_1" && [[ -f $SAVES/Farm_1/NewFile ]]'
check "... after a safety backup" '[[ $(ls "$DATA/save-backups/stardew" | wc -l) == 2 && -f $BK ]]'
r=$(mods restore '{"g":"stardew","name":"..\\x.zip"}')
check "a climbing backup name is refused ($(echo $r))" '[[ $r == *"not found"*400 ]]'
for _ in $(seq 14); do mods backup '{"g":"stardew"}' >/dev/null; done
check "a sixteenth backup prunes: 15 kept" '[[ $(ls "$DATA/save-backups/stardew" | wc -l) == 15 ]]'
n=$(curl -s -m 30 "$BASE/api/mods?k=$KEY" | python3 -c 'import json,sys; print(len([g for g in json.load(sys.stdin)["games"] if g["id"]=="stardew"][0]["backups"]))')
check "... and the listing shows 15 ($n)" '[[ $n == 15 ]]'
r=$(mods backup '{"g":"inscryption"}')
check "Inscryption's single save file is one entry" '[[ $r == *200 ]] && unzip -l "$DATA/save-backups/inscryption/"*.zip | grep -q " SaveFile.gwsave$"'

# ---- Minecraft -------------------------------------------------------------------
svc /_test/set '{"mc": {
  "iris": {"url": "https://cdn.modrinth.com/data/iris/iris-1.8.jar", "file": "iris-1.8.jar", "ver": "1.8", "deps": ["sodium"]},
  "sodium": {"url": "https://cdn.modrinth.com/data/sodium/sodium-0.6.jar", "file": "sodium-0.6.jar", "ver": "0.6", "deps": []}}}'
r=$(mc install '{"id":"iris","ver":"1.21.1","loader":"fabric","kind":"mod"}')
check "iris installs with sodium ($(echo $r))" '[[ $r == *"{\"ok\":true,\"n\":2}"*200 && -f $MC/mods/iris-1.8.jar && -f $MC/mods/sodium-0.6.jar ]]'
st=$(curl -s -m 30 "$BASE/api/mc?k=$KEY")
check "the status lists the profiles newest first and both mods with ids" \
  '[[ $st == *"\"profiles\":[{\"name\":\"fabric-loader-0.16.9-1.21.1\""* && $st == *"{\"file\":\"iris-1.8.jar\",\"on\":true,\"kb\":0,\"id\":\"iris\"}"* ]]'
svc /_test/set '{"mc": {
  "iris": {"url": "https://cdn.modrinth.com/data/iris/iris-1.9.jar", "file": "iris-1.9.jar", "ver": "1.9", "deps": ["sodium"]},
  "sodium": {"url": "https://cdn.modrinth.com/data/sodium/sodium-0.6.jar", "file": "sodium-0.6.jar", "ver": "0.6", "deps": []}},
  "mc_dl_raw": {"iris-1.9.jar": "<html>down</html>"}}'
r=$(mc updates '{"ver":"1.21.1","loader":"fabric"}')
check "an update is offered for iris only ($(echo $r))" '[[ $r == *"{\"items\":[{\"file\":\"iris-1.8.jar\",\"id\":\"iris\",\"new\":\"iris-1.9.jar\",\"ver\":\"1.9\"}]}"* ]]'
r=$(mc remove '{"file":"iris-1.8.jar","kind":"update","id":"iris","ver":"1.21.1","loader":"fabric"}')
check "a failed update keeps the old file ($(echo $r))" '[[ $r == *"Couldn'"'"'t download that mod."*400 && -f $MC/mods/iris-1.8.jar && ! -e $MC/mods/iris-1.9.jar ]] && grep -q "iris-1.8.jar" "$MC/mods/.talmeric-ombrel.json"'
svc /_test/set '{"mc_dl_raw": {}}'
r=$(mc remove '{"file":"iris-1.8.jar","kind":"update","id":"iris","ver":"1.21.1","loader":"fabric"}')
check "the update replaces iris ($(echo $r))" '[[ $r == *200 && -f $MC/mods/iris-1.9.jar && ! -e $MC/mods/iris-1.8.jar ]] && ! grep -q "iris-1.8.jar" "$MC/mods/.talmeric-ombrel.json"'
r=$(mc set '{"kind":"save","name":"Shaders"}')
mc onoff '{"file":"iris-1.9.jar","on":false}' >/dev/null
mc onoff '{"file":"sodium-0.6.jar","on":false}' >/dev/null
check "mods switch off by their .disabled name" '[[ -f $MC/mods/iris-1.9.jar.disabled && -f $MC/mods/sodium-0.6.jar.disabled ]]'
r=$(mc set '{"kind":"use","name":"Shaders"}')
check "a set switches its mods back on ($(echo $r))" '[[ $r == *200 && -f $MC/mods/iris-1.9.jar && -f $MC/mods/sodium-0.6.jar ]]'
mc set '{"kind":"del","name":"Shaders"}' >/dev/null
r=$(mc set '{"kind":"use","name":"Shaders"}')
check "a deleted set is gone ($(echo $r))" '[[ $r == *"That set is gone."*400 ]]'

ombrel_stop_all
unseed
kill $SVC_PID 2>/dev/null; wait $SVC_PID 2>/dev/null
rm -rf "$TMP"
ombrel_result mods2
