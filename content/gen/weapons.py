#!/usr/bin/env python3
"""The weapons' templates: the projectiles and what they leave (content/resources/Projectiles/),
the level turrets (content/resources/Turrets/) and the scene's projectile pools
(content/resources/Managers/Bullets.json).

Every projectile is on the projectile layer, flies without gravity and carries a HitKind, so that
the points it scores name it. Pool sizes cover the busiest level without growing in flight: a
pool that has to grow says so in the log.

A turret is a stand with a head on top; the head carries the BowScript (it turns to face the
ragdoll), its barrels (the points projectiles leave from), its sound and a TurretLook that shows
the wind-up before each shot. Levels place turrets with the helpers in maps.py (bow, launcher,
gun_turret), overriding range, shot count and speed where a level wants.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import guns  # noqa: E402  (the pusher's weapons give the gun round its further looks)
from common import Layers, SortingLayers, node, sprite, write_json  # noqa: E402

PROJECTILE = Layers.Projectile
FRONT = SortingLayers.Foreground
DEFAULT = SortingLayers.Default
PLAYER = SortingLayers.Player

FREEZE_ROTATION_Z = 64

# Turrets and projectiles are drawn at this size, so that they read beside the characters (which
# stand about four units tall).
TURRET_SCALE = 1.8
PROJECTILE_SCALE = 1.8


def body(mass, kinematic=False):
    return {"type": "Rigidbody", "mass": mass, "useGravity": False, "isKinematic": kinematic, "drag": 0,
            "angularDrag": 0, "constraints": FREEZE_ROTATION_Z}


def hit_kind(kind):
    return {"type": "HitKind", "kind": kind}


# ------------------------------------------------------------------ projectiles

def arrow(name, object_type):
    """A flying arrow; its position is the head (what strikes), the collider runs back along the
    shaft so that a fast arrow cannot pass through a thin limb between two steps."""
    return node(name, [
        body(0.12),
        {"type": "CapsuleCollider", "radius": 0.06, "height": 0.75, "direction": 0, "center": [-0.3, 0, 0],
         "friction": 0.2},
        {"type": "ArrowScript", "objectType": object_type},
        hit_kind("arrow"),
        sprite("weapons/arrow", FRONT, 4),
    ], layer=PROJECTILE, active=False, scale=[PROJECTILE_SCALE, PROJECTILE_SCALE, 1])


def rocket():
    return node("Rocket", [
        body(0.5),
        {"type": "CapsuleCollider", "radius": 0.14, "height": 0.8, "direction": 0, "center": [-0.3, 0, 0],
         "friction": 0.2},
        {"type": "BulletRocket"},
        hit_kind("rocket"),
        sprite("weapons/rocket", FRONT, 4),
    ], [
        node("Flame", [sprite("weapons/rocket_flame", FRONT, 3)], position=[-0.84, 0, 0]),
        node("Smoke", [{"type": "TrailRenderer", "time": 0.55, "minVertexDistance": 0.12, "widthMultiplier": 0.34,
                        "widthCurve": [0.5, 1.0, 0.0], "startColor": "#f4f1ecd0", "endColor": "#9aa0a800",
                        "sortingLayerName": FRONT, "sortingOrder": 2}], position=[-0.9, 0, 0]),
    ], layer=PROJECTILE, active=False, scale=[PROJECTILE_SCALE, PROJECTILE_SCALE, 1])


def round_():
    """A gun round (GunAmmo): one look per gun; turrets use look 0."""
    return node("Round", [
        body(0.08),
        {"type": "CapsuleCollider", "radius": 0.06, "height": 0.65, "direction": 0, "center": [-0.25, 0, 0],
         "friction": 0.2},
        {"type": "GunAmmo", "listAmmo": ["Look%d" % i for i in range(1 + len(guns.ROUND_LOOKS))]},
        hit_kind("bullet"),
    ], [
        node("Look0", [sprite("weapons/round", FRONT, 4)]),
    ] + [node("Look%d" % (i + 1), [sprite(art, FRONT, 4)], active=False) for i, art in enumerate(guns.ROUND_LOOKS)],
        layer=PROJECTILE, active=False, scale=[PROJECTILE_SCALE, PROJECTILE_SCALE, 1])


def shard():
    """An explosion's invisible shard. Shards fly at 60 units a second, more than a body part's
    width in one step, so the shard itself is that wide."""
    return node("Shard", [
        body(0.35),
        {"type": "CircleCollider", "radius": 0.65, "friction": 0, "bounciness": 0},
        {"type": "TntHit"},
        hit_kind("shard"),
    ], layer=PROJECTILE, active=False)


def arrow_stuck():
    """The arrow left in a body part or in the ground (no collider: a rigid shaft on a limb would
    jam its joints)."""
    return node("ArrowStuck", [
        {"type": "ArrowSprite", "spr": "."},
        sprite("weapons/arrow_stuck", PLAYER, 60),
    ], active=False, scale=[PROJECTILE_SCALE, PROJECTILE_SCALE, 1])


def rocket_explosion(size=0.9):
    """A rocket's blast, in the look of the TNT explosions but smaller: a fireball that pops and
    fades through orange to grey smoke, a short flash, sparks. The smoke lives longest; when it has
    gone the explosion hides itself (back to its pool)."""
    s = size
    smoke = {"type": "ParticleSystem", "looping": False, "playOnAwake": False, "duration": 0.2, "rateOverTime": 0,
             "simulationSpace": "World", "stopAction": "Callback", "sortingLayerName": FRONT, "sortingOrder": 1,
             "sprite": "fx/smoke", "bursts": [{"time": 0.06, "count": 7}], "maxParticles": 8, "shape": "Circle",
             "radius": 0.5 * s, "startSpeed": 0.6 * s, "startSpeedMax": 2.2 * s, "startLifetime": 1.0,
             "startLifetimeMax": 1.5, "startSize": 1.1 * s, "startSizeMax": 2.0 * s, "startRotationMax": 360,
             "rotationSpeed": -30, "rotationSpeedMax": 30, "startColor": "#8d8682",
             "sizeOverLifetime": [0.6, 1.3, 1.7], "colorOverLifetime": ["#b8a89a00", "#8d8682d0", "#77706c90", "#77706c00"],
             "gravityModifier": -0.12, "drag": 1.6}
    fire = {"type": "ParticleSystem", "looping": False, "playOnAwake": True, "duration": 0.1, "rateOverTime": 0,
            "simulationSpace": "World", "stopAction": "None", "sortingLayerName": FRONT, "sortingOrder": 2,
            "sprite": "fx/fireball", "bursts": [{"time": 0, "count": 9}], "maxParticles": 10, "shape": "Circle",
            "radius": 0.35 * s, "startSpeed": 1.5 * s, "startSpeedMax": 5 * s, "startLifetime": 0.4,
            "startLifetimeMax": 0.65, "startSize": 1.3 * s, "startSizeMax": 2.3 * s, "startRotationMax": 360,
            "rotationSpeed": -90, "rotationSpeedMax": 90, "startColor": "#fff3b0", "sizeOverLifetime": [0.55, 1.25, 1.45],
            "colorOverLifetime": ["#ffffffff", "#ffd23fff", "#ff8c1aee", "#c2410ccc", "#5f5a5880", "#5f5a5800"],
            "drag": 4}
    sparks = {"type": "ParticleSystem", "looping": False, "playOnAwake": True, "duration": 0.05, "rateOverTime": 0,
              "simulationSpace": "World", "stopAction": "None", "sortingLayerName": FRONT, "sortingOrder": 3,
              "sprite": "fx/spark", "additive": True, "bursts": [{"time": 0, "count": 10}], "maxParticles": 10,
              "shape": "Circle", "radius": 0.1, "startSpeed": 5, "startSpeedMax": 10, "startLifetime": 0.25,
              "startLifetimeMax": 0.45, "startSize": 0.22, "startSizeMax": 0.38, "startRotationMax": 360,
              "sizeOverLifetime": [1, 0.2], "startColor": "#ffd166", "drag": 3, "gravityModifier": 0.6}
    flash = {"type": "ParticleSystem", "looping": False, "playOnAwake": True, "duration": 0.05, "rateOverTime": 0,
             "simulationSpace": "World", "stopAction": "None", "sortingLayerName": FRONT, "sortingOrder": 0,
             "sprite": "fx/soft_circle", "bursts": [{"time": 0, "count": 1}], "maxParticles": 1, "shape": "Circle",
             "radius": 0, "startSpeed": 0, "startLifetime": 0.14, "startSize": 5 * s, "startColor": "#fff6d8",
             "sizeOverLifetime": [0.6, 1.2], "colorOverLifetime": ["#fff6d8a0", "#fff6d800"]}
    return node("RocketExplosion", [smoke, {"type": "HitControl", "pars": "."}, {"type": "EffectRocket"}], [
        node("Flash", [flash]),
        node("Fireball", [fire]),
        node("Sparks", [sparks]),
    ], active=False)


# ------------------------------------------------------------------ turrets

# A turret kind: its head template, its stand template and the height the head turns at. The bow
# turns a little above its stand's top, so that an arrow loosed steeply down (at a body lying
# beside it) starts with its whole shaft clear of the stand.
KINDS = {
    "bow": ("Turrets/BowHead", "Turrets/WoodStand", 1.5),
    "launcher": ("Turrets/LauncherHead", "Turrets/SteelStand", 1.2),
    "gun": ("Turrets/GunHead", "Turrets/SteelStand", 1.2),
}


def head(name, parts, script, look, clip):
    """The turning part of a turret: it faces the ragdoll, fires from its barrels, sounds and
    shows its wind-up. It has no trigger zone of its own: a turret's shots pass through whatever
    stays in its zone, and a body lying against a turret should still be hit."""
    return node(name, [
        script,
        {"type": "AudioSource", "clip": clip, "playOnAwake": False, "volume": 0.8},
        look,
    ], parts)


def stand(name, art, height):
    """What a head sits on: solid (an obstacle), its top at `height`."""
    return node(name, [
        sprite(art, DEFAULT, 3),
        {"type": "BoxCollider", "size": [0.5, height, 1], "center": [0, height / 2, 0], "friction": 0.6},
    ], [node("Shadow", [sprite("fx/shadow", DEFAULT, 2, color="#00000055")], position=[0, 0.02, 0],
             scale=[1.3, 0.35, 1])])


def turret(name, kind, pos, scale=TURRET_SCALE, on_stand=True, **script):
    """A level's turret at `pos` (the foot of its stand, or the head itself without one). `script`
    overrides the head's BowScript fields: rangeAttack, countShot, timerShot, force."""
    head_t, stand_t, height = KINDS[kind]
    head_node = {"name": "Head", "template": head_t}
    if on_stand:
        head_node["position"] = [0, height, 0]
    if script:
        head_node["components"] = [dict({"type": "BowScript"}, **script)]
    kids = ([{"name": "Stand", "template": stand_t}] if on_stand else []) + [head_node]
    return node(name, position=list(pos), scale=[scale, scale, 1] if scale != 1 else None, children=kids)


def bow_turret():
    parts = [
        node("Bow", [sprite("weapons/bow", DEFAULT, 6)]),
        node("String", [{"type": "LineRenderer", "useWorldSpace": False, "startWidth": 0.035, "endWidth": 0.035,
                         "startColor": "#f4efe3", "endColor": "#f4efe3", "sortingLayerName": DEFAULT,
                         "sortingOrder": 5, "positions": [[-0.36, 0.58, 0], [-0.36, 0, 0], [-0.36, -0.58, 0]]}]),
        node("Draw", [], [node("Nocked", [sprite("weapons/arrow", DEFAULT, 7)], position=[0.7, 0, 0])]),
        node("Muzzle", position=[0.75, 0, 0]),
    ]
    script = {"type": "BowScript", "objectType": "Bow", "force": 40, "rangeAttack": 18, "countShot": 10,
              "posStart": ["Muzzle"], "ads": "."}
    look = {"type": "TurretLook", "gun": ".", "pull": "Draw", "pullDistance": 0.3, "string": "String",
            "stringTop": [-0.36, 0.58], "stringBottom": [-0.36, -0.58], "nocked": "Draw/Nocked", "reloadAt": 0.3,
            "flip": ["Bow"]}
    return head("BowHead", parts, script, look, "shoot_bow")


def launcher_turret():
    parts = [
        node("Rocket", [sprite("weapons/rocket", DEFAULT, 5)], position=[1.02, 0, 0], scale=[0.8, 0.8, 1]),
        node("Recoil", [], [node("Tube", [sprite("weapons/launcher", DEFAULT, 6)])]),
        node("Glow", [sprite("fx/soft_circle", DEFAULT, 7, color="#ff9f1c00")], position=[-0.7, 0, 0],
             scale=[0.9, 0.9, 1]),
        node("Flash", [sprite("weapons/muzzle_flash", FRONT, 1)], position=[1.05, 0, 0],
             scale=[1.3, 1.3, 1], active=False),
        node("Muzzle", position=[1.0, 0, 0]),
    ]
    script = {"type": "BowScript", "objectType": "Rocket", "force": 22, "rangeAttack": 24, "countShot": 3,
              "timerShot": 1.1, "posStart": ["Muzzle"], "ads": "."}
    look = {"type": "TurretLook", "gun": ".", "pull": "Recoil", "pullDistance": 0.22, "recoil": True,
            "nocked": "Rocket", "reloadAt": 0.55, "glow": "Glow", "flash": ["Flash"], "flashTime": 0.08,
            "flip": ["Recoil/Tube"]}
    return head("LauncherHead", parts, script, look, "shoot_rocket")


def gun_turret():
    parts = [
        node("Recoil", [], [node("Barrels", [sprite("weapons/gun_barrels", DEFAULT, 5)], position=[0.1, 0, 0])]),
        node("Housing", [sprite("weapons/gun_turret", DEFAULT, 6)]),
        node("Eye", [sprite("weapons/eye_glow", DEFAULT, 7, color="#ffffff00")], position=[0.25, 0, 0],
             scale=[0.5, 0.5, 1]),
        node("FlashA", [sprite("weapons/muzzle_flash", FRONT, 1)], position=[1.0, 0.12, 0],
             scale=[0.8, 0.7, 1], active=False),
        node("FlashB", [sprite("weapons/muzzle_flash", FRONT, 1)], position=[1.0, -0.12, 0],
             scale=[0.8, 0.7, 1], active=False),
        node("MuzzleA", position=[1.0, 0.12, 0]),
        node("MuzzleB", position=[1.0, -0.12, 0]),
    ]
    script = {"type": "BowScript", "objectType": "Ammo", "force": 40, "rangeAttack": 20, "countShot": 6,
              "timerShot": 0.45, "posStart": ["MuzzleA", "MuzzleB"], "ads": "."}
    look = {"type": "TurretLook", "gun": ".", "pull": "Recoil", "pullDistance": 0.16, "recoil": True, "glow": "Eye",
            "flash": ["FlashA", "FlashB"], "flashTime": 0.06, "flip": ["Housing"]}
    return head("GunHead", parts, script, look, "shoot_gun")


# A flight of the rain: arrows stacked up the sky in a ragged column, each a little ahead of or
# behind its neighbours (x, y from the flight's foot).
VOLLEY = [(0.0, 0.0), (2.6, 3.1), (0.9, 6.4), (3.8, 9.2), (1.4, 12.6), (4.4, 15.3), (0.4, 18.7), (2.9, 21.6),
          (5.1, 24.4)]


def rain_volley():
    """One copy of the arrow rain: a ragged column of arrows that fly off together."""
    kids = []
    for i, (x, y) in enumerate(VOLLEY):
        a = arrow("Arrow%d" % i, "None")
        a["position"] = [x, y, 0]
        kids.append(a)
    return node("RainVolley", children=kids)


def arrow_rain(name, x, speed=24, heights=(-50, 19), volley=False):
    """Arrow rain: from x, four arrows (or flights of arrows, `volley`) a second fly left at random
    whole heights (a copy's foot) while an attempt plays (100 copies at most until the map's reset)."""
    arrow_t = "Projectiles/RainVolley" if volley else "Projectiles/RainArrow"
    return node(name, [{"type": "ArrowManager", "go_Arrow": arrow_t, "velocity": [-speed, 0],
                        "minHeight": heights[0], "maxHeight": heights[1]}], position=[x, 0, 0])


# ------------------------------------------------------------------ the scene's pools

POOLS = [
    # field of BulletContainer, template, elements made at the start, pool kind
    ("poolTtnHit", "Projectiles/Shard", 96, "PoolBullet"),
    ("poolEffectRocket", "Projectiles/RocketExplosion", 6, "PoolEffect"),
    ("poolArrow", "Projectiles/Arrow", 120, "PoolBullet"),
    ("poolAmmo", "Projectiles/Round", 48, "PoolBullet"),
    ("poolArrowHit", "Projectiles/ArrowStuck", 120, "PoolObFollow"),
    ("poolRocket", "Projectiles/Rocket", 10, "PoolBullet"),
    ("poolGunAmmo", "Projectiles/Round", 24, "PoolBullet"),
]


def bullets_manager():
    kids, refs = [], {}
    for field, path, count, kind in POOLS:
        name = field[4:]
        size_field = "numberBulet" if kind == "PoolBullet" else "number"
        kids.append(node(name, [{"type": kind, "path": path, size_field: count}]))
        refs[field] = name
    return node("BulletContainer", [dict({"type": "BulletContainer"}, **refs)], kids)


def generate():
    out = "content/resources/"
    write_json(out + "Projectiles/Arrow.json", arrow("Arrow", "Bow"))
    # The arrow rain's arrows: no bow behind them, so nothing stays stuck where they land.
    write_json(out + "Projectiles/RainArrow.json", arrow("RainArrow", "None"))
    write_json(out + "Projectiles/RainVolley.json", rain_volley())
    write_json(out + "Projectiles/Rocket.json", rocket())
    write_json(out + "Projectiles/Round.json", round_())
    write_json(out + "Projectiles/Shard.json", shard())
    write_json(out + "Projectiles/ArrowStuck.json", arrow_stuck())
    write_json(out + "Projectiles/RocketExplosion.json", rocket_explosion())
    write_json(out + "Turrets/BowHead.json", bow_turret())
    write_json(out + "Turrets/LauncherHead.json", launcher_turret())
    write_json(out + "Turrets/GunHead.json", gun_turret())
    write_json(out + "Turrets/WoodStand.json", stand("WoodStand", "weapons/stand_wood", 1.3))
    write_json(out + "Turrets/SteelStand.json", stand("SteelStand", "weapons/stand_metal", 1.2))
    # Whole turrets with their shipped values, for hand placement and the tests.
    write_json(out + "Turrets/Bow.json", turret("Bow", "bow", [0, 0, 0]))
    write_json(out + "Turrets/RocketLauncher.json", turret("RocketLauncher", "launcher", [0, 0, 0]))
    write_json(out + "Turrets/GunTurret.json", turret("GunTurret", "gun", [0, 0, 0]))
    write_json(out + "Managers/Bullets.json", bullets_manager())


if __name__ == "__main__":
    generate()
