#!/usr/bin/env python3
"""Every attempt ends, whatever came before it: the real binary, headless, plays mixed strikes
(weak ones that let the ragdoll hit back, full ones that tear limbs so the ragdoll is rebuilt,
medium ones) in several orders and seeds, each taken through the result screen's exit. A run
whose attempt never ends times out in its script (exit 3) and fails here.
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
BARS = {"weak": "0 0.15", "full": "0.95", "medium": "0.5 0.6", "strong": "0.7 0.8"}
ORDERS = [
    ["weak", "full", "weak", "medium", "full", "weak"],
    ["full", "weak", "weak", "full", "medium", "weak"],
    ["medium", "full", "full", "weak", "strong", "weak"],
]
SEEDS = [1, 7]
# Where the runs start: the first level, and two later ones whose towers make full strikes tear
# limbs (all levels unlocked, so that a pass moves on without a fuss).
START_LEVELS = [0, 5, 8]


def run(order, seed, level):
    d = tempfile.mkdtemp(prefix="attempts-end-")
    lines = ["wait-event scene index=1"]
    for kind in order:
        lines += ["wait-bar " + BARS[kind], "tap btnStrike", "wait-event result", "wait 3", "tap btnExit",
                  "wait-event screen name=loading active=false", "wait 1"]
    lines.append("quit")
    open(os.path.join(d, "s.txt"), "w").write("\n".join(lines) + "\n")
    events = os.path.join(d, "ev.jsonl")
    # Rate-us stays away so that it never covers the strike control from level 6 on, and the
    # interstitials of the result screen's exit close by themselves.
    os.makedirs(os.path.join(d, "save"))
    json.dump({"adSeconds": 1, "interstitialCloseAfter": 0, "autoClose": True},
              open(os.path.join(d, "save", "ads.json"), "w"))
    subprocess.run([GAME, "--save-dir", os.path.join(d, "save"), "--store-set", "RateUSNow=1",
                    "--store-set", "CurrentLevel=%d" % level, "--store-set", "CurrentMaxLevelUnlock=%d" % level],
                   env=ENV, check=True, stdout=subprocess.DEVNULL)
    p = subprocess.run([GAME, "--headless", "--save-dir", os.path.join(d, "save"), "--script", os.path.join(d, "s.txt"),
                        "--events", events, "--seed", str(seed)], env=ENV, capture_output=True, text=True, timeout=600)
    ev = [json.loads(l) for l in open(events) if l.strip()]
    strikes = [e for e in ev if e["type"] == "strike"]
    ends = [e for e in ev if e["type"] == "attempt_end"]
    breaks = [e for e in ev if e["type"] == "joint_break"]
    assert p.returncode == 0 and len(ends) == len(order), (
        "order %s seed %d level %d: exit %d, %d of %d attempts ended (%d strikes); %s" %
        (order, seed, level, p.returncode, len(ends), len(order), len(strikes), (p.stdout + p.stderr).strip()[-300:]))
    weak = [s for s in strikes if s["lose"]]
    assert len(weak) == order.count("weak"), (order, seed, strikes)
    return len(breaks)


torn = 0
for order in ORDERS:
    for seed in SEEDS:
        for level in START_LEVELS:
            torn += run(order, seed, level)
# The mix is only a test of rebuilt ragdolls if full strikes really tear limbs.
assert torn > 0, "no joint tore in any run: start the runs where full strikes tear limbs"
print("attempts end: %d runs of %d attempts each, %d torn joints" %
      (len(ORDERS) * len(SEEDS) * len(START_LEVELS), len(ORDERS[0]), torn))
