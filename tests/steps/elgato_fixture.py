#!/usr/bin/env python3
"""Writes a small Elgato Stream Deck app folder under APPDATA for the Elgato
step: an XL profile (a picture in its page folder, a path that climbs out of
the folder, a hotkey), a Mini profile, two icon packs, and a picture outside
the folder that must never be read.

usage: elgato_fixture.py APPDATA"""
import json
import os
import sys

appdata = sys.argv[1]
root = os.path.join(appdata, "Elgato", "StreamDeck")


def put(rel, data, base=root):
    path = os.path.join(base, *rel.split("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else json.dumps(data).encode())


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
put(xl + "/Profiles/P1/Images/web.png", b"\x89PNG-web")
put(xl + "/Profiles/P2/manifest.json", {"Name": "Two", "Actions": {
    "7,3": act("com.obs.record", {}, "", "Rec")}})
put("ProfilesV3/Mini.sdProfile/manifest.json", {"Name": "Desk", "Device": {"Model": "20GAI"}, "Pages": {"Pages": ["A"]}})
put("ProfilesV3/Mini.sdProfile/Profiles/A/manifest.json", {"Actions": {
    "2,1": act("com.elgato.streamdeck.system.text", {"pastedText": "hi"}, "", "Hi")}})
put("IconPacks/Stars.sdIconPack/manifest.json", {"Name": "Stars"})
put("IconPacks/Stars.sdIconPack/icons.json", [{"Path": "star.png", "Name": "Gold star"}])
put("IconPacks/Stars.sdIconPack/icons/star.png", b"\x89PNG-star")
put("IconPacks/Stars.sdIconPack/icons/more/moon.svg", b"<svg/>")
put("IconPacks/Stars.sdIconPack/icons/huge.png", b"x" * 280001)
put("IconPacks/Plain.sdIconPack/icons/a.jpg", b"JPEG")
