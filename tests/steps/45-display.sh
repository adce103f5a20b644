#!/usr/bin/env bash
# System test of display colour and cursors under Wine + Xvfb. Wine has no
# gamma ramps, no magnifier and no NVIDIA driver, so a profile fails cleanly
# there; SetSystemCursor answers TRUE though Wine keeps its own arrow (a
# visible cursor change cannot be shown here), and SPI_SETCURSORS fails.
# What Wine does have: the registry value of the full gamma range, written by
# the one-shot "--gamma" run (which "runas" starts without a prompt here).
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
ombrel_step
ICM='HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\ICM'
range() { timeout 30 "$WINE" reg query "$ICM" /v GdiIcmGammaRange 2>/dev/null | tr -d '\r' | awk '/GdiIcmGammaRange/{print $3}'; }
unrange() { timeout 30 "$WINE" reg delete "$ICM" /v GdiIcmGammaRange /f >/dev/null 2>&1; }
client() {
  python3 tests/steps/display_client.py "$DATA/panel.url" "$1"
  local rc=$?
  check "every $1 check passed" '[[ $rc == 0 ]]'
}

ombrel_stop_all
rm -rf "$DATA"
unrange
mkdir -p "$DATA"
echo '{"v": 5}' >"$DATA/settings.json"
"$WINE" "$EXE" --tray >/dev/null 2>&1 &
PID=$!
ombrel_wait_file "$DATA/panel.url"
for _ in $(seq 100); do [[ $(probe icon) == "icon 1 "* ]] && break; sleep 0.2; done

# "--gamma" runs beside the instance (it takes no mutex) and writes the value.
timeout 30 "$WINE" "$EXE" --gamma >/dev/null 2>&1; rc=$?
check "--gamma ends at once beside the running instance (rc=$rc)" '[[ $rc == 0 ]]'
check "--gamma wrote GdiIcmGammaRange 0x100 ($(range))" '[[ $(range) == 0x100 ]]'
unrange
check "the value is gone again before the allow request ($(range))" '[[ -z $(range) ]]'

client allow
check "the allow request's elevated run wrote 0x100 ($(range))" '[[ $(range) == 0x100 ]]'
client colour
client cursor

# Quitting with `keep` off resets the cursors; Wine refuses that reset, and
# the program still ends cleanly.
ombrel_quit
check "quit with keep off exits 0 though the reset fails (rc=$RC)" '[[ $RC == 0 ]]'

ombrel_stop_all
unrange
ombrel_result display
