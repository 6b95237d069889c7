#!/usr/bin/env python3
"""Runs of the real binary, headless, on a copy of the shipped content whose first level has
turrets added (the shipped levels' own turrets change with their design; these do not):

1. Two failed attempts on the same level with bows, a gun and a rocket launcher in reach of the
   standing ragdoll: each attempt sees every turret fire its full count again and no pool has to
   grow (the game logs a pool that grows). That the stuck arrows are gone after the reset is
   checked in the game-scene test (TurretsTest), which can look at the pools.
2. A full strike past turrets ahead of its flight, twice with the same script and seed: the two
   event logs are identical, and the turrets' shots and hits are in them.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

GAME = sys.argv[1]
CONTENT = sys.argv[2]
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
sys.path.insert(0, os.path.join(CONTENT, "gen"))
import weapons  # noqa: E402
from common import Layers  # noqa: E402

# Every scratch folder of this run goes under one folder that is removed when the script ends.
_scratch = tempfile.TemporaryDirectory(prefix="fb-test-")
tempfile.tempdir = _scratch.name


def content_with(turrets):
    """A copy of the content whose level 0 also has these turrets."""
    root = tempfile.mkdtemp(prefix="turret-runs-")
    dst = os.path.join(root, "content")
    shutil.copytree(CONTENT, dst, ignore=shutil.ignore_patterns("gen", "*.py", "__pycache__"))
    path = os.path.join(dst, "resources", "Maps", "Level0.json")
    level = json.load(open(path))
    level["children"] += turrets
    json.dump(level, open(path, "w"), indent=1)
    return root, dst


def run(content, script, seed=7):
    d = tempfile.mkdtemp(prefix="turret-run-")
    save = os.path.join(d, "save")
    env = dict(ENV, FB_CONTENT_DIR=content)
    subprocess.run([GAME, "--save-dir", save, "--store-set", "CurrentLevel=0", "--store-set", "CurrentMaxLevelUnlock=0",
                    "--store-set", "RateUSNow=1"], check=True, env=env, stdout=subprocess.DEVNULL)
    open(os.path.join(d, "s.txt"), "w").write(script)
    events = os.path.join(d, "ev.jsonl")
    p = subprocess.run([GAME, "--headless", "--save-dir", save, "--script", os.path.join(d, "s.txt"), "--events", events,
                        "--seed", str(seed)], env=env, capture_output=True, text=True, timeout=300)
    assert p.returncode == 0, (p.returncode, p.stdout[-800:], p.stderr[-800:])
    return d, open(events).read(), p.stdout + p.stderr


def events_of(text):
    return [json.loads(l) for l in text.splitlines() if l.strip()]


def split_attempts(evs):
    """The events of each attempt: from the level's start or a result screen's exit (the reset)
    to the next result screen."""
    out, cur = [], []
    for e in evs:
        cur.append(e)
        if e["type"] == "result":
            out.append(cur)
            cur = []
    return out


failures = []


def check(cond, msg):
    if not cond:
        failures.append(msg)
        print("FAIL: " + msg)


# 1. The next attempt on the same level.
near = [weapons.turret("BowA", "bow", [9, 0, 0]), weapons.turret("BowB", "bow", [-6, 0, 0]),
        weapons.turret("Gun", "gun", [13, 0, 0]), weapons.turret("Launcher", "launcher", [16, 0, 0])]
root, content = content_with(near)
full_count = 10 + 10 + 6 * 2 + 3  # two bows, a gun of two barrels, a launcher
weak = "wait-bar 0.05 0.3\ntap btnStrike\nwait-event result\nwait 3\ntap btnExit\n"
script = ("wait-event scene index=1\nwait 6\n" + weak +
          "wait-event coins\nwait 6\n" + weak + "wait-event coins\nwait 0.5\n")
d, text, log = run(content, script)
evs = events_of(text)
attempts = split_attempts(evs)
check(len(attempts) == 2, "two attempts ended (saw %d)" % len(attempts))
levels = [e["level"] for e in evs if e["type"] == "result"]
check(levels == [0, 0], "both attempts on level 0, failed (result levels %s)" % levels)
shots = [sum(1 for e in a if e["type"] == "shot") for a in attempts]
check(shots == [full_count, full_count], "every turret fires its full count in each attempt (shots %s)" % shots)
kinds = {e["kind"] for e in evs if e["type"] == "shot"}
check(kinds == {"arrow", "rocket", "bullet"}, "shot kinds %s" % sorted(kinds))
check("grew to" not in log, "no pool grew: " + "; ".join(l for l in log.splitlines() if "grew to" in l))
shutil.rmtree(root, ignore_errors=True)

# 2. The same script and seed twice: identical logs.
ahead = [weapons.turret("Bow1", "bow", [48, 0, 0], rangeAttack=24), weapons.turret("Bow2", "bow", [64, 0, 0], rangeAttack=22),
         weapons.turret("Gun", "gun", [72, 0, 0], rangeAttack=20), weapons.turret("Launcher", "launcher", [56, 0, 0]),
         # A wall that ends the flight among them, whatever else level 0 holds.
         {"name": "TestWall", "layer": Layers.Ground, "position": [80.5, 15, 0],
          "components": [{"type": "BoxCollider", "size": [1, 30, 1]}]}]
root, content = content_with(ahead)
full = "wait-event scene index=1\nwait-bar 0.95\ntap btnStrike\nwait-event attempt_end\nwait 1\n"
_, first, _ = run(content, full)
_, second, _ = run(content, full)
check(first == second, "the same script and seed gave different event logs")
evs = events_of(first)
check(sum(1 for e in evs if e["type"] == "shot") > 0, "no shot in the full strike's flight")
check(sum(1 for e in evs if e["type"] == "hit") > 0, "no hit in the full strike's flight")
end = [e for e in evs if e["type"] == "attempt_end"]
pts = [e for e in evs if e["type"] == "points" and e["t"] <= end[0]["t"]] if end else []
check(end and sum(e["points"] for e in pts) == end[0]["score"], "the points add up to the attempt's score")
shutil.rmtree(root, ignore_errors=True)

print("turret runs: %s" % ("ok" if not failures else "%d failed" % len(failures)))
sys.exit(1 if failures else 0)
