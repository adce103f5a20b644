#!/usr/bin/env bash
# The soundboard and the Equalizer APO link end to end under Wine: the voice
# step's PulseAudio set-up with a microphone that is silent but for one 0.5 s
# 440 Hz burst on demand; an Equalizer APO folder in the prefix with the user's
# own config.txt and a stand-in Configurator.exe. sound_client.py does the rest.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tools/wine.sh
B=${BUILD:-build}
ombrel_pulse
# The microphone: 960 samples every 20 ms, silence, and the burst once each
# time the file "burst" appears in $PULSE_DIR (it is removed when the burst starts).
python3 - "$PULSE_DIR" <<'PY' &
import math, os, struct, sys, time
d = sys.argv[1]
out = open(os.path.join(d, "mic.pipe"), "wb", buffering=0)
trigger = os.path.join(d, "burst")
left, k, t = 0, 0, time.monotonic()
while True:
    if left == 0 and os.path.exists(trigger):
        os.remove(trigger)
        left, k = 24000, 0
    block = []
    for _ in range(960):
        if left > 0:
            block.append(0.5 * math.sin(2 * math.pi * 440 * k / 48000))
            k += 1
            left -= 1
        else:
            block.append(0.0)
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
EQ="$WINEPREFIX/drive_c/Program Files/EqualizerAPO"
[[ -d $EQ/config ]] && chattr -i "$EQ/config" 2>/dev/null
rm -rf "$EQ" "$DATA/sounds"
mkdir -p "$EQ/config"
printf 'Device: Speakers\r\nPreamp: -2 dB\r\n' > "$EQ/config/config.txt"
cp "$B/win/ombrel_notedir.exe" "$EQ/Configurator.exe"
rm -f "$DATA/panel.url"
"$WINE" "$EXE" --tray >/dev/null 2>&1 &

out=$(WINE=$WINE EXE=$EXE DATA=$DATA EQ=$EQ PULSE_DIR=$PULSE_DIR python3 tests/steps/sound_client.py); echo "$out"
line=$(tail -n1 <<<"$out")
p=$(sed -n 's/.*: \([0-9]*\) passed.*/\1/p' <<<"$line"); f=$(sed -n 's/.*, \([0-9]*\) failed.*/\1/p' <<<"$line")
passed=$((passed + ${p:-0})); fails=$((fails + ${f:-1}))
chattr -i "$EQ/config" 2>/dev/null
ombrel_stop_all
rm -rf "$EQ"  # the steps after this one find no Equalizer APO
kill "$FEED" 2>/dev/null
ombrel_pulse_stop
ombrel_result sound
