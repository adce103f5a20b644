#!/usr/bin/env bash
# System test of the UI thread under Wine + Xvfb: the eight overlay windows
# with their style and order, the tray icon (also after Explorer restarts),
# the start-with-Windows value, and quitting from the tray menu.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
ombrel_display
ombrel_prefix
B=${BUILD:-build}
EXE=$(realpath "$B/win/ombrel.exe")
PROBE=$(realpath "$B/win/ombrel_winprobe.exe")
DATA="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming/TALMERIC Ombrel"
RUN='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
passed=0 fails=0
check() { if eval "$2"; then echo "ok   $1"; passed=$((passed+1)); else echo "FAIL $1"; fails=$((fails+1)); fi; }
probe() { timeout 30 "$WINE" "$PROBE" "$@" 2>/dev/null | tr -d '\r'; }
runval() { timeout 30 "$WINE" reg query "$RUN" /v "TALMERIC Ombrel" 2>/dev/null | tr -d '\r' | grep "TALMERIC Ombrel"; }
stop_all() { "$WINE" taskkill /f /im ombrel.exe >/dev/null 2>&1; sleep 1; }
start() {
  "$WINE" "$EXE" --tray >/dev/null 2>&1 &
  PID=$!
  for _ in $(seq 100); do [[ $(probe icon) == "icon 1 "* ]] && break; sleep 0.2; done
}
# Quits through the tray menu's command 9 and waits for the exit status.
quit() {
  probe cmd 9 >/dev/null
  for _ in $(seq 100); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
  wait "$PID"
  RC=$?
}

stop_all
check "ombrel.exe carries the program icon as resource 1" '[[ $(probe resicon "$(winepath -w "$EXE" 2>/dev/null)") == "resicon 1" ]]'
rm -rf "$DATA"
timeout 30 "$WINE" reg delete "$RUN" /v "TALMERIC Ombrel" /f >/dev/null 2>&1
start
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
quit
check "quitting from the tray ends with status 0 (rc=$RC)" '[[ $RC == 0 ]]'
check "quitting leaves no tray window or icon behind" \
  '[[ $(probe icon) == "no tray window" && $(probe icon "$HWND") != "icon 1 "* ]]'

sed -i 's/"startup": false/"startup": true/' "$DATA/settings.json"
start
val=$(runval)
check "startup on writes the Run value with the quoted path and --tray ($val)" \
  '[[ $val == *REG_SZ*\"?:\\*\\ombrel.exe\"\ --tray ]]'
quit
check "second quit ends with status 0 (rc=$RC)" '[[ $RC == 0 ]]'

sed -i 's/"startup": true/"startup": false/' "$DATA/settings.json"
start
check "startup off deletes the Run value" '[[ -z $(runval) ]]'
quit

stop_all
echo "ui: $passed passed, $fails failed"
[[ $fails == 0 ]]
