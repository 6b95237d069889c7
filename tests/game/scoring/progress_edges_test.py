#!/usr/bin/env python3
"""Progression at its edges, in the real binary, headless.

1. A stored current level past the last map (a save from a longer game, a hand edit) plays the
   last map: its reference score, and stored keys of the last level only, never of a level that
   does not exist.
2. Passing the last level unlocks nothing and so sends no "Unlocklevel" event.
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
HERE = os.path.dirname(os.path.abspath(__file__))
LAST = len(json.load(open(os.path.join(HERE, "../../../content/resources/Managers/Screens.json")))
           ["components"][0]["Maps"]) - 1


def run(store, script):
    d = tempfile.mkdtemp(prefix="progress-edges-")
    save = os.path.join(d, "save")
    os.makedirs(save)
    json.dump({"available": True, "checkSeconds": 0}, open(os.path.join(save, "analytics.json"), "w"))
    args = [GAME, "--save-dir", save]
    for s in store:
        args += ["--store-set", s]
    subprocess.run(args, check=True, env=ENV, stdout=subprocess.DEVNULL)
    open(os.path.join(d, "s.txt"), "w").write(script.replace("{D}", d))
    events = os.path.join(d, "ev.jsonl")
    p = subprocess.run([GAME, "--headless", "--save-dir", save, "--script", os.path.join(d, "s.txt"), "--events", events,
                        "--seed", "7"], env=ENV, capture_output=True, text=True, timeout=300)
    assert p.returncode == 0, (p.returncode, (p.stdout + p.stderr)[-400:])
    return d, [json.loads(l) for l in open(events) if l.strip()]


STRIKE = "wait-event scene index=1\nwait-bar 0.95\ntap btnStrike\nwait-event result\nwait 1\ndump-store {D}/store.json\n"

# 1. Level 999 of a game with fewer levels.
d, ev = run(["CurrentLevel=999", "CurrentMaxLevelUnlock=999", "RateUSNow=1"], STRIKE)
store = json.load(open(os.path.join(d, "store.json")))
written = sorted({e["key"] for e in ev if e["type"] == "store"} | set(store))
bad = [k for k in written if "999" in k]
assert not bad, "keys for a level that does not exist: %s" % bad
end = [e for e in ev if e["type"] == "attempt_end"]
assert end and end[0]["level"] == LAST, end
assert "%dBESTSCORE" % LAST in store, sorted(store)

# 2. The last level passed: it is a hard one, so after many counted attempts (whose growing bonus
# brings it within a full strike's reach).
d, ev = run(["CurrentLevel=%d" % LAST, "CurrentMaxLevelUnlock=%d" % LAST, "RateUSNow=1",
             "GetCountLevel_%d=60" % LAST], STRIKE)
result = [e for e in ev if e["type"] == "result"]
assert result and result[0]["passed"], ("the full strike did not pass the last level", result)
names = [e["name"] for e in ev if e["type"] == "analytics"]
assert "Playlevel%d" % LAST in names, names
assert not [n for n in names if n.startswith("Unlocklevel")], names
print("progress edges: level 999 plays level", LAST, "and passing it sends", names)
