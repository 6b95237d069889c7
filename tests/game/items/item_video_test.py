#!/usr/bin/env python3
"""With none of an item owned, a tap in flight plays a rewarded video and, once it is watched,
uses the item without touching the owned count; a video that cannot be shown uses nothing (the
real binary, headless, with the advert stand-in)."""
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


def run(watched):
    d = tempfile.mkdtemp(prefix="item-video-")
    save = os.path.join(d, "save")
    os.makedirs(save)
    if not watched:
        json.dump({"displayFail": {"rewarded": 1}}, open(os.path.join(save, "ads.json"), "w"))
    subprocess.run([GAME, "--save-dir", save, "--store-set", "ItemFan=0"], env=ENV, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    store = os.path.join(d, "store.txt")
    script = ["wait-bar 0.95", "tap btnStrike", "wait 1.5", "tap btnItem1", "wait 7",
              "dump-store " + store, "wait-event attempt_end", "quit"]
    open(os.path.join(d, "s.txt"), "w").write("\n".join(script) + "\n")
    events = os.path.join(d, "ev.jsonl")
    r = subprocess.run([GAME, "--headless", "--save-dir", save, "--script", os.path.join(d, "s.txt"),
                        "--events", events, "--seed", "7"], env=ENV, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True, timeout=120)
    if r.returncode != 0:
        sys.exit("run exited %d: %s" % (r.returncode, r.stdout[-500:]))
    ev = [json.loads(l) for l in open(events) if l.strip()]
    actions = [e["action"] for e in ev if e["type"] == "item"]
    return actions, json.load(open(store)).get("ItemFan")


ok = True
for watched, want in [(True, ["empty", "video", "use"]), (False, ["empty"])]:
    actions, fan = run(watched)
    if actions != want:
        print("watched=%s: item events %s, want %s" % (watched, actions, want))
        ok = False
    if fan != 0:
        print("watched=%s: the owned count changed: %s" % (watched, fan))
        ok = False
sys.exit(0 if ok else 1)
