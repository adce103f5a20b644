#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix, starting Xvfb when
# there is no display. Sourced by the test steps; executable on its own:
#   tools/wine.sh program.exe args...
WINEPREFIX=${WINEPREFIX:-$PWD/${BUILD:-build}/wineprefix}
export WINEPREFIX WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
WINE=/usr/lib/wine/wine64
[[ -x $WINE ]] || WINE=$(command -v wine64 || command -v wine)
export WINE
ombrel_display() {
  if [[ -z "${DISPLAY:-}" ]]; then
    export DISPLAY=:${XVFB_NUM:-77}
    if ! xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
      Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
      mkdir -p "$(dirname "$WINEPREFIX")" && echo $! >> "$(dirname "$WINEPREFIX")/xvfb.pids"
      for _ in $(seq 50); do xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break; sleep 0.1; done
    fi
  fi
}
ombrel_prefix() {
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    mkdir -p "$WINEPREFIX"
    "$WINE" wineboot -i >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver -w 2>/dev/null || true
  fi
}
# Ends the Wine processes of the prefix and the Xvfb servers started here.
ombrel_cleanup() {
  WINEPREFIX=$WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
  local pids="$(dirname "$WINEPREFIX")/xvfb.pids"
  if [[ -f $pids ]]; then
    xargs -r kill 2>/dev/null < "$pids" || true
    rm -f "$pids"
  fi
}

# ---- for the test steps ------------------------------------------------------
# A step's Wine part: the display and the prefix, the program ($EXE), the
# window probe ($PROBE) and the program's data folder ($DATA).
ombrel_step() {
  ombrel_display
  ombrel_prefix
  EXE=$(realpath "${BUILD:-build}/win/ombrel.exe")
  PROBE=$(realpath "${BUILD:-build}/win/ombrel_winprobe.exe")
  DATA="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming/TALMERIC Ombrel"
}
# check NAME CONDITION: evaluates the condition, prints "ok" or "FAIL" with the
# name and counts it in $passed or $fails.
passed=0 fails=0
check() { if eval "$2"; then echo "ok   $1"; passed=$((passed+1)); else echo "FAIL $1"; fails=$((fails+1)); fi; }
# The closing line of a step, and its status: ombrel_result NAME
ombrel_result() { echo "$1: $passed passed, $fails failed"; [[ $fails == 0 ]]; }
# Ends every ombrel.exe in the prefix.
ombrel_stop_all() { "$WINE" taskkill /f /im ombrel.exe >/dev/null 2>&1; sleep 1; }
# The window probe (tests/win/winprobe.cpp), its output without CR.
probe() { timeout 30 "$WINE" "$PROBE" "$@" 2>/dev/null | tr -d '\r'; }
# Waits up to 30 s for a file to hold something.
ombrel_wait_file() { for _ in $(seq 150); do [[ -s $1 ]] && break; sleep 0.2; done; }
# Starts ombrel.exe --tray ($PID) and waits up to 20 s for its tray icon.
ombrel_start_tray() {
  "$WINE" "$EXE" --tray >/dev/null 2>&1 &
  PID=$!
  for _ in $(seq 100); do [[ $(probe icon) == "icon 1 "* ]] && break; sleep 0.2; done
}
# Starts ombrel.exe --tray on the settings already in $DATA, reads its panel
# address into $URL, $BASE and $KEY (checked), and waits up to 60 s for the
# start-up library scan to end.
ombrel_start_panel() {
  "$WINE" "$EXE" --tray >/dev/null 2>&1 &
  PID=$!
  ombrel_wait_file "$DATA/panel.url"
  URL=$(tr -d '\r\n' < "$DATA/panel.url" 2>/dev/null)
  BASE=${URL%%/\?k=*}
  KEY=${URL##*k=}
  check "the panel is up ($URL)" '[[ -n $KEY && $BASE == http://127.0.0.1:* ]]'
  for _ in $(seq 120); do
    curl -s -m 10 "$BASE/api/library?k=$KEY" | grep -q '"scanning":false' && break
    sleep 0.5
  done
}
# Starts the local fake of the maker's service (tests/fakesvc/fakesvc.py, with
# any arguments given) on a loopback port: its process in $SVC_PID, its port
# in $PORT and its address in $SITE. $TMP must name a folder for its output.
ombrel_start_svc() {
  python3 tests/fakesvc/fakesvc.py "$@" >"$TMP/svc.out" 2>/dev/null &
  SVC_PID=$!
  for _ in $(seq 50); do grep -q PORT "$TMP/svc.out" && break; sleep 0.1; done
  PORT=$(awk '/PORT/{print $2}' "$TMP/svc.out")
  SITE="http://127.0.0.1:$PORT"
}
# Quits through the tray menu's command 9 and waits for the program; its exit
# status lands in $RC.
ombrel_quit() {
  probe cmd 9 >/dev/null
  for _ in $(seq 100); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
  wait "$PID" 2>/dev/null
  RC=$?
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -e
  ombrel_display
  ombrel_prefix
  exec "$WINE" "$@"
fi

# ---- audio ---------------------------------------------------------------------
# A PulseAudio daemon of the step's own (runtime folder $PULSE_DIR, its process
# in $PULSE_PID, PULSE_SERVER exported for Wine): null sinks "Speakers" (the
# default) and "CABLE Input", and the pipe source "Microphone" read from
# $PULSE_DIR/mic.pipe (48 kHz mono float; feed it on a 20 ms timer).
ombrel_pulse() {
  PULSE_DIR=$(mktemp -d)
  export PULSE_SERVER=unix:$PULSE_DIR/native
  XDG_RUNTIME_DIR=$PULSE_DIR HOME=$PULSE_DIR pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes \
    --use-pid-file=no -L "module-native-protocol-unix socket=$PULSE_DIR/native auth-anonymous=1" \
    -L "module-null-sink sink_name=speakers sink_properties=device.description=Speakers" \
    -L "module-null-sink sink_name=cable sink_properties='device.description=\"CABLE Input\"'" \
    -L "module-pipe-source source_name=mic file=$PULSE_DIR/mic.pipe format=float32le rate=48000 channels=1 source_properties=device.description=Microphone" \
    >"$PULSE_DIR/pulse.log" 2>&1 &
  PULSE_PID=$!
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink speakers
  pactl set-default-source mic
}
ombrel_pulse_stop() {
  [[ -n ${PULSE_PID:-} ]] && kill "$PULSE_PID" 2>/dev/null
  wait "$PULSE_PID" 2>/dev/null
  rm -rf "$PULSE_DIR"
}
