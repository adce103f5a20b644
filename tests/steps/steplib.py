"""Shared by the system steps' Python clients: the panel's address, the
checks with their closing line, and a small PNG maker."""
import base64
import struct
import sys
import time
import zlib

_counts = {"passed": 0, "failed": 0}


def check(what, ok):
    """Prints "ok" or "FAIL" with the check's name and counts it."""
    _counts["passed" if ok else "failed"] += 1
    print(("ok   " if ok else "FAIL ") + what)


def finish(name):
    """Prints "NAME: N passed, N failed" and ends with the status."""
    print("%s: %d passed, %d failed" % (name, _counts["passed"], _counts["failed"]))
    sys.exit(1 if _counts["failed"] else 0)


def read_panel_url(url_file):
    """The running program's panel from its panel.url (waits up to 30 s):
    (address, host:port, key, port) of the panel named in url_file."""
    addr = ""
    for _ in range(150):
        try:
            with open(url_file, encoding="utf-8") as f:
                addr = f.read().strip()
            if addr:
                break
        except OSError:
            pass
        time.sleep(0.2)
    host = addr[len("http://"):].split("/", 1)[0]
    return addr, host, addr.rsplit("k=", 1)[-1], int(host.split(":")[1])


def wait_for(cond, sec):
    """True once cond() holds, polled every 0.3 s for up to sec seconds (a
    condition that raises on a reply not there yet counts as not holding)."""
    end = time.time() + sec
    while time.time() < end:
        try:
            if cond():
                return True
        except (OSError, ValueError, TypeError, KeyError):
            pass
        time.sleep(0.3)
    return False


def panel_call(port, key, method, path, body=None):
    """One request to the panel with its key: (status, JSON reply or None, raw
    bytes, Content-Type)."""
    import http.client
    import json
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=20)
    data = json.dumps(body).encode() if body is not None else None
    c.request(method, path, body=data, headers={"X-Key": key, "Content-Type": "application/json"})
    r = c.getresponse()
    got = r.read()
    c.close()
    try:
        j = json.loads(got)
    except ValueError:
        j = None
    return r.status, j, got, r.getheader("Content-Type", "")


def png_url(w, h):
    """A w x h opaque red PNG as a data URL."""
    raw = b"".join(b"\0" + b"\xff\0\0\xff" * w for _ in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    return "data:image/png;base64," + base64.b64encode(png).decode()
