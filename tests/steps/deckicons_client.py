#!/usr/bin/env python3
"""The deck's icon sets as the program serves them: each gzip-encoded, each a
JSON object {n, d, vb} whose lists match, holding the icon names the panel
itself uses.

Usage: deckicons_client.py PANEL_URL_FILE NAME
"""
import gzip
import json
import sys
import urllib.request

from steplib import check, finish, read_panel_url

url_file, name = sys.argv[1], sys.argv[2]
addr, host, key, port = read_panel_url(url_file)

NEEDED = {"material": ["gesture-tap", "earth", "crosshairs-gps", "record-rec", "volume-plus", "eye-off"],
          "brands": ["discord", "steam", "twitch"], "fabrands": ["discord"]}
total = 0
for k in ["brands", "fabrands", "material"]:
    req = urllib.request.Request("http://%s/web/icons/%s.json.gz?v=1" % (host, k), headers={"X-Key": key})
    try:
        with urllib.request.urlopen(req, timeout=30) as r:
            status, enc, raw = r.status, r.headers.get("Content-Encoding"), r.read()
        j = json.loads(gzip.decompress(raw))
    except Exception as e:  # a failed fetch or parse is one failed check
        check("%s: the %s set is served and parses (%s)" % (name, k, e), False)
        continue
    n, d, vb = j.get("n", []), j.get("d", []), j.get("vb")
    per_icon = isinstance(vb, list)
    check("%s: %s is served gzip-encoded (%d bytes) and holds %d icons" % (name, k, len(raw), len(n)),
          status == 200 and enc == "gzip" and len(n) == len(d) > 500 and (not per_icon or len(vb) == len(n)))
    check("%s: %s names are unique and hold %s" % (name, k, ", ".join(NEEDED[k])),
          len(set(n)) == len(n) and all(x in n for x in NEEDED[k]))
    total += len(n)
check("%s: more than 11,000 icons in all (%d)" % (name, total), total > 11000)
finish(name)
