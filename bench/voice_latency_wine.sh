#!/usr/bin/env bash
# Microphone-to-cable latency of ombrel.exe under Wine + Xvfb, against a
# PulseAudio daemon of its own (tools/wine.sh: null sinks "Speakers" and
# "CABLE Input", the pipe source "Microphone"): bursts fed into the microphone
# and found again on the cable's monitor, timed on one clock by
# bench/voice_latency.py; prints each burst's latency and the median, with a
# pitch voice and with a plain one.
#   bench/voice_latency_wine.sh [bursts]   (build/win/ombrel.exe must exist)
set -uo pipefail
cd "$(dirname "$0")/.."
source tools/wine.sh
ombrel_pulse
ombrel_step
ombrel_stop_all
rm -f "$DATA/panel.url"
"$WINE" "$EXE" --tray >/dev/null 2>&1 &
python3 bench/voice_latency.py "$DATA/panel.url" "$PULSE_DIR/mic.pipe" "${1:-20}"
rc=$?
ombrel_stop_all
ombrel_pulse_stop
exit $rc
