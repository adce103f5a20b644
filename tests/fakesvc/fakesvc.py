#!/usr/bin/env python3
"""A local stand-in for the maker's web service, for tests.

Answers every call the program makes under /api/app/ on 127.0.0.1 and keeps a
log of what it was sent. Tests steer it through /_test/:
  POST /_test/set    JSON merged into the state (see STATE below)
  GET  /_test/log    the requests so far (method, path, headers, body)
  POST /_test/reset  back to the start state, log emptied
  POST /_test/file?name=N   the body becomes the download /files/N
  /alias/...         the same service under another base address
  POST /_test/release?version=V&file=N   /latest offers file N as version V,
       signed with the test key (or with any seed given as &seed=HEX)
Prints "PORT <n>" on its first line once it listens.
"""
import hashlib
import json
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import updsign  # noqa: E402

# The seed of the key the tests trust (never the release key).
TEST_SEED = hashlib.sha256(b"TALMERIC Ombrel test update key").digest()

START = {
    "token": "tok-SECRET-123",       # the token a confirmed link hands out
    "username": "ace",
    "poll_mode": "pending",          # pending | linked | expired (for every poll code)
    "polls_before_link": 0,          # polls answered "pending" before "linked"
    "link_refuse": "",               # an error sentence: link start answers 400 with it
    "link_no_code": False,           # link start answers 200 without a code
    "me_status": 200,
    "latest": None,                  # the /latest reply object; None answers 500
    "backup": None,                  # {"at":..., "cfg":...} as stored
    "delay_ms": 0,                   # wait before answering any /api/app/ call
}

lock = threading.Lock()
state = {}
log = []
files = {}
polls = {}


def reset():
    with lock:
        state.clear()
        state.update(json.loads(json.dumps(START)))
        log.clear()
        files.clear()
        polls.clear()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def reply(self, status, body=b"", ctype="application/json", extra=None):
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
        elif isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def body(self):
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n else b""

    def handle_any(self):
        raw = self.body()
        url = urllib.parse.urlsplit(self.path)
        path, query = url.path, urllib.parse.parse_qs(url.query, keep_blank_values=True)
        if path.startswith("/alias/"):
            # The same service under another base address (an untrusted `site`).
            path = path[len("/alias"):]
        if path.startswith("/_test/"):
            return self.control(path, query, raw)
        with lock:
            log.append({
                "method": self.command, "path": self.path, "body": raw.decode("utf-8", "replace"),
                "auth": self.headers.get("Authorization", ""), "ua": self.headers.get("User-Agent", ""),
                "ctype": self.headers.get("Content-Type", ""), "host": self.headers.get("Host", ""),
            })
            st = dict(state)
        if st["delay_ms"]:
            time.sleep(st["delay_ms"] / 1000)
        if path.startswith("/files/"):
            data = files.get(path[len("/files/"):])
            return self.reply(200, data, "application/octet-stream") if data is not None else self.reply(404, {"error": "no file"})
        if path == "/loop":
            return self.reply(302, b"", extra={"Location": "/loop"})
        if path == "/redirect":
            return self.reply(int(query.get("code", ["302"])[0]), b"", extra={"Location": query["to"][0]})
        if not path.startswith("/api/app/"):
            return self.reply(404, {"error": "not found"})
        return self.app(path[len("/api/app/"):], query, raw, st)

    def authed(self, st):
        return self.headers.get("Authorization", "") == "Bearer " + st["token"]

    def app(self, p, q, raw, st):
        m = self.command
        if p == "link/start" and m == "POST":
            if st["link_refuse"]:
                return self.reply(400, {"error": st["link_refuse"]})
            if st["link_no_code"]:
                return self.reply(200, {"poll": "x"})
            code = "K7Q-%d" % (len(polls) + 1)
            poll = "p/%d?&#=%d" % (len(polls) + 1, len(polls) + 1)  # needs escaping in the address
            with lock:
                polls[poll] = 0
            return self.reply(200, {"code": code, "poll": poll, "url": "https://example.test/link?src=app"})
        if p == "link/poll" and m == "GET":
            poll = q.get("poll", [""])[0]
            with lock:
                if poll not in polls:
                    return self.reply(400, {"error": "unknown poll"})
                polls[poll] += 1
                n = polls[poll]
            if st["poll_mode"] == "expired":
                return self.reply(404, {"error": "expired"})
            if st["poll_mode"] == "linked" and n > st["polls_before_link"]:
                return self.reply(200, {"token": st["token"], "username": st["username"]})
            return self.reply(200, {})
        if p == "unlink" and m == "POST":
            return self.reply(200, {"ok": True})
        if p == "me" and m == "GET":
            if st["me_status"] != 200 or not self.authed(st):
                return self.reply(401, {"error": "bad token"})
            return self.reply(200, {"username": st["username"]})
        if p == "latest" and m == "GET":
            if st["latest"] is None:
                return self.reply(500, {"error": "down"})
            return self.reply(200, st["latest"])
        if p == "backup":
            if m == "POST":
                try:
                    doc = json.loads(raw)
                except ValueError:
                    return self.reply(400, {"error": "Bad backup."})
                with lock:
                    state["backup"] = {"at": 1765000000 + len(log), "cfg": doc.get("cfg")}
                return self.reply(200, {"ok": True})
            if st["backup"] is None:
                return self.reply(404, {"error": "none"})
            return self.reply(200, st["backup"])
        if p == "ticket" and m == "POST":
            if not self.authed(st):
                return self.reply(401, {"error": "Link your account first."})
            return self.reply(200, {"ok": True})
        if p == "xhair" or p.startswith("xhair/") or (p == "sfx" and m == "POST"):
            return self.reply(200, {"method": m, "path": self.path, "items": [], "total": 0, "page": 1, "pages": 1,
                                    "liked": True})
        if p == "art":
            return self.reply(404, {"error": "no art"})
        if p == "ach":
            return self.reply(200, {"list": [{"name": "First", "desc": "Start", "pct": 50.5}]})
        if p == "mods":
            return self.reply(200, {"items": [], "error": ""})
        if p in ("mods/dl", "mc/dl"):
            return self.reply(200, b"PK\x03\x04fake", "application/zip")
        if p == "mc/file":
            return self.reply(200, {"url": "", "file": "", "ver": "", "deps": []})
        if p in ("mc/versions", "mc/search"):
            return self.reply(200, {"items": []})
        if p in ("mods/icon", "mc/icon"):
            return self.reply(200, b"\x89PNG" + b"\0" * 60, "image/png")
        if p == "upload" and m == "POST":
            return self.reply(200, {"url": "https://example.test/clip"})
        return self.reply(404, {"error": "not found"})

    def control(self, path, q, raw):
        if path == "/_test/set":
            with lock:
                state.update(json.loads(raw or b"{}"))
            return self.reply(200, {"ok": True})
        if path == "/_test/reset":
            reset()
            return self.reply(200, {"ok": True})
        if path == "/_test/log":
            with lock:
                return self.reply(200, list(log))
        if path == "/_test/file":
            with lock:
                files[q["name"][0]] = raw
            return self.reply(200, {"ok": True})
        if path == "/_test/release":
            name, version = q["file"][0], q["version"][0]
            seed = bytes.fromhex(q["seed"][0]) if "seed" in q else TEST_SEED
            host = self.headers.get("Host")
            with lock:
                data = files[name]
            digest, sig = updsign.sign_update(seed, version, data)
            rel = {"version": version, "sha256": digest, "sig": sig, "notes": "Fixes.",
                   "url": q.get("url", ["http://%s/files/%s" % (host, name)])[0],
                   "discord": "123456789012345678", "size": len(data)}
            with lock:
                state["latest"] = rel
            return self.reply(200, rel)
        if path == "/_test/pubkey":
            return self.reply(200, {"pub": updsign.public_key(TEST_SEED).hex()})
        return self.reply(404, {"error": "not found"})

    do_GET = do_POST = do_DELETE = do_PUT = do_PATCH = do_HEAD = handle_any


def main():
    reset()
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    class Server(ThreadingHTTPServer):
        def handle_error(self, request, client_address):
            pass  # a client that gave up early (time-out tests) is expected

    srv = Server(("127.0.0.1", port), Handler)
    srv.daemon_threads = True
    print("PORT %d" % srv.server_address[1], flush=True)
    srv.serve_forever()


if __name__ == "__main__":
    main()
