#!/usr/bin/env bash
# System test of the UI thread under Wine + Xvfb: the eight overlay windows
# with their style and order, the tray icon (also after Explorer restarts),
# the start-with-Windows value, and quitting from the tray menu.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
ombrel_step
RUN='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
runval() { timeout 30 "$WINE" reg query "$RUN" /v "TALMERIC Ombrel" 2>/dev/null | tr -d '\r' | grep "TALMERIC Ombrel"; }

ombrel_stop_all
check "ombrel.exe carries the program icon as resource 1" '[[ $(probe resicon "$(winepath -w "$EXE" 2>/dev/null)") == "resicon 1" ]]'
rm -rf "$DATA"
timeout 30 "$WINE" reg delete "$RUN" /v "TALMERIC Ombrel" /f >/dev/null 2>&1
ombrel_start_tray
wins=$(probe windows)
order=$(echo "$wins" | awk '$1 ~ /^TMX_/ && $1 != "TMX_Tray" {print $1}' | tr '\n' ' ')
check "eight overlay windows, notes on top and dim lowest ($order)" \
  '[[ $order == "TMX_Notes TMX_Keys TMX_Hud TMX_Toast TMX_Mic TMX_Cross TMX_Scope TMX_Dim " ]]'
styles=$(echo "$wins" | awk '$1 != "TMX_Tray" {print $2}' | sort -u | tr '\n' ' ')
check "every overlay has the extended style 0x080800A8 ($styles)" '[[ $styles == "0x080800A8 " ]]'
check "the tray window is a tool window" 'echo "$wins" | grep -q "^TMX_Tray 0x00000080 "'
icon=$(probe icon)
HWND=${icon##* }
check "the tray icon is shown ($icon)" '[[ $icon == "icon 1 "* ]]'
check "the tray icon comes back when the taskbar is re-created" '[[ $(probe taskbar-restart | tail -1) == "icon 1" ]]'
check "no start-with-Windows value while startup is off" '[[ -z $(runval) ]]'
ombrel_quit
check "quitting from the tray ends with status 0 (rc=$RC)" '[[ $RC == 0 ]]'
check "quitting leaves no tray window or icon behind" \
  '[[ $(probe icon) == "no tray window" && $(probe icon "$HWND") != "icon 1 "* ]]'

sed -i 's/"startup": false/"startup": true/' "$DATA/settings.json"
ombrel_start_tray
val=$(runval)
check "startup on writes the Run value with the quoted path and --tray ($val)" \
  '[[ $val == *REG_SZ*\"?:\\*\\ombrel.exe\"\ --tray ]]'
ombrel_quit
check "second quit ends with status 0 (rc=$RC)" '[[ $RC == 0 ]]'

sed -i 's/"startup": true/"startup": false/' "$DATA/settings.json"
ombrel_start_tray
check "startup off deletes the Run value" '[[ -z $(runval) ]]'
ombrel_quit

ombrel_stop_all
ombrel_result ui
