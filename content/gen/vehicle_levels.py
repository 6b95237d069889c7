#!/usr/bin/env python3
"""The vehicle levels and the levels with a parked vehicle (content/resources/Maps/Level30 on),
built from the maps generator's pieces.

In a vehicle level the ragdoll rides a vehicle from the right at the pusher, who stands at
x = -1.45; the strike throws it up and to the LEFT, so these levels run from the pusher out to a
high backstop at FAR, under a ceiling. A level with a parked vehicle runs to the right like every
other level; its vehicle waits past where a full strike lands and drives back into the ragdoll
once it lies still.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import maps  # noqa: E402
from common import Layers, SortingLayers, node, sprite, write_json  # noqa: E402

# Where a vehicle starts its ride (it settles there, then waits beside the pusher).
VEHICLE_START_X = 28
FAR = -120  # the backstop of a vehicle level


def ceiling(name, x0, x1, y):
    """A roof of slabs from x0 to x1 whose underside is at y."""
    mid = (x0 + x1) / 2
    kids = [maps.art("p%d" % i, "ground/platform", [x + 1.5 - mid, 0.25, 0], None, SortingLayers.Default, 1)
            for i, x in enumerate(range(int(x0), int(x1), 3))]
    return node(name, [maps.box_collider([x1 - x0, 1, 1], [0, 0.25, 0])], kids, layer=Layers.Ground,
                position=[mid, y, 0])


def vehicle(vname, x=VEHICLE_START_X, y=1.4):
    return node("Vehicle", template="Vehicles/" + vname, position=[x, y, 0])


def vehicle_level(name, max_score, world, vname, pieces, kind="Normal", far=FAR, roof=34):
    """A vehicle level: the flight goes left from the pusher to the backstop at `far`."""
    kids = [maps.background(world, far - 30, VEHICLE_START_X + 40),
            maps.bg_rect("BgArea0", far, 14, 0, 24), maps.bg_rect("BgArea1", far * 0.6, 12, VEHICLE_START_X + 10, 21),
            maps.bg_rect("BgArea2", far, 5, VEHICLE_START_X, 11),
            maps.ground("Ground", far - 6, VEHICLE_START_X + 16, 0),
            maps.column("Backstop", far - 0.5, 0, roof), ceiling("Ceiling", far - 1, 8, roof)]
    kids += pieces
    kids += [maps.column("WallRight", VEHICLE_START_X + 11, 0, 16), vehicle(vname)]
    cfg = {"type": "MapConfigScript", "maxScore": max_score, "modePlay": "BreakCar", "modeBreakCar": kind}
    return node(name, [cfg], kids)


def parked_level(name, max_score, world, vname, pieces, vx, zone, x_end=80):
    """A normal level with a parked vehicle at vx: once an intact body part has been inside the zone
    (x0, x1) the vehicle waits for the ragdoll to lie on the ground, then drives at it (to the left)."""
    lv = maps.Level(max_score, world, 1, pieces)
    m = maps.level_map(name, int(name[5:]), lv)
    x0, x1 = zone
    m["children"].append(node("ParkZone", [{"type": "BoxCollider", "isTrigger": True, "size": [x1 - x0, 24, 1]},
                                           {"type": "TriggerCheckPlayer"}], position=[(x0 + x1) / 2, 12, 0]))
    m["children"].append(node("Vehicle", [{"type": "CarControl", "triggerCheckPlayer": "../ParkZone"}],
                              template="Vehicles/" + vname, position=[vx, 1.4, 0]))
    return m


LEVELS = {
    # 30: the first ride: the cart, a flat run, crate pyramids, a tower and a field of pegs.
    30: vehicle_level("Level30", 90, 0, "Cart",
                      maps.pyramid("P", -34, 0, 4) + [maps.column("Tower", -60, 0, 10)]
                      + maps.pegboard("Peg", -100, 5, 6, 5, 3.2, 3.0) + maps.pyramid("Q", -84, 0, 3)),
    # 31: a truck parked at the end of a flat run: it drives into the ragdoll where it lies.
    31: parked_level("Level31", 95, 1, "Truck", maps.flat() + maps.pyramid("P", 24, 0, 3) + [maps.ramp("Ramp", 12, 0, 1.5, 1.5)],
                     150, (40, 140)),
    # 32: the first gun ride: the car, then the pusher fires at the flying ragdoll.
    32: vehicle_level("Level32", 110, 1, "Car", maps.pegboard("Peg", -34, 4, 6, 4, 4.0, 3.6), kind="Gun", far=-42,
                      roof=20),
}


def generate():
    for i, lvl in sorted(LEVELS.items()):
        write_json(maps.MAPS + "Level%d.json" % i, lvl)


if __name__ == "__main__":
    generate()
