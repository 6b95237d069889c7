#!/usr/bin/env python3
"""Level balance: plays every level headless many times through the real game and says how hard
its reference score makes it.

Each level is struck at the powers 0.6, 0.8 and 1.0, each at several moments (two windows of the
bar's value, each met after six different waits; the seed, default one, moves only scenery), every
attempt a separate run of the game binary in a fresh save (the level played as the highest
unlocked one, as a player meets it first). The runs go in parallel, one process per core.

Per level it prints the score spread (min / median / max, all strikes and full strikes), the share
of attempts that reach 1, 2 and 3 stars with the level's current reference score, the same for
full strikes, and a proposed reference score: the base score of the level's map (its
MapConfigScript.maxScore) under which, by the game's own star rule, a full strike at a random
moment of the bar earns three stars in the target share of attempts (60 % on the first three
levels, then falling gently from 40 % on the fourth to 15 % on the last), a weak 0.6 strike does
not earn two stars, and nine full strikes in ten still earn one. Flags: "no star" when no full
strike earns a star, "all 3" when every strike earns three stars, "kick" when the weak-strike
rule raised the proposal, "cap" when the one-star rule lowered it below the three-star target.

  tools/balance/balance.py [--game build/dev/bin/flingbody] [--levels 0-29] [--seeds 1]
                           [--jobs N] [--json out.json]

The star rule is the score manager's (reference = base adjusted by level, every third level
harder when played as the highest unlocked one, with a small bonus for the attempt count); the
tool checks its own reckoning against the stars each run reports and says so if they disagree.
"""
import argparse
import json
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CONTENT = os.path.join(ROOT, "content")

POWERS = [0.6, 0.8, 1.0]
# Two windows of the bar's value per power, each met at several moments of the level (the first
# pass of the needle after a wait from the bar's start): the strike lands at different moments of the level's turning
# saws, sliding blocks, turrets and idle animations. The bar's value is quantised, so a strike in
# either full window is the same full strike; what a player's timing changes is the moment, and
# that is what these waits sample.
WINDOWS = {0.6: [(0.45, 0.52), (0.53, 0.6)], 0.8: [(0.62, 0.7), (0.72, 0.8)], 1.0: [(0.82, 0.9), (0.92, 1.0)]}
PRE_WAITS = [0.0, 0.4, 0.8, 1.2, 1.6, 2.0]


# ------------------------------------------------------------------ the game's star rule

def f32(x):
    """Single precision, as the game computes."""
    import struct
    return struct.unpack("f", struct.pack("f", x))[0]


def trunc(x):
    return int(math.trunc(x))


def adjusted(base, level):
    m = f32(base)
    if level <= 10:
        return f32(m + 1)
    if level <= 20:
        return f32(m + trunc(f32(m * f32(0.1))))
    if level <= 30:
        return f32(m + trunc(f32(m * f32(0.15))))
    return f32(m + trunc(f32(m * f32(0.2))))


def extra(base, level, count=1):
    """(_scoreMore, _scoreBonus) for the level played as the highest unlocked one."""
    m = adjusted(base, level)
    n = level + 1
    rate = 0.2 if n <= 5 else 0.3 if n <= 10 else 0.4 if n <= 15 else 0.5
    if n % 3 != 0:
        return 0, 0
    return trunc(f32(m * f32(rate))), trunc(f32(m * f32(count * f32(0.05))))


def stars(score, base, level, thresholds):
    if score == 0:
        return 0
    more, bonus = extra(base, level)
    ratio = f32(f32(score + bonus) / f32(adjusted(base, level) + more))
    n = 0
    for i, t in enumerate(thresholds):
        if ratio >= f32(t):
            n = i + 1
    return n


# ------------------------------------------------------------------ content

def find_component(node, type_name):
    for c in node.get("components", []):
        if c.get("type") == type_name:
            return c
    for ch in node.get("children", []):
        found = find_component(ch, type_name)
        if found:
            return found
    return None


_maps = None


def level_maps():
    """The game's level list (MapManager.Maps, in level order): template paths."""
    global _maps
    if _maps is None:
        with open(os.path.join(CONTENT, "resources", "Managers", "Screens.json")) as f:
            mm = find_component(json.load(f), "MapManager")
        if not mm or not mm.get("Maps"):
            raise SystemExit("no level list (MapManager.Maps) in resources/Managers/Screens.json")
        _maps = mm["Maps"]
    return _maps


def level_count():
    return len(level_maps())


def base_score(level):
    with open(os.path.join(CONTENT, "resources", level_maps()[level] + ".json")) as f:
        m = json.load(f)
    for c in m.get("components", []):
        if c.get("type") == "MapConfigScript":
            v = c.get("maxScore", 0)
            return v if v else 10
    return 10


def star_thresholds():
    with open(os.path.join(CONTENT, "scenes", "Game.json")) as f:
        scene = json.load(f)
    for o in scene["objects"]:
        for c in o.get("components", []):
            if c.get("type") == "ScoreManager" and "rateStars" in c:
                return c["rateStars"]
    with open(os.path.join(CONTENT, "resources", "Managers", "Score.json")) as f:
        for c in json.load(f).get("components", []):
            if c.get("type") == "ScoreManager" and "rateStars" in c:
                return c["rateStars"]
    raise SystemExit("no star thresholds (ScoreManager.rateStars) in the game scene")


# ------------------------------------------------------------------ runs

def run_one(game, level, power, window, pre_wait, seed):
    d = tempfile.mkdtemp(prefix="fb-balance-")
    try:
        save = os.path.join(d, "save")
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        sets = []
        for kv in ("CurrentLevel=%d" % level, "CurrentMaxLevelUnlock=%d" % level, "RateUSNow=1"):
            sets += ["--store-set", kv]
        subprocess.run([game, "--save-dir", save] + sets, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60, check=True)
        script = os.path.join(d, "strike.script")
        with open(script, "w") as f:
            if pre_wait > 0:  # counted from the bar's start: the intro takes its own time
                f.write("wait-bar 0\nwait %g\n" % pre_wait)
            f.write("wait-bar %g %g\ntap btnStrike\nwait-event attempt_end\n" % window)
        events = os.path.join(d, "events.jsonl")
        p = subprocess.run([game, "--headless", "--save-dir", save, "--script", script, "--events", events,
                            "--seed", str(seed)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           timeout=300)
        out = {"level": level, "power": power, "window": window, "wait": pre_wait, "seed": seed, "rc": p.returncode}
        if p.returncode != 0:
            out["error"] = p.stderr.decode(errors="replace").strip().splitlines()[-1:] or ["exit %d" % p.returncode]
            return out
        with open(events) as f:
            for line in f:
                e = json.loads(line)
                if e["type"] == "strike":
                    out["ratio"] = e["ratio"]
                elif e["type"] == "attempt_end":
                    out["score"] = e["score"]
                    out["stars"] = e["stars"]
                    out["end_level"] = e["level"]
                    break
        return out
    except subprocess.TimeoutExpired:
        return {"level": level, "power": power, "window": window, "wait": pre_wait, "seed": seed, "rc": -1,
                "error": ["timed out"]}
    finally:
        shutil.rmtree(d, ignore_errors=True)


# ------------------------------------------------------------------ the proposal

def target_three_star_share(level, count):
    """Share of full strikes at a random moment that may earn three stars: generous on the first
    three levels, then falling gently from 40 % on the fourth to 15 % on the last."""
    if level < 3:
        return 0.6
    last = max(count - 1, 4)
    return 0.40 - 0.25 * (level - 3) / (last - 3)


def share(values, pred):
    return sum(1 for v in values if pred(v)) / len(values) if values else 0.0


def propose(level, full, weak, thresholds, count):
    """The smallest base score whose full-strike three-star share is at most the target; raised
    while a 0.6 strike (hardly more than the kick) would earn two stars at its median; lowered
    (flag "cap") while fewer than 9 in 10 full strikes would earn one star."""
    target = target_three_star_share(level, count)
    hi = max(max(full), 1) * 4 + 50
    best = hi
    for base in range(1, hi):
        if share(full, lambda s: stars(s, base, level, thresholds) >= 3) <= target:
            best = base
            break
    flags = []
    weak_median = statistics.median(weak) if weak else 0
    while best < hi and stars(int(weak_median), best, level, thresholds) >= 2:
        best += 1
        flags = ["kick"]
    one_ok = lambda b: share(full, lambda s: stars(s, b, level, thresholds) >= 1) >= 0.9
    while best > 1 and not one_ok(best):
        best -= 1
        flags = ["cap"]
    return best, flags, target


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", default=os.path.join(ROOT, "build", "dev", "bin", "flingbody"))
    ap.add_argument("--levels", default=None, help="e.g. 0-29 or 3,5,7 (default: every level map)")
    # The flight is deterministic: the seed moves only scenery (clouds, decorations), so one seed is
    # the default; more seeds repeat runs.
    ap.add_argument("--seeds", default="1")
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) - 1))
    ap.add_argument("--json", default=None, help="also write every run and the table here")
    a = ap.parse_args()
    if not os.access(a.game, os.X_OK):
        raise SystemExit("no game binary at %s (build it, or pass --game)" % a.game)
    count = level_count()
    if a.levels:
        levels = []
        for part in a.levels.split(","):
            lo, _, hi = part.partition("-")
            levels += list(range(int(lo), int(hi or lo) + 1))
    else:
        levels = list(range(count))
    seeds = [int(s) for s in a.seeds.split(",")]
    thresholds = star_thresholds()

    jobs = [(lv, p, w, pw, s) for lv in levels for p in POWERS for w in WINDOWS[p] for pw in PRE_WAITS for s in seeds]
    t0 = time.time()
    results = []
    with ThreadPoolExecutor(max_workers=a.jobs) as ex:
        futures = [ex.submit(run_one, a.game, *j) for j in jobs]
        for i, f in enumerate(futures):
            results.append(f.result())
            if sys.stderr.isatty():
                sys.stderr.write("\r%d/%d runs" % (i + 1, len(jobs)))
    if sys.stderr.isatty():
        sys.stderr.write("\r")
    wall = time.time() - t0

    failures = [r for r in results if r.get("rc") != 0 or "score" not in r]
    mismatches = 0
    table = []
    print("%d levels, %d runs (%d per level) on %d processes in %.0f s; star thresholds %s" %
          (len(levels), len(results), len(results) // max(len(levels), 1), a.jobs, wall, thresholds))
    print()
    hdr = ("level  ref | all strikes: min  med  max | median at 0.6 0.8 1.0 | full: min  max | >=1*  >=2*   3* | "
           "full 3* | proposed (3* target) | flags")
    print(hdr)
    print("-" * len(hdr))
    for lv in levels:
        runs = [r for r in results if r["level"] == lv and "score" in r]
        if not runs:
            print("%5d  no attempt ended" % lv)
            continue
        base = base_score(lv)
        for r in runs:
            if stars(r["score"], base, lv, thresholds) != r["stars"]:
                mismatches += 1
                if os.environ.get("FB_BALANCE_DEBUG"):
                    print("  level %d score %d: game %d stars, tool %d" % (lv, r["score"], r["stars"],
                                                                         stars(r["score"], base, lv, thresholds)))
        scores = [r["score"] for r in runs]
        full = [r["score"] for r in runs if r["power"] == 1.0]
        weak = [r["score"] for r in runs if r["power"] == 0.6]
        st = [r["stars"] for r in runs]
        full_st = [r["stars"] for r in runs if r["power"] == 1.0]
        prop, prop_flags, target = propose(lv, full, weak, thresholds, count)
        med = {p: statistics.median([r["score"] for r in runs if r["power"] == p] or [0]) for p in POWERS}
        flags = []
        if full_st and max(full_st) == 0:
            flags.append("no star")
        if min(st) == 3:
            flags.append("all 3")
        flags += prop_flags
        row = {"level": lv, "ref": base, "min": min(scores), "median": statistics.median(scores), "max": max(scores),
               "full_min": min(full), "full_median": statistics.median(full), "full_max": max(full),
               "share1": share(st, lambda s: s >= 1), "share2": share(st, lambda s: s >= 2),
               "share3": share(st, lambda s: s >= 3), "full_share3": share(full_st, lambda s: s >= 3),
               "median_by_power": med, "proposed": prop, "target3": target, "flags": flags}
        table.append(row)
        print("%5d %4g | %17d %4g %4d | %15g %4g %4g | %9d %4d | %4.0f%% %4.0f%% %4.0f%% | %6.0f%% | %8d (%3.0f%%) | %s" %
              (lv, base, row["min"], row["median"], row["max"], med[0.6], med[0.8], med[1.0], row["full_min"],
               row["full_max"], 100 * row["share1"], 100 * row["share2"], 100 * row["share3"],
               100 * row["full_share3"], prop, 100 * target, " ".join(flags)))
    print()
    if failures:
        print("%d runs did not end an attempt:" % len(failures))
        for r in failures[:10]:
            print("  level %d power %g window %s seed %d: %s" % (r["level"], r["power"], r["window"], r["seed"],
                                                               r.get("error")))
    if mismatches:
        print("warning: the tool's star reckoning disagreed with the game on %d runs" % mismatches)
    if a.json:
        with open(a.json, "w") as f:
            json.dump({"runs": results, "table": table, "thresholds": thresholds, "seconds": wall}, f, indent=1)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
