#!/usr/bin/env python3
"""The vehicles: for each one its template (content/resources/Vehicles/<Name>.json), its seat
preview (<Name>P.json), its break animation (content/animations/Vehicles/<Name>Break.controller.json),
its piece art (content/art/vehicles/<name>/*.svg) and its engine loop (content/sounds/engine_<name>.json).

Every vehicle faces -x: it drives from its start point at the pusher, who stands to its left. Its
pieces are listed in the order the game keeps them; the two wheels come last (rear, then front).
Shapes are written at unit size and scaled by SCALE (the characters' size) on the way out; masses
are not scaled."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from common import Layers, SortingLayers, write_json, write_text  # noqa: E402

LAYER = {"VehicleHurt": Layers.VehicleHurt}
SORT = {"Vehicle": SortingLayers.Vehicle}
OUTLINE = "#2a2438"
# Every length of a vehicle is multiplied by this: the vehicles keep their size to the riders.
try:
    from characters import SCALE  # noqa: E402  the vehicles keep their size to the riders
except ImportError:
    SCALE = 1.0
# About where the front of every vehicle is (unit size, from its root): the pusher's kick meets it.
FRONT_X = -2.5
# Wheel motor speed (degrees per second): positive turns a wheel counter-clockwise, rolling the
# vehicle toward -x, at the pusher.
WHEEL_SPEED = 2000
# A flung piece is pulled at the ragdoll with this force per unit of distance and per unit of its
# mass (so every piece homes alike): about 40 per second squared for each unit it is off.
HOMING = 40


# ----------------------------------------------------------------------------- art

class Art:
    """Shapes in the piece's own frame (world units, y up); written out as one SVG whose pivot is
    the piece's origin. Shapes are drawn in order; `line` is the outline width in world units."""

    def __init__(self, line=0.06):
        self.items = []
        self.line = line
        self.min = [1e9, 1e9]
        self.max = [-1e9, -1e9]

    def _grow(self, x, y, pad=0.0):
        self.min[0] = min(self.min[0], x - pad)
        self.min[1] = min(self.min[1], y - pad)
        self.max[0] = max(self.max[0], x + pad)
        self.max[1] = max(self.max[1], y + pad)

    def rect(self, x0, y0, x1, y1, fill, r=0.06, stroke=True, sw=None, opacity=None):
        self.items.append(("rect", (min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1), r), fill, stroke, sw, opacity))
        pad = (sw or self.line) if stroke else 0
        self._grow(x0, y0, pad)
        self._grow(x1, y1, pad)
        return self

    def circle(self, cx, cy, r, fill, stroke=True, sw=None, opacity=None):
        self.items.append(("circle", (cx, cy, r), fill, stroke, sw, opacity))
        pad = (sw or self.line) if stroke else 0
        self._grow(cx - r, cy - r, pad)
        self._grow(cx + r, cy + r, pad)
        return self

    def poly(self, pts, fill, stroke=True, sw=None, opacity=None):
        self.items.append(("poly", tuple(pts), fill, stroke, sw, opacity))
        pad = (sw or self.line) if stroke else 0
        for x, y in pts:
            self._grow(x, y, pad)
        return self

    def ring(self, cx, cy, r, color, sw):
        """A ring of the colour with the outline round both edges."""
        self.items.append(("ring", (cx, cy, r), OUTLINE, True, sw + 2 * self.line * 0.6, None))
        self.items.append(("ring", (cx, cy, r), color, True, sw, None))
        self._grow(cx - r, cy - r, sw + self.line)
        self._grow(cx + r, cy + r, sw + self.line)
        return self

    def line_(self, pts, color, sw):
        self.items.append(("line", tuple(pts), color, True, sw, None))
        for x, y in pts:
            self._grow(x, y, sw)
        return self

    def svg(self, note):
        x0, y0 = self.min
        x1, y1 = self.max
        k = 100 * SCALE
        w, h = (x1 - x0) * k, (y1 - y0) * k

        def X(x):
            return (x - x0) * k

        def Y(y):
            return (y1 - y) * k

        out = []
        for kind, g, fill, stroke, sw, op in self.items:
            swv = (sw if sw is not None else self.line) * k
            st = ' stroke="%s" stroke-width="%.1f" stroke-linejoin="round"' % (OUTLINE, swv) if stroke else ""
            opa = ' opacity="%g"' % op if op is not None else ""
            if kind == "rect":
                a, b, c, d, r = g
                out.append('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" rx="%.1f" fill="%s"%s%s/>'
                           % (X(a), Y(d), (c - a) * k, (d - b) * k, r * k, fill, st, opa))
            elif kind == "circle":
                cx, cy, r = g
                out.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s"%s%s/>' % (X(cx), Y(cy), r * k, fill, st, opa))
            elif kind == "ring":
                cx, cy, r = g
                out.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="none" stroke="%s" stroke-width="%.1f"/>'
                           % (X(cx), Y(cy), r * k, fill, swv))
            elif kind == "poly":
                pts = " ".join("%.1f,%.1f" % (X(x), Y(y)) for x, y in g)
                out.append('<polygon points="%s" fill="%s"%s%s/>' % (pts, fill, st, opa))
            else:
                pts = " ".join("%.1f,%.1f" % (X(x), Y(y)) for x, y in g)
                out.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="%.1f" stroke-linecap="round" '
                           'stroke-linejoin="round"/>' % (pts, fill, swv))
        pivot = (-x0 / (x1 - x0), -y0 / (y1 - y0))
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%.1f" height="%.1f" viewBox="0 0 %.1f %.1f" '
                'data-pivot="%.4f %.4f">\n  <!-- %s -->\n  %s\n</svg>\n'
                % (w, h, w, h, pivot[0], pivot[1], note, "\n  ".join(out)))


def shade(hexcol, f):
    """The colour darkened (f < 1) or lightened (f > 1)."""
    c = [int(hexcol[i:i + 2], 16) for i in (1, 3, 5)]
    if f < 1:
        c = [int(v * f) for v in c]
    else:
        c = [int(v + (255 - v) * (f - 1)) for v in c]
    return "#%02x%02x%02x" % tuple(max(0, min(255, v)) for v in c)


def panel(a, x0, y0, x1, y1, col, r=0.1):
    """A two-tone body panel: the darker base, a lighter top band, the outline on top."""
    a.rect(x0, y0, x1, y1, shade(col, 0.78), r, stroke=False)
    a.rect(x0 + 0.03, y0 + (y1 - y0) * 0.35, x1 - 0.03, y1 - 0.03, col, max(0, r - 0.03), stroke=False)
    a.rect(x0, y0, x1, y1, "none", r)
    return a


def wheel_art(r, tire="#3a3546", hub="#c9d1d9", spokes=5):
    a = Art(0.05)
    a.circle(0, 0, r, tire)
    a.circle(0, 0, r * 0.8, shade(tire, 1.25), stroke=False)
    a.circle(0, 0, r * 0.55, hub)
    for i in range(spokes):
        ang = 2 * math.pi * i / spokes
        a.line_([(0, 0), (math.cos(ang) * r * 0.5, math.sin(ang) * r * 0.5)], shade(hub, 0.6), 0.05)
    a.circle(0, 0, r * 0.18, "#e63946")
    # a white tread mark: shows the wheel turning
    a.rect(-r * 0.12, r * 0.62, r * 0.12, r * 0.92, "#f1f3f5", 0.02, stroke=False)
    return a


# ----------------------------------------------------------------------------- pieces

def S(*v):
    """Unit-size lengths at the vehicles' scale."""
    return [round(x * SCALE, 4) for x in v]


def box(cx, cy, w, h):
    return {"type": "BoxCollider", "size": S(w, h) + [1], "center": S(cx, cy) + [0], "friction": 0.6}


def circ(cx, cy, r, friction=1.2, bounce=0.0):
    return {"type": "SphereCollider", "radius": S(r)[0], "center": S(cx, cy) + [0], "friction": friction,
            "bounciness": bounce}


class Piece:
    def __init__(self, name, pos, art, colliders, mass, joint="fixed", fling=False, order=10, hinge_at=(0, 0),
                 limits=(-3, 3), power=None):
        self.name, self.pos, self.art, self.colliders, self.mass = name, pos, art, colliders, mass
        self.joint, self.fling, self.order, self.hinge_at, self.limits, self.power = \
            joint, fling, order, hinge_at, limits, power


def piece_node(vname, p):
    comps = [{"type": "Rigidbody", "mass": p.mass, "drag": 0.05, "angularDrag": 0.3},
             {"type": "CarPart", "bBreak": p.fling},
             {"type": "Collider2DManager"},
             {"type": "HitKind", "kind": "vehicle"}]
    if p.power is not None:
        comps[1]["power"] = p.power
    if p.joint == "fixed":
        comps += [{"type": "FixedJoint", "connectedBody": "../.."}, {"type": "_FixedJoint"}]
    elif p.joint == "hinge":
        comps += [{"type": "HingeJoint", "connectedBody": "../..", "anchor": S(*p.hinge_at) + [0],
                   "axis": [0, 0, 1], "useLimits": True, "limits": {"min": p.limits[0], "max": p.limits[1]}},
                  {"type": "_HingeJoint3D"}]
    else:  # wheel: free until the vehicle settles, then held by its limits, driven by its motor
        comps += [{"type": "HingeJoint", "connectedBody": "../..", "axis": [0, 0, 1], "useLimits": False,
                   "limits": {"min": -3, "max": 3}}, {"type": "_HingeJoint3D"}]
    kids = [{"name": "Art", "components": [{"type": "SpriteRenderer", "sprite": "vehicles/%s/%s" % (vname, p.name.lower()),
                                            "sortingLayerName": SORT["Vehicle"], "sortingOrder": p.order}]}]
    for i, c in enumerate(p.colliders):
        kids.append({"name": "Coll%d" % i, "layer": LAYER["VehicleHurt"], "components": [c]})
    return {"name": p.name, "layer": LAYER["VehicleHurt"], "position": S(*p.pos) + [0],
            "components": comps, "children": kids}


# ----------------------------------------------------------------------------- the cart

def cart():
    red, wood, blue, steel = "#e8553d", "#d9a05b", "#3d7be8", "#9aa5b1"
    P = []
    deck = Art()
    deck.rect(-1.75, -0.14, 1.75, 0.14, shade(wood, 0.8), 0.07, stroke=False)
    deck.rect(-1.72, -0.02, 1.72, 0.11, wood, 0.05, stroke=False)
    for x in (-1.1, -0.35, 0.4, 1.15):
        deck.line_([(x, -0.1), (x, 0.1)], shade(wood, 0.6), 0.03)
    deck.rect(-1.75, -0.14, 1.75, 0.14, "none", 0.07)
    deck.rect(-1.3, -0.3, 1.3, -0.1, red, 0.05)  # side skirt
    deck.circle(-0.3, -0.2, 0.05, "#ffffff", stroke=False)
    deck.circle(0.3, -0.2, 0.05, "#ffffff", stroke=False)
    P.append(Piece("Deck", (0, 0.15), deck, [box(0, 0, 3.5, 0.28)], 0.8, order=10))
    nose = Art()
    nose.poly([(0.15, -0.3), (-0.45, -0.22), (-0.62, 0.02), (-0.45, 0.3), (0.15, 0.38)], shade(red, 0.8), stroke=False)
    nose.poly([(0.12, -0.05), (-0.5, 0.0), (-0.44, 0.26), (0.12, 0.33)], red, stroke=False)
    nose.poly([(0.15, -0.3), (-0.45, -0.22), (-0.62, 0.02), (-0.45, 0.3), (0.15, 0.38)], "none")
    nose.circle(-0.15, 0.05, 0.15, "#ffffff", sw=0.04)
    nose.rect(-0.19, -0.04, -0.11, 0.14, OUTLINE, 0.02, stroke=False)  # a racing number "1"
    P.append(Piece("Nose", (-1.95, 0.3), nose, [box(-0.2, 0.04, 0.7, 0.6)], 0.3, fling=True, order=12, power=HOMING * 0.3))
    seat = Art()
    seat.rect(0.2, -0.15, 0.48, 0.95, shade(blue, 0.8), 0.12, stroke=False)
    seat.rect(0.24, 0.3, 0.45, 0.9, blue, 0.1, stroke=False)
    seat.rect(0.2, -0.15, 0.48, 0.95, "none", 0.12)
    seat.rect(-0.4, -0.18, 0.45, 0.06, blue, 0.08)
    seat.rect(-0.36, -0.02, 0.4, 0.03, shade(blue, 1.35), 0.02, stroke=False)
    P.append(Piece("Seat", (0.8, 0.45), seat, [box(0.02, -0.06, 0.85, 0.24), box(0.34, 0.4, 0.28, 1.1)], 0.4,
                   fling=True, order=8, power=HOMING * 0.4))
    steer = Art(0.05)
    steer.line_([(0, 0), (0.3, 0.62)], OUTLINE, 0.12)
    steer.line_([(0, 0), (0.3, 0.62)], steel, 0.06)
    steer.line_([(0.14, 0.66), (0.5, 0.66)], OUTLINE, 0.06)
    steer.ring(0.32, 0.66, 0.19, "#3a3546", 0.07)
    P.append(Piece("Steer", (-0.95, 0.3), steer, [box(0.3, 0.55, 0.35, 0.35)], 0.2, joint="hinge", fling=True, order=13,
                   power=HOMING * 0.2))
    eng = Art()
    panel(eng, -0.28, -0.22, 0.28, 0.26, steel, 0.06)
    for y in (-0.08, 0.04, 0.16):
        eng.line_([(-0.18, y), (0.18, y)], shade(steel, 0.6), 0.035)
    eng.rect(0.2, 0.05, 0.62, 0.15, "#5c667a", 0.04)  # exhaust
    eng.rect(0.55, 0.0, 0.66, 0.2, "#3a3546", 0.03)
    P.append(Piece("Engine", (1.5, 0.47), eng, [box(0, 0.02, 0.56, 0.48)], 0.5, fling=True, order=11, power=HOMING * 0.5))
    flag = Art(0.04)
    flag.line_([(0, 0), (0, 1.35)], OUTLINE, 0.07)
    flag.line_([(0, 0), (0, 1.35)], "#f1f3f5", 0.035)
    flag.poly([(0.02, 1.35), (0.62, 1.2), (0.02, 1.02)], "#ff9f1c", sw=0.04)
    P.append(Piece("Flag", (1.78, 0.3), flag, [box(0.1, 0.9, 0.2, 0.8)], 0.08, joint="hinge", order=7))
    P.append(Piece("WheelRear", (1.25, -0.1), wheel_art(0.5), [circ(0, 0, 0.5, 1.1, 0.15)], 0.6, joint="wheel", order=14))
    P.append(Piece("WheelFront", (-1.3, -0.18), wheel_art(0.42), [circ(0, 0, 0.42, 1.1, 0.15)], 0.5, joint="wheel",
                   order=14))
    return {
        "name": "Cart", "id": 1, "mass": 3.0, "com": (0, 0.1), "pieces": P,
        "ground": box(0, 0.0, 1.6, 0.14), "seat": (0.62, 1.42), "break_at": (-2.55, 0.35),
        "seats": [(0.62, 1.42), (1.45, 1.55), (-0.2, 1.4)], "maxSpeed": 46, "pitch": 0.75,
        "engine": {
            "note": "Cart engine: a small two-stroke buzzing fast and high. Loops seamlessly.",
            "seed": 91, "loop": True, "length": 0.5, "peak": -12,
            "layers": [
                {"wave": "square", "duty": 0.18, "freq": 96, "env": {"attack": 0, "sustain": 1},
                 "tremolo": {"rate": 48, "depth": 0.8}, "filters": [{"type": "lowpass", "cutoff": 1600, "q": 1.2}],
                 "drive": 1.6},
                {"wave": "saw", "freq": 192, "gain": 0.3, "env": {"attack": 0, "sustain": 1},
                 "tremolo": {"rate": 48, "depth": 0.9}, "filters": [{"type": "bandpass", "cutoff": 1400, "q": 2}]},
                {"wave": "noise", "gain": 0.25, "env": {"attack": 0, "sustain": 1}, "tremolo": {"rate": 48, "depth": 1.0},
                 "filters": [{"type": "bandpass", "cutoff": 2500, "q": 1.5}]}]},
    }


# ----------------------------------------------------------------------------- the car

def car():
    """A teal open-top roadster: long hood, a windscreen, a door that swings, chrome bumpers."""
    teal, chrome, glass, cream = "#2fa4b8", "#c9d1d9", "#bfe6f5", "#f4e9d0"
    P = []
    body = Art()
    outline = [(-2.25, -0.25), (-2.3, 0.25), (-2.05, 0.52), (-0.6, 0.6), (-0.35, 0.62), (1.35, 0.62), (1.6, 0.58),
               (2.25, 0.5), (2.3, -0.05), (2.15, -0.25)]
    body.poly(outline, shade(teal, 0.78), stroke=False)
    body.poly([(-2.2, 0.1), (-2.25, 0.25), (-2.02, 0.47), (-0.6, 0.55), (1.35, 0.57), (2.2, 0.45), (2.24, 0.1)], teal,
              stroke=False)
    body.poly(outline, "none")
    for cx, r in ((-1.45, 0.62), (1.45, 0.62)):  # wheel arches
        body.circle(cx, -0.25, r, "#3a3546", sw=0.05)
    body.rect(-2.28, -0.02, 2.28, 0.06, cream, 0.03, stroke=False)  # a cream stripe
    P.append(Piece("Body", (0, 0.05), body, [box(0, 0.18, 4.4, 0.8)], 1.2, order=10))
    hood = Art()
    hood.poly([(0.0, 0.0), (-1.65, 0.0), (-1.55, 0.18), (0.0, 0.28)], shade(teal, 0.85))
    hood.line_([(-1.45, 0.1), (-0.2, 0.18)], shade(teal, 0.6), 0.04)
    hood.rect(-0.9, 0.2, -0.6, 0.3, chrome, 0.03, sw=0.03)  # the bonnet badge
    P.append(Piece("Hood", (-0.4, 0.67), hood, [box(-0.8, 0.12, 1.6, 0.3)], 0.4, fling=True, order=12,
                   power=HOMING * 0.4))
    screen = Art(0.05)
    screen.poly([(0, 0), (0.1, 0), (0.42, 0.72), (0.32, 0.75)], OUTLINE, stroke=False)
    screen.poly([(0.08, 0.03), (0.5, 0.03), (0.62, 0.68), (0.38, 0.7)], glass, opacity=0.55)
    screen.line_([(0.2, 0.12), (0.42, 0.55)], "#ffffff", 0.04)
    P.append(Piece("Screen", (-0.35, 0.68), screen, [box(0.3, 0.35, 0.35, 0.7)], 0.2, fling=True, order=13,
                   power=HOMING * 0.2))
    door = Art()
    panel(door, 0, -0.3, 1.2, 0.32, teal, 0.08)
    door.line_([(0.05, 0.1), (1.15, 0.1)], shade(teal, 0.6), 0.03)
    door.rect(0.85, 0.13, 1.05, 0.19, chrome, 0.02, sw=0.025)  # handle
    P.append(Piece("Door", (-0.15, 0.35), door, [box(0.6, 0.01, 1.2, 0.62)], 0.35, joint="hinge", fling=True,
                   order=14, limits=(-8, 8), power=HOMING * 0.35))
    trunk = Art()
    trunk.poly([(0, 0), (0.95, -0.05), (1.0, 0.12), (0.9, 0.2), (0, 0.22)], shade(teal, 0.85))
    trunk.rect(0.7, 0.18, 1.05, 0.3, OUTLINE, 0.03, stroke=False)  # a little spoiler
    trunk.rect(0.72, 0.2, 1.03, 0.27, "#e63946", 0.02, stroke=False)
    P.append(Piece("Trunk", (1.25, 0.62), trunk, [box(0.5, 0.12, 1.0, 0.3)], 0.35, fling=True, order=12,
                   power=HOMING * 0.35))
    bf = Art(0.05)
    bf.rect(-0.22, -0.12, 0.25, 0.12, chrome, 0.08)
    bf.rect(-0.15, 0.14, 0.1, 0.34, "#fff3b0", 0.06, sw=0.04)  # headlight
    P.append(Piece("BumperFront", (-2.25, 0.05), bf, [box(0, 0.1, 0.45, 0.45)], 0.3, fling=True, order=15,
                   power=HOMING * 0.3))
    br = Art(0.05)
    br.rect(-0.22, -0.12, 0.22, 0.12, chrome, 0.08)
    br.rect(-0.08, 0.14, 0.14, 0.3, "#ff5d5d", 0.05, sw=0.04)  # taillight
    P.append(Piece("BumperRear", (2.25, 0.05), br, [box(0, 0.08, 0.44, 0.42)], 0.3, order=15))
    seat = Art()
    seat.rect(0, 0, 0.3, 0.75, "#7a4b2a", 0.12)
    seat.rect(0.05, 0.3, 0.25, 0.7, "#9b6238", 0.1, stroke=False)
    P.append(Piece("Seat", (0.95, 0.55), seat, [box(0.15, 0.37, 0.3, 0.75)], 0.25, order=6))
    P.append(Piece("WheelRear", (1.45, -0.3), wheel_art(0.55, hub=chrome, spokes=6), [circ(0, 0, 0.55, 1.2, 0.05)],
                   0.8, joint="wheel", order=16))
    P.append(Piece("WheelFront", (-1.45, -0.3), wheel_art(0.55, hub=chrome, spokes=6), [circ(0, 0, 0.55, 1.2, 0.05)],
                   0.8, joint="wheel", order=16))
    return {
        "name": "Car", "id": 2, "mass": 5.0, "com": (0, 0.0), "pieces": P,
        "ground": box(0, -0.05, 1.8, 0.16), "seat": (0.55, 1.42), "break_at": (-2.5, 0.3),
        "seats": [(0.55, 1.42), (-0.75, 1.5), (1.7, 1.66)], "maxSpeed": 50, "pitch": 0.55,
        "engine": {
            "note": "Car engine: a smooth four-cylinder hum with a soft exhaust burble. Loops seamlessly.",
            "seed": 97, "loop": True, "length": 0.5, "peak": -12,
            "layers": [
                {"wave": "saw", "freq": 70, "env": {"attack": 0, "sustain": 1}, "tremolo": {"rate": 28, "depth": 0.45},
                 "filters": [{"type": "lowpass", "cutoff": 900, "q": 1.0}], "drive": 1.2},
                {"wave": "square", "duty": 0.4, "freq": 140, "gain": 0.25, "env": {"attack": 0, "sustain": 1},
                 "tremolo": {"rate": 28, "depth": 0.6}, "filters": [{"type": "lowpass", "cutoff": 1200}]},
                {"wave": "brown", "gain": 0.4, "env": {"attack": 0, "sustain": 1}, "tremolo": {"rate": 14, "depth": 0.7},
                 "filters": [{"type": "lowpass", "cutoff": 400}]}]},
    }


# ----------------------------------------------------------------------------- the truck

def truck():
    """A big yellow pickup: a tall cab with an open window, a cargo bed with a crate and a barrel, a
    chrome exhaust stack, a roof beacon, big wheels."""
    yellow, steel, chrome, wood = "#f2b632", "#7d8797", "#c9d1d9", "#d9a05b"
    P = []
    frame = Art()
    frame.rect(-2.6, -0.2, 2.9, 0.15, "#4a4f5c", 0.06)
    frame.rect(-2.5, -0.12, 2.8, -0.02, "#6b7280", 0.03, stroke=False)
    P.append(Piece("Frame", (0, 0.1), frame, [box(0.15, -0.02, 5.5, 0.36)], 2.0, order=8))
    cab = Art()
    cab.poly([(-1.2, 0), (-1.2, 1.2), (-0.95, 1.75), (0.55, 1.75), (0.6, 0)], shade(yellow, 0.78), stroke=False)
    cab.poly([(-1.15, 0.5), (-1.15, 1.18), (-0.92, 1.68), (0.52, 1.68), (0.55, 0.5)], yellow, stroke=False)
    cab.poly([(-1.2, 0), (-1.2, 1.2), (-0.95, 1.75), (0.55, 1.75), (0.6, 0)], "none")
    cab.poly([(-0.95, 0.95), (-0.8, 1.55), (-0.05, 1.55), (-0.05, 0.95)], "#bfe6f5", opacity=0.6, sw=0.05)
    cab.rect(0.05, 0.95, 0.45, 1.55, "none", 0.05, sw=0.05)  # the open side window
    cab.rect(-0.4, 0.55, -0.1, 0.62, chrome, 0.02, sw=0.025)
    P.append(Piece("Cab", (-1.0, 0.35), cab, [box(-0.3, 0.87, 1.8, 1.75)], 1.5, order=11))
    grille = Art()
    grille.rect(-0.55, -0.35, 0.1, 0.65, shade(yellow, 0.8), 0.08)
    grille.rect(-0.48, -0.05, 0.02, 0.5, "#3a3546", 0.05, sw=0.04)
    for y in (0.05, 0.18, 0.31, 0.44):
        grille.line_([(-0.45, y), (-0.02, y)], chrome, 0.04)
    grille.rect(-0.5, 0.55, -0.2, 0.75, "#fff3b0", 0.08, sw=0.04)  # headlight
    grille.rect(-0.68, -0.45, 0.1, -0.25, chrome, 0.06)  # bumper
    P.append(Piece("Grille", (-2.05, 0.3), grille, [box(-0.28, 0.15, 0.7, 1.15)], 0.6, fling=True, order=13,
                   power=HOMING * 0.6))
    bed = Art()
    panel(bed, 0, 0, 2.55, 0.7, shade(yellow, 0.92), 0.06)
    bed.line_([(0.15, 0.35), (2.4, 0.35)], shade(yellow, 0.6), 0.035)
    P.append(Piece("Bed", (0.05, 0.35), bed, [box(1.27, 0.1, 2.55, 0.2), box(0.05, 0.35, 0.1, 0.7)], 1.0, order=12))
    crate = Art()
    crate.rect(0, 0, 0.75, 0.75, shade(wood, 0.8), 0.06, stroke=False)
    crate.rect(0.03, 0.25, 0.72, 0.72, wood, 0.05, stroke=False)
    crate.line_([(0.08, 0.08), (0.67, 0.67)], shade(wood, 0.6), 0.06)
    crate.rect(0, 0, 0.75, 0.75, "none", 0.06)
    P.append(Piece("Crate", (1.35, 0.55), crate, [box(0.37, 0.37, 0.75, 0.75)], 0.5, fling=True, order=9,
                   power=HOMING * 0.5))
    barrel = Art()
    barrel.rect(0, 0, 0.55, 0.8, "#3d7be8", 0.12)
    barrel.rect(0.06, 0.3, 0.49, 0.76, "#5e95f0", 0.1, stroke=False)
    for y in (0.18, 0.62):
        barrel.line_([(0.02, y), (0.53, y)], OUTLINE, 0.05)
    P.append(Piece("Barrel", (2.2, 0.55), barrel, [box(0.27, 0.4, 0.55, 0.8)], 0.45, fling=True, order=9,
                   power=HOMING * 0.45))
    tail = Art()
    panel(tail, -0.08, 0, 0.08, 0.72, shade(yellow, 0.85), 0.04)
    P.append(Piece("Tailgate", (2.68, 0.38), tail, [box(0, 0.36, 0.16, 0.72)], 0.25, joint="hinge", fling=True,
                   order=13, limits=(-10, 2), power=HOMING * 0.25))
    stack = Art(0.05)
    stack.rect(-0.08, 0, 0.08, 1.2, chrome, 0.04)
    stack.rect(-0.1, 1.1, 0.1, 1.28, "#3a3546", 0.03)
    P.append(Piece("Stack", (-0.25, 0.55), stack, [box(0, 0.6, 0.18, 1.2)], 0.15, fling=True, order=7,
                   power=HOMING * 0.15))
    beacon = Art(0.05)
    beacon.rect(-0.2, 0, 0.2, 0.12, "#3a3546", 0.03)
    beacon.rect(-0.14, 0.1, 0.14, 0.3, "#ff9f1c", 0.08, sw=0.04)
    P.append(Piece("Beacon", (-1.3, 2.1), beacon, [box(0, 0.15, 0.4, 0.3)], 0.1, fling=True, order=12,
                   power=HOMING * 0.1))
    P.append(Piece("WheelRear", (1.6, -0.15), wheel_art(0.78, spokes=7), [circ(0, 0, 0.78, 1.3, 0.0)], 1.0,
                   joint="wheel", order=16))
    P.append(Piece("WheelFront", (-1.55, -0.15), wheel_art(0.78, spokes=7), [circ(0, 0, 0.78, 1.3, 0.0)], 1.0,
                   joint="wheel", order=16))
    return {
        "name": "Truck", "id": 3, "mass": 16.0, "angularDrag": 6, "com": (0, 0.0), "pieces": P,
        "ground": box(0.1, -0.25, 2.0, 0.2), "seat": (0.75, 2.2), "break_at": (-2.75, 0.4),
        "seats": [(0.75, 2.2), (-1.35, 3.05), (2.0, 2.35)], "maxSpeed": 36, "pitch": 0.4,
        "engine": {
            "note": "Truck engine: a deep diesel rumble with a rattling knock. Loops seamlessly.",
            "seed": 103, "loop": True, "length": 0.5, "peak": -11,
            "layers": [
                {"wave": "square", "duty": 0.3, "freq": 38, "env": {"attack": 0, "sustain": 1},
                 "tremolo": {"rate": 16, "depth": 0.75}, "filters": [{"type": "lowpass", "cutoff": 500, "q": 1.8}],
                 "drive": 2.4},
                {"wave": "saw", "freq": 76, "gain": 0.35, "env": {"attack": 0, "sustain": 1},
                 "tremolo": {"rate": 16, "depth": 0.8}, "filters": [{"type": "lowpass", "cutoff": 700}]},
                {"wave": "noise", "gain": 0.3, "env": {"attack": 0, "sustain": 1}, "tremolo": {"rate": 32, "depth": 1.0},
                 "filters": [{"type": "bandpass", "cutoff": 900, "q": 2.5}]}]},
    }


VEHICLES = [cart, car, truck]

# The vehicle list of the game scene (VehicleManager.vehiclesData) in shop order: vehicle number
# (CarControl.idVehicle) = index + 1, the level fields 0-based. The car costs about five levels'
# coins (tools/balance/earnings.py): a player who bought every look as it came has it a level
# after it opens.
VEHICLE_LIST = [
    {"pathName": "Cart", "typeUnlock": "Coin", "valueToUnlock": 0, "levelToUnlock": 0},
    {"pathName": "Car", "typeUnlock": "Coin", "valueToUnlock": 160, "levelToUnlock": 32},
    {"pathName": "Truck", "typeUnlock": "Video", "valueToUnlock": 0, "levelToUnlock": 36},
]
# Where each of them stands once settled on the ground: its root's height above the ground
# (VehicleManager.fRangesY; the seat preview stands there, a replacement is dropped from 0.25 above).
STAND_Y = [0.9, 1.57, 1.73]


# ----------------------------------------------------------------------------- templates

def crack_art(w, h):
    a = Art(0.03)
    a.line_([(-w * 0.3, h * 0.4), (-w * 0.05, h * 0.05), (-w * 0.15, -h * 0.2), (w * 0.05, -h * 0.45)], "#ffffff", 0.06)
    a.line_([(-w * 0.05, h * 0.05), (w * 0.3, h * 0.2)], "#ffffff", 0.05)
    a.poly([(0, 0.22), (0.06, 0.06), (0.22, 0), (0.06, -0.06), (0, -0.22), (-0.06, -0.06), (-0.22, 0), (-0.06, 0.06)],
           "#ffd166", sw=0.03)
    return a


def vehicle_template(v):
    vname = v["name"].lower()
    P = v["pieces"]
    n = len(P)
    wheel_paths = ["CenterOfMass/" + P[n - 2].name, "CenterOfMass/" + P[n - 1].name]
    root = {
        "name": v["name"],
        "components": [
            {"type": "Rigidbody", "mass": v["mass"], "drag": 0.02, "angularDrag": v.get("angularDrag", 0.8)},
            {"type": "CarControl", "wheels": wheel_paths, "centerOfMass": "CenterOfMass", "animator": ".",
             "ads": ".", "posPlayer": "PosPlayer", "posBreakCar": "PosBreakCar", "idVehicle": v["id"],
             "_pitchMin": v["pitch"], "maxSpeed": v["maxSpeed"], "targetVelocity": WHEEL_SPEED},
            {"type": "Animator", "controller": "Vehicles/%sBreak" % v["name"]},
            {"type": "AudioSource", "clip": "engine_" + vname, "loop": True, "playOnAwake": False, "volume": 0},
            {"type": "HitKind", "kind": "vehicle"},
        ],
        "children": [
            {"name": "CenterOfMass", "position": S(*v["com"]) + [0],
             "children": [piece_node(vname, p) for p in P]},
            {"name": "Ground", "layer": LAYER["VehicleHurt"], "components": [v["ground"], {"type": "CarGround"}]},
            {"name": "PosPlayer", "position": S(*v["seat"]) + [0]},
            {"name": "PosBreakCar", "position": S(*v["break_at"]) + [0]},
            {"name": "Cracks", "active": False, "position": S(v["com"][0], v["com"][1] + 0.3) + [0],
             "components": [{"type": "SpriteRenderer", "sprite": "vehicles/%s/cracks" % vname,
                             "sortingLayerName": SORT["Vehicle"], "sortingOrder": 30}]},
        ],
    }
    return root


def preview_template(v):
    """The seat preview: its first child is the look, every later child a seat marker."""
    vname = v["name"].lower()
    look = {"name": "Look", "position": S(*v["com"]) + [0], "children": [
        {"name": p.name, "position": S(*p.pos) + [0], "components": [
            {"type": "SpriteRenderer", "sprite": "vehicles/%s/%s" % (vname, p.name.lower()),
             "sortingLayerName": SORT["Vehicle"], "sortingOrder": p.order}]} for p in v["pieces"]]}
    seats = [{"name": "Seat%d" % i, "position": S(*s) + [0]} for i, s in enumerate(v["seats"])]
    return {"name": v["name"] + "P", "components": [{"type": "VehiclePreview"}], "children": [look] + seats}


def break_controller(v):
    """The break: a flash of the body, the crack and spark, and the moment the marked pieces fly."""
    first = "CenterOfMass/%s/Art" % v["pieces"][0].name
    clip = {"wrap": "once", "length": 0.6, "curves": [
        {"path": first, "property": "color", "interp": "linear",
         "keys": [[0, "#ffffffff"], [0.05, "#ffd0c0ff"], [0.2, "#ffffffff"]]},
        {"path": "Cracks", "property": "active", "keys": [[0, False], [0.04, True], [0.5, False]]},
        {"path": "Cracks", "property": "scale", "interp": "smooth", "keys": [[0.04, 0.6], [0.14, 1.25], [0.3, 1.0]]},
    ], "events": [{"time": 0.12, "function": "Break"}]}
    return {"parameters": [{"name": "break", "type": "trigger"}],
            "clips": {"Break": clip},
            "layers": [{"name": "Base", "defaultState": "Idle",
                        "states": [{"name": "Idle"}, {"name": "Break", "clip": "Break"}],
                        "anyState": [{"to": "Break", "conditions": [{"parameter": "break"}],
                                      "canTransitionToSelf": False}]}]}


def portrait(v):
    """The whole vehicle in one picture (the vehicle shop's buttons): every piece's shapes moved to
    where the piece sits on the vehicle, drawn in the pieces' sorting order."""
    art = Art()
    cx, cy = v["com"]
    for p in sorted(v["pieces"], key=lambda q: q.order):
        dx, dy = cx + p.pos[0], cy + p.pos[1]
        for kind, g, fill, stroke, sw, op in p.art.items:
            if kind == "rect":
                a, b, c, d, r = g
                g = (a + dx, b + dy, c + dx, d + dy, r)
                pts = [(g[0], g[1]), (g[2], g[3])]
            elif kind in ("circle", "ring"):
                g = (g[0] + dx, g[1] + dy, g[2])
                pts = [(g[0] - g[2], g[1] - g[2]), (g[0] + g[2], g[1] + g[2])]
            else:
                g = tuple((x + dx, y + dy) for x, y in g)
                pts = list(g)
            art.items.append((kind, g, fill, stroke, sw, op))
            pad = (sw or art.line) if stroke else 0
            if kind == "ring":
                pad = sw + art.line
            for x, y in pts:
                art._grow(x, y, pad)
    return art


VEHICLES_DIR = "content/resources/Vehicles/"


def generate():
    for make in VEHICLES:
        v = make()
        vname = v["name"].lower()
        for p in v["pieces"]:
            write_text("content/art/vehicles/%s/%s.svg" % (vname, p.name.lower()), p.art.svg("%s: %s" % (v["name"], p.name)))
        write_text("content/art/vehicles/%s/cracks.svg" % vname, crack_art(1.6, 0.9).svg("break flash"))
        write_text("content/art/vehicles/%s/portrait.svg" % vname, portrait(v).svg("%s: the whole vehicle" % v["name"]))
        write_json(VEHICLES_DIR + v["name"] + ".json", vehicle_template(v))
        write_json(VEHICLES_DIR + v["name"] + "P.json", preview_template(v))
        write_json("content/animations/Vehicles/%sBreak.controller.json" % v["name"], break_controller(v))
        write_json("content/sounds/engine_%s.json" % vname, v["engine"])


if __name__ == "__main__":
    generate()
