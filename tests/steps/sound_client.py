#!/usr/bin/env python3
"""The soundboard and the Equalizer APO link end to end under Wine, against the
set-up of tests/steps/66-sound.sh.

Environment: WINE, EXE (the program), DATA (its data folder), EQ (Equalizer
APO's folder in the prefix), PULSE_DIR (the microphone's trigger folder).
Prints one line per check and a closing "sound: N passed, N failed" line.
"""
import os
import struct
import subprocess
import tempfile
import threading
import time

from steplib import check, finish, panel_call, read_panel_url, wait_for

WINE, EXE, DATA, EQ, PULSE = (os.environ[k] for k in ("WINE", "EXE", "DATA", "EQ", "PULSE_DIR"))
CFG = os.path.join(EQ, "config")
HEAD = "# Made by TALMERIC Ombrel. Changes here are replaced when you pick a preset in Ombrel.\n"
BLOCK = "# TALMERIC Ombrel (keep last)\nDevice: all\nChannel: all\nInclude: talmeric-ombrel.txt\n"
BASS = "Preamp: -6 dB\nFilter: ON LSC Fc 105 Hz Gain 6 dB Q 0.7\n"
NIGHT = "Preamp: -3 dB\nFilter: ON LSC Fc 150 Hz Gain -6 dB Q 0.7\nFilter: ON HSC Fc 9000 Hz Gain -3 dB Q 0.7\n"
tmp = tempfile.mkdtemp()
port = key = None


def connect():
    global port, key
    _, _, key, port = read_panel_url(os.path.join(DATA, "panel.url"))


def call(method, path, body=None):
    return panel_call(port, key, method, path, body)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def running():
    """The ombrel.exe processes of this prefix (Wine's tasklist is a stub):
    the processes whose command line names ombrel.exe and whose environment
    names this prefix."""
    prefix = ("WINEPREFIX=" + os.environ.get("WINEPREFIX", "")).encode()
    n = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                args = f.read().split(b"\0")
            with open("/proc/%s/environ" % pid, "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if args and args[0].lower().endswith(b"ombrel.exe") and prefix in env:
            n += 1
    return n


def peak_of(path):
    d = read(path)
    at = d.find(b"data")
    n = (len(d) - at - 8) // 4
    if at < 0 or n <= 0:
        return 0.0, 0
    x = struct.unpack("<%df" % n, d[at + 8:at + 8 + 4 * n])
    loud = [i for i, v in enumerate(x) if abs(v) > 0.05]
    return max(abs(v) for v in x), (loud[-1] - loud[0] + 1 if loud else 0)


connect()

# ---- the recorder on the microphone ----
alive = True


def keep_alive():
    while alive:
        call("POST", "/api/sfx/listen", {"src": "mic"})
        time.sleep(2.5)


threading.Thread(target=keep_alive, daemon=True).start()
check("the recorder listens on the microphone",
      wait_for(lambda: call("GET", "/api/sfx")[1]["state"]["listening"] and
               call("GET", "/api/sfx")[1]["state"]["have"] >= 2, 20))
st = call("GET", "/api/sfx")[1]["state"]
check("its state names the source and no error (%r)" % st, st["src"] == "mic" and st["err"] == "")
open(os.path.join(PULSE, "burst"), "w").close()
time.sleep(2)
status, clip, _, _ = call("POST", "/api/sfx/clip", {"sec": 5})
check("/api/sfx/clip answers a record (%r)" % clip, status == 200 and clip and clip.get("name", "").startswith("Mic clip "))
cid = (clip or {}).get("id", "")
wav = read(os.path.join(DATA, "sounds", cid + ".wav"))
n = (len(wav) - 44) // 2
head = (b"RIFF" + struct.pack("<I", 36 + 2 * n) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, 48000, 96000, 2, 16) +
        b"data" + struct.pack("<I", 2 * n))
check("sounds/%s.wav has the exact header" % cid, n > 0 and wav[:44] == head)
check("the clip holds the burst's 0.5 s within 20 ms (%d samples)" % n, abs(n - 24000) <= 960)
check("the clip's length is its record's (%r)" % (clip or {}).get("sec"), (clip or {}).get("sec") == 0.5)

status, _, body, ctype = call("GET", "/api/sfx/file?id=" + cid)
check("/api/sfx/file serves it as audio/wav", status == 200 and ctype == "audio/wav" and body == wav)
status, _, body, _ = call("GET", "/api/sfx/file?id=ABC")
check("/api/sfx/file?id=ABC is the plain 404", status == 404 and body == b"404 page not found\n")
check("a POST to an unnamed /api/sfx/ path is the plain 404", call("POST", "/api/sfx/nope", {})[0] == 404)
lst = call("GET", "/api/sfx")[1]
check("/api/sfx lists the clip", [c["id"] for c in lst["clips"]] == [cid])

# ---- the player through the voice engine into the cable ----
# Looping, so that the recording starts once the engine runs.
status, j, _, _ = call("POST", "/api/sfx/play", {"id": cid, "loop": True})
check("/api/sfx/play answers ok", status == 200 and j == {"ok": True})
on = wait_for(lambda: call("GET", "/api/voice/state")[1]["status"] == "on", 10)
voice = call("GET", "/api/voice/state")[1]
check("the voice engine runs for the clip (%s, cable %r)" % (voice.get("status"), voice.get("cable")),
      on and voice.get("cable") == "CABLE Input")
rec = os.path.join(tmp, "cable.wav")
p = subprocess.Popen(["parecord", "--device=cable.monitor", "--rate=48000", "--channels=1", "--format=float32le",
                      "--file-format=wav", rec])
time.sleep(4)
p.terminate()
p.wait()
pk, length = peak_of(rec)
check("the cable carries the burst at 0.9 of its level (peak %.3f, want 0.45)" % pk, abs(pk - 0.45) <= 0.03)
check("the burst repeats (loud for %d samples, longer than one pass)" % length, length > 24000)
call("POST", "/api/sfx/play", {"id": ""})
check("an empty id stops the player", call("GET", "/api/sfx")[1]["state"]["playing"] == "")
call("POST", "/api/sfx/play", {"id": cid, "loop": False})
check("a clip without loop plays once: `playing` names it, then empties",
      call("GET", "/api/sfx")[1]["state"]["playing"] == cid and
      wait_for(lambda: call("GET", "/api/sfx")[1]["state"]["playing"] == "", 5))
check("a gone clip is refused", call("POST", "/api/sfx/play", {"id": "zz9"})[1] == {"error": "That clip is gone."})

# ---- "out": Wine has no loopback capture client; the state says so and the program goes on ----
alive = False
time.sleep(2.6)
call("POST", "/api/sfx/listen", {"src": "out"})
check("the loopback source reports its error (%r)" % call("GET", "/api/sfx")[1]["state"]["err"],
      wait_for(lambda: call("GET", "/api/sfx")[1]["state"]["err"] == "couldn't start listening", 6))
check("a switch empties what was kept", call("GET", "/api/sfx")[1]["state"]["have"] == 0)

# ---- Equalizer APO ----
state = call("GET", "/api/state")[1]
check("the status poll finds Equalizer APO, not linked (%r)" % state.get("eqInfo"),
      state.get("eqInfo") == {"installed": True, "linked": False, "current": True})
status, j, _, _ = call("POST", "/api/eq", {"preset": "bass", "bands": [0] * 10})
check("POST /api/eq bass answers ok (%r)" % j, status == 200 and j == {"ok": True})
inc = read(os.path.join(CFG, "talmeric-ombrel.txt")).decode()
check("the include holds the header and the bass filters", inc == HEAD + BASS)
conf = read(os.path.join(CFG, "config.txt")).decode()
check("config.txt keeps the user's lines and ends with the block (%r)" % conf,
      conf == "Device: Speakers\nPreamp: -2 dB\n" + BLOCK)
check("the status poll then says linked and current",
      call("GET", "/api/state")[1].get("eqInfo") == {"installed": True, "linked": True, "current": True})

log = os.path.join(EQ, "notedir.log")
status, j, _, _ = call("POST", "/api/eq/setup?do=configurator")
check("/api/eq/setup answers ok with the status", status == 200 and j.get("ok") is True and j["info"]["linked"])
check("Configurator.exe runs in Equalizer APO's folder (%r)" % read(log)[:80],
      wait_for(lambda: read(log).decode(errors="replace").split("\n")[0].rstrip("\r").lower() ==
               "c:\\program files\\equalizerapo", 10))

# A folder that cannot be written: the elevated copy is asked for, and ends.
subprocess.run(["chattr", "+i", CFG])
status, j, _, _ = call("POST", "/api/eq", {"preset": "night", "bands": [0] * 10})
check("a read-only folder answers admin with the sentence (%r)" % j,
      status == 200 and j == {"admin": True, "message": "Windows will ask for your OK once to change the sound.", "ok": True})
check("one instance is left after the elevated copy", wait_for(lambda: running() == 1, 20))
check("the user's config.txt is untouched", read(os.path.join(CFG, "config.txt")).decode() == conf)
subprocess.run(["chattr", "-i", CFG])

# "--eq" alone writes the saved preset.
r = subprocess.run([WINE, EXE, "--eq"], capture_output=True, timeout=60)
check("--eq ends (%d)" % r.returncode, r.returncode == 0)
check("--eq wrote the saved preset", read(os.path.join(CFG, "talmeric-ombrel.txt")).decode() == HEAD + NIGHT)

# The start-up refresh rewrites the include 3 s after a start.
subprocess.run([WINE, "taskkill", "/f", "/im", "ombrel.exe"], capture_output=True)
time.sleep(1)
with open(os.path.join(CFG, "talmeric-ombrel.txt"), "w") as f:
    f.write("stale\n")
os.remove(os.path.join(DATA, "panel.url"))
subprocess.Popen([WINE, EXE, "--tray"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
connect()
check("the start-up refresh rewrites it after 3 s",
      wait_for(lambda: read(os.path.join(CFG, "talmeric-ombrel.txt")).decode() == HEAD + NIGHT, 10))
finish("sound")
