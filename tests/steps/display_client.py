#!/usr/bin/env python3
"""Client checks of the display and cursor routes under Wine, over loopback.

Usage: display_client.py PANEL_URL_FILE PART
PART "allow": the full-range request and what the status says afterwards.
PART "colour": a ramp profile tested where Wine has no gamma ramps, then reset.
PART "cursor": a usable and an oversized cursor picture.
Prints one line per check and a closing "display-PART: N passed, N failed" line.
"""
import json
import sys
import time
import urllib.request

from steplib import check, finish, png_url, read_panel_url

url_file, part = sys.argv[1], sys.argv[2]
addr, host, key, port = read_panel_url(url_file)
BASE = "http://" + host


def call(path, body=None, timeout=90):
    """POST (with a body) or GET; (status, decoded JSON or None)."""
    data = None if body is None else body.encode()
    req = urllib.request.Request(BASE + path + ("&" if "?" in path else "?") + "k=" + key, data=data,
                                 method="POST" if data is not None else "GET")
    req.add_header("X-Key", key)
    if data is not None:
        req.add_header("Content-Type", "application/json")
    try:
        with urllib.request.urlopen(req, timeout=timeout) as r:
            status, text = r.status, r.read()
    except urllib.error.HTTPError as e:
        status, text = e.code, e.read()
    try:
        return status, json.loads(text)
    except ValueError:
        return status, None


def state():
    return call("/api/state")[1] or {}


def wait_cursor(want):
    """The status's "cursorOn" once it is `want` (the UI thread applies it), else its last value."""
    on = None
    for _ in range(50):
        on = state().get("cursorOn")
        if on == want:
            break
        time.sleep(0.1)
    return on


if part == "allow":
    check("before: the full range is off", state().get("dispInfo", {}).get("fullRange") is False)
    status, j = call("/api/display/allow", "{}")
    check("allow answers ok once the elevated run allowed it (%s %s)" % (status, j), status == 200 and j == {"ok": True})
    check("then \"fullRange\" reads true", state().get("dispInfo", {}).get("fullRange") is True)

elif part == "colour":
    night = {"id": "night", "name": "Night vision", "bright": 0, "contrast": 1.0, "gamma": 1.35, "shadows": 0.55,
             "temp": 0, "vibrance": 0}
    status, j = call("/api/display/test", json.dumps(night))
    info = (j or {}).get("info", {})
    check("testing \"night\" answers 200 (%s)" % status, status == 200)
    check("without gamma ramps it is not ok and failed (%s)" % j, j and j.get("ok") is False and j.get("failed") is True)
    check("partial 0, one screen, no filter (%s)" % info,
          info.get("partial") == 0 and info.get("screens") == 1 and info.get("filter") is False)
    st = state()
    check("the status names \"night\" (%s, %s)" % (st.get("display"), st.get("dispManual")),
          st.get("display") == "night" and st.get("dispManual") == "night")
    status, j = call("/api/display/test", "not json at all")
    check("a body that is not JSON puts normal colours back (%s %s)" % (status, j),
          status == 200 and state().get("display") == "")
    call("/api/display/test", json.dumps(night))
    status, j = call("/api/display/reset", "{}")
    st = state()
    check("reset answers ok and empties the profile (%s %s %r)" % (status, j, st.get("display")),
          status == 200 and j == {"ok": True} and st.get("display") == "" and st.get("dispManual") == "")

elif part == "cursor":
    body = {"on": True, "name": "Red", "png": png_url(32, 32), "hotX": 0, "hotY": 0, "only": True, "hand": True,
            "keep": False, "set": {}}
    status, _ = call("/api/cursor", json.dumps(body))
    check("a 32 x 32 cursor is taken (%s)" % status, status == 200)
    on = wait_cursor(True)
    check("and \"cursorOn\" turns true (%s)" % on, on is True)
    body["png"] = png_url(300, 300)
    status, _ = call("/api/cursor", json.dumps(body))
    on = wait_cursor(False)
    check("a 300 x 300 cursor installs nothing: \"cursorOn\" false (%s)" % on, on is False)
    body["png"] = png_url(32, 32)
    call("/api/cursor", json.dumps(body))
    on = wait_cursor(True)
    check("a usable cursor again before quitting (%s)" % on, on is True)

finish("display-" + part)
