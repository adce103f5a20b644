#!/usr/bin/env python3
"""Client test of the panel server's request contract, over loopback.

Usage: server_client.py PANEL_URL_FILE NAME
Reads the address from the panel.url file, runs every check, prints one line
per check and a closing "NAME: N passed, N failed" line. The last check asks
the program to quit; the caller checks the exit status.
"""
import json
import os
import socket
import sys
import time

from steplib import check, finish, read_panel_url

url_file, name = sys.argv[1], sys.argv[2]
addr, host, key, port = read_panel_url(url_file)

CSP = ("default-src 'self'; img-src 'self' data: blob:; media-src 'self'; style-src 'self' 'unsafe-inline'; "
       "script-src 'self'; connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'")
REFUSED = b"Open this from the TALMERIC Ombrel app.\n"


def read_reply(sock):
    """Reads one reply; returns (status, headers dict lower-case, body, closed_after)."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            raise ConnectionError("closed before a reply")
        data += chunk
    head, rest = data.split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    headers = {}
    for line in lines[1:]:
        k, v = line.split(":", 1)
        headers.setdefault(k.strip().lower(), v.strip())
    length = int(headers.get("content-length", "0"))
    while len(rest) < length:
        chunk = sock.recv(65536)
        if not chunk:
            break
        rest += chunk
    return status, headers, rest[:length]


def request(method, target, headers=None, body=b"", host_header=None, raw_headers=""):
    s = socket.create_connection(("127.0.0.1", port), timeout=20)
    h = {"Host": host_header if host_header is not None else host}
    h.update(headers or {})
    if body:
        h["Content-Length"] = str(len(body))
    text = f"{method} {target} HTTP/1.1\r\n" + "".join(f"{k}: {v}\r\n" for k, v in h.items()) + raw_headers + "\r\n"
    s.sendall(text.encode("latin-1"))
    if body:
        try:
            s.sendall(body)
        except OSError:
            pass  # the server may stop reading at its limit
    status, hdrs, got = read_reply(s)
    return s, status, hdrs, got


def closed_by_server(s):
    s.settimeout(10)
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                return True
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False


def simple(method, target, **kw):
    s, status, hdrs, body = request(method, target, **kw)
    s.close()
    return status, hdrs, body


# Host must be the bound address exactly.
for bad in ["localhost:%d" % port, "127.0.0.1:%d" % (port + 1 if port < 65535 else 1), "127.0.0.1",
            host + ".", host.upper().replace("127", "127 ")]:
    st, hd, body = simple("GET", "/api/state?k=" + key, host_header=bad)
    check("Host %r gets the 403 text without the security headers" % bad,
          st == 403 and body == REFUSED and "content-security-policy" not in hd
          and hd.get("content-type") == "text/plain; charset=utf-8")
st, hd, body = simple("GET", "/api/state?k=" + key, raw_headers="Host: evil.example\r\n")
check("a second Host header is refused", st == 403)

# The key from k, the tmx cookie or X-Key.
for label, target, hdrs in [("k", "/api/state?k=" + key, {}),
                            ("cookie", "/api/state", {"Cookie": "a=b; tmx=" + key}),
                            ("X-Key", "/api/state", {"X-Key": key}),
                            ("cookie after an empty k", "/api/state?k=", {"Cookie": "tmx=" + key})]:
    st, hd, body = simple("GET", target, headers=hdrs)
    ok = st == 200
    if ok:
        doc = json.loads(body)
        ok = "cfgVer" in doc and "tokenEnc" not in doc.get("cfg", {})
    check("the key works from " + label, ok)
for label, target, hdrs in [("no key", "/api/state", {}),
                            ("a wrong key", "/api/state?k=" + "0" * 48, {}),
                            ("a cut key", "/api/state?k=" + key[:47], {}),
                            ("a longer key", "/api/state", {"X-Key": key + "0"})]:
    st, hd, body = simple("GET", target, headers=hdrs)
    check(label + " gets the 403 text", st == 403 and body == REFUSED)

# A POST needs X-Key.
st, hd, body = simple("POST", "/api/config", headers={"Cookie": "tmx=" + key}, body=b"{}")
check("a POST with the key only in the cookie is blocked",
      st == 403 and json.loads(body) == {"error": "blocked"} and "content-security-policy" not in hd)
st, hd, body = simple("POST", "/api/meter?k=" + key)
check("a POST with the key only in k is blocked", st == 403 and json.loads(body) == {"error": "blocked"})
st, hd, body = simple("POST", "/api/meter", headers={"X-Key": key})
check("a POST to an any-method route with X-Key is served", st == 200 and "out" in json.loads(body))
st, hd, body = simple("GET", "/api/config?k=" + key)
check("a GET of a POST route gets the plain 404", st == 404 and body == b"404 page not found\n")

# Security headers on every reply after the checks.
def secure(hd):
    return (hd.get("content-security-policy") == CSP and hd.get("x-content-type-options") == "nosniff"
            and hd.get("referrer-policy") == "no-referrer" and hd.get("x-frame-options") == "DENY")
st, hd, body = simple("GET", "/api/state?k=" + key)
check("a 200 reply carries the security headers", st == 200 and secure(hd)
      and hd.get("content-type") == "application/json" and hd.get("cache-control") == "no-store")
st, hd, body = simple("GET", "/nothing?k=" + key)
check("a 404 reply carries the security headers", st == 404 and secure(hd) and body == b"404 page not found\n")

# The page and the embedded files.
st, hd, body = simple("GET", "/?k=" + key)
check("the page sets the tmx cookie and holds the key",
      st == 200 and hd.get("set-cookie") == "tmx=%s; Path=/; SameSite=Strict" % key and key.encode() in body
      and b"{{KEY}}" not in body and hd.get("content-type") == "text/html; charset=utf-8")
st1, _, b1 = simple("GET", "/web/panel.html?k=" + key)
st2, hd2, b2 = simple("GET", "/web/panel.html?v=1.2.3&k=" + key)
check("an embedded file is served the same with a ?v= query",
      st1 == 200 and st2 == 200 and b1 == b2 and hd2.get("cache-control") == "no-cache")
st, hd, body = simple("GET", "/web/mods.js?k=" + key)
_, _, page = simple("GET", "/?k=" + key)
check("the mods page's script is served and the page has the mods button",
      st == 200 and b"HOOK['mc:open']" in body and b'data-tab="mods"' in page and b'/web/mods.js' in page)
# The voice pages' scripts and the 27 painted avatars, the same bytes as the build painted them.
AVATARS = ("anime autotoon beard bot caller calm cap cowboy cowgirl curls dubstep elegant grandpa granny headset "
           "idol lovebot mobster monster nerd oldtimer professor retro shout streamer sunhat whisper").split()
painted = os.path.join(os.environ.get("BUILD", "build"), "host", "gen", "web", "voice")
bad = []
for n in AVATARS:
    st, hd, body = simple("GET", "/web/voice/%s.webp?k=%s" % (n, key))
    want = open(os.path.join(painted, n + ".webp"), "rb").read() if os.path.exists(painted) else body
    if st != 200 or hd.get("content-type") != "image/webp" or body != want or body[8:16] != b"WEBPVP8 ":
        bad.append(n)
check("the 27 voice avatars are served as the painted WebP files" + (": not " + " ".join(bad) if bad else ""), not bad)
st1, _, b1 = simple("GET", "/web/voice.js?k=" + key)
st2, _, b2 = simple("GET", "/web/xvoice.js?k=" + key)
st3, _, _ = simple("GET", "/web/voice/nobody.webp?k=" + key)
check("the voice page's scripts are served; an unknown avatar is 404",
      st1 == 200 and b"QVoice" in b1 and st2 == 200 and b"TMV1" in b2 and st3 == 404)
for target in ["/web/%2e%2e/x", "/web/../web/panel.html", "/web/", "/web/nothing.js", "/web//panel.html",
               "/web/./panel.html", "/web%2Fpanel.html", "/web/panel.html%00", "/web/%zz"]:
    st, hd, body = simple("GET", target + ("&" if "?" in target else "?") + "k=" + key)
    check("%s is 404" % target, st == 404)

# A body over the route's limit is cut and the connection closed.
big = b'{"preset":"' + b"x" * 70000 + b'"}'
s, st, hd, body = request("POST", "/api/eq", headers={"X-Key": key}, body=big)
# (without Equalizer APO the route answers its own 400 sentence; either way it ran)
check("a 70,000-byte equaliser body is cut: the route goes on (status %d)" % st, st in (200, 400))
check("... and the connection is closed after the reply", closed_by_server(s))
s.close()
s, st, hd, body = request("POST", "/api/cursor", headers={"X-Key": key}, body=b'{"name":"' + b"y" * (4 << 20) + b'"}')
check("a cursor body over 4 MiB is cut and does not decode", st == 400 and json.loads(body) == {"error": "Bad cursor."})
check("... and the connection is closed", closed_by_server(s))
s.close()
s, st, hd, body = request("POST", "/api/eq", headers={"X-Key": key}, body=b'{"preset":"flat"}')
s.sendall(("GET /api/meter HTTP/1.1\r\nHost: %s\r\nX-Key: %s\r\n\r\n" % (host, key)).encode())
st2, _, _ = read_reply(s)
check("a body within the limit keeps the connection for the next request", st in (200, 400) and st2 == 200)
s.close()

# An incomplete header is dropped after 10 s.
s = socket.create_connection(("127.0.0.1", port), timeout=20)
s.sendall(("GET /api/state HTTP/1.1\r\nHost: %s\r\n" % host).encode())
t0 = time.time()
closed = closed_by_server(s) or closed_by_server(s)
took = time.time() - t0
check("an incomplete header is dropped after 10 s (%.1f s)" % took, closed and 8 < took < 16)
s.close()

# Quit answers first.
st, hd, body = simple("POST", "/api/quit", headers={"X-Key": key})
check("quit answers ok", st == 200 and json.loads(body) == {"ok": True})

finish(name)
