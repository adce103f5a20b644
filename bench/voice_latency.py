#!/usr/bin/env python3
"""Microphone-to-cable latency of the running program, against the PulseAudio
set-up of tools/wine.sh (bench/voice_latency_wine.sh starts both).

Usage: voice_latency.py PANEL_URL_FILE MIC_PIPE [BURSTS]

One clock for both ends: this process feeds the microphone pipe on a 20 ms
timer and records the cable's monitor, and reads time.monotonic() at both.
The microphone is silent but for a burst of a 150 Hz sawtooth every 600 ms;
a burst's start is "in the microphone" when the 20 ms packet that begins with
it is written to the pipe. A recorded sample's time comes from the arrival
times of the recorder's chunks: the earliest arrival of each sample index,
less its place in the stream (the lower envelope), so the recorder's own
buffering does not count. The latency of a burst is the time of the first
recorded sample above half the burst's peak, less the time its packet
was written. Runs a pitch voice (+5 semitones) and then a plain voice (no
processing), BURSTS bursts each, and prints every latency and the medians.
Ends with 0 when the pitch voice's median is under the goal, 1 when it is
not, 2 when nothing could be measured.
"""
import http.client
import json
import os
import statistics
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "steps"))
from steplib import read_panel_url  # noqa: E402

RATE, PACKET = 48000, 960
PERIOD, BURST = 30, 8          # packets: a burst of 160 ms every 600 ms
# The burst's peak, and what counts as its start on the cable: half of it, so
# the faint spread a block transform puts ahead of a sound's start is not
# taken for the sound itself.
LEVEL, FOUND = 0.3, 0.15
GOAL_MS = 100

url_file, pipe = sys.argv[1], sys.argv[2]
bursts = int(sys.argv[3]) if len(sys.argv) > 3 else 20
addr, host, key, port = read_panel_url(url_file)


def call(method, path, body=None):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=20)
    data = json.dumps(body).encode() if body is not None else None
    c.request(method, path, body=data, headers={"X-Key": key, "Content-Type": "application/json"})
    r = c.getresponse()
    got = r.read()
    c.close()
    try:
        return r.status, json.loads(got)
    except ValueError:
        return r.status, None


class Feeder(threading.Thread):
    """Writes one packet every 20 ms; while bursting, a burst starts every
    PERIOD packets and its write times are kept."""

    def __init__(self):
        super().__init__(daemon=True)
        self.bursting = False
        self.starts = []
        self.stop = False

    def run(self):
        out = open(pipe, "wb", buffering=0)
        silence = struct.pack("<%df" % PACKET, *([0.0] * PACKET))
        saw = [LEVEL * (2 * ((i * 150 / RATE) % 1.0) - 1) for i in range(PACKET * BURST)]
        loud = [struct.pack("<%df" % PACKET, *saw[k * PACKET:(k + 1) * PACKET]) for k in range(BURST)]
        k, t = 0, time.monotonic()
        while not self.stop:
            phase = k % PERIOD
            if self.bursting and phase < BURST:
                data = loud[phase]
                if phase == 0:
                    self.starts.append(time.monotonic())
            else:
                data = silence
            out.write(data)
            k += 1
            t += PACKET / RATE
            time.sleep(max(0, t - time.monotonic()))


class Recorder(threading.Thread):
    """The cable's monitor, raw, with the arrival time of every chunk."""

    def __init__(self):
        super().__init__(daemon=True)
        self.p = subprocess.Popen(["parec", "--device=cable.monitor", "--raw", "--format=float32le",
                                   "--rate=%d" % RATE, "--channels=1", "--latency-msec=5"],
                                  stdout=subprocess.PIPE)
        self.data = bytearray()
        self.offset = None  # the lower envelope: time of sample 0
        self.lock = threading.Lock()

    def run(self):
        fd = self.p.stdout.fileno()
        while True:
            chunk = os.read(fd, 4096)
            now = time.monotonic()
            if not chunk:
                break
            with self.lock:
                self.data += chunk
                end = len(self.data) // 4
                o = now - end / RATE
                self.offset = o if self.offset is None else min(self.offset, o)

    def samples(self):
        with self.lock:
            n = len(self.data) // 4
            return struct.unpack("<%df" % n, bytes(self.data[:4 * n])), self.offset


def measure(feeder, name):
    rec = Recorder()
    rec.start()
    time.sleep(1.0)  # the recorder settles before the first burst
    feeder.starts.clear()
    feeder.bursting = True
    time.sleep(bursts * PERIOD * PACKET / RATE + 1.0)
    feeder.bursting = False
    time.sleep(0.5)
    x, offset = rec.samples()
    rec.p.terminate()
    rec.p.wait()
    lat = []
    for t in feeder.starts[:bursts]:
        at = int((t - offset) * RATE)  # where the burst's start would be with no latency at all
        lo = max(0, at - RATE // 50)
        hi = min(len(x), at + RATE // 2)
        quiet = all(abs(v) < FOUND for v in x[lo:at]) if at > lo else True
        hit = next((i for i in range(max(at, 0), hi) if abs(x[i]) >= FOUND), None)
        if hit is None or not quiet:
            continue
        lat.append(1000 * (offset + hit / RATE - t))
    if not lat:
        print("%s: no burst reached the cable" % name)
        return None
    med = statistics.median(lat)
    print("%s: %d of %d bursts, latency ms: %s" % (name, len(lat), len(feeder.starts[:bursts]),
                                                   " ".join("%.1f" % v for v in lat)))
    print("%s: median %.1f ms, min %.1f, max %.1f" % (name, med, min(lat), max(lat)))
    return med


def use_voice(voice):
    st, s = call("GET", "/api/state")
    cfg = s["cfg"]
    cfg["voice"]["mine"] = [voice]
    cfg["voice"]["preset"] = voice["id"]
    call("POST", "/api/config", cfg)


def wait_on():
    end = time.time() + 15
    while time.time() < end:
        try:
            v = call("GET", "/api/state")[1]["voice"]
            if v["status"] == "on" and v["cable"] == "CABLE Input":
                return True
        except (OSError, ValueError, TypeError, KeyError):
            pass
        time.sleep(0.3)
    return False


feeder = Feeder()
feeder.start()
use_voice({"id": "up5", "name": "Up five", "cat": "Mine", "pitch": 5})
call("POST", "/api/voice/test", {"sec": 120})
if not wait_on():
    print("the voice engine did not start on CABLE Input")
    sys.exit(2)
time.sleep(1.0)
pitch = measure(feeder, "pitch voice (+5)")
use_voice({"id": "plain", "name": "Plain", "cat": "Mine"})
time.sleep(1.0)
plain = measure(feeder, "plain voice")
call("POST", "/api/voice/test", {"sec": 0})
feeder.stop = True
if pitch is None:
    sys.exit(2)
print("mic-to-cable median with a pitch voice: %.1f ms (goal under %d ms)%s" %
      (pitch, GOAL_MS, "" if plain is None else "; plain pass-through %.1f ms" % plain))
sys.exit(0 if pitch < GOAL_MS else 1)
