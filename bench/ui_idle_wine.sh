#!/usr/bin/env bash
# Idle cost of ombrel.exe under Wine + Xvfb beside a bare 8 ms waitable-timer
# loop (tests/win/idleloop.cpp), one after the other in the same run: CPU time
# (user + system) of each process, and of the Wine server that carries its
# calls, per second of wall time. ombrel.exe sits in the tray with nothing shown
# (its default settings), then again with every HUD entry on (info panel with
# all ten entries, keys panel, notes panel): that run's cost above the idle one.
#   [ROUNDS=n] bench/ui_idle_wine.sh [seconds]   (build/win/ombrel.exe must exist)
# With COUNT=1 it also counts the Wine server requests of one idle frame of
# each (WINEDEBUG=+server, over the same seconds). With BEFORE=path/ombrel.exe
# (an earlier build, copied aside) each round measures that one too, idle and
# with the HUD on, between the bare loop and the current build, so that both
# see the same load.
#
# Measured 2026-12-17 on the 8-core build machine with other builds running
# (load average 15-26, which moves the bare loop itself between 4.1 and 6.1 %),
# the program before and after in turn against the same bare loop, 20 s each:
#                      ombrel.exe (process + server)   ratio to the bare loop
#   before             9.3 / 10.8 / 11.4 %              1.63 / 1.88 / 1.87
#   after              7.8 /  9.5 /  9.4 %              1.69 / 1.73 / 1.91
# (10 s pairs earlier the same day: before 2.11 / 1.42 / 1.92 / 2.09 / 2.24 /
# 2.19, after 1.62 / 1.77 / 1.64 / 1.61 / 1.85 / 2.06.) Server requests of the
# UI thread per idle frame (COUNT=1), against the bare loop's select and
# set_timer (1.8 a frame):
#   before  select, set_timer, set_queue_mask; some 15 key reads, each a look at
#           the display connection (get_key_state 0.1); every 1.5 s the
#           topmost raise (about 0.2 a frame each of get_process_winstation,
#           set_user_object_info, enum_key) and every 0.5 s the foreground
#           program's name                                      about 3.4
#   after   select 1.1, set_timer 0.8, set_queue_mask 0.4 (messages every
#           other frame), get_last_input_time 0.4 (keys read only after
#           input), nothing else above 0.1                      about 2.7
# The "after" row skipped the topmost raise while the overlays were already on
# top in order; that skip is gone again (Wine's own z-order can say "on top"
# while the X server shows a newly mapped full-screen window above them), so
# the raise every 1.5 s is back in the idle cost.
# That state, measured again 2026-12-17 (load average 5-7, 10 s each):
# bare loop 3.17 %, idle 6.65 % (ratio 2.10), HUD all on 9.21 % (+2.56 %).
# Server requests then, all threads, per 8 ms frame: select 1.2, set_timer
# 0.94, set_queue_mask 0.47, get_last_input_time 0.47, the raise of the eight
# overlays (hidden ones too) every 1.5 s about 0.95 (each SetWindowPos under
# Wine 8 is some 26 requests: five to seven display-cache checks of three
# requests each), about 4.1 in all.
# Then: the frame timer repeats by itself (set only when the interval
# changes), only shown overlays are raised (a window just shown at once, with
# the others, in order), messages are waited for every fourth frame, the
# audio service sleeps while nobody reads its levels (250 ms rounds without a
# peak meter), HUD panels repaint only the parts that changed and the info
# panel is looked at when the clock's second changes (one upload a second).
# Requests per frame now: select 1.12 (all threads), get_last_input_time 0.5,
# set_queue_mask 0.25, nothing else above 0.02: 1.95, against the bare loop's
# 2.0. With every HUD entry on, +0.77 a frame, nearly all window calls: the
# raise of the three shown panels every 1.5 s (28 requests each) and the info
# panel's upload once a second (25).
# CPU, ROUNDS=3 and 10 s, the program before and after in turn (medians,
# process + server):
#   load 8.8 -> 2.5  before  bare 3.08 %, idle 5.96 % (1.94), HUD 8.06 % (+2.10 %)
#   load 2.5 -> 2.0  after   bare 2.59 %, idle 3.88 % (1.50), HUD 4.68 % (+0.80 %)
#   load 2.0 -> 2.1  before  bare 2.69 %, idle 5.18 % (1.93), HUD 8.24 % (+3.06 %)
#   load 2.1 -> 3.0  after   bare 2.29 %, idle 3.48 % (1.52), HUD 4.48 % (+1.00 %)
# (At load 8-10 single 15-20 s runs of the after state gave ratios 1.42 /
# 1.11 / 1.63 / 1.29 / 1.52 / 1.03, and one ROUNDS=3 run 1.39 and +1.58 %.) What an idle frame still costs above the bare loop is the
# program's own work between waits (about a tenth of its CPU time) and the
# message and input questions; with the HUD on, the window calls above.
# Where the idle CPU went then (2026-12-17, per thread from /proc/<pid>/task,
# perf over 30 s): the UI thread had 94 % of the process's time, every other
# thread together 6 %. Under Wine on this machine a call to the system costs
# some 20 us, so the UI thread's 8.2 system calls an idle frame (a request is
# four: signal mask twice, write, read) against the bare loop's 9 are most of
# both; but the program's periodic timer gives 125 frames a second where the
# bare loop, setting its timer again after each wake, gets 95 to 105, so the
# program pays for more frames. Beyond the calls: a new thread every 4 s for
# the Discord presence step (each Wine thread start clears its 1 MB stack: 240
# page faults and some 5 ms, the only page faults of an idle minute), and the
# hotkeys looking up every key name in two maps each frame (a fifth of the
# program's own code time), the crosshair code copied each frame.
# Then: the presence step (and program-path learning) runs on one worker that
# takes the newest task, a frame whose keys answer as in the last one under the
# same settings looks no hotkey up, the crosshair code is compared in place.
# CPU, ROUNDS=3 and 10 s, before (copied aside, BEFORE=) and after in the same
# rounds (medians, process + server):
#   load 16.9 -> 13.2  bare 5.24 %, before 6.81 % (1.30), after 6.50 % (1.24)
#   load 21.0 -> 15.6  bare 6.06 %, before 8.27 % (1.36), after 7.32 % (1.21)
# (HUD all on above idle: before +1.31 / +1.18 %, after +1.31 / +1.78 %.) At
# this load the bare loop's own frame rate falls, which lowers every ratio
# against the quieter runs above; before and after moved by 5 and 11 %.
# Then on a quiet machine (load 4.6 -> 0.6): bare 2.19 %, before 2.99 %
# (1.37), after 2.98 % (1.36), HUD all on +0.30 / +0.41 %: there the two are
# within the noise of 10 s runs (a tick of 10 ms is 0.1 % here), and the
# earlier build itself read 1.37, under the 1.50 and 1.52 of the runs above.
# What is left above the bare loop is the frame rate (125 against about 105)
# and the per-request cost of a larger process; the requests themselves
# (select, the input time every second frame, the wake mask every fourth) are
# fewer than the bare loop's.
set -uo pipefail
cd "$(dirname "$0")/.."
source tools/wine.sh
ombrel_display
ombrel_prefix
secs=${1:-10}
EXE=$(realpath "${BUILD:-build}/win/ombrel.exe")
OLD=${BEFORE:+$(realpath "$BEFORE")}
LOOP=$(realpath "${BUILD:-build}/win/ombrel_idleloop.exe")
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

# measure NAME PROGRAM [ARGS]: prints the process's and the server's share.
measure() {
  local name=$1
  shift
  "$WINE" taskkill /f /im "$(basename "$1")" >/dev/null 2>&1
  "$WINE" "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 8
  # The Wine server of this prefix (other prefixes may have their own).
  local srv=
  for p in $(pgrep 'wineserver'); do
    if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then srv=$p; break; fi
  done
  [[ -n $srv && -r /proc/$pid/stat ]] || { echo "$name or its wineserver not found"; return 1; }
  local p0 s0 t0 p1 s1 t1
  p0=$(ticks "$pid"); s0=$(ticks "$srv"); t0=$(date +%s.%N)
  sleep "$secs"
  p1=$(ticks "$pid"); s1=$(ticks "$srv"); t1=$(date +%s.%N)
  "$WINE" taskkill /f /im "$(basename "$1")" >/dev/null 2>&1
  wait "$pid" 2>/dev/null
  awk -v n="$name" -v p=$((p1-p0)) -v s=$((s1-s0)) -v hz="$hz" -v a="$t0" -v b="$t1" 'BEGIN {
    w = b - a
    printf "%-11s %6.2f %% of one core; wineserver: %6.2f %%; together %6.2f %% (over %.1f s)\n", n ":", 100*p/hz/w, 100*s/hz/w, 100*(p+s)/hz/w, w }'
}

# The same, tried up to three times: now and then the program or its server
# is not there yet when the measurement starts.
measured() {
  local r
  for _ in 1 2 3; do
    r=$(measure "$@") && break
  done
  echo "$r"
}

# requests NAME PROGRAM [ARGS]: Wine server requests per 8 ms frame, by kind.
requests() {
  local name=$1 log
  shift
  log=$(mktemp)
  "$WINE" taskkill /f /im "$(basename "$1")" >/dev/null 2>&1
  # The server writes the trace, so it must start with the traced program.
  /usr/lib/wine/wineserver -k 2>/dev/null
  /usr/lib/wine/wineserver -w 2>/dev/null
  WINEDEBUG=+server "$WINE" "$@" >/dev/null 2>"$log" &
  local pid=$!
  sleep 8
  local n0; n0=$(wc -l <"$log")
  sleep "$secs"
  local n1; n1=$(wc -l <"$log")
  "$WINE" taskkill /f /im "$(basename "$1")" >/dev/null 2>&1
  wait "$pid" 2>/dev/null
  echo "$name: server requests per 8 ms frame, by kind (over $secs s; kinds under 0.1 a frame left out):"
  sed -n "$((n0 + 1)),${n1}p" "$log" | grep -v ') = ' | grep -o '^[0-9a-f]*: [a-z_]*(' | cut -d' ' -f2 | sort | uniq -c | sort -rn |
    awk -v f=$((secs * 125)) '$1 >= f / 10 {printf "  %6.1f %s\n", $1 / f, substr($2, 1, length($2) - 1)}'
  rm -f "$log"
}

# The program's own settings: none (the defaults, nothing shown) for the idle
# run, every HUD entry on for the HUD run; what was there is put back after.
DATA="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming/TALMERIC Ombrel"
mkdir -p "$DATA"
SAVED=$(mktemp)
had=0
[[ -f $DATA/settings.json ]] && cp "$DATA/settings.json" "$SAVED" && had=1
putBack() {
  if [[ $had == 1 ]]; then cp "$SAVED" "$DATA/settings.json"; else rm -f "$DATA/settings.json"; fi
  rm -f "$SAVED"
}
trap putBack EXIT
# Every entry of the info panel, the keys panel and the notes panel; the ping
# dials a closed loopback port (no network needed).
hudOn() {
  cat >"$DATA/settings.json" <<'JSON'
{"v": 5, "hud": {"info": {"on": true, "corner": "tl"}, "keys": {"on": true, "corner": "bl"},
 "notes": {"on": true, "corner": "tr"}, "text": "Notes for the bench", "clock": true, "timer": true,
 "ping": true, "pingHost": "127.0.0.1:9", "date": true, "cpu": true, "gpu": true, "ram": true, "net": true,
 "battery": true, "game": true, "scale": 1, "bg": 0.8}}
JSON
}

# The three in turn, ROUNDS times (default 1); with more than one round each
# share below is the median of its rounds (the machine's load moves any one
# of them by a fifth or more).
together() { sed 's/.*together *\([0-9.]*\) %.*/\1/'; }
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
A= B= C= D= E=
for ((round = 1; round <= ${ROUNDS:-1}; round++)); do
  rm -f "$DATA/settings.json"
  a=$(measured "bare loop" "$LOOP")
  if [[ -n $OLD ]]; then
    d=$(measured "before" "$OLD" --tray)
    hudOn
    e=$(measured "HUD before" "$OLD" --tray)
    rm -f "$DATA/settings.json"
  fi
  b=$(measured "ombrel.exe" "$EXE" --tray)
  hudOn
  c=$(measured "HUD all on" "$EXE" --tray)
  rm -f "$DATA/settings.json"
  echo "$a"
  [[ -n $OLD ]] && echo "$d" && echo "$e"
  echo "$b"
  echo "$c"
  A+="$(echo "$a" | together) " B+="$(echo "$b" | together) " C+="$(echo "$c" | together) "
  [[ -n $OLD ]] && D+="$(echo "$d" | together) " E+="$(echo "$e" | together) "
done
a=$(echo $A | tr ' ' '\n' | median) b=$(echo $B | tr ' ' '\n' | median) c=$(echo $C | tr ' ' '\n' | median)
[[ ${ROUNDS:-1} -gt 1 ]] && echo "medians over ${ROUNDS} rounds (process + server): bare loop $a %, ombrel.exe $b %, HUD all on $c %"
if [[ -n $OLD ]]; then
  d=$(echo $D | tr ' ' '\n' | median) e=$(echo $E | tr ' ' '\n' | median)
  [[ ${ROUNDS:-1} -gt 1 ]] && echo "medians of the earlier build: idle $d %, HUD all on $e %"
  awk -v a="$a" -v d="$d" -v e="$e" 'BEGIN {
    printf "earlier build / bare loop (process + server): %.2f\n", d / a
    printf "earlier build, every HUD entry on, above idle: %+.2f %% of one core\n", e - d }'
fi
awk -v a="$a" -v b="$b" -v c="$c" 'BEGIN {
  printf "ombrel.exe / bare loop (process + server): %.2f\n", b / a
  printf "every HUD entry on, above idle (process + server): %+.2f %% of one core\n", c - b }'
if [[ ${COUNT:-0} == 1 ]]; then
  requests "bare loop" "$LOOP"
  requests "ombrel.exe" "$EXE" --tray
fi
