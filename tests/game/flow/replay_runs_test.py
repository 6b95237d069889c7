#!/usr/bin/env python3
"""Run codes in the real binary, headless: a full strike's code, replayed with --replay in a new
process, gives the same attempt event for event (on the first level, and on a level with turrets
and explosives); a replay and a refused code leave the saved game as it was; each kind of bad
code is refused with exit 2 and its own message.
"""
import json
import os
import subprocess
import sys
import tempfile

GAME = sys.argv[1]
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
ATTEMPT = ("strike", "points", "joint_break", "countdown", "attempt_end", "shot", "hit", "explosion", "vehicle")


def fresh(level):
    d = tempfile.mkdtemp(prefix="replay-runs-")
    save = os.path.join(d, "save")
    sets = ["RateUSNow=1", "CurrentLevel=%d" % level, "CurrentMaxLevelUnlock=%d" % level]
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


def original(level, bar="0.95"):
    d, save = fresh(level)
    script = os.path.join(d, "s.txt")
    open(script, "w").write("wait-bar %s\ntap btnStrike\nwait-event result\nwait 1\n" % bar)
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


failures = []
for level in (0, 25, 29):
    ev, code = original(level)
    _, save = fresh(3)  # a saved game with its own progress
    before = dump(save)
    p, rev = replay(code, save)
    if p.returncode != 0:
        failures.append("level %d: --replay %s: exit %d: %s" % (level, code, p.returncode, p.stderr.strip()))
        continue
    a, b = attempt(ev), attempt(rev)
    if a != b:
        k = next((k for k, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
        failures.append("level %d: replay differs at attempt event %d of %d/%d: %s vs %s" %
                        (level, k, len(a), len(b), a[k] if k < len(a) else None, b[k] if k < len(b) else None))
    kinds = {e["type"] for e in a}
    if level == 29 and not {"shot", "explosion"} <= kinds:
        failures.append("level 29's full strike met no turret or explosive: %s" % sorted(kinds))
    acts = [e["action"] for e in rev if e["type"] == "replay"]
    if acts != ["start", "end"]:
        failures.append("level %d: replay events %s" % (level, acts))
    if dump(save) != before:
        failures.append("level %d: the replay changed the saved game" % level)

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
print("replays: 3 levels replay exactly by --replay and one from the result screen, saved game untouched; refusals:",
      messages)
