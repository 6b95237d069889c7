#!/usr/bin/env python3
"""Writes the engine's show scene and its animations:

  content/scenes/Demo.json                        the scene (world, HUD canvas, sounds)
  content/animations/demo/PusherKick.controller.json
  content/animations/demo/RagdollFlight.controller.json

The world is a level in miniature: sky, hills and clouds (Background), ground and obstacles
(Default), the flying ragdoll with its trail (Player), the kicking pusher (Enemy), the black hole's
distortion and the particles (Foreground). The HUD is a canvas of real widgets: coins, score and
stars along the top, a side panel with the gauges, the sound switch and a scrolling level list,
the on-screen stick at the bottom left and the STRIKE button (click sound, the kick from the top,
dust, click counter) at the bottom right. The pusher's kick and the ragdoll's flight are one 3 s loop.

"""
import common
from common import SortingLayers, Tags, image, sprite, text

LOOP = 3.0  # seconds; both figures' clips share it so that kick and flight stay in step


def obj(name, pos=None, rot=None, scale=None, components=None, children=None, **extra):
    if pos is not None:
        pos = [round(v, 4) for v in pos] + ([0] if len(pos) == 2 else [])
    if scale is not None and not isinstance(scale, list):
        scale = [scale, scale, 1]
    return common.node(name, components, children, position=pos, rotation=rot or None, scale=scale, **extra)


# ------------------------------------------------------------------ figures

BACK_SHADE = "#c7c7d6"  # the far arm and leg are shaded


def figure(name, kit, pos, pose, layer, wide, extra_components=None):
    """A stick figure from its parts; the hips are the root. pose: part -> degrees about z."""
    def part(n, p, art, order, children=None, shade=False):
        return obj(n, p, pose.get(n, 0), components=[sprite(kit + "/" + art, layer, order, BACK_SHADE if shade else None)],
                   children=children)

    sx = 0.25 if wide else 0.19

    def arm(side, x, order, shade):
        return part("UpperArm" + side, (x, 0.2), "upper_arm", order, [
            part("LowerArm" + side, (0, -0.34), "lower_arm", order, [
                part("Hand" + side, (0, -0.32), "hand", order + 1, shade=shade)], shade)], shade)

    def leg(side, x, order, shade):
        return part("UpperLeg" + side, (x, -0.06), "upper_leg", order, [
            part("LowerLeg" + side, (0, -0.38), "lower_leg", order, [
                part("Foot" + side, (0, -0.37), "foot", order + 1, shade=shade)], shade)], shade)

    torso = part("Torso", (0, 0.42), "torso", 22, [part("Head", (0, 0.56), "head", 23), arm("L", -sx, 10, True),
                                                   arm("R", sx, 32, False)])
    belly = part("Belly", (0, 0.27), "belly", 21, [torso])
    comps = [sprite(kit + "/hips", layer, 20)] + (extra_components or [])
    return obj(name, pos, pose.get("Hips", 0), components=comps,
               children=[belly, leg("L", -0.11, 12, True), leg("R", 0.11, 30, False)])


# Where each part sits below the figure root (animation paths).
PATHS = {
    "Hips": "", "Belly": "Belly", "Torso": "Belly/Torso", "Head": "Belly/Torso/Head",
    "UpperArmL": "Belly/Torso/UpperArmL", "LowerArmL": "Belly/Torso/UpperArmL/LowerArmL",
    "UpperArmR": "Belly/Torso/UpperArmR", "LowerArmR": "Belly/Torso/UpperArmR/LowerArmR",
    "UpperLegL": "UpperLegL", "LowerLegL": "UpperLegL/LowerLegL", "FootL": "UpperLegL/LowerLegL/FootL",
    "UpperLegR": "UpperLegR", "LowerLegR": "UpperLegR/LowerLegR", "FootR": "UpperLegR/LowerLegR/FootR",
}

# Angles: positive turns a hanging limb forward (towards +x, where the ragdoll flies).
PUSHER_STANCE = {"Belly": 2, "Torso": 3, "Head": -3, "UpperArmL": 18, "LowerArmL": 35, "UpperArmR": -12,
                 "LowerArmR": 50, "UpperLegL": -14, "LowerLegL": -6, "UpperLegR": 16, "LowerLegR": -12}
RAGDOLL_STAND = {"Head": 2, "UpperArmL": 10, "LowerArmL": 12, "UpperArmR": -8, "LowerArmR": 14, "UpperLegL": -5,
                 "LowerLegL": -2, "UpperLegR": 6, "LowerLegR": -4}


def rot_curves(keys_by_part, prefix="", interp="smooth"):
    """keys_by_part: part -> [(t, deg), ...] -> clip curves."""
    out = []
    for p, keys in keys_by_part.items():
        path = PATHS[p]
        if prefix:
            path = prefix + ("/" + path if path else "")
        out.append({"path": path, "property": "rotation", "interp": interp, "keys": [[t, v] for t, v in keys]})
    return out


def pusher_controller():
    s = PUSHER_STANCE
    # Wind-up (0..0.3), the kick (0.3..0.45), follow-through (..0.75), back to the stance (..1.3),
    # then a calm idle until the next kick.
    k = {
        "Hips": [(0, 0), (0.3, 4), (0.45, -6), (0.75, -5), (1.3, 0), (LOOP, 0)],
        "Belly": [(0, s["Belly"]), (0.3, -8), (0.45, 12), (0.75, 10), (1.3, s["Belly"]), (2.2, s["Belly"] + 2),
                  (LOOP, s["Belly"])],
        "Head": [(0, s["Head"]), (0.3, 6), (0.45, -10), (1.3, s["Head"]), (2.2, s["Head"] - 3), (LOOP, s["Head"])],
        "UpperArmL": [(0, s["UpperArmL"]), (0.3, -30), (0.45, 55), (0.75, 45), (1.3, s["UpperArmL"]),
                      (LOOP, s["UpperArmL"])],
        "UpperArmR": [(0, s["UpperArmR"]), (0.3, 35), (0.45, -50), (0.75, -40), (1.3, s["UpperArmR"]),
                      (LOOP, s["UpperArmR"])],
        "UpperLegL": [(0, s["UpperLegL"]), (0.3, -6), (0.45, -24), (0.75, -20), (1.3, s["UpperLegL"]),
                      (LOOP, s["UpperLegL"])],
        "UpperLegR": [(0, s["UpperLegR"]), (0.3, -38), (0.45, 88), (0.75, 80), (1.3, s["UpperLegR"]),
                      (LOOP, s["UpperLegR"])],
        "LowerLegR": [(0, s["LowerLegR"]), (0.3, -75), (0.45, -4), (0.75, -12), (1.3, s["LowerLegR"]),
                      (LOOP, s["LowerLegR"])],
        "FootR": [(0, 0), (0.3, -25), (0.45, 15), (1.3, 0), (LOOP, 0)],
    }
    curves = rot_curves(k)
    # A slight dip into the kick and a breathing bob while idle.
    curves.append({"path": "", "property": "position.y", "interp": "smooth",
                   "keys": [[0, 0.05], [0.3, -0.02], [0.45, 0.08], [1.3, 0.05], [2.2, 0.03], [LOOP, 0.05]]})
    return {
        "_comment": "Generated by content/gen/demo.py: the demo pusher's looping kick.",
        "clips": {"Kick": {"wrap": "loop", "length": LOOP, "curves": curves,
                           "events": [{"time": 0.45, "function": "Play"}]}},
        "layers": [{"name": "Base", "states": [{"name": "Kick", "clip": "Kick"}]}],
    }


RAG_START = (-5.3, 0.0)
RAG_LAND = (0.3, -0.7)
T_LAUNCH, T_LAND = 0.45, 1.95


def ragdoll_controller():
    # The flight: a throw arc from the pusher's foot to the ground before the crates, tumbling,
    # a small bounce, a rest (the trail fades), then the figure hides until the loop starts over.
    pos = [[0, list(RAG_START)], [T_LAUNCH, list(RAG_START)]]
    rot = [[0, 0], [T_LAUNCH, 0]]
    n = 15
    for i in range(1, n + 1):
        u = i / n
        t = T_LAUNCH + (T_LAND - T_LAUNCH) * u
        x = RAG_START[0] + (RAG_LAND[0] - RAG_START[0]) * u
        y = RAG_START[1] + (RAG_LAND[1] - RAG_START[1]) * u + 4.6 * 4 * u * (1 - u)
        pos.append([round(t, 4), [round(x, 4), round(y, 4)]])
        rot.append([round(t, 4), round(-450 * u ** 1.3, 2)])
    pos += [[2.1, [RAG_LAND[0] + 0.2, RAG_LAND[1] + 0.22]], [2.25, [RAG_LAND[0] + 0.35, RAG_LAND[1]]],
            [LOOP, [RAG_LAND[0] + 0.35, RAG_LAND[1]]]]
    rot += [[2.1, -462], [2.25, -450], [LOOP, -450]]
    s = RAGDOLL_STAND
    fly = {"Head": 12, "UpperArmL": 150, "LowerArmL": 30, "UpperArmR": -140, "LowerArmR": 35, "UpperLegL": -40,
           "LowerLegL": -35, "UpperLegR": 50, "LowerLegR": -30}
    flail = {"Head": -8, "UpperArmL": 120, "LowerArmL": 60, "UpperArmR": -165, "LowerArmR": 10, "UpperLegL": -20,
             "LowerLegL": -60, "UpperLegR": 70, "LowerLegR": -10}
    splat = {"Head": 20, "UpperArmL": 70, "LowerArmL": 20, "UpperArmR": -80, "LowerArmR": 25, "UpperLegL": -25,
             "LowerLegL": -10, "UpperLegR": 18, "LowerLegR": -15}
    limbs = {}
    for p in fly:
        limbs[p] = [(0, s.get(p, 0)), (T_LAUNCH, s.get(p, 0)), (0.6, fly[p]), (1.1, flail[p]), (1.6, fly[p]),
                    (2.05, splat[p]), (LOOP, splat[p])]
    curves = [{"path": "", "property": "position", "keys": pos}, {"path": "", "property": "rotation", "keys": rot}]
    curves += rot_curves(limbs, prefix="Hips")
    curves.append({"path": "Hips", "property": "active", "keys": [[0, True], [2.8, False]]})
    return {
        "_comment": "Generated by content/gen/demo.py: the demo ragdoll's flight.",
        "clips": {"Flight": {"wrap": "loop", "length": LOOP, "curves": curves,
                             "events": [{"time": 0.47, "function": "Emit", "int": 16}]}},
        "layers": [{"name": "Base", "states": [{"name": "Flight", "clip": "Flight"}]}],
    }


# ------------------------------------------------------------------ world

CAMERA = {"position": (0, 2.6), "size": 5.4}


def particles(**fields):
    c = {"type": "ParticleSystem", "simulationSpace": "World", "sortingLayerName": SortingLayers.Foreground}
    c.update(fields)
    return c


def world():
    ch = []
    cam = obj("Main Camera", (CAMERA["position"][0], CAMERA["position"][1], -10), tag=Tags.MainCamera,
              components=[{"type": "Camera", "orthographicSize": CAMERA["size"], "backgroundColor": "#8fd3ff"}])
    ch.append(cam)
    # Backdrop.
    ch.append(obj("Sky", (0, 2.6, 5), scale=[12.5, 12.6, 1], components=[sprite("bg/sky", SortingLayers.Background, -100)]))
    for i, (x, s) in enumerate([(-5.5, 2.4), (8.5, 2.4)]):
        ch.append(obj("FarHills%d" % (i + 1), (x, -1.2, 4), scale=s, components=[sprite("bg/hill_far", SortingLayers.Background, -90)]))
    ch.append(obj("Hills1", (-7.2, -1.1, 3), scale=1.8, components=[sprite("bg/hill", SortingLayers.Background, -80)]))
    ch.append(obj("Hills2", (4.2, -1.1, 3), scale=[1.6, 1.4, 1], components=[sprite("bg/hill", SortingLayers.Background, -80)]))
    for i, (x, y, s) in enumerate([(-8.0, 5.6, 0.9), (-0.4, 6.6, 1.1), (4.0, 5.2, 0.9), (8.4, 7.2, 1.1)]):
        ch.append(obj("Cloud%d" % (i + 1), (x, y, 2), scale=s, components=[sprite("bg/cloud", SortingLayers.Background, -70)]))
    # Ground: a row of grass tiles over dirt.
    ground = []
    for i in range(-10, 11):
        ground.append(obj("Grass%d" % i, (i, -1.5), components=[sprite("ground/grass_tile", SortingLayers.Default, 0)]))
        ground.append(obj("Dirt%d" % i, (i, -2.5), components=[sprite("ground/dirt_tile", SortingLayers.Default, 0)]))
    ch.append(obj("Ground", children=ground))

    def shadow(x, w):
        return obj("Shadow", (x, -0.98), scale=w, components=[sprite("fx/shadow", SortingLayers.Default, 2)])

    obstacles = [
        shadow(-3.3, 1.8),
        obj("Ramp", (-3.3, -1.0), components=[sprite("obstacles/ramp", SortingLayers.Default, 3)]),
        shadow(-1.1, 1.1),
        obj("Saw", (-1.1, -0.3), scale=1.3, components=[{"type": "Animator", "controller": "SawSpin"}],
            children=[obj("Blade", components=[sprite("obstacles/saw", SortingLayers.Default, 4)])]),
        shadow(2.7, 1.2),
        obj("Crate1", (2.7, -0.5), components=[sprite("obstacles/crate", SortingLayers.Default, 3)]),
        obj("Crate2", (2.85, 0.5), 6, components=[sprite("obstacles/crate", SortingLayers.Default, 3)]),
        shadow(4.0, 1.0),
        obj("TNT", (4.0, -0.5), components=[sprite("obstacles/tnt", SortingLayers.Default, 3)]),
        obj("Bumper", (3.9, 2.5), components=[sprite("obstacles/bumper", SortingLayers.Default, 3)]),
        obj("Platform", (1.6, 4.3), components=[sprite("ground/platform", SortingLayers.Default, 1)]),
        obj("DissolvingCrate", (1.95, 5.05), -4,
            components=[sprite("obstacles/crate", SortingLayers.Default, 3, dissolveAmount=0.45)]),
        obj("Rope", components=[{"type": "LineRenderer", "positions": [[0.4, 4.1, 0], [0.45, 3.4, 0], [0.6, 2.7, 0]],
                                 "startWidth": 0.06, "endWidth": 0.06, "startColor": "#6b4a2b",
                                 "endColor": "#6b4a2b"}]),
    ]
    ch.append(obj("Obstacles", children=obstacles))
    # The black hole bends the sky behind it.
    ch.append(obj("BlackHole", (-5.7, 4.7), scale=1.2,
                  components=[sprite("fx/black_hole", SortingLayers.Foreground, 0, distortionStrength=0.35, distortionRadius=1.6)]))
    # Characters.
    ch.append(shadow(-6.5, 1.6))
    ch.append(figure("Pusher", "pusher", (-6.5, 0.05), PUSHER_STANCE, SortingLayers.Enemy, True,
                     [{"type": "Animator", "controller": "demo/PusherKick"},
                      # The kick's thump: the clip's event at the impact calls its Play.
                      {"type": "AudioSource", "clip": "kick", "playOnAwake": False, "volume": 0.6}]))
    rag = figure("Hips", "ragdoll", (0, 0), RAGDOLL_STAND, SortingLayers.Player, False)
    ch.append(obj("Ragdoll", RAG_START, components=[
        {"type": "Animator", "controller": "demo/RagdollFlight"},
        {"type": "TrailRenderer", "time": 0.8, "widthMultiplier": 0.6, "startColor": [1, 0.97, 0.8, 0.95],
         "endColor": [1, 1, 1, 0], "sortingLayerName": SortingLayers.Player, "sortingOrder": 0},
        # Blood at the kick: bursts from the flight clip's event.
        particles(sprite="fx/blood_drop", shape="Cone", angle=50, rateOverTime=0, startSpeed=2, startSpeedMax=4.5,
                  startLifetime=0.7, startLifetimeMax=1.0, startSize=0.14, startSizeMax=0.24, gravityModifier=0.8,
                  randomSeed=11),
    ], children=[rag]))
    # Particles: sparks off the saw, dust at the kick, gears from the dissolving crate.
    ch.append(obj("SawSparks", (-1.1, 0.35), 30, components=[
        particles(sprite="fx/spark", additive=True, shape="Cone", angle=35, rateOverTime=26, startSpeed=2.5,
                  startSpeedMax=5, startLifetime=0.3, startLifetimeMax=0.55, startSize=0.22, startSizeMax=0.4,
                  startRotationMax=360, startColor="#ffe066", sizeOverLifetime=[1, 0.2], gravityModifier=0.6,
                  randomSeed=7)]))
    ch.append(obj("KickDust", (-5.8, -0.95), components=[
        particles(sprite="fx/dust", angle=70, rateOverTime=5, startSpeed=0.6, startSpeedMax=1.4, startLifetime=0.9,
                  startSize=0.35, startSizeMax=0.6, sizeOverLifetime=[0.6, 1.3],
                  colorOverLifetime=[[1, 1, 1, 0.9], [1, 1, 1, 0]], randomSeed=3)]))
    ch.append(obj("Gears", (1.95, 5.1), components=[
        particles(sprite="fx/gear", shape="Circle", rateOverTime=3, startSpeed=1.2, startSpeedMax=2.2,
                  startLifetime=1.0, startSize=0.28, startSizeMax=0.42, rotationSpeed=-200, rotationSpeedMax=200,
                  gravityModifier=0.35, sortingLayerName=SortingLayers.Default, sortingOrder=5, randomSeed=5)]))
    return obj("World", children=ch)


# ------------------------------------------------------------------ HUD

DARK = "#2a2438"
PAPER = "#fffdf5"


def rect(anchor, pivot, pos, size, anchor_max=None):
    return common.rect(anchor, anchor_max or anchor, pivot, pos, size)


def box(x, y, w, h):
    """A fixed box from the parent's top-left corner."""
    return rect([0, 0], [0, 0], [x, y], [w, h])


FILL = rect([0, 0], [0.5, 0.5], [0, 0], [0, 0], anchor_max=[1, 1])


def label(t, size, color=None, **extra):
    return obj("Label", components=[dict(FILL), text(t, size, color, **extra)])


CLICK = {"target": "/Audio/Click", "component": "AudioSource", "operation": "Play"}

# Canvas rectangles the headless test samples (canvas pixels, 1920 x 1080).
STRIKE_RECT = (1920 - 40 - 400, 1080 - 40 - 180, 400, 180)
PANEL_RECT = (1920 - 40 - 400, 160, 400, 680)


def hud():
    ch = []
    # Coins, top left.
    ch.append(obj("CoinBar", components=[box(40, 30, 340, 110), image("ui/panel", PAPER, imageType="Sliced")], children=[
        obj("Coin", components=[rect([0, 0.5], [0, 0.5], [22, 0], [78, 78]),
                                image("ui/coin", preserveAspect=True, raycastTarget=False)]),
        obj("Count", components=[rect([0, 0], [0.5, 0.5], [45, 0], [-130, 0], [1, 1]),
                                 text("1,250", 60, DARK, alignment="MiddleRight")]),
    ]))
    # Score and stars above the middle of the world view.
    cx = 730
    ch.append(obj("Score", components=[box(cx - 400, 12, 800, 140),
                                       text("12,480", 112, outline=9, shadowOffset=[0, 8], alignment="UpperCenter")]))
    stars = []
    for i in range(3):
        stars.append(obj("Star%d" % (i + 1), components=[box(cx - 109 + i * 76, 150, 66, 66),
                                                         image("ui/star" if i < 2 else "ui/star_empty",
                                                               raycastTarget=False)]))
    ch.append(obj("Stars", children=stars))
    # Level name, top right.
    ch.append(obj("Level", components=[rect([1, 0], [1, 0], [-44, 40], [420, 90]),
                                       text("LEVEL 7", 54, outline=5, shadowOffset=[0, 4], alignment="MiddleRight")]))
    # The side panel: gauges, the sound switch and the level list.
    x, y, w, h = PANEL_RECT
    rows = []
    for i in range(8):
        locked = i >= 5
        rows.append(obj("Level%d" % (i + 1), components=[
            rect([0, 0], [0.5, 0], [0, 8 + i * 92], [-16, 82], [1, 0]),
            image("ui/button", "#bde0fe" if i % 2 else "#8ecae6", imageType="Sliced", border=30),
            {"type": "Button", "interactable": not locked, "onClick": [CLICK]},
        ], children=[label("LOCKED" if locked else "LEVEL %d" % (i + 1), 38, DARK)]))
    panel = [
        obj("PowerTitle", components=[box(30, 22, 340, 50), text("Power", 40, DARK, alignment="MiddleLeft")]),
        obj("BarBack", components=[box(30, 80, 340, 54),
                                   image("ui/panel", DARK, imageType="Sliced", border=22, raycastTarget=False)],
            children=[obj("Bar", components=[rect([0, 0], [0.5, 0.5], [0, 0], [-14, -14], [1, 1]),
                                             image("ui/bar", "#2f80ed", imageType="Filled", fillMethod="Horizontal",
                                                   raycastTarget=False)])]),
        obj("RadialBack", components=[box(30, 158, 150, 150), image("ui/ring", "#2a243840", raycastTarget=False)]),
        obj("Radial", components=[box(30, 158, 150, 150),
                                  image("ui/ring", "#ffb347", imageType="Filled", fillMethod="Radial360", fillOrigin=2,
                                        fillClockwise=True, raycastTarget=False)],
            children=[obj("Percent", components=[dict(FILL), text("0%", 38, outline=4, shadowOffset=[0, 3])])]),
        obj("Switch", components=[box(215, 170, 140, 70), image("ui/switch_on", preserveAspect=True),
                                  {"type": "Toggle", "isOn": True, "onSprite": "ui/switch_on",
                                   "offSprite": "ui/switch_off", "pressedScale": 0.9,
                                   "onValueChanged": [{"target": "/Demo", "component": "EngineDemo",
                                                       "operation": "SetSound"}, CLICK]}]),
        obj("SwitchLabel", components=[box(190, 250, 190, 50), text("Sound ON", 34, DARK)]),
        obj("LevelsTitle", components=[box(30, 326, 340, 50), text("Levels", 40, DARK, alignment="MiddleLeft")]),
        obj("List", components=[box(16, 384, 368, 280), image("ui/panel", "#efe7d6", imageType="Sliced", border=26),
                                {"type": "ScrollRect", "content": "Viewport/Content", "viewport": "Viewport",
                                 "horizontal": False, "vertical": True, "movementType": "Elastic"}],
            children=[obj("Viewport", components=[rect([0, 0], [0.5, 0.5], [0, 0], [-24, -24], [1, 1]),
                                                  {"type": "RectMask"}],
                          children=[obj("Content", components=[rect([0, 0], [0.5, 0], [0, 0], [0, 8 + 8 * 92],
                                                                    [1, 0])], children=rows)])]),
    ]
    ch.append(obj("Panel", components=[box(x, y, w, h), image("ui/panel", PAPER, imageType="Sliced")], children=panel))
    # The on-screen stick, bottom left.
    ch.append(obj("Stick", components=[rect([0, 1], [0, 1], [40, -40], [200, 200]), image("ui/joystick_base"),
                                       {"type": "Joystick", "handle": "Knob", "axisOptions": "Horizontal"}],
                  children=[obj("Knob", components=[rect([0.5, 0.5], [0.5, 0.5], [0, 0], [92, 92]),
                                                    image("ui/joystick_knob", raycastTarget=False)])]))
    # The strike button: a click sound, the kick from the top, a puff of dust and the click count.
    sx, sy, sw, shh = STRIKE_RECT
    ch.append(obj("Strike", components=[
        rect([1, 1], [1, 1], [-(1920 - sx - sw), -(1080 - sy - shh)], [sw, shh]),
        image("ui/button", "#f28c28", imageType="Sliced"),
        {"type": "Button", "onClick": [CLICK, {"target": "..", "component": "UIDemo", "operation": "Press"},
                                       {"target": "/Demo", "component": "EngineDemo", "operation": "Kick"},
                                       {"target": "/World/KickDust", "component": "ParticleSystem",
                                        "operation": "Emit", "argument": 12}]},
    ], children=[
        label("STRIKE!", 76, outline=6, shadowOffset=[0, 5]),
        obj("Badge", components=[rect([1, 0], [0.5, 0.5], [-14, 14], [84, 84]),
                                 image("ui/round_button", "#2f80ed", raycastTarget=False)],
            children=[obj("Count", components=[dict(FILL), text("0", 42, outline=3)])]),
    ]))
    return obj("HUD", components=[
        {"type": "Canvas", "sortingOrder": 10},
        {"type": "UIDemo", "clicksText": "Strike/Badge/Count", "radial": "Panel/Radial",
         "radialText": "Panel/Radial/Percent", "bar": "Panel/BarBack/Bar", "joystick": "Stick",
         "soundSwitch": "Panel/Switch", "switchText": "Panel/SwitchLabel"},
    ], children=ch)


def scene():
    return {
        "_comment": "Generated by content/gen/demo.py (edit that, then run it).",
        "name": "Demo",
        "objects": [
            obj("Demo", components=[{"type": "EngineDemo", "sounds": ["/Audio/Click", "/World/Pusher"],
                                     "pusher": "/World/Pusher", "ragdoll": "/World/Ragdoll"}]),
            world(),
            hud(),
            obj("Audio", children=[obj("Click", components=[
                {"type": "AudioSource", "clip": "click", "playOnAwake": False, "volume": 0.8}])]),
        ],
    }


def generate():
    common.write_json("content/scenes/Demo.json", scene())
    common.write_json("content/animations/demo/PusherKick.controller.json", pusher_controller())
    common.write_json("content/animations/demo/RagdollFlight.controller.json", ragdoll_controller())


if __name__ == "__main__":
    generate()
