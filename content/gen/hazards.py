#!/usr/bin/env python3
"""The hazards: their templates (resources/Hazards/*), the two explosions (resources/Effects/
Explosion*) and the builders the level generator places them with.

Sizes are in world units; the ragdoll stands about 2.2 units tall. Every hazard carries a HitKind
on the object a body part touches (or an ancestor), so the score can say what hit it. Colours
follow the hazard language: what cuts is steel with a red hub on a black-and-yellow mount, what
pushes is blue and white with moving air lines or arrows, what explodes is red and orange.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from common import Layers, SortingLayers, Tags, component, node, sprite, write_json  # noqa: E402

try:
    from characters import SCALE as K  # noqa: E402  the characters' size: hazards are built to match
except ImportError:
    K = 1.0

RES = "content/resources"


def r2(v):
    return round(v, 3)

# Sorting orders in the Default layer: mounts behind blades, housings in front of them.
ORDER_BACK, ORDER_MOUNT, ORDER_BODY, ORDER_FRONT = -2, 1, 2, 3


def hit_kind(kind):
    return component("HitKind", kind=kind)


def audio(clip, volume, loop=True):
    return component("AudioSource", clip=clip, loop=loop, volume=volume, playOnAwake=False, output="Effects")


def marker(name, pos):
    return node(name, position=list(pos))


def box_volume(name, x0, y0, x1, y1):
    """A volume tagged Tags.Box: the saws, fans and pusher blocks it overlaps run."""
    return node(name, tag=Tags.Box, position=[(x0 + x1) / 2, (y0 + y1) / 2, 0],
                components=[component("BoxCollider", size=[x1 - x0, y1 - y0, 1], isTrigger=True)])


# ------------------------------------------------------------------ templates

def saw_template():
    """A blade on an axle: kinematic until a Tags.Box volume wakes it, then spun by its Saw; the hinge
    to the world keeps it in place. Scale sets its size (2.4 across by default)."""
    return node("Saw", layer=Layers.Blade, scale=[r2(2.4 * K), r2(2.4 * K), 1], components=[
        component("Rigidbody", mass=8, useGravity=False, angularDrag=0.05),
        component("HingeJoint"),
        component("SphereCollider", radius=0.46, friction=0.3),
        audio("saw", 0.55),
        component("Saw", fspeed=9, ads="."),
        hit_kind("saw"),
    ], children=[node("Art", components=[sprite("obstacles/saw", order=ORDER_BODY)])])


def fan_template():
    """A three-bladed rotor spinning in the picture plane (3.2 across): it whacks what it meets.
    Its hum plays while it is on screen."""
    blades = []
    for i in range(3):
        a = math.radians(90 + 120 * i)
        blades.append(node("Blade%d" % i, position=[round(0.52 * math.cos(a), 4), round(0.52 * math.sin(a), 4), 0],
                           rotation=120 * i, components=[component("BoxCollider", size=[0.34, 0.9, 1], friction=0.3)]))
    return node("Fan", scale=[r2(1.6 * K), r2(1.6 * K), 1], components=[
        component("Rigidbody", mass=12, useGravity=False, angularDrag=0.05),
        component("HingeJoint"),
        component("SphereCollider", radius=0.2),
        component("FanScript", fspeed=-7),
        audio("fan_hum", 0.5),
        component("LoopSound", ads="."),
        hit_kind("fan"),
    ], children=blades + [node("Art", components=[sprite("obstacles/fan_blades", order=ORDER_BODY)])])


def bumper_template():
    """A pinball bumper (2 across): throws a touching part away at 45 and squeezes."""
    return node("Bumper", scale=[r2(2 * K), r2(2 * K), 1], components=[
        component("SphereCollider", radius=0.48, bounciness=0.2, friction=0.1),
        audio("boing", 0.8, loop=False),
        component("PinBallScript", ads="."),
        hit_kind("bumper"),
    ], children=[node("Art", components=[sprite("obstacles/pinball", order=ORDER_BODY)])])


def pull_box_template():
    """A pull box (2 x 2): a part that touches it is pulled in toward its core."""
    return node("PullBox", scale=[K, K, 1], components=[
        component("BoxCollider", size=[1.8, 1.8, 1], friction=0.8),
        component("CouterBox"),
        hit_kind("pull"),
    ], children=[node("Swirl", scale=[1.5, 1.5, 1], components=[sprite("fx/vortex", order=ORDER_BACK), component("Rotate")]),
                 node("Art", components=[sprite("obstacles/pull_box", order=ORDER_BODY)])])


def tnt_template(name, kind_id, break_force):
    """A TNT crate set onto the ground below it (1.6 x 1.9 at the maps' scale of 1). id 1 is the
    small explosion, 2 the large one. Its fuse sparkles and hisses while it is on screen."""
    return node(name, components=[
        component("BoxCollider", size=[r2(0.74 * K), r2(0.94 * K), 1], friction=0.6),
        component("TNTScript", breakForce=break_force, posEffect="PosEffect", id=kind_id),
        component("TNTSpawn", rangeY=r2(0.47 * K * 2)),  # the crate's half height at the scale of 2 it is set to
        audio("fuse", 0.35),
        component("LoopSound", ads="."),
    ], children=[
        marker("PosEffect", [0, r2(0.1 * K), 0]),
        node("Art", scale=[K, K, 1], components=[sprite("obstacles/tnt", order=ORDER_BODY)]),
        node("Spark", position=[r2(0.13 * K), r2(0.61 * K), 0], components=[component(
            "ParticleSystem", looping=True, playOnAwake=True, duration=1, rateOverTime=14, simulationSpace="World",
            sortingLayerName=SortingLayers.Default, sortingOrder=ORDER_FRONT, sprite="fx/spark", additive=True,
            maxParticles=16, shape="Cone", angle=60, startSpeed=0.4, startSpeedMax=1.2, startLifetime=0.2,
            startLifetimeMax=0.35, startSize=0.12, startSizeMax=0.22, startRotationMax=360, startColor="#fff1a8",
            colorOverLifetime=["#ffffffff", "#ffb703cc", "#ff6b1a00"], sizeOverLifetime=[1, 0.4])]),
    ])


def explosion(name, size):
    """One pooled explosion: a fireball that pops and fades through orange to grey smoke, debris
    with outlines, a soft flash and twelve shard directions. `size` scales it."""
    s = size * K
    arrows, dirs = [], []
    for i in range(12):
        a = math.radians(15 + 30 * i)
        p = [round(math.cos(a), 4), round(math.sin(a), 4), 0]
        arrows.append(node("Arrow%d" % i, position=p))
        d = math.hypot(p[0], p[1])
        dirs.append([round(p[0] / d, 4), round(p[1] / d, 4)])
    fireball = component(
        "ParticleSystem", looping=False, playOnAwake=False, duration=0.1, rateOverTime=0, simulationSpace="World",
        stopAction="None", sortingLayerName=SortingLayers.Foreground, sortingOrder=2, sprite="fx/fireball", bursts=[{"time": 0, "count": 12}],
        maxParticles=14, shape="Circle", radius=0.35 * s, startSpeed=1.5 * s, startSpeedMax=5 * s, startLifetime=0.45,
        startLifetimeMax=0.75, startSize=1.3 * s, startSizeMax=2.3 * s, startRotationMax=360, rotationSpeed=-90,
        rotationSpeedMax=90, startColor="#fff3b0", sizeOverLifetime=[0.55, 1.25, 1.45],
        colorOverLifetime=["#ffffffff", "#ffd23fff", "#ff8c1aee", "#c2410ccc", "#5f5a5880", "#5f5a5800"], drag=4)
    smoke = component(
        "ParticleSystem", looping=False, playOnAwake=True, duration=0.2, rateOverTime=0, simulationSpace="World",
        stopAction="None", sortingLayerName=SortingLayers.Foreground, sortingOrder=1, sprite="fx/smoke",
        bursts=[{"time": 0.18, "count": 9}], maxParticles=10, shape="Circle", radius=0.5 * s, startSpeed=0.6 * s,
        startSpeedMax=2.2 * s, startLifetime=1.4, startLifetimeMax=2.2, startSize=1.1 * s, startSizeMax=2.0 * s,
        startRotationMax=360, rotationSpeed=-30, rotationSpeedMax=30, startColor="#b5aea8",
        sizeOverLifetime=[0.6, 1.3, 1.7], colorOverLifetime=["#d8cfc600", "#b5aea8b0", "#9f989370", "#9f989300"],
        gravityModifier=-0.12, drag=1.6)
    debris = component(
        "ParticleSystem", looping=False, playOnAwake=True, duration=0.1, rateOverTime=0, simulationSpace="World",
        stopAction="None", sortingLayerName=SortingLayers.Foreground, sortingOrder=3, sprite="fx/debris",
        bursts=[{"time": 0, "count": 10}], maxParticles=10, shape="Cone", angle=75, startSpeed=6 * s,
        startSpeedMax=12 * s, startLifetime=1.0, startLifetimeMax=1.6, startSize=0.28 * s, startSizeMax=0.5 * s,
        startRotationMax=360, rotationSpeed=-540, rotationSpeedMax=540, startColor="#ffffff", startColor2="#ffd0b0",
        colorOverLifetime=["#ffffffff", "#ffffffff", "#ffffff00"], gravityModifier=2.2, drag=0.4)
    flash = component(
        "ParticleSystem", looping=False, playOnAwake=True, duration=0.05, rateOverTime=0, simulationSpace="World",
        stopAction="None", sortingLayerName=SortingLayers.Foreground, sortingOrder=0, sprite="fx/soft_circle",
        bursts=[{"time": 0, "count": 1}], maxParticles=1, shape="Circle", radius=0, startSpeed=0, startLifetime=0.16,
        startSize=5 * s, startColor="#fff6d8", sizeOverLifetime=[0.6, 1.2], colorOverLifetime=["#fff6d8a0", "#fff6d800"])
    return node(name, active=False, components=[
        fireball,
        component("EffectTnt", posStart="PosStart", fSpeed=60, directionTnt="Directions", flash="Flash"),
    ], children=[
        node("Flash", components=[flash]),
        node("Smoke", components=[smoke]),
        node("Debris", rotation=0, components=[debris]),
        marker("PosStart", [0, 0, 0]),
        node("Directions", components=[component("DirectionTNT", arrows=["Arrow%d" % i for i in range(12)], directions=dirs)],
             children=arrows),
    ])


def meteor_template():
    """A meteor (1.6 across) falling under the small 2D world's physics, flames behind it; where it
    lands its large explosion goes off. It rests out of play until its drop lets it fall."""
    return node("Meteor", active=False, rotation=-30, components=[
        component("Rigidbody2D", mass=4, gravityScale=1.2, angularDrag=0.2),
        component("CircleCollider2D", radius=r2(0.55 * K)),
        component("MeteoChil", tnt="Tnt"),
    ], children=[
        node("Trail", components=[component(
            "TrailRenderer", time=0.45, minVertexDistance=0.1, widthMultiplier=r2(1.1 * K), widthCurve=[1, 0.6, 0],
            startColor="#ffb703e0", endColor="#ff6b1a00", sortingLayerName=SortingLayers.Default, sortingOrder=ORDER_MOUNT)]),
        node("Art", scale=[K, K, 1], components=[sprite("obstacles/meteor", order=ORDER_BODY)]),
        node("Glow", components=[component(
            "ParticleSystem", looping=True, playOnAwake=True, duration=1, rateOverTime=30, simulationSpace="World",
            sortingLayerName=SortingLayers.Default, sortingOrder=ORDER_MOUNT, sprite="fx/fireball", maxParticles=24,
            shape="Circle", radius=r2(0.4 * K), startSpeed=0.2, startSpeedMax=0.8, startLifetime=0.3, startLifetimeMax=0.5,
            startSize=r2(0.5 * K), startSizeMax=r2(0.9 * K), startRotationMax=360, startColor="#ffd23f",
            colorOverLifetime=["#ffd23fd0", "#ff8c1a90", "#77706c00"], sizeOverLifetime=[1, 0.5])]),
        node("Tnt", template="Effects/ExplosionLarge", active=False),
    ])


# ------------------------------------------------------------------ builders for the levels

def saw(name, x, y, speed=9, size=None, mount="pole", mount_len=None):
    """A saw blade at (x, y): on a striped arm down to the ground at y = 0 ("pole"), sunk in a
    housing on the ground ("base"), hanging from above ("hang", arm up to y + mount_len), or bare."""
    size = r2(2.4 * K) if size is None else size
    out = [node(name, template="Hazards/Saw", position=[x, y, 0], scale=[size, size, 1],
                components=[component("Saw", fspeed=speed)])]
    if mount == "pole":
        length = mount_len if mount_len is not None else y
        out.append(node(name + "Arm", position=[x, y, 0], scale=[K, r2(length / 3.0), 1],
                        components=[sprite("obstacles/saw_mount", order=ORDER_MOUNT)]))
    elif mount == "hang":
        length = mount_len if mount_len is not None else 4
        out.append(node(name + "Arm", position=[x, y, 0], rotation=180, scale=[K, r2(length / 3.0), 1],
                        components=[sprite("obstacles/saw_mount", order=ORDER_MOUNT)]))
        # The girder it hangs from.
        out.append(node(name + "Girder", position=[x, r2(y + length * 0.94), 0], rotation=180, scale=[r2(0.7 * K), r2(0.7 * K), 1],
                        components=[sprite("obstacles/saw_base", order=ORDER_FRONT)]))
    elif mount == "base":
        w = size * 1.25 / 3.0
        out.append(node(name + "Base", layer=Layers.Ground, position=[x, y, 0], scale=[r2(w), K, 1], components=[
            sprite("obstacles/saw_base", order=ORDER_FRONT),
            component("BoxCollider", size=[2.92, 0.76, 1], center=[0, -0.34, 0], friction=0.6)]))
    return out


def fan(name, x, y, speed=-7, size=None, stand=True):
    """A fan rotor at (x, y), on a stand down to the ground at y = 0 unless stand is False."""
    size = r2(1.6 * K) if size is None else size
    out = [node(name, template="Hazards/Fan", position=[x, y, 0], scale=[size, size, 1],
                components=[component("FanScript", fspeed=speed)])]
    if stand:
        out.append(node(name + "Stand", position=[x, y, 0], scale=[K, r2(y / 2.8), 1],
                        components=[sprite("obstacles/fan_stand", order=ORDER_MOUNT)]))
    return out


def push_block(name, a, b, delay=0.5, start_delay=1.0):
    """A pusher block running on a rail between a and b (block centres)."""
    ax, ay = a
    bx, by = b
    length = math.hypot(bx - ax, by - ay)
    angle = math.degrees(math.atan2(by - ay, bx - ax))
    mid = [(ax + bx) / 2, (ay + by) / 2, 0]
    return [node(name, components=[hit_kind("block")], children=[
        marker("Start", [ax, ay, 0]),
        marker("End", [bx, by, 0]),
        node("Rail", position=mid, rotation=r2(angle), scale=[r2(length + 2 * K), K, 1],
             components=[sprite("obstacles/rail", order=ORDER_MOUNT)]),
        node("Block", position=[ax, ay, 0], components=[
            component("Rigidbody", mass=50, isKinematic=True, useGravity=False),
            component("BoxCollider", size=[r2(1.9 * K), r2(1.9 * K), 1], friction=0.5),
            component("PushScript", posStart="../Start", posEnd="../End", timedelay=delay, timeDelayOnStart=start_delay),
        ], children=[node("Art", scale=[K, K, 1], components=[sprite("obstacles/push_block", order=ORDER_BODY)])]),
    ])]


def bumper(name, x, y, size=None):
    size = r2(2 * K) if size is None else size
    return [node(name, template="Hazards/Bumper", position=[x, y, 0], scale=[size, size, 1])]


def pull_box(name, x, y):
    return [node(name, template="Hazards/PullBox", position=[x, y, 0])]


def wind_zone(name, x, y, w, h, axis, vel, max_vel, blower=True):
    """A wind zone w x h centred at (x, y) blowing along axis (unit or zero), pushing with vel and
    capping each velocity component at max_vel; a wind machine at its upwind edge and air lines
    running through it show the way it blows."""
    ax, ay = axis
    angle = math.degrees(math.atan2(ay, ax)) if (ax or ay) else 0
    along = w if abs(ax) >= abs(ay) else h
    across = h if abs(ax) >= abs(ay) else w
    lines = []
    n = max(3, int(across / 1.2))
    for i in range(n):
        off = -across / 2 + (i + 0.5) * across / n
        lines.append(node("Line%d" % i, position=[round(-along / 2 + (i * 0.37 % 1) * along, 3), round(off, 3), 0],
                          scale=[K, K, 1], components=[sprite("fx/air_line", layer="Foreground", order=-1, color=[1, 1, 1, 0.7])]))
    kids = [
        node("Zone", scale=[w / 3.0, h / 3.0, 1], components=[
            component("BoxCollider", size=[3, 3, 1], isTrigger=True),
            sprite("fx/zone", order=ORDER_BACK),
            audio("wind", 0.6),
            component("WinZone", axis=[ax, ay], velAxis=vel, maxVel=max_vel),
        ]),
        node("Wash", scale=[w / 3.0, h / 3.0, 1], components=[sprite("fx/wind_band", order=ORDER_BACK - 1, color="#d8ecff")]),
        node("Lines", rotation=angle, components=[component("AirFlow", speed=4 + vel * 0.6, length=along, alpha=0.75)],
             children=lines),
    ]
    if blower and (ax or ay):
        bx, by = -ax * along / 2, -ay * along / 2
        kids.append(node("Blower", position=[r2(bx), r2(by), 0], rotation=r2(angle), scale=[K, K, 1],
                         components=[sprite("obstacles/blower", order=ORDER_BODY)], children=[
                             # Its gauge pumps: the air is on.
                             node("Gauge", position=[-1.05, 0.55, 0], components=[
                                 sprite("fx/gauge_bar", order=ORDER_FRONT), component("ScaleMaster", fSpeed=0.05, maxS=1.6)])]))
    return [node(name, position=[x, y, 0], children=kids)]


def pull_zone(name, x, y, r, force):
    """A pull zone of radius r: every body part inside is drawn toward its centre."""
    return [node(name, position=[x, y, 0], components=[
        component("SphereCollider", radius=r, isTrigger=True),
        component("TNTColl", forceV=force),
    ], children=[node("Swirl", scale=[r, r, 1], components=[sprite("fx/vortex", order=ORDER_BACK, color=[1, 1, 1, 0.8]),
                                                           component("Rotate")])])]


def stop_zone(name, x, y):
    """A catch net (3 x 2 on the ground at y): whatever flies into it stops dead."""
    return [node(name, position=[x, y + K, 0], scale=[K, K, 1], components=[
        component("BoxCollider", size=[2.6, 1.8, 1], isTrigger=True),
        component("CollTNT"),
        sprite("obstacles/net", order=ORDER_MOUNT),
    ])]


def tnt(name, x, y, big=True):
    """A TNT crate dropped onto the ground below (x, y)."""
    return [node(name, template="Hazards/TNT" if big else "Hazards/TNTSmall", position=[x, y, 0])]


def meteor_drop(name, x, y, lead=12, velocity=(-3, -4)):
    """A meteor that starts falling from (x, y) once the ragdoll is `lead` units short of x."""
    return [node(name, position=[x, y, 0], components=[component("MeteorDrop", lead=lead, velocity=list(velocity))])]


def meteor_ground(x0, x1, top):
    """The 2D world's ground for meteors to land on, from x0 to x1 with its top at `top`."""
    return node("MeteorGround", position=[(x0 + x1) / 2, top - 1, 0],
                components=[component("BoxCollider2D", size=[x1 - x0, 2])])


def generate():
    write_json(RES + "/Hazards/Saw.json", saw_template())
    write_json(RES + "/Hazards/Fan.json", fan_template())
    write_json(RES + "/Hazards/Bumper.json", bumper_template())
    write_json(RES + "/Hazards/PullBox.json", pull_box_template())
    write_json(RES + "/Hazards/TNT.json", tnt_template("TNT", 2, 14))
    write_json(RES + "/Hazards/TNTSmall.json", tnt_template("TNTSmall", 1, 10))
    write_json(RES + "/Hazards/Meteor.json", meteor_template())
    write_json(RES + "/Hazards/PushBlock.json", push_block("PushBlock", (0, 1), (6, 1))[0])
    write_json(RES + "/Hazards/WindZone.json", wind_zone("WindZone", 0, 3, 8, 6, (1, 0), 3, 18)[0])
    write_json(RES + "/Effects/ExplosionSmall.json", explosion("ExplosionSmall", 0.75))
    write_json(RES + "/Effects/ExplosionLarge.json", explosion("ExplosionLarge", 1.2))


if __name__ == "__main__":
    generate()
