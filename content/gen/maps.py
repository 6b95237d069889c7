#!/usr/bin/env python3
"""The level maps (content/resources/Maps/Level*.json), the bonus maps (Bonus0..2), the ultimate
map and the background decorations (content/resources/Backgrounds/Decorations.json).

A level is one row of LEVELS: its reference score, its world (sky and hill tints), the stars it
takes to unlock the next level, and its pieces. A piece is a small function below (ground,
column, crate pyramid, ramp, platform, stud board) or a hazard from hazards.py (saw, fan, pusher
block, bumper, pull box, wind zone, TNT, meteor, pull zone) or a turret from weapons.py. A level
map adds the backdrop (sky, two rows of hills and windmills sliding at their own speeds,
drifting clouds and birds), the decoration rectangles, the two outer walls and, when it has
hazards, the "BOX" volume that runs them. Levels 0 to 11 are built from plain pieces; from 12 on
each level brings in one hazard alone, then mixes it with the ones before. Add a level by adding
a row; place what a strike should meet on its flight with on_path().

One rule for extents: the ground and the backdrop of every level reach past the widest view the
camera can show (its values are read from Managers/Camera) anywhere it can follow the body.
"""
import json
import math
import os
import random
from collections import namedtuple

import hazards as H
import weapons as W
from common import Layers, SortingLayers, component, node, read_text, sprite, write_json

try:
    from characters import SCALE as K  # the characters' size: what stands in the levels matches it
except ImportError:
    K = 1.0

MAPS = "content/resources/Maps/"
BACKGROUNDS = "content/resources/Backgrounds/"

# Per world: the sky's tint and the hills' art (calm sky blue and green, warm sand, dusk violet).
WORLDS = [
    {"sky_art": "bg/sky", "far_art": "bg/hill_far", "hill_art": "bg/hill", "sky": "#ffffff", "far": "#ffffff", "hill": "#ffffff"},
    {"sky_art": "bg/sky_sand", "far_art": "bg/hill_far_sand", "hill_art": "bg/hill_sand", "sky": "#ffffff", "far": "#ffffff",
     "hill": "#ffffff"},
    {"sky_art": "bg/sky_dusk", "far_art": "bg/hill_far_dusk", "hill_art": "bg/hill_dusk", "sky": "#ffffff", "far": "#ffffff",
     "hill": "#ffffff"},
]


def art(name, spr, pos, scale=None, layer=SortingLayers.Default, order=0, color=None):
    """An object that only draws."""
    return node(name, [sprite(spr, layer, order, color)], position=pos, scale=scale)


def bg_rect(name, x0, y0, x1, y1):
    """A rectangle the background decorations are scattered into (hidden in play)."""
    return node(name, [sprite("ground/dirt_tile", SortingLayers.Background, -9, [1, 1, 1, 0.2]), {"type": "BGInit"}],
                position=[(x0 + x1) / 2, (y0 + y1) / 2, 14], scale=[x1 - x0, y1 - y0, 1])


# ------------------------------------------------------------------ pieces

# Walls, slabs and ramps stand on the ground's layer (bodies rest and raise dust on them) but the
# score counts a hit on them as an obstacle, not the ground.
OBSTACLE = {"type": "HitKind", "kind": "obstacle"}


def box_collider(size, center=None, friction=None):
    c = {"type": "BoxCollider", "size": size}
    if center is not None:
        c["center"] = center
    if friction is not None:
        c["friction"] = friction
    return c


def ground(name, x0, x1, top, depth=8):
    """A solid block of ground whose top is at y = top, from x0 to x1 (2-unit grass, 4-unit dirt,
    and coarser dirt below, down past the bottom of the widest view of a body lying on it)."""
    x0, x1 = round(x0), round(x1)
    mid = (x0 + x1) / 2
    kids = [art("g%d" % i, "ground/grass_tile", [x + 1 - mid, -1, 0], [2, 2, 1]) for i, x in enumerate(range(x0, x1, 2))]
    n = 0
    for tile, y0, y1 in ((4, -2, -max(depth, 10)), (8, -max(depth, 10), -(max(depth, 10) + DEEP))):
        x = x0
        while x < x1:
            y = y0
            while y > y1:
                kids.append(art("d%d" % n, "ground/dirt_tile", [x + tile / 2 - mid, y - tile / 2, 0], [tile, tile, 1]))
                n, y = n + 1, y - tile
            x += tile
    return node(name, [box_collider([x1 - x0, depth, 1], [0, -depth / 2, 0], 0.8)], kids,
                layer=Layers.Ground, position=[mid, top, 0])


def column(name, x, y0, h, art_name="obstacles/crate"):
    """A wall of h crates standing on y0, solid as ground."""
    kids = [art("b%d" % i, art_name, [0, (i + 0.5) * K, 0], [K, K, 1], SortingLayers.Default, 1) for i in range(h)]
    return node(name, [box_collider([K, h * K, 1], [0, h * K / 2, 0], 0.5), OBSTACLE], kids, layer=Layers.Ground,
                position=[x, y0, 0])


def crate(name, x, y):
    """A crate that stays put."""
    return node(name, [sprite("obstacles/crate", SortingLayers.Default, 1), box_collider([1, 1, 1], friction=0.6)],
                position=[x, y, 0], scale=[K, K, 1])


def pyramid(prefix, x, y, rows):
    """Crates stacked in rows, the bottom row starting at x on the ground at y."""
    return [crate("%s%d_%d" % (prefix, r, c), round(x + (c + r * 0.5) * K, 3), round(y + (0.5 + r) * K, 3))
            for r in range(rows) for c in range(rows - r)]


def ramp(name, x, y, sx=1.0, sy=1.0, flip=False):
    """A wedge rising to the right (to the left when flipped)."""
    pts = [[-0.96, 0.04], [0.96, 0.04], [0.96, 0.9]]
    return node(name, [sprite("obstacles/ramp", SortingLayers.Default, 1),
                       {"type": "PolygonCollider", "points": pts, "friction": 0.4}, OBSTACLE],
                layer=Layers.Ground, position=[x, y, 0], scale=[(-sx if flip else sx), sy, 1])


def platform(name, x, y, w=3.0):
    """A floating slab w units wide."""
    return node(name, [sprite("ground/platform", SortingLayers.Default, 1), box_collider([3, 0.5, 1], friction=0.6), OBSTACLE],
                layer=Layers.Ground, position=[x, y, 0], scale=[round(w / 3, 3), K, 1])


def peg(name, x, y, r=0.5):
    """A round bouncy stud (pink: it only bounces; the blue bumpers throw)."""
    return node(name, [sprite("obstacles/bumper", SortingLayers.Default, 1),
                       {"type": "SphereCollider", "radius": 0.5, "bounciness": 0.6, "friction": 0.2}],
                position=[x, y, 0], scale=[r * 2 * K, r * 2 * K, 1])


def pegboard(prefix, x0, y0, cols, rows, dx=3.0, dy=2.6):
    """Rows of studs, every other row shifted by half a step."""
    return [peg("%s%d_%d" % (prefix, r, c), x0 + c * dx + (dx / 2 if r % 2 else 0), y0 + r * dy)
            for r in range(rows) for c in range(cols)]


def turret(name, kind, x, y):
    """A level turret (Turrets/Bow, Turrets/RocketLauncher, Turrets/GunTurret) standing at (x, y)."""
    return node(name, template="Turrets/" + kind, position=[x, y, 0])


def rampart(name, x, top=36):
    """A wall of crates standing on the ground up past the top of every view: what the arrow rain
    pours from."""
    return tower(name, x, top)


def turret_on(name, kind, x, height):
    """A turret on a crate tower `height` high (nothing under it when 0), closer to the flights."""
    if height <= 0:
        return [turret(name, kind, x, 0)]
    h = max(1, round(height / K))
    return [column(name + "Tower", x, 0, h), turret(name, kind, x, h * K)]


# ------------------------------------------------------------------ how far a strike flies

# The root part's flight on open ground for the three strong strikes (x, y in world units, from
# the ragdoll's standing point at x = 0), measured in the game (a tap on the swinging bar). Levels place what a strike should
# meet on these paths; after the first contact every flight goes its own way.
PATHS = {
    0.6: [(0, 1.5), (2.5, 2.7), (6.9, 5.0), (11.0, 7.0), (15.5, 8.8), (20.0, 9.8), (24.9, 9.8), (29.1, 9.0), (33.3, 7.6),
          (37.1, 6.0), (41.2, 3.7), (45.0, 1.1), (47.7, 0.5), (53, 0.5)],
    0.8: [(0, 1.5), (4.7, 3.9), (10.1, 7.1), (16.1, 10.5), (21.9, 13.0), (28.5, 14.7), (34.1, 15.3), (39.7, 15.4),
          (44.8, 15.2), (50.4, 14.6), (55.7, 13.5), (61.6, 11.5), (66.9, 9.0), (72.6, 5.5), (77.7, 1.7), (81.0, 0.3),
          (85.4, 0.3)],
    1.0: [(0, 1.5), (6.9, 5.2), (13.8, 9.7), (21.5, 14.2), (28.9, 17.5), (36.8, 19.8), (43.4, 21.3), (50.4, 22.7),
          (57.0, 23.7), (64.4, 24.2), (71.4, 23.6), (78.6, 22.0), (84.9, 20.2), (91.5, 17.6), (97.5, 14.9), (104.0, 11.4),
          (110.1, 7.7), (116.8, 3.1), (121.7, 0.6), (132.7, 0.3)],
}


def on_path(power, x, dy=0.0):
    """The height of a `power` strike's flight at x, plus dy."""
    pts = PATHS[power]
    if x <= pts[0][0]:
        return pts[0][1] + dy
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        if x <= x1:
            return round(y0 + (y1 - y0) * (x - x0) / (x1 - x0) + dy, 2)
    return pts[-1][1] + dy


# The level's length: a full strike comes to rest about 132 units out.
X_END = 170
LEFT_WALL = -22.5


# ------------------------------------------------------------------ the camera's reach

def _camera():
    """The camera values the extents rule needs, from the camera template (Managers/Camera)."""
    cam = json.loads(read_text("content/resources/Managers/Camera.json"))
    ctl = next(c for c in cam["children"][0]["components"] if c["type"] == "CameraControl")
    return ctl["sizeOr"], ctl["sizeZoom"], ctl["offset"]


SIZE_OR, SIZE_ZOOM, CAM_OFFSET = _camera()
# The widest view: the zoom by speed reaches sizeOr - 0.5 + sizeZoom (half the height) on the 16:9
# screen; the half width is kept with a margin for the shake and the follow's lag.
HALF_H = SIZE_OR - 0.5 + SIZE_ZOOM + 1
HALF_W = HALF_H * 16 / 9 + 2
# The camera can follow the body from the left wall to the right one (plus its offset).
CAM_X = (LEFT_WALL + CAM_OFFSET[0], X_END + CAM_OFFSET[0])
# What any view can show: the ground, the backdrop and the walls reach past it.
VIEW_X = (CAM_X[0] - HALF_W, CAM_X[1] + HALF_W)
# How high the camera goes: the highest flights (a full strike's apex, a bumper's throw).
CAM_Y = (SIZE_OR - 6, 34)
# How far below a floor its dirt goes: past the bottom of the widest view of a body lying on it.
DEEP = HALF_H + 2
# The camera's rest point (where the parallax layers are laid out from); approximate is enough.
CAM_REST = (10, 6)


def layer_span(factor, cam_x=CAM_X):
    """The stretch of a backdrop layer (in its own placement) that any view can show when it
    follows `factor` of the camera's travel over cam_x."""
    lo = CAM_REST[0] + (min(cam_x[0], CAM_REST[0]) - CAM_REST[0]) * (1 - factor) - HALF_W
    hi = CAM_REST[0] + (max(cam_x[1], CAM_REST[0]) - CAM_REST[0]) * (1 - factor) + HALF_W
    return lo, hi


# ------------------------------------------------------------------ the backdrop

def parallax(factor_x, factor_y):
    return component("Parallax", factor=[factor_x, factor_y])


def background(world, x0, x1, seed=0):
    """The backdrop of a level whose camera travels from x0 to x1."""
    return backdrop(world, seed, (x0, x1))


def backdrop(world, seed, cam_x=CAM_X):
    """The sky (always behind the whole view), far and near hills that slide slower than the
    ground, drifting clouds and a few birds: three layers at different speeds, laid out for a
    camera that travels over cam_x."""
    w = WORLDS[world]
    bg = SortingLayers.Background
    rnd = random.Random(seed)
    sky_w, sky_h = 2 * HALF_W + 10, 2 * HALF_H + 10
    kids = [node("Sky", [sprite(w["sky_art"], bg, -10, w["sky"]), parallax(1, 1)], position=[CAM_REST[0], CAM_REST[1], 20],
                 scale=[round(sky_w / 1.6, 2), round(sky_h / 0.9, 2), 1])]
    layers = [("Far", w["far_art"], 0.7, 0.45, 8.0 * 1.2, [1.2, 1.4 + 0.2 * (seed % 3), 1], -8, w["far"], -0.5),
              ("Near", w["hill_art"], 0.4, 0.25, 6.0 * 1.5, [1.5, 1.5 + 0.15 * (seed % 2), 1], -6, w["hill"], -0.6)]
    for lname, spr, fx, fy, step, sc, order, tint, y in layers:
        lo, hi = layer_span(fx, cam_x)
        items = []
        x, i = lo - step, 0
        while x < hi + step:
            items.append(art("%s%d" % (lname, i), spr, [round(x + rnd.uniform(-1, 1), 2), y, 0], sc, bg, order, tint))
            x, i = x + step, i + 1
        kids.append(node(lname + "Hills", [parallax(fx, fy)], items, position=[0, 0, 15 if lname == "Far" else 12]))
    # Windmills on the far hills, their sails turning.
    lo, hi = layer_span(0.7, cam_x)
    mills = []
    for i in range(3 + seed % 3):
        mx = round(lo + (hi - lo) * (i + 0.5 + rnd.uniform(-0.3, 0.3)) / (3 + seed % 3), 2)
        mills.append(node("Mill%d" % i, position=[mx, 0.4, 0], scale=[1.1, 1.1, 1], children=[
            art("Tower", "bg/windmill", [0, 0, 0], None, bg, -7, [0.86, 0.9, 0.95, 0.9]),
            node("Sails", [sprite("bg/windmill_sails", bg, -7, [0.93, 0.95, 0.98, 0.95]), component("Rotate")],
                 position=[0, 3.7, 0])]))
    kids.append(node("Windmills", [parallax(0.7, 0.45)], mills, position=[0, 0, 14]))
    # Clouds drift right through the sky layer; birds cross it the other way.
    lo, hi = layer_span(0.85, cam_x)
    clouds = []
    n = int((hi - lo) / 5)
    for i in range(n):
        s = round(rnd.uniform(1.4, 3.4) * K, 2)
        clouds.append(art("Cloud%d" % i, "bg/cloud", [round(-(hi - lo) / 2 + (hi - lo) * (i + rnd.random()) / n, 2),
                                                      round(rnd.uniform(7, 38), 2), 0], [s, s, 1], bg, -5,
                          [1, 1, 1, round(rnd.uniform(0.75, 0.95), 2)]))
    kids.append(node("Clouds", [parallax(0.85, 0.6), component("AirFlow", speed=0.6, length=round(hi - lo, 1), alpha=0.92)],
                     clouds, position=[round((lo + hi) / 2, 2), 0, 10]))
    birds = []
    for f in range(3 + seed % 3):  # flocks of three to five
        fx, fy = rnd.uniform(-(hi - lo) / 2, (hi - lo) / 2), rnd.uniform(8, 28)
        for j in range(3 + (seed + f) % 3):
            s = round(rnd.uniform(0.9, 1.4) * K, 2)
            birds.append(art("Bird%d_%d" % (f, j), "bg/bird", [round(fx + j * 1.6 * K + rnd.uniform(-0.4, 0.4), 2),
                                                               round(fy + (j % 2) * 0.9 * K + rnd.uniform(-0.3, 0.3), 2), 0],
                             [-s, s, 1], bg, -4))
    kids.append(node("Birds", [parallax(0.8, 0.6), component("AirFlow", speed=-2.2, length=round(hi - lo, 1), alpha=1)],
                     birds, position=[round((lo + hi) / 2, 2), 0, 9]))
    return node("Background", children=kids)


def tint_alpha(color, a):
    """A "#rrggbb" tint with alpha a, as an [r, g, b, a] colour."""
    c = color.lstrip("#")
    return [round(int(c[0:2], 16) / 255, 3), round(int(c[2:4], 16) / 255, 3), round(int(c[4:6], 16) / 255, 3), a]


def balloons(points, seed=0):
    """Hot-air balloons to look at high up along a flight (no collider: scenery)."""
    rnd = random.Random(seed + 99)
    tints = ["#ffffff", "#fff1c2", "#d8ecff", "#ffe0e6"]
    return [art("Balloon%d" % i, "bg/balloon", [x, y, 6], [round(1.4 * K, 2)] * 2 + [1], SortingLayers.Background, -3,
                tints[rnd.randrange(len(tints))]) for i, (x, y) in enumerate(points)]


# ------------------------------------------------------------------ hazards in a level

def hazard_box(pieces):
    """One "BOX" volume over the whole level: its saws, fans and pusher blocks run throughout."""
    return [H.box_volume("HazardBox", LEFT_WALL, -10, X_END, 60)]


# ------------------------------------------------------------------ vehicle levels

# A vehicle level runs the other way: the ragdoll rides a vehicle from VEHICLE_START_X at the
# pusher (who stands at x = -1.45) and the strike throws it up and to the LEFT, much harder than a
# kick: on open ground the body would climb 75 units and land 340 away. So a vehicle level runs
# from the pusher to a backstop at V_FAR under a ceiling at V_ROOF, and what the flight should meet
# stands along VPATH.
VEHICLE_START_X = 30
V_FAR = -130
V_ROOF = 28
# The root part's flight after the break on open ground, measured in the game (the same for the
# cart, the car and the truck within a unit); under the ceiling the body runs on below it.
VPATH = [(3.5, 2.0), (-8.3, 9.7), (-20.9, 18.7), (-33.0, 27.4), (-46.1, 35.7)]


def on_vpath(x, dy=0.0, roof=V_ROOF):
    """The height of the flight after a vehicle breaks at x (below the ceiling), plus dy."""
    pts = VPATH
    if x >= pts[0][0]:
        return pts[0][1] + dy
    y = pts[-1][1]
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        if x >= x1:
            y = y0 + (y1 - y0) * (x - x0) / (x1 - x0)
            break
    return round(min(y, roof - 2.5 * K) + dy, 2)


def ceiling(name, x0, x1, y):
    """A roof of slabs from x0 to x1 with its underside at y."""
    mid = (x0 + x1) / 2
    kids = [art("p%d" % i, "ground/platform", [x + 1.5 - mid, 0.25, 0], None, SortingLayers.Default, 1)
            for i, x in enumerate(range(int(x0), int(x1), 3))]
    return node(name, [box_collider([x1 - x0, 1, 1], [0, 0.25, 0])], kids, layer=Layers.Ground, position=[mid, y, 0])


# A gun level is an arena: the backstop much nearer, so the body bounces about within the weapon's
# reach while the pusher fires.
G_FAR = -52
G_ROOF = 20


def vehicle_level_map(name, i, lv):
    far, roof = (G_FAR, G_ROOF) if lv.kind == "Gun" else (V_FAR, V_ROOF)
    cam = (far + CAM_OFFSET[0], VEHICLE_START_X + CAM_OFFSET[0])
    view = (cam[0] - HALF_W, cam[1] + HALF_W)
    kids = [backdrop(lv.world, i, cam),
            bg_rect("BgArea0", far, 14, 0, roof - 2), bg_rect("BgArea1", far * 0.6, 10, VEHICLE_START_X, roof - 4),
            bg_rect("BgArea2", far, 4, VEHICLE_START_X, 12),
            ground("Ground", view[0], view[1], 0),
            column("Backstop", far - 0.5, 0, int(roof / K) + 2), ceiling("Ceiling", far - 1, 6, roof),
            column("WallRight", VEHICLE_START_X + 12, 0, 14)]
    kids += lv.pieces
    if any(is_hazard(p) for p in lv.pieces):
        kids.append(H.box_volume("HazardBox", far, -10, VEHICLE_START_X + 12, 60))
    kids.append(node("Vehicle", template="Vehicles/" + lv.vehicle, position=[VEHICLE_START_X, 1.4 * K, 0]))
    cfg = {"type": "MapConfigScript", "maxScore": lv.max_score, "modePlay": "BreakCar", "modeBreakCar": lv.kind}
    return node(name, [cfg], kids)


def park_vehicle(lv):
    """A parked vehicle and its zone: once an intact body part has flown through the zone, the
    vehicle waits for the ragdoll to lie still on the ground, then drives at it. The zone starts at
    `wake` (x): a flight that never gets that far leaves the vehicle asleep."""
    x0, x1 = lv.wake, lv.park - 8
    return [node("ParkZone", [{"type": "BoxCollider", "isTrigger": True, "size": [x1 - x0, 44, 1]},
                              {"type": "TriggerCheckPlayer"}], position=[(x0 + x1) / 2, 22, 0]),
            node("Vehicle", [{"type": "CarControl", "triggerCheckPlayer": "../ParkZone"}],
                 template="Vehicles/" + lv.vehicle, position=[lv.park, 1.4 * K, 0])]


# ------------------------------------------------------------------ the levels

# mode: "Normal" (the pusher kicks) or "BreakCar" (the ragdoll rides `vehicle` at the pusher; kind
# "Gun": the pusher then fires its weapon); a Normal level may park a `vehicle` at x = `park`.
Level = namedtuple("Level", "max_score world stars_needed pieces mode kind vehicle park wake",
                   defaults=("Normal", "Normal", None, None, 30))


def _pieces(groups):
    pieces = []
    for g in groups:
        pieces += g if isinstance(g, list) else [g]
    return pieces


def L(max_score, world, stars, *groups):
    """A level row: its pieces are the concatenation of the groups."""
    return Level(max_score, world, stars, _pieces(groups))


def V(max_score, world, stars, vehicle, kind, *groups):
    """A vehicle level row: the ragdoll rides `vehicle` (a Vehicles/ template); kind "Gun" arms the
    pusher. Its pieces stand along the flight to the left (on_vpath)."""
    return Level(max_score, world, stars, _pieces(groups), "BreakCar", kind, vehicle)


def Parked(max_score, world, stars, vehicle, park, *groups, wake=30):
    """A normal level with `vehicle` parked at x = park, facing the pusher; a flight past x = wake
    sets it off."""
    return Level(max_score, world, stars, _pieces(groups), vehicle=vehicle, park=park, wake=wake)


def flat(x0=None, x1=None):
    """Ground under every view of the level."""
    return [ground("Ground", VIEW_X[0] if x0 is None else x0, VIEW_X[1] if x1 is None else x1, 0)]


def ground_from(x0, top=0, name="Ground2"):
    """Ground from x0 to past the last view, its top at `top`."""
    return ground(name, x0, VIEW_X[1], top)


def ground_to(x1, top=0, name="Ground"):
    """Ground from before the first view to x1."""
    return ground(name, VIEW_X[0], x1, top)


P6, P8, P10 = 0.6, 0.8, 1.0


def tower(name, x, top, y0=0):
    """A crate wall on y0 whose top reaches `top` (whole crates, at least one)."""
    return column(name, x, y0, max(1, math.ceil((top - y0) / K - 0.01)))


def stack(prefix, x, top, y0=0):
    """A crate pyramid on y0 whose top reaches `top`."""
    return pyramid(prefix, x, y0, max(1, math.ceil((top - y0) / K - 0.01)))


def shelf(name, x, top, w=8):
    """A floating slab centred at x whose top is at `top`."""
    return platform(name, x, round(top - 0.25 * K, 2), w)


def under(power, x, gap=0.6):
    """Just below a strike's flight at x: the body's lower half clips what tops out here."""
    return on_path(power, x, -gap)


def over(power, x, gap=0.6):
    """Just above a strike's flight at x: the body's upper half clips what hangs down to here."""
    return on_path(power, x, gap)


LEVELS = [
    # ---------------------------------------------------------------- levels without hazards
    # 0: three crate stacks, one in the way of each strike, and a shelf the full strike clips.
    L(104, 0, 1, flat(), stack("A", 37, under(P6, 39)), tower("Tower", 66, under(P8, 66)), shelf("Shelf", 48, under(P10, 48, 0.8)),
      stack("B", 104, under(P10, 106)), balloons([(60, 30)])),
    # 1: a ramp, a crate wall, a floating shelf and a far tower.
    L(94, 0, 1, flat(), ramp("Ramp", 14, 0, 2.5, 2.5), tower("Wall", 31, under(P6, 31)), shelf("Shelf", 47, under(P8, 47), 9),
      tower("Tower", 30 + 8, under(P10, 38, -2)), stack("P", 58, 4), tower("Far", 96, under(P10, 96)),
      balloons([(45, 28), (84, 33)], 1)),
    # 2: a pit with a lower floor, a tower behind it, a second pit further on.
    L(65, 0, 1, ground_to(26), ground("PitFloor", 26, 44, -6, 6), ground("Mid", 44, 88, 0),
      tower("Tower", 50, under(P6, 44, -1)), shelf("Lip", 70, under(P8, 70), 8), ground("Pit2", 88, 110, -7, 7),
      ground_from(110), shelf("Roof", 26, over(P10, 26) + 0.5 * K, 10), stack("Q", 17, under(P6, 21)), stack("P", 114, 5),
      balloons([(70, 31)], 2)),
    # 3: steps up and floating platforms at three heights, crates at the far end.
    L(57, 0, 1, flat(), [column("Step%d" % i, 20 + i * K, 0, 1 + i) for i in range(4)],
      shelf("Plat1", 30, under(P6, 30), 7), shelf("Plat2", 52, under(P8, 52), 7), shelf("Plat3", 70, under(P10, 70), 7),
      shelf("Plat4", 96, 12, 8), stack("P", 118, 5), balloons([(66, 32)], 3)),
    # 4: a bump and two fields of studs.
    L(76, 1, 2, flat(), ramp("BumpUp", 16, 0, 3, 3), ramp("BumpDown", 16 + 3.84, 0, 3, 3, flip=True),
      pegboard("Peg", 28, under(P6, 28, 4), 4, 2, 5, 4), pegboard("Peg2", 50, under(P8, 50, 2), 3, 2, 6, 4.5),
      pegboard("Peg3", 74, under(P10, 74, 3), 3, 2, 6, 4.5), balloons([(58, 32)], 4)),
    # 5: a low roof to bounce under, then a high one.
    L(59, 1, 1, flat(), [shelf("Roof%d" % i, 16 + i * 7, over(P6, 16 + i * 7, 1.2), 7) for i in range(4)],
      stack("P", 50, 4), [shelf("High%d" % i, 40 + i * 9, under(P10, 40 + i * 9, 0.2 + (i % 2)), 8) for i in range(4)],
      stack("Q", 96, 4), balloons([(40, 30), (100, 31)], 5)),
    # 6: two pits with crate stacks between and after them.
    L(65, 1, 2, ground_to(18), ground("Pit1", 18, 30, -5, 5), ground("Mid", 30, 50, 0),
      ground("Pit2", 50, 64, -7, 7), ground_from(64), stack("A", 34, under(P6, 38)), tower("Post", 60, under(P8, 60)),
      stack("B", 74, 6), shelf("Ledge", 34, under(P10, 34), 8), tower("Far", 100, 9), balloons([(86, 30)], 6)),
    # 7: a high tower with a ledge, a sunken floor behind it, crates far down.
    L(82, 1, 2, ground_to(34), tower("Tower", 34.5, under(P6, 30, -3)), ground_from(36, -3, "Low"),
      shelf("Ledge", 24, under(P8, 24), 7), shelf("Perch", 58, under(P10, 58), 8), stack("P", 64, 3, -3),
      tower("Far", 96, under(P10, 96), -3), balloons([(44, 32), (90, 30)], 7)),
    # 8: a tall field of studs across the whole flight.
    L(44, 2, 1, flat(), pegboard("Peg", 18, 4, 5, 4, 5.5, 4.2), pegboard("PegHigh", 44, under(P10, 44, 2), 4, 2, 7, 5),
      pegboard("PegFar", 86, 3, 4, 3, 6, 4), balloons([(72, 33)], 8)),
    # 9: stairs down into a valley, a post in it, a rise at the end.
    L(81, 2, 2, ground_to(16), [ground("Stair%d" % i, 16 + i * 6, 22 + i * 6, -1.5 * (i + 1)) for i in range(5)],
      ground("Valley", 46, 96, -7.5, 6), ground_from(96, -2, "Rise"), tower("Post", 58, under(P8, 58), -7.5),
      shelf("Bridge", 40, under(P10, 40), 10), shelf("Sill", 30, under(P6, 30), 6), stack("P", 104, 4, -2),
      balloons([(66, 30)], 9)),
    # 10: a launch ramp, high platforms and a crate wall.
    L(81, 2, 2, flat(), ramp("Launch", 12, 0, 3.5, 3.5), shelf("High1", 30, under(P10, 30), 6), shelf("High2", 56, 21, 7),
      shelf("High3", 78, 17, 7), tower("Wall", 44, under(P6, 44, -3)), stack("P", 70, under(P8, 72)),
      balloons([(66, 34)], 10)),
    # 11: everything at once.
    L(64, 2, 1, ground_to(24), ground("Pit", 24, 36, -6, 6), ground_from(36), ramp("Ramp", 10, 0, 2.5, 2.5),
      tower("Tower", 40, under(P6, 36, -1)), pegboard("Peg", 52, under(P8, 52, 3), 3, 2, 6, 4.5),
      shelf("Roof", 62, under(P10, 62), 10), stack("P", 100, 5), balloons([(72, 34)], 11)),

    # ---------------------------------------------------------------- one hazard at a time
    # 12: saws. One on a striped arm where the weak strike comes down, one hanging in the way of
    # the middle strike, one on a tall arm in the full strike's way, one sunk where it lands.
    L(74, 0, 1, flat(), H.saw("SawLow", 34, under(P6, 34, 1), 9, mount="pole"),
      H.saw("SawMid", 52, over(P8, 52, 1), -10, mount="hang", mount_len=14),
      H.saw("SawHigh", 72, under(P10, 72, 1.5), 10, mount="pole"),
      H.saw("SawEnd", 112, 0.6, 11, mount="base"), balloons([(52, 33)], 12)),
    # 13: fans. A rotor on a stand in each strike's way; the highest one turns against the flight,
    # two more wait on the long way down after it.
    L(76, 0, 1, flat(), H.fan("FanLow", 26, under(P6, 26, 1.5), -7),
      H.fan("FanMid", 46, under(P8, 46, 1.5), 8), H.fan("FanHigh", 60, under(P10, 60, 2), -8),
      H.fan("FanFar", 84, under(P10, 84, 2.5), 8), H.fan("FanDown", 100, under(P10, 100, 1.5), -7),
      stack("P", 112, 3), balloons([(70, 34), (92, 31)], 13)),
    # 14: saws and fans together: a fan throws the body at a saw.
    L(78, 0, 2, flat(), H.fan("Fan1", 18, under(P10, 18, 2.5), -8), H.saw("Saw1", 38, under(P6, 38, 0.5), 10),
      H.saw("Saw2", 44, over(P8, 44, 1), -10, mount="hang", mount_len=10),
      H.fan("Fan2", 62, under(P8, 62, 1), 7), H.saw("Saw3", 84, under(P10, 84, 1), 11),
      H.saw("SawEnd", 110, 0.6, 12, mount="base"), balloons([(64, 34)], 14)),
    # 15: pusher blocks sliding across each strike's path.
    L(234, 1, 1, flat(), H.push_block("Block1", (34, 1.2 * K), (34, 5.5), 0.2, 0.8),
      H.push_block("Block2", (36, under(P8, 36, 1)), (56, under(P8, 56, 1)), 0.1, 1.0),
      H.push_block("Block3", (46, 24), (66, 24), 0.1, 1.2), H.push_block("Block4", (92, 3), (92, 20), 0.3, 1.4),
      stack("P", 114, 5), balloons([(72, 33)], 15)),
    # 16: bumpers, bright and bouncy, in a loose arch over the flight.
    L(70, 1, 1, flat(), H.bumper("B1", 24, under(P6, 24, 1)), H.bumper("B2", 36, under(P8, 36, 1)),
      H.bumper("B3", 42, over(P6, 42, 1)), H.bumper("B4", 50, under(P10, 50, 1.5)),
      H.bumper("B5", 70, over(P8, 70, 2)), H.bumper("B6", 92, under(P10, 92, 0)),
      H.bumper("B7", 116, 3), balloons([(58, 34)], 16)),
    # 17: blocks, bumpers and saws: bounced from a bumper into a sliding block's path and a saw.
    L(141, 1, 2, flat(), H.bumper("B1", 18, under(P8, 18, 2)),
      H.push_block("Block1", (34, 1.2 * K), (34, 14), 0.2, 0.8), H.saw("Saw1", 44, under(P6, 44, -2), 10),
      H.bumper("B2", 56, under(P10, 56, 1.5)), H.push_block("Block2", (66, 22), (86, 22), 0.3, 1.0),
      H.saw("Saw2", 78, under(P10, 78, 1.5), -11), H.saw("SawEnd", 108, 0.6, 12, mount="base"),
      balloons([(70, 34)], 17)),
    # 18: pull boxes: a touch pulls the body in against them.
    L(94, 2, 1, flat(), H.pull_box("Pull1", 30, under(P6, 30, 1)), H.pull_box("Pull2", 44, under(P8, 44, 1)),
      H.pull_box("Pull3", 62, under(P10, 62, 1.2)), H.pull_box("Pull4", 100, 2 * K), tower("Post", 78, 4),
      balloons([(48, 33)], 18)),
    # 19: wind: a tailwind carries the body on, an updraft lifts it, a headwind stops it.
    L(78, 2, 1, flat(), H.wind_zone("Tail", 28, 9, 20, 14, (1, 0), 1.5, 26), stack("P", 50, 6), tower("Gate", 42, under(P8, 42, -1.5)),
      H.wind_zone("Lift", 62, 12, 14, 22, (0, 1), 1.2, 18), shelf("Lid", 62, 26, 12), stack("R", 70, under(P8, 72, -2)), tower("Back", 84, 9),
      H.wind_zone("Head", 96, 14, 22, 26, (-1, 0), 1.4, 20), stack("Q", 108, 5), balloons([(80, 33)], 19)),
    # 20: wind, fans and pull boxes: a gust throws the body through rotors onto pull boxes.
    L(67, 2, 2, flat(), H.pull_box("Pull1", 30, under(P6, 30, 0.5)), H.fan("Fan1", 34, under(P8, 34, 1.5), -8),
      H.fan("Fan2", 44, under(P10, 44, 2), 9), H.wind_zone("Gust", 62, 9, 18, 14, (1, 0.5), 1.4, 24),
      H.wind_zone("Down", 86, 16, 14, 24, (0, -1), 1.5, 20), H.pull_box("Pull2", 86, 2 * K),
      H.pull_zone("Vortex", 72, 20, 4 * K, 0.5), H.pull_box("Pull3", 72, 20), balloons([(64, 35)], 20)),
    # 21: TNT: crates that go off when struck hard.
    L(103, 0, 1, flat(), H.tnt("Tnt1", 38, 6), H.tnt("Tnt2", 41, 6, big=False), shelf("Shelf", 52, under(P8, 52, 1.6 * K), 7),
      H.tnt("Tnt3", 52, under(P8, 52, 1.6 * K) + 2), stack("S", 66, under(P8, 68)), shelf("Shelf2", 64, under(P10, 64, 2.2 * K), 7),
      H.tnt("Tnt4", 64, under(P10, 64, 2.2 * K) + 2),
      H.tnt("Tnt5", 96, 6), H.tnt("Tnt6", 100, 6, big=False), H.tnt("Tnt7", 118, 6), balloons([(76, 34)], 21)),
    # 22: TNT with saws and bumpers: a bumper throws the body back onto the crates.
    L(91, 0, 2, flat(), H.bumper("B1", 30, under(P6, 30, 1)), H.tnt("Tnt1", 40, 6), H.tnt("Tnt2", 43, 6),
      H.saw("Saw1", 48, under(P8, 48, 1), 10), shelf("Shelf", 56, under(P10, 56, 2.2 * K), 7),
      H.tnt("Tnt3", 56, under(P10, 56, 2.2 * K) + 2),
      H.tnt("Tnt4", 70, 6, big=False), H.bumper("B2", 76, under(P10, 76, 1.5)), H.saw("Saw2", 96, under(P10, 96, 1), -11),
      H.tnt("Tnt5", 112, 6), H.tnt("Tnt6", 115, 6, big=False), balloons([(60, 35)], 22)),
    # 23 .. 25: the level turrets, each alone first (bow, rocket launcher, gun), on towers near the
    # flights but out of reach of the ragdoll walking in (tests/game/weapons/turret_reach.py); 24
    # has TNT so the blasts meet the rockets.
    L(74, 1, 1, flat(), turret_on("Bow1", "Bow", 46, 4), turret_on("Bow2", "Bow", 56, 10), turret_on("Bow3", "Bow", 96, 6),
      stack("P", 42, under(P6, 42, 0)), tower("Post", 74, under(P8, 74, 0)), shelf("Shelf", 36, under(P10, 36), 7),
      balloons([(62, 34)], 23)),
    L(78, 1, 2, flat(), turret_on("Launcher1", "RocketLauncher", 52, 6), turret_on("Launcher2", "RocketLauncher", 84, 8),
      H.tnt("Tnt1", 58, 6), H.tnt("Tnt2", 61, 6, big=False), H.tnt("Tnt3", 112, 6), shelf("Shelf", 46, under(P10, 46), 7),
      balloons([(78, 34)], 24)),
    L(80, 1, 1, flat(), turret_on("Gun1", "GunTurret", 48, 6), turret_on("Gun2", "GunTurret", 72, 10),
      shelf("Shelf", 60, under(P10, 60, 0.4), 8), stack("P", 40, under(P6, 40, 0)), balloons([(70, 33)], 25)),
    # 26: meteors fall where the flight passes.
    L(60, 2, 1, flat(), H.meteor_ground(VIEW_X[0], VIEW_X[1], 0), H.meteor_drop("Meteor1", 36, 34, 22),
      H.meteor_drop("Meteor2", 62, 40, 26, (-5, -6)), H.meteor_drop("Meteor3", 104, 40, 20), stack("P", 38, under(P6, 40)),
      tower("Post", 60, under(P8, 60)), shelf("Shelf", 44, under(P10, 44), 7), balloons([(64, 36)], 26)),
    # 27: pull zones swirl the body toward their centres; meteors and pull boxes join them.
    L(77, 2, 2, flat(), H.meteor_ground(VIEW_X[0], VIEW_X[1], 0), H.pull_zone("Vortex1", 26, on_path(P6, 26), 3.5 * K, 0.6),
      tower("Post0", 40, under(P6, 40, -1)),
      H.pull_zone("Vortex2", 46, on_path(P8, 46), 4 * K, 0.5), H.pull_box("Pull1", 46, on_path(P8, 46)),
      H.pull_zone("Vortex3", 66, on_path(P10, 66), 4 * K, 0.5), H.meteor_drop("Meteor1", 86, 40, 24),
      H.stop_zone("Net", 124, 0), balloons([(48, 35)], 27)),
    # 28: turrets, TNT and wind together.
    L(160, 0, 2, flat(), H.wind_zone("Tail", 24, 9, 16, 12, (1, 0.3), 1.2, 22), turret_on("Bow1", "Bow", 46, 6),
      H.tnt("Tnt1", 52, 6), turret_on("Launcher1", "RocketLauncher", 70, 8), H.push_block("Block1", (56, 25), (76, 25), 0.4),
      turret_on("Gun1", "GunTurret", 96, 4), H.tnt("Tnt2", 110, 6, big=False), H.pull_zone("Vortex", 84, 16, 3 * K, 0.4),
      balloons([(60, 35)], 28)),
    # 29: everything at once, under an arrow rain: flights of arrows pour from the rampart at the
    # far end into the sky the body crosses (over a hundred in the air at once).
    L(127, 2, 1, flat(), rampart("Rampart", 152), W.arrow_rain("Rain", 146, 24, (1, 9), volley=True), H.meteor_ground(VIEW_X[0], VIEW_X[1], 0), H.fan("Fan1", 18, under(P8, 18, 2.5), -8),
      H.saw("Saw1", 32, under(P6, 32, 0.5), 10), H.bumper("B1", 42, under(P8, 42, 1)),
      H.push_block("Block1", (54, 4), (54, 20), 0.2, 0.6), H.pull_box("Pull1", 64, under(P10, 64, 1.2)),
      H.wind_zone("Lift", 80, 12, 12, 20, (0, 1), 1.0, 16), turret_on("Bow1", "Bow", 66, 6), H.tnt("Tnt1", 92, 6),
      turret_on("Gun1", "GunTurret", 104, 4), turret_on("Launcher1", "RocketLauncher", 118, 2),
      H.pull_zone("Vortex", 96, 20, 3 * K, 0.4), H.meteor_drop("Meteor1", 90, 40, 22),
      H.saw("SawEnd", 114, 0.6, 12, mount="base"), balloons([(76, 36)], 29)),

    # ---------------------------------------------------------------- vehicles
    # From 30 on the ragdoll also rides vehicles at the pusher (thrown up and to the left under a
    # ceiling, the levels' hazards along the way), the pusher fires its gun in the arenas of the gun
    # levels, and parked vehicles wait at the far end of normal levels to drive into the body.
    # 30: the first ride: the cart, crates, a tower and studs under the roof.
    V(202, 0, 1, "Cart", "Normal", pyramid("A", -24, 0, 3), column("Tower", -52, 0, 9),
      pegboard("Peg", -76, 8, 5, 3, 6, 4.5), pyramid("B", -104, 0, 4)),
    # 31: a truck parked at the end of the run: it drives into the ragdoll where it lies.
    Parked(260, 0, 1, "Truck", 152, flat(), ramp("Ramp", 14, 0, 2.5, 2.5), shelf("Shelf0", 40, under(P6, 40, 1.2 * K), 6),
           platform("Shelf", 70, 13, 9), shelf("Shelf2", 104, under(P10, 104, 1.2 * K), 6), balloons([(64, 33)], 31), wake=96),
    # 32: the first gun level: the car, an arena with studs up high the body bounces about in and a
    # vortex that holds it up; the floor stays clear, so the pusher's rounds reach the body.
    V(169, 1, 1, "Car", "Gun", pegboard("Peg", -46, 10, 4, 2, 8, 4.4), H.pull_zone("Vortex1", -30, 9, 4 * K, 0.5)),
    # 33: saws, bumpers and TNT in a new order: bounced off bumpers between saws onto the crates.
    L(80, 1, 2, flat(), H.bumper("B1", 24, on_path(P6, 24, 0)), H.saw("Saw1", 42, on_path(P8, 42, -1), 10),
      H.tnt("Tnt1", 56, 6), H.bumper("B2", 70, on_path(P10, 70, 2)), H.saw("Saw2", 86, on_path(P10, 86, 1), -11),
      H.tnt("Tnt2", 104, 6, big=False), H.saw("SawEnd", 124, 0.6, 12, mount="base"), balloons([(66, 35)], 33)),
    # 34: the truck's ride through saws on the climb and bumpers under the roof.
    V(170, 1, 2, "Truck", "Normal", H.saw("Saw1", -12, on_vpath(-12, 1), -10),
      H.saw("Saw2", -26, on_vpath(-26, -1), 11, mount="hang", mount_len=6),
      H.bumper("B1", -44, on_vpath(-44, -2)), H.bumper("B2", -60, on_vpath(-60, -4)),
      H.saw("SawEnd", -92, 0.6, 12, mount="base"), pyramid("A", -116, 0, 3)),
    # 35: a gun level for the cart: fans up high whirl the body round the arena.
    V(142, 0, 1, "Cart", "Gun", H.fan("Fan1", -16, 16, 8, stand=False), H.fan("Fan2", -42, 6, -8, stand=False),
      pegboard("Peg", -48, 9, 2, 2, 7, 5)),
    # 36: a car parked behind saws and fans: what the flight leaves of the body, it runs over.
    Parked(205, 2, 1, "Car", 150, flat(), H.fan("Fan1", 30, on_path(P8, 30, -2), -8),
           H.saw("Saw1", 52, on_path(P6, 52, 0.5), 10), H.saw("Saw2", 84, on_path(P10, 84, -1), -10, mount="hang",
                                                                mount_len=10),
           balloons([(70, 34)], 36), wake=60),
    # 37: the car under a roof of TNT and sliding blocks.
    V(228, 2, 2, "Car", "Normal", H.push_block("Block1", (-16, 3 * K), (-16, on_vpath(-16, 3))),
      H.tnt("Tnt1", -38, 20), H.tnt("Tnt2", -42, 20, big=False), platform("Shelf", -40, 17, 8),
      H.push_block("Block2", (-58, 8), (-74, 8), 0.3, 0.8), H.tnt("Tnt3", -96, 6), H.tnt("Tnt4", -100, 6, big=False),
      pyramid("A", -120, 0, 3)),
    # 38: turrets and wind: a tailwind carries the body past bows and a gun, a headwind stops it.
    L(78, 2, 1, flat(), H.wind_zone("Tail", 26, 9, 18, 12, (1, 0.2), 1.3, 24), turret_on("Bow1", "Bow", 50, 8),
      H.bumper("B1", 62, on_path(P10, 62, 2)), turret_on("Gun1", "GunTurret", 82, 10),
      H.saw("Saw1", 92, on_path(P10, 92, 2), 10), H.wind_zone("Head", 108, 12, 20, 22, (-1, 0), 1.4, 20),
      turret_on("Bow2", "Bow", 120, 4), pyramid("A", 96, 0, 2), balloons([(70, 34)], 38)),
    # 39: a gun level for the truck: TNT stacked in the arena goes off around the body.
    V(263, 0, 2, "Truck", "Gun", H.tnt("Tnt1", -28, 6), H.tnt("Tnt2", -40, 6), H.tnt("Tnt3", -47, 6, big=False),
      H.bumper("B1", -36, 15), pegboard("Peg", -48, 7, 2, 2, 6, 5)),
    # 40: pull boxes and pull zones drag the body onto saws.
    L(47, 0, 2, flat(), H.pull_zone("Vortex1", 32, on_path(P6, 32, 1), 3.5 * K, 0.6), H.saw("Saw1", 40, 3, 10, mount="base"),
      H.pull_box("Pull1", 60, on_path(P8, 60, 0)), H.saw("Saw2", 66, on_path(P8, 66, -3), -11),
      H.pull_zone("Vortex2", 90, on_path(P10, 90, 2), 4 * K, 0.5), H.saw("Saw3", 98, on_path(P10, 98, 0), 10),
      H.stop_zone("Net", 126, 0), balloons([(58, 35)], 40)),
    # 41: the cart through a wind tunnel: a gust along the roof drives the body at a row of saws.
    V(137, 1, 1, "Cart", "Normal", H.wind_zone("Gust", -40, 22, 24, 8, (-1, 0), 1.6, 28),
      H.saw("Saw1", -20, on_vpath(-20, 0), 10), H.saw("Saw2", -64, 20, -11, mount="hang", mount_len=6),
      H.saw("Saw3", -84, 14, 10, mount="hang", mount_len=12), H.fan("Fan1", -104, 6, -8),
      H.saw("SawEnd", -120, 0.6, 12, mount="base")),
    # 42: a truck parked past the turrets: shot at in flight, run over where it lands.
    Parked(320, 1, 2, "Truck", 154, flat(), turret("Bow1", "Bow", 46, 0), turret_on("Launcher1", "RocketLauncher", 60, 6),
           H.bumper("B1", 66, on_path(P10, 66, -1)), shelf("Shelf", 100, under(P10, 100, 2.2 * K), 3),
           H.tnt("Tnt1", 100, under(P10, 100, 2.2 * K) + 2), balloons([(80, 34)], 42), wake=60),
    # 43: a gun level for the car: saws and a vortex that holds the body where the pusher aims.
    V(205, 2, 2, "Car", "Gun", H.saw("Saw1", -20, 15, 10, mount="hang", mount_len=5),
      H.pull_zone("Vortex1", -36, 9, 4 * K, 0.5), H.saw("Saw2", -47, 7, -11, mount="pole"), H.bumper("B1", -30, 16)),
    # 44: everything of the hazard levels, thicker.
    L(96, 2, 1, flat(), H.fan("Fan1", 18, on_path(P8, 18, -3), -8), H.saw("Saw1", 30, on_path(P6, 30, 0), 10),
      H.push_block("Block1", (44, 4), (44, 16), 0.2, 0.6), H.bumper("B1", 56, on_path(P10, 56, 2)),
      H.tnt("Tnt1", 66, 6), H.pull_box("Pull1", 76, on_path(P10, 76, 1)), turret_on("Gun1", "GunTurret", 90, 10),
      H.wind_zone("Lift", 98, 12, 12, 20, (0, 1), 1.0, 16), H.saw("Saw2", 108, on_path(P10, 108, 2), -10),
      H.tnt("Tnt2", 122, 6, big=False), balloons([(72, 36)], 44)),
    # 45: the truck through fans and TNT with a pull zone over the landing.
    V(160, 0, 2, "Truck", "Normal", H.fan("Fan1", -14, on_vpath(-14, 0), 8), H.fan("Fan2", -30, on_vpath(-30, -1), -8),
      H.tnt("Tnt1", -48, 20), platform("Shelf", -48, 17, 7), H.pull_zone("Vortex1", -80, 10, 4 * K, 0.5),
      H.tnt("Tnt2", -86, 6), H.tnt("Tnt3", -92, 6, big=False), H.saw("SawEnd", -112, 0.6, 12, mount="base")),
    # 46: a cart parked at the end of a gauntlet of bumpers and TNT.
    Parked(222, 0, 1, "Cart", 150, flat(), H.bumper("B1", 28, on_path(P6, 28, 0)), H.bumper("B2", 50, on_path(P8, 50, 0)),
           shelf("Shelf1", 64, under(P8, 64, 2.2 * K), 5), H.tnt("Tnt1", 64, under(P8, 64, 2.2 * K) + 2),
           H.bumper("B3", 82, on_path(P10, 82, -1)), shelf("Shelf2", 102, under(P10, 102, 2.2 * K), 7),
           H.tnt("Tnt2", 100, under(P10, 102, 2.2 * K) + 2), H.tnt("Tnt3", 104, under(P10, 102, 2.2 * K) + 2, big=False), balloons([(60, 35)], 46)),
    # 47: the car down a gauntlet of blades and sliding blocks.
    V(132, 1, 2, "Car", "Normal", H.saw("Saw1", -10, on_vpath(-10, 0), 10),
      H.push_block("Block1", (-24, 6), (-24, on_vpath(-24, 2)), 0.2, 0.6),
      H.saw("Saw2", -36, 22, -11, mount="hang", mount_len=4), H.push_block("Block2", (-50, 20), (-70, 20), 0.3, 0.8),
      H.saw("Saw3", -78, 12, 10, mount="hang", mount_len=14), H.saw("Saw4", -96, 0.6, 12, mount="base"),
      H.bumper("B1", -110, 6), H.saw("SawEnd", -122, 0.6, 12, mount="base")),
    # 48: turrets, wind and saws: the busiest sky of the normal levels.
    L(119, 1, 2, flat(), turret_on("Bow1", "Bow", 46, 8), H.wind_zone("Tail", 30, 12, 14, 12, (1, 0.3), 1.2, 22),
      H.saw("Saw1", 58, on_path(P10, 58, 2), 10), turret_on("Launcher1", "RocketLauncher", 74, 10),
      turret_on("Gun1", "GunTurret", 98, 8), H.saw("Saw2", 90, on_path(P10, 90, 2), -11), turret_on("Bow2", "Bow", 118, 4),
      H.tnt("Tnt1", 128, 6), balloons([(64, 36)], 48)),
    # 49: the last ride: the truck and the pusher's gun in an arena of everything.
    V(291, 2, 2, "Truck", "Gun", H.saw("Saw1", -16, 14, 10, mount="hang", mount_len=6),
      H.fan("Fan1", -30, 14, -8, stand=False), H.bumper("B1", -44, 16), platform("Shelf1", -37, 11, 5),
      H.tnt("Tnt1", -37, 14), H.pull_zone("Vortex1", -40, 7, 3.5 * K, 0.5), H.saw("Saw2", -47, 7, -11, mount="pole"),
      platform("Shelf2", -23, 9, 4), H.tnt("Tnt2", -23, 12, big=False)),
]

# Stars each level takes to unlock the next (read by the screens generator for the level list).
STARS_NEEDED = [lv.stars_needed for lv in LEVELS]


def level_map(name, i, lv):
    if lv.mode == "BreakCar":
        return vehicle_level_map(name, i, lv)
    kids = [backdrop(lv.world, i),
            bg_rect("BgArea0", -20, 16, X_END * 0.5, 30), bg_rect("BgArea1", X_END * 0.4, 14, X_END + 10, 30),
            bg_rect("BgArea2", -10, 6, X_END, 14),
            column("WallLeft", LEFT_WALL, 0, 14)]
    kids += lv.pieces
    if any(is_hazard(p) for p in lv.pieces):
        kids += hazard_box(lv.pieces)
    kids.append(column("WallRight", X_END + 0.5, 0, 14))
    if lv.vehicle:
        kids += park_vehicle(lv)
    cfg = {"type": "MapConfigScript", "maxScore": lv.max_score, "modePlay": "Normal", "modeBreakCar": "Normal"}
    return node(name, [cfg], kids)


def is_hazard(n):
    t = n.get("template", "")
    return t.startswith("Hazards/") or any(c.get("type") == "HitKind" for c in n.get("components", []))

# ------------------------------------------------------------------ bonus and ultimate maps

def bonus_map(name, pieces, world=0):
    """A floating island far from the level; its PosStart lands on the ragdoll. Its own backdrop
    goes with it (the level's is hidden meanwhile)."""
    seed = int(name[len("Bonus"):]) + 40
    kids = [background(world, -30, 30, seed),
            bg_rect("BgArea0", -30, 12, 30, 24), bg_rect("BgArea1", -30, -4, 30, 8)] + pieces
    kids.append(node("PosStart", position=[-16, 14, 0]))
    return node(name, [{"type": "MapConfigScript", "maxScore": 0, "posStart": "PosStart"}], kids)


BONUS = [
    bonus_map("Bonus0", [ground("Island", -24, 24, 0, 4)] + pegboard("Peg", -12, 3, 8, 3)),
    bonus_map("Bonus1", [ground("Island", -24, 24, 0, 4), ramp("Ramp", -4, 0, 2, 2), column("Tower", 10, 0, 8)]
              + pyramid("P", 14, 0, 4), world=1),
    bonus_map("Bonus2", [ground("Left", -24, -4, 0, 4), ground("Right", 4, 24, -4, 4)]
              + [platform("Plat%d" % i, -2 + i * 5, 4 + (i % 2) * 3) for i in range(5)], world=2),
]


# The ultimate attack's arena: a closed hall of crates at dusk, wider and taller than the widest
# view, so that a body the giant throws at full speed bounces about in sight. It is placed so that
# its PosStart lands on the flying body, wherever that is: its backdrop is fixed to it (no layer
# slides with the camera) and reaches past any view from inside.
ULT_W, ULT_H = 100, 48


def ultimate_map():
    half = ULT_W / 2
    rnd = random.Random(7)
    bg = SortingLayers.Background
    sky_w, sky_h = ULT_W + 2 * HALF_W + 20, ULT_H + 2 * HALF_H + 20
    back = [art("Sky", "bg/sky_dusk", [0, ULT_H / 2, 20], [round(sky_w / 1.6, 2), round(sky_h / 0.9, 2), 1], bg, -10)]
    for i, x in enumerate(range(int(-half - HALF_W), int(half + HALF_W), 10)):
        back.append(art("Far%d" % i, "bg/hill_far_dusk", [x + rnd.uniform(-2, 2), -0.5, 15], [1.8, 2.2, 1], bg, -8))
    for i, x in enumerate(range(int(-half - HALF_W), int(half + HALF_W), 12)):
        back.append(art("Near%d" % i, "bg/hill_dusk", [x + rnd.uniform(-2, 2), -0.6, 12], [2.2, 2.0, 1], bg, -6))
    for i in range(10):
        sc = round(rnd.uniform(1.6, 3.2) * K, 2)
        back.append(art("Cloud%d" % i, "bg/cloud", [round(rnd.uniform(-half, half), 2), round(rnd.uniform(14, ULT_H - 4), 2), 10],
                        [sc, sc, 1], bg, -5, [1, 0.92, 0.95, 0.8]))
    rows = int(round(ULT_H / K))
    ceiling = node("Ceiling", [box_collider([ULT_W + 2 * K, K, 1], [0, K / 2, 0], 0.5)],
                   [art("c%d" % i, "obstacles/crate", [round(-half - K / 2 + (i + 0.5) * K, 3), K / 2, 0], [K, K, 1],
                        SortingLayers.Default, 1) for i in range(int(ULT_W / K) + 2)],
                   layer=Layers.Ground, position=[0, rows * K, 0])
    backing = node("Bounds", [box_collider([8, ULT_H + 30, 1], [-half - 4 - K, ULT_H / 2, 0]),
                              box_collider([8, ULT_H + 30, 1], [half + 4 + K, ULT_H / 2, 0]),
                              box_collider([ULT_W + 30, 8, 1], [0, rows * K + K + 4, 0])], layer=Layers.Ground)
    return node("Ultimate", [{"type": "MapConfigScript", "maxScore": 0, "posStart": "PosStart"}], [
        node("Backdrop", children=back),
        bg_rect("BgArea0", -half, 14, half, ULT_H - 6), bg_rect("BgArea1", -half, 4, half, 12),
        ground("Arena", -half - HALF_W - 10, half + HALF_W + 10, 0),
        column("WallL", -half - K / 2, 0, rows), column("WallR", half + K / 2, 0, rows), ceiling, backing,
        node("PosStart", position=[-half + 30, 12, 0])])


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
        write_json(MAPS + "Level%d.json" % i, level_map("Level%d" % i, i, lv))
    for b in BONUS:
        write_json(MAPS + b["name"] + ".json", b)
    write_json(MAPS + "Ultimate.json", ultimate_map())
    write_json(BACKGROUNDS + "Decorations.json", decorations())


if __name__ == "__main__":
    generate()
