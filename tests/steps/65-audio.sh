#!/usr/bin/env bash
# The voice changer end to end under Wine: a PulseAudio daemon of the step's
# own with null sinks "Speakers" and "CABLE Input" and a pipe source
# "Microphone" fed a 150 Hz sawtooth; the program tries an own voice of +5
# semitones and the cable's monitor is recorded and measured; last, the
# microphone-to-cable latency with bursts.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
B=${BUILD:-build}
VOICEWAV=$(realpath "$B/host/voicewav")
ombrel_pulse
# The microphone: 960 samples every 20 ms (a burst at once arrives as one 20 ms packet).
python3 - "$PULSE_DIR/mic.pipe" <<'PY' &
import struct, sys, time
out = open(sys.argv[1], "wb", buffering=0)
n, t = 0, time.monotonic()
while True:
    block = [0.3 * (2 * ((i * 150 / 48000) % 1.0) - 1) for i in range(n, n + 960)]
    n += 960
    try:
        out.write(struct.pack("<960f", *block))
    except BrokenPipeError:
        break
    t += 0.02
    time.sleep(max(0, t - time.monotonic()))
PY
FEED=$!

ombrel_step
ombrel_stop_all
rm -f "$DATA/panel.url"
"$WINE" "$EXE" --tray >/dev/null 2>&1 &
WINEPID=$!
out=$(python3 tests/steps/audio_client.py "$DATA/panel.url" "$VOICEWAV"); echo "$out"
line=$(tail -n1 <<<"$out")
p=$(sed -n 's/.*: \([0-9]*\) passed.*/\1/p' <<<"$line"); f=$(sed -n 's/.*, \([0-9]*\) failed.*/\1/p' <<<"$line")
passed=$((passed + ${p:-0})); fails=$((fails + ${f:-1}))
# The microphone-to-cable latency, printed (bench/voice_latency_wine.sh takes
# more bursts): the cable comes back and the measurement feeds the microphone.
kill "$FEED" 2>/dev/null
wait "$FEED" 2>/dev/null
pactl load-module module-null-sink sink_name=cable "sink_properties='device.description=\"CABLE Input\"'" >/dev/null
python3 bench/voice_latency.py "$DATA/panel.url" "$PULSE_DIR/mic.pipe" 5
rc=$?
check "the microphone-to-cable latency is measured" '[[ $rc != 2 ]]'
ombrel_stop_all
ombrel_pulse_stop
ombrel_result audio
