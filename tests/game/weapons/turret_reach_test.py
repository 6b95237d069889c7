#!/usr/bin/env python3
"""No turret of a shipped level reaches the ragdoll before the strike.

A turret starts aiming a second after its level starts and fires its whole count the first time
the ragdoll's head comes within its range. Before the strike the ragdoll walks in from the
intro's start marker to its standing place (the attempt controller's PosPlayer0 -> PosPlayer1): a
turret within range of that walk would spend its shots on it. This reads the generated level maps
and the turret templates (the head's own values, or the level's overrides of them) and names
every turret that can.
"""
import json
import math
import os
import sys

CONTENT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "..", "content")
RES = os.path.join(CONTENT, "resources")
# How far above the ragdoll's root its head is at most (the turrets aim at part 0).
HEAD_ABOVE_ROOT = 1.5
MARGIN = 1.0


def load(path):
    with open(os.path.join(RES, path + ".json")) as f:
        return json.load(f)


def component(node, type_name):
    for c in node.get("components", []):
        if c.get("type") == type_name:
            return c
    return None


def controller_markers():
    ctl = load("Player/AttemptController")
    found = {}

    def walk(n, origin):
        p = n.get("position", [0, 0, 0])
        at = (origin[0] + p[0], origin[1] + p[1])
        found[n.get("name")] = at
        for ch in n.get("children", []):
            walk(ch, at)

    walk(ctl, (0.0, 0.0))
    return found["PosPlayer0"], found["PosPlayer1"]


def script_values(node):
    """BowScript fields of a node built from a template, with the node's own overrides."""
    values = {}
    if "template" in node:
        values.update(script_values(load(node["template"])))
    c = component(node, "BowScript")
    if c:
        values.update({k: v for k, v in c.items() if k != "type"})
    return values


def turrets(node, origin, scale, out, path):
    """Every BowScript head in a map: (object path, head position, range)."""
    p = node.get("position", [0, 0, 0])
    s = node.get("scale", 1)
    sx = s if isinstance(s, (int, float)) else s[0]
    at = (origin[0] + p[0] * scale, origin[1] + p[1] * scale)
    here = path + "/" + node.get("name", "?")
    kids = list(node.get("children", []))
    if "template" in node:
        t = load(node["template"])
        known = {k.get("name") for k in kids}
        kids = [k for k in t.get("children", []) if k.get("name") not in known] + kids
        if component(t, "BowScript") or component(node, "BowScript"):
            v = script_values(node)
            out.append((here, at, float(v.get("rangeAttack", 20))))
    elif component(node, "BowScript"):
        out.append((here, at, float(script_values(node).get("rangeAttack", 20))))
    for ch in kids:
        turrets(ch, at, scale * sx, out, here)


def distance_to_segment(p, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = 0 if dx == dy == 0 else max(0, min(1, ((p[0] - ax) * dx + (p[1] - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(p[0] - (ax + t * dx), p[1] - (ay + t * dy))


def main():
    start, stand = controller_markers()
    walk_from = (start[0], start[1] + HEAD_ABOVE_ROOT)
    walk_to = (stand[0], stand[1] + HEAD_ABOVE_ROOT)
    screens = load("Managers/Screens")
    maps = []

    def find(n):
        c = component(n, "MapManager")
        if c:
            maps.extend(c.get("Maps", []))
        for ch in n.get("children", []):
            find(ch)

    find(screens)
    problems, count = [], 0
    for i, m in enumerate(maps):
        found = []
        turrets(load(m), (0.0, 0.0), 1.0, found, "")
        for path, at, reach in found:
            count += 1
            d = distance_to_segment(at, walk_from, walk_to)
            if d <= reach + MARGIN:
                problems.append("level %d (%s)%s: head at (%.1f, %.1f) reaches %.0f, %.1f from the intro's walk"
                                % (i, m, path, at[0], at[1], reach, d))
    for p in problems:
        print(p)
    print("%d turrets in %d levels; %d reach the ragdoll before the strike" % (count, len(maps), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
