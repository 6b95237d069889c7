#!/usr/bin/env python3
"""The level maps (content/resources/Maps/Level*.json), the bonus maps (Bonus0..2), the ultimate
map and the background decorations (content/resources/Backgrounds/Decorations.json).

A level is one row of LEVELS: its reference score, its world (sky and hill tints), the stars it
takes to unlock the next level, and its pieces. A piece is a small function below (ground,
column, crate pyramid, ramp, platform, peg board); a level map adds the background, the
decoration rectangles and the two outer walls around its pieces. Add a level by adding a row.
"""
from collections import namedtuple

from common import Layers, SortingLayers, node, sprite, write_json

MAPS = "content/resources/Maps/"
BACKGROUNDS = "content/resources/Backgrounds/"

# Per-world tints of the shared sky and hill art: calm sky blue, warm sand, dusk violet.
WORLDS = [
    {"sky": "#ffffff", "far": "#ffffff", "hill": "#ffffff"},
    {"sky": "#ffe3b8", "far": "#f2d29c", "hill": "#e9c487"},
    {"sky": "#d9c8f2", "far": "#b9a6e0", "hill": "#a592d4"},
]


def art(name, spr, pos, scale=None, layer=SortingLayers.Default, order=0, color=None):
    """An object that only draws."""
    return node(name, [sprite(spr, layer, order, color)], position=pos, scale=scale)


# ------------------------------------------------------------------ scenery

def background(world, x0, x1):
    """Sky and two rows of hills from x0 to x1, tinted for the world."""
    w = WORLDS[world]
    bg = SortingLayers.Background
    kids = [art("Sky", "bg/sky", [(x0 + x1) / 2, 12, 20], [(x1 - x0 + 60) / 1.6, 60, 1], bg, -10, w["sky"])]
    x, i = x0 - 10, 0
    while x < x1 + 10:
        kids.append(art("HillFar%d" % i, "bg/hill_far", [x, -0.5, 15], [1.2, 1.4, 1], bg, -8, w["far"]))
        x, i = x + 7, i + 1
    x, i = x0 - 8, 0
    while x < x1 + 10:
        kids.append(art("Hill%d" % i, "bg/hill", [x, -0.6, 12], None, bg, -6, w["hill"]))
        x, i = x + 9, i + 1
    return node("Background", children=kids)


def bg_rect(name, x0, y0, x1, y1):
    """A rectangle the background decorations are scattered into (hidden in play)."""
    return node(name, [sprite("ground/dirt_tile", SortingLayers.Background, -9, [1, 1, 1, 0.2]), {"type": "BGInit"}],
                position=[(x0 + x1) / 2, (y0 + y1) / 2, 14], scale=[x1 - x0, y1 - y0, 1])


# ------------------------------------------------------------------ pieces

def box_collider(size, center=None, friction=None):
    c = {"type": "BoxCollider", "size": size}
    if center is not None:
        c["center"] = center
    if friction is not None:
        c["friction"] = friction
    return c


def ground(name, x0, x1, top, depth=8):
    """A solid block of ground whose top is at y = top, from x0 to x1."""
    mid = (x0 + x1) / 2
    kids = [art("g%d" % i, "ground/grass_tile", [x + 0.5 - mid, -0.5, 0]) for i, x in enumerate(range(int(x0), int(x1)))]
    n, x = 0, x0
    while x < x1:
        y = -1
        while y > -depth:
            kids.append(art("d%d" % n, "ground/dirt_tile", [x + 2 - mid, y - 2, 0], [4, 4, 1]))
            n, y = n + 1, y - 4
        x += 4
    return node(name, [box_collider([x1 - x0, depth, 1], [0, -depth / 2, 0], 0.8)], kids,
                layer=Layers.Ground, position=[mid, top, 0])


def column(name, x, y0, h, art_name="obstacles/crate"):
    """A wall of h crates standing on y0, solid as ground."""
    kids = [art("b%d" % i, art_name, [0, i + 0.5, 0], None, SortingLayers.Default, 1) for i in range(h)]
    return node(name, [box_collider([1, h, 1], [0, h / 2, 0], 0.5)], kids, layer=Layers.Ground, position=[x, y0, 0])


def crate(name, x, y):
    """A loose crate."""
    return node(name, [sprite("obstacles/crate", SortingLayers.Default, 1), box_collider([1, 1, 1], friction=0.6)],
                position=[x, y, 0])


def pyramid(prefix, x, y, rows):
    """Loose crates stacked in rows, the bottom row starting at x on the ground at y."""
    return [crate("%s%d_%d" % (prefix, r, c), x + c + r * 0.5, y + 0.5 + r) for r in range(rows) for c in range(rows - r)]


def ramp(name, x, y, sx=1.0, sy=1.0, flip=False):
    """A wedge rising to the right (to the left when flipped)."""
    pts = [[-0.96, 0.04], [0.96, 0.04], [0.96, 0.9]]
    return node(name, [sprite("obstacles/ramp", SortingLayers.Default, 1),
                       {"type": "PolygonCollider", "points": pts, "friction": 0.4}],
                layer=Layers.Ground, position=[x, y, 0], scale=[(-sx if flip else sx), sy, 1])


def platform(name, x, y, w=3.0):
    """A floating slab w units wide."""
    return node(name, [sprite("ground/platform", SortingLayers.Default, 1), box_collider([3, 0.5, 1], friction=0.6)],
                layer=Layers.Ground, position=[x, y, 0], scale=[w / 3, 1, 1])


def peg(name, x, y, r=0.5):
    """A round bouncy bumper."""
    return node(name, [sprite("obstacles/bumper", SortingLayers.Default, 1),
                       {"type": "SphereCollider", "radius": 0.5, "bounciness": 0.6, "friction": 0.2}],
                position=[x, y, 0], scale=[r * 2, r * 2, 1])


def pegboard(prefix, x0, y0, cols, rows, dx=3.0, dy=2.6):
    """Rows of pegs, every other row shifted by half a step."""
    return [peg("%s%d_%d" % (prefix, r, c), x0 + c * dx + (dx / 2 if r % 2 else 0), y0 + r * dy)
            for r in range(rows) for c in range(cols)]


def flat(x_end=80):
    """Ground from the left wall to past the right wall."""
    return [ground("Ground", -26, x_end + 2, 0)]


# ------------------------------------------------------------------ the levels

Level = namedtuple("Level", "max_score world stars_needed pieces")

LEVELS = [
    # 0: a flat run with a crate pyramid.
    Level(50, 0, 1, flat() + pyramid("P", 22, 0, 3)),
    # 1: a ramp, a crate wall.
    Level(55, 0, 1, flat() + [ramp("Ramp", 12, 0, 1.5, 1.5)] + [column("Wall", 40, 0, 5)] + pyramid("P", 30, 0, 2)),
    # 2: a pit with a lower floor, a tower behind it.
    Level(60, 0, 1, [ground("Ground", -26, 28, 0), ground("PitFloor", 28, 40, -6, 6), ground("Ground2", 40, 82, 0),
                     column("Tower", 55, 0, 12)] + pyramid("P", 60, 0, 3)),
    # 3: steps up and floating platforms.
    Level(62, 0, 1, flat() + [column("Step1", 20, 0, 1), column("Step2", 21, 0, 2), column("Step3", 22, 0, 3),
                              column("Step4", 23, 0, 4), platform("Plat1", 32, 7), platform("Plat2", 42, 10),
                              platform("Plat3", 52, 6)] + pyramid("P", 62, 0, 3)),
    # 4: a bump and a field of pegs.
    Level(65, 1, 2, flat() + [ramp("BumpUp", 16, 0, 2, 2), ramp("BumpDown", 19.84, 0, 2, 2, flip=True)]
          + pegboard("Peg", 32, 4, 6, 4)),
    # 5: a low roof to bounce under.
    Level(68, 1, 1, flat() + [platform("Roof%d" % i, 14 + i * 3, 8.5) for i in range(9)] + pyramid("P", 45, 0, 4)),
    # 6: two pits and crate stacks.
    Level(70, 1, 2, [ground("Ground", -26, 18, 0), ground("Pit1", 18, 26, -5, 5), ground("Mid", 26, 40, 0),
                     ground("Pit2", 40, 50, -7, 7), ground("Ground2", 50, 82, 0)]
          + pyramid("A", 30, 0, 3) + pyramid("B", 58, 0, 4)),
    # 7: a high tower and a sunken floor behind it.
    Level(72, 1, 2, [ground("Ground", -26, 32, 0), column("Tower", 32.5, 0, 14), ground("Low", 33, 82, -3, 5)]
          + [platform("Ledge", 24, 9)] + pyramid("P", 50, -3, 3)),
    # 8: a tall pegboard.
    Level(75, 2, 1, flat() + pegboard("Peg", 16, 3, 8, 6, 2.8, 2.4)),
    # 9: stairs down into a valley.
    Level(78, 2, 2, [ground("Ground", -26, 14, 0)]
          + [ground("Stair%d" % i, 14 + i * 4, 18 + i * 4, -1.5 * (i + 1)) for i in range(5)]
          + [ground("Valley", 34, 60, -7.5, 6), ground("Rise", 60, 82, -2)] + [column("Post", 46, -7.5, 6)]),
    # 10: a launch ramp, high platforms and a crate wall.
    Level(80, 2, 2, flat() + [ramp("Launch", 10, 0, 2.5, 2.5), platform("High1", 28, 12, 4), platform("High2", 40, 15, 4),
                              platform("High3", 52, 11, 4), column("Wall", 62, 0, 8)] + pyramid("P", 66, 0, 3)),
    # 11: everything at once.
    Level(85, 2, 1, [ground("Ground", -26, 22, 0), ground("Pit", 22, 32, -6, 6), ground("Ground2", 32, 82, 0),
                     ramp("Ramp", 8, 0, 1.5, 1.5), column("Tower", 40, 0, 10)] + pegboard("Peg", 46, 4, 5, 4)
          + pyramid("P", 66, 0, 4)),
]

# Stars each level takes to unlock the next (read by the screens generator for the level list).
STARS_NEEDED = [lv.stars_needed for lv in LEVELS]


def level_map(name, lv, x_end=80):
    kids = [background(lv.world, -30, x_end + 20),
            bg_rect("BgArea0", -20, 14, x_end * 0.5, 22), bg_rect("BgArea1", x_end * 0.4, 12, x_end + 10, 21),
            bg_rect("BgArea2", -10, 5, x_end, 11),
            column("WallLeft", -22.5, 0, 16)]
    kids += lv.pieces
    kids.append(column("WallRight", x_end + 0.5, 0, 22))
    cfg = {"type": "MapConfigScript", "maxScore": lv.max_score, "modePlay": "Normal", "modeBreakCar": "Normal"}
    return node(name, [cfg], kids)


# ------------------------------------------------------------------ bonus and ultimate maps

def bonus_map(name, pieces):
    """A floating island far from the level; its PosStart lands on the ragdoll."""
    kids = [bg_rect("BgArea0", -30, 12, 30, 24), bg_rect("BgArea1", -30, -4, 30, 8)] + pieces
    kids.append(node("PosStart", position=[-16, 14, 0]))
    return node(name, [{"type": "MapConfigScript", "maxScore": 0, "posStart": "PosStart"}], kids)


BONUS = [
    bonus_map("Bonus0", [ground("Island", -24, 24, 0, 4)] + pegboard("Peg", -12, 3, 8, 3)),
    bonus_map("Bonus1", [ground("Island", -24, 24, 0, 4), ramp("Ramp", -4, 0, 2, 2), column("Tower", 10, 0, 8)]
              + pyramid("P", 14, 0, 4)),
    bonus_map("Bonus2", [ground("Left", -24, -4, 0, 4), ground("Right", 4, 24, -4, 4)]
              + [platform("Plat%d" % i, -2 + i * 5, 4 + (i % 2) * 3) for i in range(5)]),
]


def ultimate_map():
    return node("Ultimate", [{"type": "MapConfigScript", "maxScore": 0, "posStart": "PosStart"}], [
        bg_rect("BgArea0", -40, 12, 40, 26), ground("Arena", -40, 40, 0, 4), column("WallL", -40.5, 0, 20),
        column("WallR", 40.5, 0, 20), node("PosStart", position=[-20, 6, 0])])


def decorations():
    """The groups that the camera's background controller scatters into each map's rectangles."""
    groups = []
    specs = [("Puffs", "bg/puff", 1.8, -5, [1, 1, 1, 0.55]), ("Sparkles", "bg/sparkle", 0.6, -4, None),
             ("Leaves", "bg/leaf", 0.7, -4, None)]
    for gname, spr, s, order, color in specs:
        kids = [art("%s%d" % (gname, i), spr, [0, 0, 11], [s + 0.25 * (i % 3), s + 0.25 * (i % 3), 1],
                    SortingLayers.Background, order, color) for i in range(12)]
        groups.append(node(gname, [{"type": "RadomBackground"}], kids))
    return node("Decorations", [{"type": "Levelbackground"}], groups)


def generate():
    for i, lv in enumerate(LEVELS):
        write_json(MAPS + "Level%d.json" % i, level_map("Level%d" % i, lv))
    for b in BONUS:
        write_json(MAPS + b["name"] + ".json", b)
    write_json(MAPS + "Ultimate.json", ultimate_map())
    write_json(BACKGROUNDS + "Decorations.json", decorations())


if __name__ == "__main__":
    generate()
