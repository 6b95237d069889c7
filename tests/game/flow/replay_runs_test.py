#!/usr/bin/env python3
"""Run codes in the real binary, headless: a full strike's code, replayed with --replay in a new
process, gives the same attempt event for event (on the first level, on a level with turrets and
explosives, with each item used in flight: the black hole, the fan steered with the stick, the
ultimate with its attack tapped, and riding a vehicle chosen in the vehicle shop); a replay and a refused code leave the saved game as it was;
each kind of bad code is refused with exit 2 and its own message.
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
ATTEMPT = ("strike", "points", "joint_break", "countdown", "attempt_end", "shot", "hit", "explosion", "vehicle", "item",
           "ultimate")
# Attempts replayed by --replay: (name, level, what the player does before the bar, and after the strike).
ATTEMPTS = [
    ("full strike", 0, [], []),
    ("turrets", 25, [], []),
    ("turrets and explosives", 29, [], []),
    ("intro skipped", 25, ["wait-event scene index=1", "wait 1.3", "tap btnSkip"], []),
    ("black hole", 0, [], ["wait 1.5", "tap btnItem0"]),
    ("fan steered", 0, [], ["wait 1.5", "tap btnItem1", "wait 1.5", "joystick 0.7 0.6", "wait 0.3", "joystick -0.45 0.5"]),
    ("ultimate", 0, [], ["wait 1.5", "tap btnItem2", "wait-event ultimate action=ready", "wait 0.5", "tap btnAttack",
                         "wait-event ultimate action=ready", "wait 0.2", "tap btnAttack"]),
    # Level 31 has the go-kart; the roadster, bought earlier, is chosen in the vehicle shop while
    # the bar swings and ridden instead.
    ("shop-chosen vehicle", 30, ["wait-event scene index=1", "wait-bar 0.1 0.9", "tap /Shops/Canvas/HomeRow/btnVehicle",
                                 "wait 1", "tap /Shops/Canvas/Vehicle/Panel/List/Row/Vehicle1", "wait 1",
                                 "tap /Shops/Canvas/Vehicle/Panel/btnClose", "wait 0.5"], []),
]
# Store values an attempt's saved game starts with besides its level.
SETS = {"shop-chosen vehicle": ["CurrentMaxLevelUnlock=36", "CarUnlocked=1"]}


def fresh(level, extra=()):
    d = tempfile.mkdtemp(prefix="replay-runs-")
    save = os.path.join(d, "save")
    sets = ["RateUSNow=1", "CurrentLevel=%d" % level, "CurrentMaxLevelUnlock=%d" % level] + list(extra)
    subprocess.run([GAME, "--save-dir", save] + sum([["--store-set", s] for s in sets], []), env=ENV, check=True,
                   stdout=subprocess.DEVNULL)
    return d, save


def events(path):
    return [json.loads(l) for l in open(path) if l.strip()]


def attempt(ev):
    i = next(k for k, e in enumerate(ev) if e["type"] == "strike")
    j = next(k for k, e in enumerate(ev) if e["type"] == "attempt_end")
    return [{k: v for k, v in e.items() if k not in ("frame", "t")} for e in ev[i:j + 1] if e["type"] in ATTEMPT]


def dump(save):
    return subprocess.run([GAME, "--save-dir", save, "--store-dump"], env=ENV, check=True, capture_output=True,
                          text=True).stdout


def original(level, before=(), actions=(), bar="0.95", sets=()):
    d, save = fresh(level, sets)
    script = os.path.join(d, "s.txt")
    open(script, "w").write("\n".join(list(before) + ["wait-bar " + bar, "tap btnStrike"] + list(actions) +
                                      ["wait-event result", "wait 1"]) + "\n")
    out = os.path.join(d, "ev.jsonl")
    p = subprocess.run([GAME, "--headless", "--save-dir", save, "--script", script, "--events", out, "--seed", "7"],
                       env=ENV, capture_output=True, text=True, timeout=300)
    assert p.returncode == 0, p.stderr
    ev = events(out)
    end = next(e for e in ev if e["type"] == "attempt_end")
    result = next(e for e in ev if e["type"] == "result")
    assert end["code"] and end["code"] == result["code"] and len(end["code"]) <= 40, (end, result)
    return ev, end["code"]


def replay(code, save=None):
    d = tempfile.mkdtemp(prefix="replay-runs-")
    save = save or os.path.join(d, "save")
    out = os.path.join(d, "ev.jsonl")
    p = subprocess.run([GAME, "--headless", "--save-dir", save, "--replay", code, "--events", out], env=ENV,
                       capture_output=True, text=True, timeout=300)
    return p, (events(out) if os.path.exists(out) else [])


# The bar's moment of the full strike, where the default one's flight does not meet what the
# case is about (at 0.95 today's level 29 flight passes its explosives by).
BAR = {"turrets and explosives": "0.9"}

failures = []
for name, level, before, actions in ATTEMPTS:
    ev, code = original(level, before, actions, BAR.get(name, "0.95"), sets=SETS.get(name, ()))
    _, save = fresh(3)  # a saved game with its own progress
    before = dump(save)
    p, rev = replay(code, save)
    if p.returncode != 0:
        failures.append("%s: --replay %s: exit %d: %s" % (name, code, p.returncode, p.stderr.strip()))
        continue
    a, b = attempt(ev), attempt(rev)
    if a != b:
        k = next((k for k, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
        failures.append("%s: replay differs at attempt event %d of %d/%d: %s vs %s" %
                        (name, k, len(a), len(b), a[k] if k < len(a) else None, b[k] if k < len(b) else None))
    kinds = {e["type"] for e in a}
    met = {"turrets and explosives": {"shot", "explosion"}, "turrets": {"shot"}, "ultimate": {"ultimate"}}
    if not met.get(name, set()) <= kinds:
        failures.append("%s: the original met none of %s: %s" % (name, sorted(met[name]), sorted(kinds)))
    used = [e["name"] for e in a if e["type"] == "item" and e["action"] == "use"]
    if actions and not used:
        failures.append("%s: the original used no item" % name)
    if name == "ultimate" and [e["action"] for e in a if e["type"] == "ultimate"].count("attack") < 2:
        failures.append("ultimate: fewer than two attacks in the original")
    if name == "shop-chosen vehicle":
        chosen = [(e["action"], e["item"]) for e in ev if e["type"] == "shop" and e.get("name") == "vehicle"]
        if ("select", 1) not in chosen or ("vehicle", "break") not in [(e["type"], e.get("action")) for e in a]:
            failures.append("shop-chosen vehicle: the original chose %s and rode %s" %
                            (chosen, [e.get("action") for e in a if e["type"] == "vehicle"]))
    acts = [e["action"] for e in rev if e["type"] == "replay"]
    if acts != ["start", "end"]:
        failures.append("%s: replay events %s" % (name, acts))
    if dump(save) != before:
        failures.append("%s: the replay changed the saved game" % name)

# The result screen's replay control: the attempt plays again in the running game (the game scene
# loads anew) with the same events, pays nothing, and its exit goes back to the saved game.
d, save = fresh(0)
script = os.path.join(d, "s.txt")
open(script, "w").write("\n".join([
    "wait-bar 0.95", "tap btnStrike", "wait-event result", "wait 3", "tap btnReplay", "wait-event strike", "wait 1",
    "tap btnSlow", "wait-event replay action=end", "wait 3", "tap btnExit", "wait-event scene index=1", "wait 1",
    "dump-store " + os.path.join(d, "after.json")]) + "\n")
out = os.path.join(d, "ev.jsonl")
p = subprocess.run([GAME, "--headless", "--save-dir", save, "--script", script, "--events", out, "--seed", "7"], env=ENV,
                   capture_output=True, text=True, timeout=300)
if p.returncode != 0:
    failures.append("in-game replay: exit %d: %s" % (p.returncode, p.stderr.strip()[-300:]))
else:
    ev = events(out)
    starts = [k for k, e in enumerate(ev) if e["type"] == "strike"]
    first, again = attempt(ev), attempt(ev[starts[1]:]) if len(starts) > 1 else []
    if first != again:
        failures.append("in-game replay differs: %d vs %d attempt events" % (len(first), len(again)))
    paid = [e["balance"] for e in ev if e["type"] == "coins"]
    after = json.load(open(os.path.join(d, "after.json")))
    if after.get("CurrentLevel") != 1 or (paid and after.get("COIN") != paid[-1]):
        failures.append("in-game replay changed the saved game: %s, coins seen %s" % (after, paid))

# Bad codes: each refused with exit 2 and its own message, the saved game untouched.
_, code = original(0)
bad = {
    "truncated": code[:-3],
    "check": code[:-1] + ("3" if code[-1] == "2" else "2"),
    "malformed": "not-a-code",
    "long": code + code,
}
messages = {}
d, save = fresh(3)
before = dump(save)
for name, text in bad.items():
    p, rev = replay(text, save)
    line = p.stderr.strip().splitlines()[-1] if p.stderr.strip() else ""
    if p.returncode != 2 or not line:
        failures.append("%s code %r: exit %d, %r" % (name, text, p.returncode, line))
    if [e.get("action") for e in rev if e["type"] == "replay"] != ["refused"]:
        failures.append("%s code: no refused replay event" % name)
    messages[name] = line
if len(set(messages.values())) != len(messages):
    failures.append("refusals share a message: %s" % messages)
if dump(save) != before:
    failures.append("a refused code changed the saved game")
p, _ = replay("", save)
if p.returncode != 2:
    failures.append("an empty code: exit %d" % p.returncode)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("replays: %d attempts replay exactly by --replay and one from the result screen, saved game untouched; "
      "refusals:" % len(ATTEMPTS), messages)
