#!/usr/bin/env python3
"""The pusher's weapons: for each one its template (content/resources/Gun/<Name>.json), its art
(content/art/guns/<name>*.svg: the gun, its muzzle flash and the look of its rounds) and its shot
(content/sounds/shoot_<name>.json).

A weapon's frame: its origin is where the pusher's shoulder aims from, the barrel points along +x;
connectA is the front hand's grip, connectB the rear hand's. Lengths are at unit size and scaled
with the vehicles' SCALE (the characters' size). The order of WEAPONS is the weapon list's order
(entry 0 is granted free on the first gun level); a weapon's round look is its index + 1 in the
shared gun round's looks (look 0 is the turrets').
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vehicles  # noqa: E402
from common import SortingLayers, write_json, write_text  # noqa: E402
from vehicles import OUTLINE, Art, S, shade  # noqa: E402

FRONT = SortingLayers.Foreground
ENEMY = SortingLayers.Enemy


def pistol():
    """A chunky orange hand cannon with a drum: short, one barrel, quick single shots."""
    orange, steel = "#f28c28", "#7d8797"
    g = Art(0.045)
    g.rect(0.3, -0.3, 0.46, 0.02, "#5c3d2e", 0.05)  # grip
    g.rect(0.32, -0.26, 0.44, -0.05, "#7a5440", 0.03, stroke=False)
    g.rect(0.22, -0.02, 0.86, 0.15, shade(orange, 0.8), 0.05)  # slide
    g.rect(0.25, 0.05, 0.83, 0.13, orange, 0.04, stroke=False)
    g.circle(0.48, 0.03, 0.11, steel)  # drum
    g.circle(0.48, 0.03, 0.04, OUTLINE, stroke=False)
    g.rect(0.86, 0.0, 0.98, 0.12, steel, 0.03)  # muzzle
    g.rect(0.36, -0.08, 0.44, -0.02, OUTLINE, 0.02, stroke=False)  # trigger
    flash = Art(0.03)
    flash.poly([(0, 0.14), (0.1, 0.04), (0.32, 0), (0.1, -0.04), (0, -0.14), (0.04, 0)], "#ffe066", sw=0.03)
    flash.circle(0.06, 0, 0.06, "#fff8d6", stroke=False)
    ammo = Art(0.025)
    ammo.poly([(-0.3, 0), (0, 0.05), (0, -0.05)], "#ffe066", stroke=False, opacity=0.8)
    ammo.rect(-0.02, -0.06, 0.1, 0.06, "#e0a526", 0.05, sw=0.025)
    return {"name": "Pistol", "art": g, "flash": flash, "ammo": ammo, "barrels": [(1.0, 0.06)],
            "connectA": (0.5, -0.05), "connectB": (0.38, -0.12), "timerShot": 0.45, "force": 55, "countShot": 15,
            "sound": {"note": "Hand cannon: a sharp crack with a short metallic ring.", "seed": 211, "peak": -2,
                      "layers": [
                          {"wave": "noise", "gain": 1.0, "env": {"attack": 0.0002, "decay": 0.05},
                           "filters": [{"type": "highpass", "cutoff": 900}, {"type": "lowpass", "cutoff": [[0, 9000], [0.04, 2500]]}],
                           "drive": 3.0},
                          {"wave": "sine", "freq": [[0, 320], [0.04, 110]], "gain": 0.7, "env": {"attack": 0.0005, "decay": 0.1}},
                          {"wave": "sine", "freq": 1830, "gain": 0.12, "fm": {"ratio": 1.7, "index": 1.5},
                           "env": {"attack": 0.001, "decay": 0.2}}]}}


def shotgun():
    """A long double-barrelled gun with a wooden stock: two rounds a volley, slow and heavy."""
    wood, steel = "#a0652f", "#5c667a"
    g = Art(0.05)
    g.poly([(-0.15, -0.05), (0.28, 0.02), (0.34, -0.16), (-0.18, -0.28)], shade(wood, 0.85))  # stock
    g.rect(0.25, -0.1, 0.72, 0.05, wood, 0.04)  # fore-end
    g.rect(0.3, -0.06, 0.68, 0.0, shade(wood, 1.2), 0.02, stroke=False)
    g.rect(0.25, 0.05, 1.28, 0.13, steel, 0.03)  # upper barrel
    g.rect(0.25, -0.04, 1.28, 0.05, shade(steel, 1.3), 0.03)  # lower barrel
    g.rect(0.24, -0.12, 0.4, 0.16, "#3a3546", 0.03)  # the breech
    g.rect(0.34, -0.2, 0.4, -0.11, OUTLINE, 0.02, stroke=False)
    flash = Art(0.04)
    flash.poly([(0, 0.22), (0.16, 0.1), (0.5, 0.08), (0.24, 0), (0.5, -0.08), (0.16, -0.1), (0, -0.22), (0.06, 0)],
               "#ff9f1c", sw=0.04)
    flash.circle(0.1, 0, 0.09, "#ffe066", stroke=False)
    ammo = Art(0.02)
    for x, y in ((0, 0), (-0.06, 0.05), (-0.07, -0.05)):
        ammo.circle(x, y, 0.04, "#ff9f1c", sw=0.02)
    return {"name": "Shotgun", "art": g, "flash": flash, "ammo": ammo, "barrels": [(1.3, 0.09), (1.3, 0.005)],
            "connectA": (0.6, -0.06), "connectB": (0.3, -0.16), "timerShot": 0.7, "force": 50, "countShot": 10,
            "delayAmmo": 0.05,
            "sound": {"note": "Double barrel: a deep boom with a rolling low end and a shell clack.", "seed": 223,
                      "peak": -1,
                      "layers": [
                          {"wave": "noise", "gain": 1.0, "env": {"attack": 0.0005, "decay": 0.25},
                           "filters": [{"type": "lowpass", "cutoff": [[0, 5000], [0.2, 600]]}], "drive": 3.5},
                          {"wave": "sine", "freq": [[0, 130], [0.2, 42]], "gain": 1.0, "env": {"attack": 0.001, "decay": 0.35},
                           "drive": 1.8},
                          {"wave": "noise", "start": 0.22, "gain": 0.3, "env": {"attack": 0.001, "decay": 0.04},
                           "filters": [{"type": "bandpass", "cutoff": 2800, "q": 3}]}],
                      "effects": [{"type": "reverb", "size": 0.4, "damp": 0.5, "mix": 0.15}]}}


def blaster():
    """A bulky blue ray gun with glowing coils: a fast stream of cyan bolts."""
    blue, cyan = "#3d6fe8", "#4be3f0"
    g = Art(0.05)
    g.rect(0.3, -0.28, 0.44, 0.0, "#2a3558", 0.05)  # grip
    g.poly([(0.18, -0.05), (0.18, 0.2), (0.55, 0.26), (0.9, 0.16), (0.9, -0.04), (0.55, -0.1)], shade(blue, 0.8))
    g.poly([(0.21, 0.05), (0.21, 0.17), (0.55, 0.22), (0.87, 0.13), (0.87, 0.05)], blue, stroke=False)
    for x in (0.5, 0.62, 0.74):
        g.rect(x, -0.08, x + 0.06, 0.24, cyan, 0.03, sw=0.03)  # coils
    g.circle(1.0, 0.06, 0.1, "#2a3558")  # emitter ring
    g.circle(1.0, 0.06, 0.05, cyan, stroke=False)
    flash = Art(0.03)
    flash.ring(0.06, 0, 0.14, cyan, 0.06)
    flash.circle(0.06, 0, 0.06, "#e8fdff", stroke=False)
    ammo = Art(0.02)
    ammo.rect(-0.3, -0.04, 0.08, 0.04, cyan, 0.04, stroke=False, opacity=0.7)
    ammo.rect(-0.1, -0.055, 0.1, 0.055, "#e8fdff", 0.05, sw=0.02)
    return {"name": "Blaster", "art": g, "flash": flash, "ammo": ammo, "barrels": [(1.06, 0.06)],
            "connectA": (0.6, -0.06), "connectB": (0.37, -0.12), "timerShot": 0.2, "force": 60, "countShot": 32,
            "sound": {"note": "Ray gun: a bright zap falling in pitch, with a buzzing tail.", "seed": 227, "peak": -4,
                      "layers": [
                          {"wave": "square", "duty": 0.3, "freq": [[0, 1900], [0.12, 260]], "gain": 0.6,
                           "env": {"attack": 0.0005, "decay": 0.16}, "filters": [{"type": "lowpass", "cutoff": 5000}]},
                          {"wave": "saw", "freq": [[0, 950], [0.12, 180]], "gain": 0.35, "env": {"attack": 0.001, "decay": 0.12},
                           "tremolo": {"rate": 60, "depth": 0.6}},
                          {"wave": "noise", "gain": 0.25, "env": {"attack": 0.0003, "decay": 0.03},
                           "filters": [{"type": "highpass", "cutoff": 3000}]}]}}


WEAPONS = [pistol, shotgun, blaster]


def weapon_template(w, index):
    """The weapon on the pusher: art, grips, barrels with their flashes, sound, GunControl."""
    name = w["name"]
    low = name.lower()
    barrels = [{"name": "Barrel%d" % i, "position": S(*b) + [0]} for i, b in enumerate(w["barrels"])]
    flashes = [{"name": "Flash%d" % i, "active": False, "position": S(*b) + [0],
                "components": [{"type": "SpriteRenderer", "sprite": "guns/%s_flash" % low, "sortingLayerName": FRONT,
                                "sortingOrder": 6}]} for i, b in enumerate(w["barrels"])]
    gc = {"type": "GunControl", "connectA": "ConnectA", "connectB": "ConnectB", "timerShot": w["timerShot"],
          "force": w["force"], "countShot": w["countShot"], "posStart": [b["name"] for b in barrels], "ads": ".",
          "idAmmo": index + 1, "flashes": [f["name"] for f in flashes]}
    if "delayAmmo" in w:
        gc["delayAmmo"] = w["delayAmmo"]
    return {"name": name, "components": [
        gc, {"type": "AudioSource", "clip": "shoot_" + low, "playOnAwake": False}],
        "children": [{"name": "Art", "components": [{"type": "SpriteRenderer", "sprite": "guns/" + low,
                                                     "sortingLayerName": ENEMY, "sortingOrder": 60}]},
                     {"name": "ConnectA", "position": S(*w["connectA"]) + [0]},
                     {"name": "ConnectB", "position": S(*w["connectB"]) + [0]}] + barrels + flashes}


# The weapon list of the attempt controller's mount, in WEAPONS order. The shotgun's price: about
# five levels' coins (tools/balance/earnings.py: some 35 a level from level 30 on), so that a
# player who bought the looks and the car as they came has it three or four levels after it opens,
# before the next gun level (40).
WEAPON_LIST = [
    {"pathName": "Pistol", "typeUnlock": "Coin", "valueToUnlock": 0, "levelToUnlock": 0},
    {"pathName": "Shotgun", "typeUnlock": "Coin", "valueToUnlock": 180, "levelToUnlock": 34},
    {"pathName": "Blaster", "typeUnlock": "Video", "valueToUnlock": 0, "levelToUnlock": 42},
]

# The gun round's looks after the turrets' look 0: one per weapon.
ROUND_LOOKS = ["guns/%s_round" % m.__name__ for m in WEAPONS]


def generate():
    for index, make in enumerate(WEAPONS):
        w = make()
        low = w["name"].lower()
        write_text("content/art/guns/%s.svg" % low, w["art"].svg(w["name"]))
        write_text("content/art/guns/%s_flash.svg" % low, w["flash"].svg(w["name"] + ": muzzle flash"))
        write_text("content/art/guns/%s_round.svg" % low, w["ammo"].svg(w["name"] + ": round"))
        write_json("content/resources/Gun/%s.json" % w["name"], weapon_template(w, index))
        write_json("content/sounds/shoot_%s.json" % low, w["sound"])


if __name__ == "__main__":
    generate()
