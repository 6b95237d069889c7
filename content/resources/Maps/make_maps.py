#!/usr/bin/env python3
"""Writes the level maps (Level0..Level11), the bonus maps (Bonus0..2), the ultimate map and the
background decorations. Run from anywhere; the files land next to this script and in
../Backgrounds. Edit the tables below and run again."""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
BG_DIR = os.path.join(HERE, "..", "Backgrounds")

# Per-world tints of the shared sky and hill art: calm sky blue, warm sand, dusk violet.
WORLDS = [
    {"sky": "#ffffff", "far": "#ffffff", "hill": "#ffffff"},
    {"sky": "#ffe3b8", "far": "#f2d29c", "hill": "#e9c487"},
    {"sky": "#d9c8f2", "far": "#b9a6e0", "hill": "#a592d4"},
]


def sprite(name, sprite, pos, scale=None, layer="Default", order=0, color=None):
    n = {"name": name, "position": pos, "components": [
        {"type": "SpriteRenderer", "sprite": sprite, "sortingLayerName": layer, "sortingOrder": order}]}
    if scale is not None:
        n["scale"] = scale
    if color:
        n["components"][0]["color"] = color
    return n


def background(world, x0, x1):
    w = WORLDS[world]
    kids = [sprite("Sky", "bg/sky", [(x0 + x1) / 2, 12, 20], [(x1 - x0 + 60) / 1.6, 60, 1], "Background", -10, w["sky"])]
    x = x0 - 10
    i = 0
    while x < x1 + 10:
        kids.append(sprite("HillFar%d" % i, "bg/hill_far", [x, -0.5, 15], [1.2, 1.4, 1], "Background", -8, w["far"]))
        x += 7
        i += 1
    x = x0 - 8
    i = 0
    while x < x1 + 10:
        kids.append(sprite("Hill%d" % i, "bg/hill", [x, -0.6, 12], None, "Background", -6, w["hill"]))
        x += 9
        i += 1
    return {"name": "Background", "children": kids}


def ground(name, x0, x1, top, depth=8):
    """A solid block of ground whose top is at y = top, from x0 to x1."""
    kids = []
    for i, x in enumerate(range(int(x0), int(x1))):
        kids.append(sprite("g%d" % i, "ground/grass_tile", [x + 0.5 - (x0 + x1) / 2, -0.5, 0]))
    n = 0
    x = x0
    while x < x1:
        y = -1
        while y > -depth:
            kids.append(sprite("d%d" % n, "ground/dirt_tile", [x + 2 - (x0 + x1) / 2, y - 2, 0], [4, 4, 1]))
            n += 1
            y -= 4
        x += 4
    return {"name": name, "layer": 11, "position": [(x0 + x1) / 2, top, 0],
            "components": [{"type": "BoxCollider", "size": [x1 - x0, depth, 1], "center": [0, -depth / 2, 0], "friction": 0.8}],
            "children": kids}


def column(name, x, y0, h, sprite_name="obstacles/crate"):
    kids = [sprite("b%d" % i, sprite_name, [0, i + 0.5, 0], None, "Default", 1) for i in range(h)]
    return {"name": name, "layer": 11, "position": [x, y0, 0],
            "components": [{"type": "BoxCollider", "size": [1, h, 1], "center": [0, h / 2, 0], "friction": 0.5}],
            "children": kids}


def crate(name, x, y):
    return {"name": name, "position": [x, y, 0], "components": [
        {"type": "SpriteRenderer", "sprite": "obstacles/crate", "sortingLayerName": "Default", "sortingOrder": 1},
        {"type": "BoxCollider", "size": [1, 1, 1], "friction": 0.6}]}


def pyramid(prefix, x, y, rows):
    out = []
    for r in range(rows):
        for c in range(rows - r):
            out.append(crate("%s%d_%d" % (prefix, r, c), x + c + r * 0.5, y + 0.5 + r))
    return out


def ramp(name, x, y, sx=1.0, sy=1.0, flip=False):
    pts = [[-0.96, 0.04], [0.96, 0.04], [0.96, 0.9]]
    n = {"name": name, "layer": 11, "position": [x, y, 0], "scale": [(-sx if flip else sx), sy, 1], "components": [
        {"type": "SpriteRenderer", "sprite": "obstacles/ramp", "sortingLayerName": "Default", "sortingOrder": 1},
        {"type": "PolygonCollider", "points": pts, "friction": 0.4}]}
    return n


def platform(name, x, y, w=3.0):
    return {"name": name, "layer": 11, "position": [x, y, 0], "scale": [w / 3, 1, 1], "components": [
        {"type": "SpriteRenderer", "sprite": "ground/platform", "sortingLayerName": "Default", "sortingOrder": 1},
        {"type": "BoxCollider", "size": [3, 0.5, 1], "friction": 0.6}]}


def peg(name, x, y, r=0.5):
    return {"name": name, "position": [x, y, 0], "scale": [r * 2, r * 2, 1], "components": [
        {"type": "SpriteRenderer", "sprite": "obstacles/bumper", "sortingLayerName": "Default", "sortingOrder": 1},
        {"type": "SphereCollider", "radius": 0.5, "bounciness": 0.6, "friction": 0.2}]}


def pegboard(prefix, x0, y0, cols, rows, dx=3.0, dy=2.6):
    out = []
    for r in range(rows):
        for c in range(cols):
            out.append(peg("%s%d_%d" % (prefix, r, c), x0 + c * dx + (dx / 2 if r % 2 else 0), y0 + r * dy))
    return out


def bg_rect(name, x0, y0, x1, y1):
    """A rectangle the background decorations are scattered into (hidden in play)."""
    return {"name": name, "position": [(x0 + x1) / 2, (y0 + y1) / 2, 14], "scale": [x1 - x0, y1 - y0, 1], "components": [
        {"type": "SpriteRenderer", "sprite": "ground/dirt_tile", "sortingLayerName": "Background", "sortingOrder": -9,
         "color": [1, 1, 1, 0.2]},
        {"type": "BGInit"}]}


def level_map(name, max_score, world, parts, x_end=80, start_marker=None):
    kids = [background(world, -30, x_end + 20)]
    kids += [bg_rect("BgArea0", -20, 14, x_end * 0.5, 22), bg_rect("BgArea1", x_end * 0.4, 12, x_end + 10, 21),
             bg_rect("BgArea2", -10, 5, x_end, 11)]
    kids.append(column("WallLeft", -22.5, 0, 16))
    kids += parts
    kids.append(column("WallRight", x_end + 0.5, 0, 22))
    cfg = {"type": "MapConfigScript", "maxScore": max_score, "modePlay": "Normal", "modeBreakCar": "Normal"}
    if start_marker:
        kids.append({"name": "PosStart", "position": start_marker})
        cfg["posStart"] = "PosStart"
    return {"name": name, "components": [cfg], "children": kids}


def flat(x_end=80):
    return [ground("Ground", -26, x_end + 2, 0)]


LEVELS = []
# 0: a flat run with a crate pyramid.
LEVELS.append((50, 0, flat() + pyramid("P", 22, 0, 3)))
# 1: a ramp, a crate wall.
LEVELS.append((55, 0, flat() + [ramp("Ramp", 12, 0, 1.5, 1.5)] + [column("Wall", 40, 0, 5)] + pyramid("P", 30, 0, 2)))
# 2: a pit with a lower floor, a tower behind it.
LEVELS.append((60, 0, [ground("Ground", -26, 28, 0), ground("PitFloor", 28, 40, -6, 6), ground("Ground2", 40, 82, 0),
                       column("Tower", 55, 0, 12)] + pyramid("P", 60, 0, 3)))
# 3: steps up and floating platforms.
LEVELS.append((62, 0, flat() + [column("Step1", 20, 0, 1), column("Step2", 21, 0, 2), column("Step3", 22, 0, 3),
                                 column("Step4", 23, 0, 4), platform("Plat1", 32, 7), platform("Plat2", 42, 10),
                                 platform("Plat3", 52, 6)] + pyramid("P", 62, 0, 3)))
# 4: a bump and a field of pegs.
LEVELS.append((65, 1, flat() + [ramp("BumpUp", 16, 0, 2, 2), ramp("BumpDown", 19.84, 0, 2, 2, flip=True)]
               + pegboard("Peg", 32, 4, 6, 4)))
# 5: a low roof to bounce under.
LEVELS.append((68, 1, flat() + [platform("Roof%d" % i, 14 + i * 3, 8.5) for i in range(9)] + pyramid("P", 45, 0, 4)))
# 6: two pits and crate stacks.
LEVELS.append((70, 1, [ground("Ground", -26, 18, 0), ground("Pit1", 18, 26, -5, 5), ground("Mid", 26, 40, 0),
                        ground("Pit2", 40, 50, -7, 7), ground("Ground2", 50, 82, 0)]
               + pyramid("A", 30, 0, 3) + pyramid("B", 58, 0, 4)))
# 7: a high tower and a sunken floor behind it.
LEVELS.append((72, 1, [ground("Ground", -26, 32, 0), column("Tower", 32.5, 0, 14), ground("Low", 33, 82, -3, 5)]
               + [platform("Ledge", 24, 9)] + pyramid("P", 50, -3, 3)))
# 8: a tall pegboard.
LEVELS.append((75, 2, flat() + pegboard("Peg", 16, 3, 8, 6, 2.8, 2.4)))
# 9: stairs down into a valley.
LEVELS.append((78, 2, [ground("Ground", -26, 14, 0)] + [ground("Stair%d" % i, 14 + i * 4, 18 + i * 4, -1.5 * (i + 1))
                                                         for i in range(5)]
               + [ground("Valley", 34, 60, -7.5, 6), ground("Rise", 60, 82, -2)] + [column("Post", 46, -7.5, 6)]))
# 10: a launch ramp, high platforms and a crate wall.
LEVELS.append((80, 2, flat() + [ramp("Launch", 10, 0, 2.5, 2.5), platform("High1", 28, 12, 4), platform("High2", 40, 15, 4),
                                  platform("High3", 52, 11, 4), column("Wall", 62, 0, 8)] + pyramid("P", 66, 0, 3)))
# 11: everything at once.
LEVELS.append((85, 2, [ground("Ground", -26, 22, 0), ground("Pit", 22, 32, -6, 6), ground("Ground2", 32, 82, 0),
                        ramp("Ramp", 8, 0, 1.5, 1.5), column("Tower", 40, 0, 10)] + pegboard("Peg", 46, 4, 5, 4)
               + pyramid("P", 66, 0, 4)))

STARS_NEEDED = [1, 1, 1, 1, 2, 1, 2, 2, 1, 2, 2, 1]


def bonus_map(name, world, parts):
    """A floating island far from the level; its PosStart lands on the ragdoll."""
    kids = [bg_rect("BgArea0", -30, 12, 30, 24), bg_rect("BgArea1", -30, -4, 30, 8)]
    kids += parts
    kids.append({"name": "PosStart", "position": [-16, 14, 0]})
    return {"name": name, "components": [{"type": "MapConfigScript", "maxScore": 0, "posStart": "PosStart"}], "children": kids}


BONUS = [
    bonus_map("Bonus0", 0, [ground("Island", -24, 24, 0, 4)] + pegboard("Peg", -12, 3, 8, 3)),
    bonus_map("Bonus1", 1, [ground("Island", -24, 24, 0, 4), ramp("Ramp", -4, 0, 2, 2), column("Tower", 10, 0, 8)]
              + pyramid("P", 14, 0, 4)),
    bonus_map("Bonus2", 2, [ground("Left", -24, -4, 0, 4), ground("Right", 4, 24, -4, 4)]
              + [platform("Plat%d" % i, -2 + i * 5, 4 + (i % 2) * 3) for i in range(5)]),
]

ULTIMATE = {"name": "Ultimate", "components": [{"type": "MapConfigScript", "maxScore": 0, "posStart": "PosStart"}],
            "children": [bg_rect("BgArea0", -40, 12, 40, 26), ground("Arena", -40, 40, 0, 4), column("WallL", -40.5, 0, 20),
                         column("WallR", 40.5, 0, 20), {"name": "PosStart", "position": [-20, 6, 0]}]}


def write(path, obj):
    with open(path, "w") as f:
        json.dump(obj, f, indent=1)
        f.write("\n")


def decorations():
    """The groups that the camera's background controller scatters into each map's rectangles."""
    groups = []
    specs = [("Puffs", "bg/puff", 1.8, -5, [1, 1, 1, 0.55]), ("Sparkles", "bg/sparkle", 0.6, -4, None),
             ("Leaves", "bg/leaf", 0.7, -4, None)]
    for gname, spr, s, order, color in specs:
        kids = [sprite("%s%d" % (gname, i), spr, [0, 0, 11], [s + 0.25 * (i % 3), s + 0.25 * (i % 3), 1], "Background", order,
                       color)
                for i in range(12)]
        groups.append({"name": gname, "components": [{"type": "RadomBackground"}], "children": kids})
    return {"name": "Decorations", "components": [{"type": "Levelbackground"}], "children": groups}


def main():
    for i, (score, world, parts) in enumerate(LEVELS):
        write(os.path.join(HERE, "Level%d.json" % i), level_map("Level%d" % i, score, world, parts))
    for b in BONUS:
        write(os.path.join(HERE, b["name"] + ".json"), b)
    write(os.path.join(HERE, "Ultimate.json"), ULTIMATE)
    os.makedirs(BG_DIR, exist_ok=True)
    write(os.path.join(BG_DIR, "Decorations.json"), decorations())
    print("levels:", len(LEVELS), "stars needed:", STARS_NEEDED)


if __name__ == "__main__":
    main()
