#!/usr/bin/env python3
"""Earnings against prices: plays the game from a fresh save with a full strike every attempt
(the real binary, headless, one run), takes each result through its exit without videos, and
prints the coin balance after each level passed. Then lists every coin price of the shops and
the item bar by the level at which it becomes buyable, beside what a player has by then.

  tools/balance/earnings.py [--game build/dev/bin/flingbody] [--levels 30] [--seed 7] [--json out.json]

Levels are counted from 1 as the home screen shows them; "buyable at level N" means the thing's
level rule is met once level N is being played (its highest unlocked level reaches N - 1).
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "content", "gen"))

import guns  # noqa: E402
import items  # noqa: E402
import shops  # noqa: E402
import vehicles  # noqa: E402

# One attempt, as the headless demo plays one: a full strike, the result's exit (which pays), then
# whatever may cover the next play screen (the advert between levels, the rating dialog).
ATTEMPT = """tap-if RateUs/Panel/btnClose
wait-bar 0.95
tap btnStrike
wait-event result
wait 3
tap btnExit
wait 2
if-shown btnAdClose
tap-if btnAdClose
wait-event screen name=loading active=false
wait 0.5
end
"""


def play(game, levels, seed):
    """The balance after each level passed (1-based level -> (balance, attempts on it))."""
    with tempfile.TemporaryDirectory(prefix="fb-earnings-") as d:
        save = os.path.join(d, "save")
        os.makedirs(save)
        subprocess.run([game, "--headless", "--save-dir", save, "--store-set", "RateUSNow=1"], check=True,
                       stdout=subprocess.DEVNULL)
        script = os.path.join(d, "play.txt")
        # Failed attempts repeat a level: allow two per level.
        with open(script, "w") as f:
            f.write("wait-event scene index=1\nwait-event screen name=play active=true\n" + ATTEMPT * (2 * levels))
        events = os.path.join(d, "events.jsonl")
        run = subprocess.run([game, "--headless", "--save-dir", save, "--script", script, "--events", events,
                              "--seed", str(seed)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        passed, balance, attempts, last = {}, 0, {}, None
        with open(events) as f:
            for line in f:
                e = json.loads(line)
                if e.get("type") == "result":
                    if last is not None and last[1]:
                        passed.setdefault(last[0], (balance, attempts[last[0]]))
                    lv = int(e["level"]) + 1
                    attempts[lv] = attempts.get(lv, 0) + 1
                    last = (lv, bool(e["passed"]))
                elif e.get("type") == "coins":
                    balance = int(e["balance"])
        if last is not None and last[1]:
            passed.setdefault(last[0], (balance, attempts[last[0]]))
        if run.returncode not in (0,) and len(passed) < levels:
            print("the run stopped early (exit %d): %s" % (run.returncode, run.stderr.strip()[-300:]), file=sys.stderr)
        return {lv: v for lv, v in passed.items() if lv <= levels}


def prices():
    """(1-based level at which it becomes buyable, what, coin price or None for a video)."""
    out = []
    for table, kind in ((shops.OUTFIT_RULES, "outfit"), (shops.PUSHER_RULES, "pusher skin")):
        for how, value, need, name in table:
            if need > 0:
                out.append((need + 1, "%s %s" % (kind, name), value if how == "Coin" else None))
    for p in shops.POSES:
        if p["levelNeedUnlock"] > 0:
            out.append((p["levelNeedUnlock"] + 1, "pose " + p["poseStart"],
                        p["valueToUnlock"] if p["typeUnlock"] == "Coin" else None))
    for w in guns.WEAPON_LIST:
        if w["levelToUnlock"] > 0:
            out.append((w["levelToUnlock"] + 1, "weapon " + w["pathName"],
                        w["valueToUnlock"] if w["typeUnlock"] == "Coin" else None))
    for v in vehicles.VEHICLE_LIST:
        if v["levelToUnlock"] > 0:
            out.append((v["levelToUnlock"] + 1, "vehicle " + v["pathName"],
                        v["valueToUnlock"] if v["typeUnlock"] == "Coin" else None))
    for key, price, _ in items.ITEMS:
        out.append((1, "item " + key[4:].lower() + " (each)", price))
    return sorted(out)


def greedy(passed, things):
    """A player who buys every coin thing (not the items) as soon as the balance allows, in the
    order they become buyable: (level bought, what, price) for each, None for never."""
    spent, out, queue = 0, [], []
    levels = sorted(passed)
    todo = sorted((lv, what, price) for lv, what, price in things if price is not None and not what.startswith("item"))
    for lv in range(1, (levels[-1] if levels else 0) + 2):
        queue += [t for t in todo if t[0] == lv]
        have = passed.get(lv - 1, (0, 0))[0] - spent if lv > 1 else 0
        while queue and queue[0][2] <= have:
            t = queue.pop(0)
            have -= t[2]
            spent += t[2]
            out.append((lv, t[1], t[2]))
    return out + [(None, t[1], t[2]) for t in queue]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", default=os.path.join(ROOT, "build", "dev", "bin", "flingbody"))
    ap.add_argument("--levels", type=int, default=30)
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--json")
    ap.add_argument("--from-json", help="the balances of an earlier --json run instead of playing")
    a = ap.parse_args()
    if a.from_json:
        with open(a.from_json) as f:
            passed = {int(k): (v, 0) for k, v in json.load(f)["passed"].items()}
    else:
        passed = play(a.game, a.levels, a.seed)
    print("level  attempts  balance after passing it")
    for lv in sorted(passed):
        print("%5d  %8d  %7d" % (lv, passed[lv][1], passed[lv][0]))
    print()
    print("buyable at  price  thing  (balance on reaching that level, coin prices of everything buyable by then)")
    total = 0
    for lv, what, price in prices():
        have = passed.get(lv - 1, (0, 0))[0]
        if price is not None and not what.startswith("item"):
            total += price
        print("%10d  %5s  %-24s %6d %6d" % (lv, "video" if price is None else price, what, have, total))
    print()
    print("a player buying every coin thing as soon as the balance allows, in the order they come:")
    for lv, what, price in greedy(passed, prices()):
        print("  %-28s %4d  %s" % (what, price, "at level %d" % lv if lv else "not by level %d" % a.levels))
    if a.json:
        with open(a.json, "w") as f:
            json.dump({"passed": {str(k): v[0] for k, v in passed.items()}, "prices": prices()}, f, indent=1)


if __name__ == "__main__":
    main()
