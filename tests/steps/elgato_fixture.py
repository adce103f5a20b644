#!/usr/bin/env python3
"""Writes a small Elgato Stream Deck app folder under APPDATA for the Elgato
step: an XL profile (a picture in its page folder, a path that climbs out of
the folder, a hotkey), a Mini profile, two icon packs, and a picture outside
the folder that must never be read.

usage: elgato_fixture.py APPDATA"""
import json
import os
import struct
import sys
import zlib

appdata = sys.argv[1]
root = os.path.join(appdata, "Elgato", "StreamDeck")


def put(rel, data, base=root):
    path = os.path.join(base, *rel.split("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else json.dumps(data).encode())


def png(rgb, size=72):
    """A real PNG of one colour, so that the page can draw it."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = b"\0" + bytes(rgb) * size
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(row * size)) + chunk(b"IEND", b""))


def act(uuid, settings, image="", title=""):
    return {"UUID": uuid, "Settings": settings, "States": [{"Image": image, "Title": title}], "State": 0}


put("Elgato/outside.png", b"OUTSIDE-SECRET", base=appdata)
xl = "ProfilesV2/XL.sdProfile"
put(xl + "/manifest.json", {"Name": "Streaming", "Device": {"Model": "20GAT9901"},
                            "Pages": {"Default": "P1", "Pages": ["P1", "P2"]}})
put(xl + "/Profiles/P1/manifest.json", {"Name": "Main", "Actions": {
    "0,0": act("com.elgato.streamdeck.system.website", {"path": "example.com"}, "Images/web.png", "Site"),
    "1,0": act("com.elgato.streamdeck.system.hotkey", {"Hotkeys": [{"VKeyCode": 65, "KeyOption": True}]}, "", "Alt A"),
    "2,0": act("com.elgato.streamdeck.system.multimedia", {"actionIdx": 3}, "../../../../../outside.png", "Vol"),
    "3,0": act("com.elgato.streamdeck.page.goto", {"PageIndex": 2}, "star.png", "Go 2"),
}})
put(xl + "/Profiles/P1/Images/web.png", png((30, 136, 229)))
put(xl + "/Profiles/P2/manifest.json", {"Name": "Two", "Actions": {
    "7,3": act("com.obs.record", {}, "", "Rec")}})
put("ProfilesV3/Mini.sdProfile/manifest.json", {"Name": "Desk", "Device": {"Model": "20GAI"}, "Pages": {"Pages": ["A"]}})
put("ProfilesV3/Mini.sdProfile/Profiles/A/manifest.json", {"Actions": {
    "2,1": act("com.elgato.streamdeck.system.text", {"pastedText": "hi"}, "", "Hi")}})
put("IconPacks/Stars.sdIconPack/manifest.json", {"Name": "Stars"})
put("IconPacks/Stars.sdIconPack/icons.json", [{"Path": "star.png", "Name": "Gold star"}])
put("IconPacks/Stars.sdIconPack/icons/star.png", png((255, 193, 7)))
put("IconPacks/Stars.sdIconPack/icons/more/moon.svg",
    b'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="9" fill="#9fa8da"/></svg>')
put("IconPacks/Stars.sdIconPack/icons/huge.png", b"x" * 280001)
put("IconPacks/Plain.sdIconPack/icons/a.png", png((76, 175, 80)))
