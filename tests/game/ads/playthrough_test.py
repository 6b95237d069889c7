#!/usr/bin/env python3
"""Scripted runs of the real binary, headless, with scripted advert settings in the save dir.

1. A fresh install at level 0: the boot screen hands over to the game scene, a strike sends
   "Playlevel0", the result's exit shows no interstitial and no banner is requested.
2. Four failed attempts at level 10 (two exits, a multiplied reward, a skip): every analytics
   event the game can send today is seen, the interstitial comes only where the rules allow it.
3. Interstitials that fail to load: the retries come 2, 4, 8, 16, 32, 64, 64 s apart.
4. Settings: the music switch tapped twice stores twice; offline, the internet check of the
   second strike opens the no-internet notice, which pauses the game until it is closed.
"""
import json
import os
import subprocess
import sys
import tempfile

# Every scratch folder of this run goes under one folder that is removed when the script ends.
_scratch = tempfile.TemporaryDirectory(prefix="fb-test-")
tempfile.tempdir = _scratch.name

GAME = sys.argv[1]
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
FAST = {"adSeconds": 1, "interstitialCloseAfter": 0, "loadSeconds": 0.2, "autoClose": True}


def run(script, ads=None, store=(), net="online"):
    d = tempfile.mkdtemp(prefix="gameads-play-")
    save = os.path.join(d, "save")
    os.makedirs(save)
    if ads is not None:
        json.dump(ads, open(os.path.join(save, "ads.json"), "w"))
    json.dump({"mode": net}, open(os.path.join(save, "net.json"), "w"))
    if store:
        args = [GAME, "--save-dir", save]
        for s in store:
            args += ["--store-set", s]
        subprocess.run(args, check=True, env=ENV, stdout=subprocess.DEVNULL)
    open(os.path.join(d, "s.txt"), "w").write(script)
    events = os.path.join(d, "ev.jsonl")
    p = subprocess.run([GAME, "--headless", "--save-dir", save, "--script", os.path.join(d, "s.txt"),
                        "--events", events, "--seed", "7"], env=ENV, capture_output=True, text=True, timeout=300)
    assert p.returncode == 0, (p.returncode, p.stdout[-500:], p.stderr[-500:])
    return [json.loads(l) for l in open(events) if l.strip()]


def names(ev):
    return [e["name"] for e in ev if e["type"] == "analytics"]


def ads(ev, kind, action):
    return [e for e in ev if e["type"] == "ad" and e.get("kind") == kind and e.get("action") == action]


def attempt(end, bar="0.95"):
    return "wait-bar " + bar + "\ntap btnStrike\nwait-event result\nwait 3\n" + end + "\n"


def weak(end):
    # A strike of 0.4 or less: the ragdoll hits back and the attempt fails, whatever the level.
    return attempt(end, "0.05 0.3")


EXIT = "tap btnExit\nwait-event screen name=loading active=false\nwait 1"
COIN = "tap btnCoin\nwait-event ad kind=rewarded action=hidden\nwait 3\n" + EXIT
SKIP = "tap btnSkip\nwait-event screen name=loading active=false\nwait 1"

# 1. Fresh install.
ev = run("wait-event scene index=1\n" + attempt(EXIT), ads=FAST)
scenes = [e for e in ev if e["type"] == "scene"]
assert [s["index"] for s in scenes] == [0, 1], scenes
# The boot screen's runs as its content lays them out on the headless 1920x1080 display: 0.3 s,
# 0.7 s, then the second runner across at 1.1 x the speed, from beyond the left edge to beyond
# the right one.
boot = json.load(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../content/scenes/Boot.json")))
camera = next(c for o in boot["objects"] for c in o.get("components", []) if c["type"] == "Camera")
runners = next(c for o in boot["objects"] for c in o.get("components", []) if c["type"] == "PreloadControl")
end_x = 4 + 1920 / 1080 * camera["orthographicSize"]
crossed = 0.3 + 0.7 + (end_x - (-5 - end_x)) / (runners["fSpeed"] * 1.1)
assert scenes[1]["t"] >= crossed - 1 / 60, ("the boot screen switched before its runners could cross", scenes[1], crossed)
assert "Playlevel0" in names(ev), names(ev)
assert not ads(ev, "interstitial", "show"), "interstitial on level 0"
assert not ads(ev, "banner", "banner_show"), "banner requested while only levels 0..2 are unlocked"

# 2. Every analytics event.
# (The multiplied reward needs coins to multiply: that attempt is a medium strike that scores a
# little, yet not the two stars level 10 takes.)
ev = run("wait-event scene index=1\n" + weak(EXIT) + weak(EXIT) + attempt(COIN, "0.45 0.6") + weak(SKIP), ads=FAST,
         store=["CurrentLevel=9", "CurrentMaxLevelUnlock=9", "GetCountLevel_9=6", "RateUSNow=1"])
got = names(ev)
for prefix in ["Playlevel", "Unlocklevel", "clickx2Coin", "clickSkip_", "showadsinter", "showadsvideo"]:
    assert any(n.startswith(prefix) for n in got), (prefix, got)
# Four failed attempts: the 1st and 3rd skip the request; the 2nd shows the interstitial; the 4th
# (after the skip's video) is answered without one.
assert got.count("showadsinter") == 1, got
assert len(ads(ev, "interstitial", "show")) == 1
assert len(ads(ev, "rewarded", "show")) == got.count("showadsvideo") == 2, got
assert ads(ev, "banner", "banner_show"), "the banner shows from level 3 on"

# 3. Retry back-off (the home screen runs at time scale 1, so game time follows real time).
ev = run("wait-event scene index=1\nwait 200\n",
         ads={"loadSeconds": 0, "failFirstLoads": {"interstitial": 7}, "failCodes": ["NetworkError"]})
loads = [e["t"] for e in ads(ev, "interstitial", "load")]
gaps = [round(b - a, 2) for a, b in zip(loads, loads[1:])]
assert len(gaps) == 7 and all(abs(g - w) < 0.1 for g, w in zip(gaps, [2, 4, 8, 16, 32, 64, 64])), gaps
assert len(ads(ev, "interstitial", "loaded")) == 1

# 4. Settings and the internet check, offline. A check runs 10 s after a strike unless the scene
# was reset before: the first attempt stays on its result screen long enough for its check (which
# only counts); the second strike's check sends the request.
ev = run("wait-event scene index=1\nwait 1\ntap btnSettings\nwait 0.5\ntap Music/btn\nwait 0.5\ntap Music/btn\n"
         "wait 0.5\ntap Setting/Panel/btnClose\nwait 0.5\n" + weak("wait 8\n" + EXIT) +
         "wait-bar 0.05 0.3\ntap btnStrike\nwait-event screen name=no_internet active=true\nwait 1\n"
         "tap NoInternet/Panel/btnOk\nwait 1\n", ads=FAST, net="offline")
stores = [e["key"] for e in ev if e["type"] == "store" and e["key"] in ("MUSIC", "SOUND")]
assert stores == ["MUSIC", "MUSIC"], stores
screens = [(e["name"], e["active"]) for e in ev if e["type"] == "screen" and e["name"] in ("settings", "no_internet")]
assert screens == [("settings", True), ("settings", False), ("no_internet", True), ("no_internet", False)], screens
strikes = [e["t"] for e in ev if e["type"] == "strike"]
notice = [e["t"] for e in ev if e["type"] == "screen" and e["name"] == "no_internet" and e["active"]]
assert len(strikes) == 2 and 10 <= notice[0] - strikes[1] < 11, (strikes, notice)

print("play-through: analytics", sorted(set(got)), "retry gaps", gaps)
