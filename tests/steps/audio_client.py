#!/usr/bin/env python3
"""The voice changer end to end under Wine, against the PulseAudio set-up of
tools/wine.sh (a 150 Hz sawtooth fed as the microphone).

Usage: audio_client.py PANEL_URL_FILE VOICEWAV
Prints one line per check and a closing "audio: N passed, N failed" line.
"""
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import time

from steplib import check, finish, panel_call, read_panel_url, wait_for

url_file, voicewav = sys.argv[1], sys.argv[2]
addr, host, key, port = read_panel_url(url_file)
tmp = tempfile.mkdtemp()

def call(method, path, body=None):
    st, j, _, _ = panel_call(port, key, method, path, body)
    return st, j


def state():
    return call("GET", "/api/state")[1]


def record(device, sec, name):
    path = os.path.join(tmp, name)
    p = subprocess.Popen(["parecord", "--device=" + device, "--rate=48000", "--channels=1", "--format=float32le",
                          "--file-format=wav", path])
    time.sleep(sec)
    p.terminate()
    p.wait()
    return path


def measure(path):
    """(pitch Hz, rms dBFS) of a recording by the project's own detector."""
    out = subprocess.run([voicewav, path, os.path.join(tmp, "out.wav")], capture_output=True, text=True).stdout
    f = re.search(r"input pitch : median ([0-9.]+) Hz", out)
    rms = re.search(r"input : rms (-?[0-9.]+) dBFS", out)
    return (float(f.group(1)) if f else 0.0), (float(rms.group(1)) if rms else -200.0)


def level(path):
    """rms dBFS of the recording's sounding stretches: the median over its 20 ms
    windows above -50 dBFS, so the silence before the sound starts, and a gap a
    busy machine leaves in the stream, do not count as a quieter voice."""
    with open(path, "rb") as f:
        d = f.read()
    at = d.find(b"data")
    n = (len(d) - at - 8) // 4
    x = struct.unpack("<%df" % n, d[at + 8:at + 8 + 4 * n])
    w = 960
    dbs = sorted(20 * math.log10(math.sqrt(sum(v * v for v in x[i:i + w]) / w) + 1e-12)
                 for i in range(0, n - w + 1, w))
    dbs = [v for v in dbs if v > -50]
    return dbs[len(dbs) // 2] if dbs else -200.0


def cents(f, ref):
    return 1200 * math.log2(f / ref) if f > 0 else 9999


# Devices as Wine lists them.
st, v = call("GET", "/api/voice")
outs = {o["name"]: o for o in (v or {}).get("outs", [])}
ins = [i["name"] for i in (v or {}).get("ins", [])]
check("/api/voice lists CABLE Input as a cable (%s)" % sorted(outs), st == 200 and outs.get("CABLE Input", {}).get("cable") is True)
check("/api/voice lists Speakers and the Microphone (%s)" % ins, "Speakers" in outs and "Microphone" in ins)
check("/api/voice says a cable is there", v is not None and v.get("cable") is True)
check("/api/voice has the 47 voices", v is not None and len(v.get("presets", [])) == 47)

# An own voice of +5 semitones, tried for a minute.
cfg = call("GET", "/api/state")[1]["cfg"]
cfg["voice"]["mine"] = [{"id": "up5", "name": "Up five", "cat": "Mine", "pitch": 5}]
cfg["voice"]["preset"] = "up5"
st, _ = call("POST", "/api/config", cfg)
check("the own voice is saved", st == 200)
call("POST", "/api/voice/test", {"sec": 60})
check("the engine reports on", wait_for(lambda: state()["voice"]["status"] == "on", 15))
time.sleep(1.5)
s = state()["voice"]
check("the engine writes to CABLE Input (%r)" % s.get("cable"), s.get("cable") == "CABLE Input")
check("the microphone level is above 0.05 (%.3f)" % s.get("in", 0), s.get("in", 0) > 0.05)
check("the detected pitch is near 150 Hz (%.1f)" % s.get("f0", 0), abs(s.get("f0", 0) - 150) < 5)

rec = record("cable.monitor", 4, "cable.wav")
f, _ = measure(rec)
db = level(rec)
want = 150 * 2 ** (5 / 12)
check("the cable carries the voice at %.1f Hz (%.1f cents from %.1f)" % (f, cents(f, want), want), abs(cents(f, want)) <= 20)
indb = 20 * math.log10(0.3 / math.sqrt(3))  # the fed sawtooth's level
check("the cable's level %.1f dBFS is within 3 dB of the microphone's %.1f" % (db, indb), abs(db - indb) <= 3)

# The microphone's mute switch.
m0 = state()["levels"]["muted"]
call("POST", "/api/mic")
check("/api/mic flips muted", wait_for(lambda: state()["levels"]["muted"] != m0, 3))
call("POST", "/api/mic")

# Hear myself, then the cable goes away.
cfg = call("GET", "/api/state")[1]["cfg"]
cfg["voice"]["hear"] = True
cfg["voice"]["hearVol"] = 1
call("POST", "/api/config", cfg)
check("the monitor opens on the speakers", wait_for(lambda: state()["voice"]["hearOn"] != "", 5))
mods = subprocess.run(["pactl", "list", "short", "modules"], capture_output=True, text=True).stdout
for line in mods.splitlines():
    if "module-null-sink" in line and "sink_name=cable" in line:
        subprocess.run(["pactl", "unload-module", line.split()[0]])
time.sleep(1)
s = state()
check("the program answers after the cable went away", s is not None and s["voice"]["status"] == "on")
check("the cable's name is gone (%r)" % s["voice"]["cable"], s["voice"]["cable"] == "")
rec = record("speakers.monitor", 3, "speakers.wav")
f, _ = measure(rec)
db = level(rec)
check("Speakers get the voice at %.1f Hz, %.1f dBFS" % (f, db), abs(cents(f, want)) <= 20 and db > -30)

call("POST", "/api/voice/test", {"sec": 0})
finish("audio")
