#!/usr/bin/env python3
"""The skin shops in the real binary, headless.

1. A fresh install owns, in each shop, exactly the first button's skin.
2. A coin outfit bought with exactly its price leaves 0 coins and is worn at once ("skin" event);
   the next start creates the ragdoll in it (the outfit shop shows it worn, the store keeps it).
3. Short of coins, the not-enough-coins dialog opens; its video (the advert stand-in) pays the
   shortfall, after which the same purchase goes through and leaves 0.
4. The new-skin offer comes when the current level is its reward level + 3, once: its close
   control takes no tap for 2 s; it leaves the strike free and a strike closes it; a second visit
   to that level offers nothing.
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
CONTENT = sys.argv[2]
SCENE = json.load(open(os.path.join(CONTENT, "resources/Player/AttemptController.json")))
SKINS = [c for c in SCENE["components"] if c["type"] == "SkinContainer"][0]
OUTFITS, PUSHERS = SKINS["valueUnlocks"], SKINS["ValueUnlocksSim"]
FAST_ADS = {"adSeconds": 1, "loadSeconds": 0.2, "rewardedCloseAfter": 0}


START = "wait-event scene index=1\nwait-event screen name=play active=true\n"
# The offer opens in the same frame as the play screen.
OFFER = "wait-event scene index=1\nwait-event screen name=new_skin active=true\n"


def run(script, store=(), save=None, expect=0, start=START):
    d = tempfile.mkdtemp(prefix="skin-shops-")
    save = save or os.path.join(d, "save")
    if not os.path.isdir(save):
        os.makedirs(save)
        json.dump(FAST_ADS, open(os.path.join(save, "ads.json"), "w"))
    args = [GAME, "--save-dir", save, "--store-set", "RateUSNow=1"]
    for s in store:
        args += ["--store-set", s]
    subprocess.run(args, check=True, env=ENV, stdout=subprocess.DEVNULL)
    open(os.path.join(d, "s.txt"), "w").write(start + script.replace("{D}", d))
    events = os.path.join(d, "ev.jsonl")
    p = subprocess.run([GAME, "--headless", "--save-dir", save, "--script", os.path.join(d, "s.txt"), "--events", events,
                        "--seed", "7"], env=ENV, capture_output=True, text=True, timeout=300)
    assert p.returncode == expect, (p.returncode, (p.stdout + p.stderr)[-600:])
    ev = [json.loads(l) for l in open(events) if l.strip()]
    store = json.load(open(os.path.join(d, "store.json"))) if os.path.exists(os.path.join(d, "store.json")) else {}
    return save, ev, store


def of(ev, t, **f):
    return [e for e in ev if e["type"] == t and all(e.get(k) == v for k, v in f.items())]


def cheapest_coin_outfit():
    return min((i for i, r in enumerate(OUTFITS) if r["typeUnlock"] == "Coin" and r["valueToUnlock"] > 0),
               key=lambda i: OUTFITS[i]["valueToUnlock"])


# 1. Fresh install.
_, ev, store = run("dump-store {D}/store.json\n")
owned = sorted(k for k, v in store.items() if k.startswith("SkinbUnlocks_") and v == 1)
assert owned == ["SkinbUnlocks_Player0", "SkinbUnlocks_Sim6"], owned

# 2. Exactly enough coins.
i = cheapest_coin_outfit()
price, level = OUTFITS[i]["valueToUnlock"], OUTFITS[i]["levelNeedUnlock"]
BUY = "tap btnSinPlayer\nwait 0.5\ntap Skin/Panel/List/Viewport/Grid/Skin%d\nwait 0.5\ntap Skin/Preview/Coin\nwait 1\n" % i
save, ev, store = run(BUY + "dump-store {D}/store.json\n",
                      ["COIN=%d" % price, "CurrentMaxLevelUnlock=%d" % level])
assert of(ev, "coins")[-1]["balance"] == 0, of(ev, "coins")
assert of(ev, "skin", **{"class": "Player", "id": i}), "no skin event"
assert of(ev, "shop", name="skin", item=i, action="buy")
assert store.get("CurSkin") == i and store.get("SkinbUnlocks_Player%d" % i) == 1, store
# The next start: the outfit shop shows it worn, and buying is not offered again.
_, ev, store = run("tap btnSinPlayer\nwait 0.5\ntap Skin/Panel/List/Viewport/Grid/Skin%d\nwait 0.5\n"
                   "if-shown Skin/Preview/Coin\nquit\nend\ntap Skin/Preview/Choose\nwait 0.5\ndump-store {D}/store.json\n" % i,
                   save=save)
assert store.get("CurSkin") == i and store.get("COIN", 0) == 0, store

# 3. Short of coins: the dialog, its video, then the purchase.
short = price - 10
save, ev, store = run(BUY + "tap btnVideo\nwait 1.5\ntap-if btnAdClose\n"
                      "wait 1\ntap-if NotEnoughCoin/Panel/Box/btnClose\n"
                      "tap Skin/Preview/Coin\nwait 1\ndump-store {D}/store.json\n",
                      ["COIN=%d" % short, "CurrentMaxLevelUnlock=%d" % level])
balances = [e["balance"] for e in of(ev, "coins")]
assert balances == [price, 0], balances
assert store.get("CurSkin") == i, store

# 4. The new-skin offer.
reward = SKINS["rewardSkins"][0]
at = reward["levelReward"] + 3
save, ev, _ = run("wait 2.1\ntap NewSkin/Panel/btnClose\nwait 0.5\n",
                  ["CurrentLevel=%d" % at, "CurrentMaxLevelUnlock=%d" % at], start=OFFER)
assert of(ev, "screen", name="new_skin", active=False)
# The close control does not take a tap before 2 s have passed.
_, ev, _ = run("tap NewSkin/Panel/btnClose\n", ["CurrentLevel=%d" % at, "CurrentMaxLevelUnlock=%d" % at], expect=4,
               start=OFFER)
# It leaves the strike free, and a strike closes it.
_, ev, _ = run("wait-bar 0.95\ntap btnStrike\nwait 0.5\n", ["CurrentLevel=%d" % at, "CurrentMaxLevelUnlock=%d" % at],
               start=OFFER)
assert of(ev, "strike") and of(ev, "screen", name="new_skin", active=False), "the offer stood in the strike's way"
# Used up: the same save at the same level offers nothing.
_, ev, _ = run("wait 3\n", save=save)
assert not of(ev, "screen", name="new_skin"), "offered twice"
print("skin shops: fresh ownership, exact purchase worn at the next start, the not-enough-coins video, the offer once")
