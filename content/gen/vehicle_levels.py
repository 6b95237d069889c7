#!/usr/bin/env python3
"""The vehicle levels and the levels with a parked vehicle (Level30 ... Level49), built with the
maps generator's pieces. In a vehicle level the ragdoll rides a vehicle from the right at the
pusher, who stands at x = -1.45; the strike throws it up and to the LEFT, so these levels run from
the pusher out to x = -120, closed by a high backstop and a ceiling. A level with a parked vehicle
runs to the right like every other level; its vehicle waits past where a full strike lands and
drives back into the ragdoll once it lies still.

Run from anywhere; the maps land beside the other levels."""
import importlib.util
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
MAPS_DIR = os.path.normpath(os.path.join(HERE, "..", "resources", "Maps"))


def _maps_module():
    spec = importlib.util.spec_from_file_location("make_maps", os.path.join(MAPS_DIR, "make_maps.py"))
    m = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(m)
    return m


mm = _maps_module()
LAYER = json.load(open(os.path.join(HERE, "physics_names.json")))["layers"]

# Where a vehicle starts its ride (it settles there, then waits beside the pusher).
VEHICLE_START_X = 28
FAR = -120  # the backstop of a vehicle level


def ceiling(name, x0, x1, y):
    kids = [mm.sprite("p%d" % i, "ground/platform", [x + 1.5 - (x0 + x1) / 2, 0.25, 0], None, "Default", 1)
            for i, x in enumerate(range(int(x0), int(x1), 3))]
    return {"name": name, "layer": LAYER["Ground"], "position": [(x0 + x1) / 2, y, 0],
            "components": [{"type": "BoxCollider", "size": [x1 - x0, 1, 1], "center": [0, 0.25, 0]}],
            "children": kids}


def vehicle(vname, x=VEHICLE_START_X, y=1.4):
    return {"name": "Vehicle", "template": "Vehicles/" + vname, "position": [x, y, 0]}


def vehicle_level(name, max_score, world, vname, parts, kind="Normal", far=FAR, roof=34):
    """A vehicle level: the flight goes left from the pusher to the backstop at `far`."""
    kids = [mm.background(world, far - 30, VEHICLE_START_X + 40)]
    kids += [mm.bg_rect("BgArea0", far, 14, 0, 24), mm.bg_rect("BgArea1", far * 0.6, 12, VEHICLE_START_X + 10, 21),
             mm.bg_rect("BgArea2", far, 5, VEHICLE_START_X, 11)]
    kids.append(mm.ground("Ground", far - 6, VEHICLE_START_X + 16, 0))
    kids.append(mm.column("Backstop", far - 0.5, 0, roof))
    kids.append(ceiling("Ceiling", far - 1, 8, roof))
    kids += parts
    kids.append(mm.column("WallRight", VEHICLE_START_X + 11, 0, 16))
    kids.append(vehicle(vname))
    cfg = {"type": "MapConfigScript", "maxScore": max_score, "modePlay": "BreakCar", "modeBreakCar": kind}
    return {"name": name, "components": [cfg], "children": kids}


LEVELS = {}
# 30: the first ride: the cart, a flat run, a crate pyramid and a tower to stop the flight.
LEVELS[30] = vehicle_level("Level30", 90, 0, "Cart",
                           mm.pyramid("P", -34, 0, 4) + [mm.column("Tower", -60, 0, 10)]
                           + mm.pegboard("Peg", -100, 5, 6, 5, 3.2, 3.0) + mm.pyramid("Q", -84, 0, 3))


def main():
    for i, lvl in sorted(LEVELS.items()):
        mm.write(os.path.join(MAPS_DIR, "Level%d.json" % i), lvl)
    print("vehicle levels:", sorted(LEVELS))


if __name__ == "__main__":
    main()
