#!/usr/bin/env python3
"""The in-play items: Managers/Items.json (the item bar with its three buttons, the fan and its
joystick, fuel gauge and steering hint, the ultimate attack's overlay with its ring gauge and
attack control, the two fans, the ultimate's trail), the ultimate characters (USim/Ultimate<i>,
one per pusher skin, built from the pusher templates of characters.py so that they follow every
change of the pusher's look), their animation controller, the fan's spin, and the item art under
content/art/items (icons, the fan, gauges, one portrait per pusher skin).
"""
import characters
import common
from characters import P, PUSHER_SKINS, SCALE, clip, rig
from common import Layers, SortingLayers, at, call, fill, node, rect, write_json, write_text

RES = "content/resources/"
ANIM = "content/animations/"
ART = "content/art/items/"
ROOT = "/Items"

INK = "#2a2438"
WHITE = "#ffffff"
GOLD = "#ffd23f"
ORANGE = "#ff8c42"
BLUE = "#3d9be9"
PURPLE = "#7b3fe4"
GREEN = "#3cc47c"

# The three items in bar order: (stored key of the owned count, coin price, look). Prices: a few
# levels' coins each (tools/balance/earnings.py: about 14 a level early on, 35 later); the
# ultimate's own points (some 300 in a level-5 flight, 60 coins) pay back about half of it.
ITEMS = [("ItemHole", 60, PURPLE), ("ItemFan", 40, BLUE), ("ItemUltimate", 120, ORANGE)]
# How much bigger than the pusher the ultimate character is.
GIANT = 2.6
# The ultimate's flow (UIItemManager): approach speed (units per game second; the lunge goes at
# twice that, the hover at half), the hover distance from the body, and how far ahead of the body
# the giant appears.
# (It backs off for one second at that speed: far enough to leave the widest view.)
ULT_SPEED = 75
ULT_MIN_DISTANCE = 11
ULT_DISTANCE_ATTACK = 16


def ultimate_names():
    return ["Ultimate%d" % i for i in range(len(PUSHER_SKINS))]


# ------------------------------------------------------------------ art

def svg(w, h, body, pivot=None):
    pv = ' data-pivot="%g %g"' % pivot if pivot else ""
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" viewBox="0 0 %g %g"%s>\n%s\n</svg>\n'
            % (w, h, w, h, pv, body))


def hole_icon():
    rings = "".join('<ellipse cx="60" cy="60" rx="%g" ry="%g" fill="none" stroke="%s" stroke-width="%g" '
                    'transform="rotate(%g 60 60)"/>' % (r, r * 0.62, c, sw, a)
                    for r, c, sw, a in [(46, "#b48cff", 7, -18), (34, "#8d5cf0", 6, -18), (22, "#5a2fc0", 5, -18)])
    return svg(120, 120, """  <!-- the black hole: a swirl round a dark core -->
  <circle cx="60" cy="60" r="54" fill="#1a0f33"/>
  %s
  <circle cx="60" cy="60" r="13" fill="#000000"/>
  <circle cx="53" cy="53" r="4" fill="#ffffff" opacity="0.8"/>
  <circle cx="60" cy="60" r="54" fill="none" stroke="%s" stroke-width="6"/>""" % (rings, INK))


def fan_blades(cx, cy, r, color="#dfe9f5", shade="#9fb3c8"):
    out = []
    for a in (0, 180):
        out.append('<path d="M%g %g Q%g %g %g %g Q%g %g %g %g Z" fill="%s" stroke="%s" stroke-width="4" '
                   'stroke-linejoin="round" transform="rotate(%g %g %g)"/>'
                   % (cx, cy, cx + r * 0.35, cy - r * 0.32, cx + r, cy - r * 0.12, cx + r * 0.55, cy + r * 0.22,
                      cx, cy, color, INK, a, cx, cy))
        out.append('<path d="M%g %g Q%g %g %g %g" fill="none" stroke="%s" stroke-width="3" transform="rotate(%g %g %g)"/>'
                   % (cx + r * 0.2, cy - r * 0.08, cx + r * 0.5, cy - r * 0.2, cx + r * 0.85, cy - r * 0.1, shade, a, cx, cy))
    return "".join(out)


def fan_icon():
    return svg(120, 120, """  <!-- the fan item: a propeller on its motor, air lines below -->
  <path d="M30 96 Q40 104 50 96 M55 102 Q65 110 75 102 M72 94 Q82 102 92 94" fill="none" stroke="#bfe3ff" stroke-width="5" stroke-linecap="round"/>
  <rect x="50" y="44" width="20" height="34" rx="6" fill="#3d9be9" stroke="%s" stroke-width="5"/>
  %s
  <circle cx="60" cy="40" r="9" fill="#ff8c42" stroke="%s" stroke-width="5"/>""" % (INK, fan_blades(60, 40, 46), INK))


def fan_body():
    """The fan that rides on the body: a motor housing with a strap, seen from the side."""
    return svg(90, 60, """  <!-- fan motor (the blades spin above it) -->
  <path d="M20 52 Q45 62 70 52" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round"/>
  <rect x="33" y="14" width="24" height="38" rx="7" fill="#3d9be9" stroke="%s" stroke-width="4"/>
  <rect x="37" y="20" width="6" height="26" rx="3" fill="#8fc6f5"/>
  <circle cx="45" cy="12" r="8" fill="#ff8c42" stroke="%s" stroke-width="4"/>""" % (INK, INK, INK), (0.5, 0.85))


def fan_rotor():
    """The spinning blades, seen edge-on: a long lens that the animation squashes and turns."""
    return svg(160, 40, """  <!-- rotor blades -->
  <path d="M6 20 Q40 4 80 16 Q120 4 154 20 Q120 36 80 24 Q40 36 6 20 Z" fill="#dfe9f5" stroke="%s" stroke-width="4" stroke-linejoin="round"/>
  <path d="M20 20 Q45 12 72 18 M88 18 Q115 12 140 20" fill="none" stroke="#9fb3c8" stroke-width="3"/>
  <circle cx="80" cy="20" r="9" fill="#ff8c42" stroke="%s" stroke-width="4"/>""" % (INK, INK), (0.5, 0.5))


def video_icon():
    return svg(100, 72, """  <!-- a rewarded video: a play mark on a screen -->
  <rect x="4" y="4" width="92" height="64" rx="14" fill="#e63946" stroke="%s" stroke-width="6"/>
  <path d="M40 20 L68 36 L40 52 Z" fill="#ffffff" stroke="%s" stroke-width="4" stroke-linejoin="round"/>""" % (INK, INK))


def fuel_icon():
    return svg(80, 90, """  <!-- a fuel can -->
  <path d="M14 22 L48 22 L66 40 L66 82 Q66 86 62 86 L18 86 Q14 86 14 82 Z" fill="#ff8c42" stroke="%s" stroke-width="6" stroke-linejoin="round"/>
  <path d="M50 10 L70 10 L70 24" fill="none" stroke="%s" stroke-width="6" stroke-linecap="round"/>
  <path d="M26 40 L54 68 M54 40 L26 68" stroke="#ffd9b8" stroke-width="6" stroke-linecap="round"/>""" % (INK, INK))


def lock_icon():
    return svg(80, 96, """  <!-- a padlock -->
  <path d="M20 44 L20 28 Q20 8 40 8 Q60 8 60 28 L60 44" fill="none" stroke="%s" stroke-width="9"/>
  <path d="M20 44 L20 28 Q20 8 40 8 Q60 8 60 28 L60 44" fill="none" stroke="#c9c5d6" stroke-width="4"/>
  <rect x="8" y="42" width="64" height="48" rx="10" fill="#8d8a99" stroke="%s" stroke-width="6"/>
  <circle cx="40" cy="62" r="6" fill="%s"/>""" % (INK, INK, INK))


def arrow_icon():
    return svg(80, 80, """  <!-- a steering arrow (pointing right) -->
  <path d="M10 30 L42 30 L42 12 L72 40 L42 68 L42 50 L10 50 Z" fill="#ffffff" stroke="%s" stroke-width="6" stroke-linejoin="round"/>""" % INK)


def ring(color, width=26, size=200):
    """A full ring for a radial gauge (the image fills it clockwise from the top)."""
    c = size / 2
    r = c - width / 2 - 4
    return svg(size, size, """  <!-- gauge ring -->
  <circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="%g"/>
  <circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="%g"/>
  <circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="%g"/>""" % (
        c, c, r, INK, width + 8, c, c, r, color, width, c, c, r - width * 0.22, "#ffffff", width * 0.18))


def ring_track():
    c = 100
    return svg(200, 200, """  <!-- the track under a gauge ring -->
  <circle cx="%g" cy="%g" r="83" fill="none" stroke="#1a1626" stroke-width="34" opacity="0.55"/>""" % (c, c))


def fist_icon():
    return svg(110, 100, """  <!-- a fist: the attack control -->
  <path d="M16 40 Q16 22 34 22 L78 22 Q96 22 96 40 L96 62 Q96 86 70 86 L40 86 Q16 86 16 62 Z" fill="#e9b48a" stroke="%s" stroke-width="6" stroke-linejoin="round"/>
  <path d="M38 24 L38 48 M56 24 L56 48 M74 24 L74 48" stroke="%s" stroke-width="5" stroke-linecap="round"/>
  <path d="M16 56 Q30 48 44 58" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round"/>
  <path d="M2 30 L12 34 M0 50 L12 50 M2 70 L12 66" stroke="#ffd23f" stroke-width="5" stroke-linecap="round"/>""" % (INK, INK, INK))


def vignette():
    """The ultimate's frame: a warm glow from the screen's edges, clear in the middle."""
    return svg(160, 90, """  <!-- ultimate vignette (stretched over the screen) -->
  <defs>
    <radialGradient id="v" cx="80" cy="45" r="92" gradientUnits="userSpaceOnUse" gradientTransform="translate(80 45) scale(1 0.62) translate(-80 -45)">
      <stop offset="0.62" stop-color="#ff8c42" stop-opacity="0"/>
      <stop offset="0.86" stop-color="#ff8c42" stop-opacity="0.28"/>
      <stop offset="1" stop-color="#e63946" stop-opacity="0.55"/>
    </radialGradient>
  </defs>
  <rect x="0" y="0" width="160" height="90" fill="url(#v)"/>""")


def pow_burst():
    """The blow's burst: a jagged star, yellow in orange, with a white core."""
    import math
    def star(r_out, r_in, n, rot=0):
        pts = []
        for k in range(2 * n):
            r = r_out if k % 2 == 0 else r_in * (0.9 + 0.2 * ((k * 7) % 3) / 2)
            a = math.pi * k / n + rot
            pts.append("%.1f,%.1f" % (100 + r * math.cos(a), 100 + r * math.sin(a)))
        return " ".join(pts)
    return svg(200, 200, """  <!-- ultimate blow burst -->
  <polygon points="%s" fill="#e63946" stroke="%s" stroke-width="6" stroke-linejoin="round"/>
  <polygon points="%s" fill="#ffb703"/>
  <polygon points="%s" fill="#fff3b0"/>
  <circle cx="100" cy="100" r="16" fill="#ffffff"/>""" % (star(96, 58, 12), INK, star(76, 44, 12, 0.13), star(48, 28, 10, 0.3)), (0.5, 0.5))


def shock_ring():
    return svg(200, 200, """  <!-- the blow's shock wave -->
  <circle cx="100" cy="100" r="88" fill="none" stroke="#ffffff" stroke-width="10"/>
  <circle cx="100" cy="100" r="78" fill="none" stroke="#ffd23f" stroke-width="5" opacity="0.8"/>""", (0.5, 0.5))


def pip(lit):
    return svg(60, 60, """  <!-- a pass of the ultimate -->
  <circle cx="30" cy="30" r="24" fill="%s" stroke="%s" stroke-width="5"/>
  %s""" % ("#ffd23f" if lit else "#3b2a6b", INK, '<path d="M18 30 L27 39 L43 21" fill="none" stroke="%s" stroke-width="6" stroke-linecap="round" stroke-linejoin="round"/>' % INK if lit else ""))


def portrait(skin):
    """The ultimate character's portrait for pusher skin `skin`: the pusher's own head over its
    own chest, in a gold frame (the skin's art, so it follows the skin's look)."""
    rc = characters.pusher_recolor(PUSHER_SKINS[skin])
    hw, hh, _, head = characters.part_svg("pusher", "head", rc)
    tw, th, _, torso = characters.part_svg("pusher", "torso", rc)
    s = 1.55
    head_x = 60 - hw * s / 2
    torso_x = 60 - tw * s / 2
    return svg(120, 120, """  <!-- ultimate portrait, pusher skin %d -->
  <defs><clipPath id="c"><circle cx="60" cy="60" r="53"/></clipPath></defs>
  <circle cx="60" cy="60" r="56" fill="#ffb703"/>
  <circle cx="60" cy="60" r="53" fill="#3b2a6b"/>
  <path d="M60 60 L20 0 L48 0 Z M60 60 L100 0 L120 30 Z M60 60 L120 84 L120 110 Z M60 60 L0 84 L0 56 Z" fill="#5a3fa0"/>
  <g clip-path="url(#c)">
    <g transform="translate(%g,%g) scale(%g)">%s</g>
    <g transform="translate(%g,%g) scale(%g)">%s</g>
  </g>
  <circle cx="60" cy="60" r="55" fill="none" stroke="%s" stroke-width="6"/>""" % (
        skin, torso_x, 86, s, torso, head_x, 10, s, head, INK))


def make_art():
    for name, text in [("hole", hole_icon()), ("fan", fan_icon()), ("fan_body", fan_body()), ("fan_rotor", fan_rotor()),
                       ("video", video_icon()), ("fuel", fuel_icon()), ("lock", lock_icon()), ("arrow", arrow_icon()),
                       ("ring_attack", ring("#ffd23f")), ("ring_lock", ring("#6fd3ff")), ("ring_track", ring_track()),
                       ("fist", fist_icon()), ("vignette", vignette()), ("pow", pow_burst()), ("shock", shock_ring()),
                       ("pip", pip(False)), ("pip_lit", pip(True))]:
        write_text(ART + name + ".svg", text)
    for i in range(len(PUSHER_SKINS)):
        write_text(ART + "portrait%d.svg" % i, portrait(i))


# ------------------------------------------------------------------ the ultimate characters

def ultimate_template(skin):
    """The pusher of `skin` made giant: its parts are the pusher's, kinematic and animated, with no
    joints (the attack animations move them), a drop shadow under each, a HitKind for the score,
    and the Until component in place of the pusher's."""
    t = characters.pusher_template(skin)
    t["name"] = "Ultimate%d" % skin
    t["scale"] = [GIANT, GIANT, 1]
    t["components"] = [
        {"type": "Until", "animator": "."},
        {"type": "Animator", "controller": "Items/Ultimate"},
        {"type": "HitKind", "kind": "ultimate"},
    ]
    parts = []
    for c in t["children"]:
        if not any(comp["type"] == "SimPart" for comp in c.get("components", [])):
            continue  # the pusher's rig and its ground shadow
        c["components"] = [comp for comp in c["components"] if comp["type"] != "HingeJoint"]
        art = c["children"][0]
        main = art["components"][0]
        shade = {"name": "Shade", "position": [0.05, -0.05, 0],
                 "components": [common.sprite(main["sprite"], SortingLayers.Enemy, main["sortingOrder"] - 60,
                                              [0.05, 0.02, 0.12, 0.35])]}
        art["children"] = art.get("children", []) + [shade]
        parts.append(c)
    t["children"] = parts
    return t


# Flight poses, in the pusher's rig: the body lies along +x (head first, toward what it faces),
# centred on the object's origin, which the lunge drives at the body.
def fly_pose(**kw):
    dx, dy, deg = kw.pop("root", (0, 0, -90))
    return P(root=(dx, dy, deg), **kw)


FLY = dict(p0=12, p2=172, p3=6, p4=24, p5=34, p6=2, p7=4, p8=10, p9=-18, p11=-8, p12=-34, p10=-20, p13=-20)


def ultimate_controller():
    R = rig("pusher")
    fly = fly_pose(**FLY)
    bob = fly_pose(root=(0, 0.06, -86), **dict(FLY, p3=14, p9=-30, p12=-20))
    clips = {"Fly": clip(R, [(0, fly), (0.6, bob), (1.2, fly)], wrap="loop")}
    hold = 2.4  # the strike pose is held this long after the lunge begins, then AttackDone
    attacks = {
        # a flying straight punch
        "Punch": (fly_pose(root=(-0.35, 0, -80), **dict(FLY, p2=55, p3=115, p4=160, p5=12, p0=20)),
                  fly_pose(root=(0.7, 0, -94), **dict(FLY, p2=179, p3=0, p4=30, p5=40, p0=4))),
        # a flip into a flying kick, feet first
        "Kick": (fly_pose(root=(-0.2, 0.1, -30), **dict(FLY, p8=100, p9=-130, p11=70, p12=-110, p2=120, p4=60)),
                 fly_pose(root=(0.7, 0, 92), **dict(FLY, p8=2, p9=0, p10=-40, p11=50, p12=-70, p2=150, p3=40, p4=100))),
        # both fists raised and brought down like a hammer
        "Hammer": (fly_pose(root=(-0.3, 0.25, -55), **dict(FLY, p2=200, p3=-70, p4=195, p5=-70, p0=-12)),
                   fly_pose(root=(0.65, -0.15, -118), **dict(FLY, p2=128, p3=0, p4=122, p5=0, p0=18))),
        # a sweeping roundhouse with the near leg
        "Roundhouse": (fly_pose(root=(-0.25, 0, -160), **dict(FLY, p8=-30, p9=-60, p2=60, p4=80)),
                       fly_pose(root=(0.65, 0, 10), **dict(FLY, p8=115, p9=-4, p10=-30, p11=-20, p12=-40, p2=40, p4=140))),
        # a knee strike with the arms pulled in
        "Knee": (fly_pose(root=(-0.35, 0, -100), **dict(FLY, p0=22, p2=30, p3=140, p4=25, p5=140, p8=60, p9=-130)),
                 fly_pose(root=(0.75, 0, -70), **dict(FLY, p0=10, p2=20, p3=150, p4=15, p5=150, p8=150, p9=-155))),
    }
    triggers = ["attack", "attack1", "attack2", "attack3", "attack4"]
    states = [{"name": "Fly", "clip": "Fly", "transitions": []}]
    for (name, (wind, strike)), trig in zip(attacks.items(), triggers):
        t_call, t_hit = 0.32, 0.46
        clips[name] = clip(R, [(0, fly), (t_call, wind), (t_hit, strike), (t_call + hold, strike), (t_call + hold + 0.3, fly)],
                           events=[{"time": t_call, "function": "AnimCallAttack"},
                                   {"time": t_call + hold, "function": "AttackDone"}])
        states[0]["transitions"].append({"to": name, "conditions": [{"parameter": trig}], "duration": 0.05})
        states.append({"name": name, "clip": name, "transitions": [{"to": "Fly", "exitTime": 1, "duration": 0.1}]})
    return {
        "parameters": [{"name": t, "type": "trigger"} for t in triggers],
        "clips": clips,
        "layers": [{"name": "Base", "defaultState": "Fly", "states": states}],
    }


def blow_burst():
    """The burst where a blow lands: it pops up, spins a little and fades, the shock wave growing
    round it (in real time: the blow lands in slow motion)."""
    return {"clips": {
        "Burst": {"wrap": "once", "length": 0.5, "curves": [
            {"path": "Star", "property": "scale", "interp": "smooth", "keys": [[0, 0.2], [0.08, 1.5], [0.5, 1.1]]},
            {"path": "Star", "property": "rotation", "interp": "linear", "keys": [[0, 0], [0.5, 25]]},
            {"path": "Star", "property": "color", "interp": "linear", "keys": [[0, [1, 1, 1, 1]], [0.3, [1, 1, 1, 1]], [0.5, [1, 1, 1, 0]]]},
            {"path": "Ring", "property": "scale", "interp": "smooth", "keys": [[0, 0.3], [0.45, 3.2]]},
            {"path": "Ring", "property": "color", "interp": "linear", "keys": [[0, [1, 1, 1, 0.9]], [0.45, [1, 1, 1, 0]]]}]},
        "Hidden": {"wrap": "once", "length": 0.1, "curves": [
            {"path": "Star", "property": "scale", "interp": "linear", "keys": [[0, 0], [0.1, 0]]},
            {"path": "Ring", "property": "scale", "interp": "linear", "keys": [[0, 0], [0.1, 0]]}]}},
        "layers": [{"name": "Base", "defaultState": "Hidden", "states": [
            {"name": "Hidden", "clip": "Hidden"},
            {"name": "Burst", "clip": "Burst", "transitions": [{"to": "Hidden", "exitTime": 1, "duration": 0}]}]}]}


def fan_spin():
    return {"clips": {"Spin": {"wrap": "loop", "length": 0.16, "curves": [
        {"path": "Rotor", "property": "scale", "interp": "linear",
         "keys": [[0, [1, 1]], [0.04, [0.15, 1]], [0.08, [-1, 1]], [0.12, [0.15, 1]], [0.16, [1, 1]]]}]}},
        "layers": [{"name": "Base", "states": [{"name": "Spin", "clip": "Spin"}]}]}


# ------------------------------------------------------------------ the manager

def image(art=None, color=None, **extra):
    return common.image(art, color, **extra)


def text(t, size, color=WHITE, outline=6, **extra):
    return common.text(t, size, color, outline=outline, shadowOffset=[0, 4], **extra)


def label(name, r, t, size, color=WHITE, **extra):
    return node(name, [r, text(t, size, color, **extra)])


def item_button(i, art_icon, look):
    """One ButtonItem: a round button with its icon, the count badge, the price tag (coins or a
    video), the watch-to-use badge and the blocked look."""
    key, price, color = ITEMS[i]
    icon = node("Icon", [fill(26), image(art_icon, raycastTarget=False, preserveAspect=True)])
    tag = at([0, 24], [146, 48], (0.5, 1), (0.5, 1))
    use = node("Use", [tag, image("ui/button", GREEN, imageType="Sliced", raycastTarget=False)],
               [label("Label", fill(), "USE", 34, WHITE, outline=4)])
    count = node("Count", [at([14, -14], [70, 70], (1, 0), (1, 0)), image("ui/round_button", GOLD, raycastTarget=False)],
                 [label("Number", fill(6), "1", 42, INK, outline=0)])
    buy_coin = node("BuyCoin", [fill()], [
        node("Coin", [at([8, 0], [40, 40], (0, 0.5)), image("ui/coin", raycastTarget=False, preserveAspect=True)]),
        label("Price", rect([0, 0], [1, 1], [0.5, 0.5], [22, 0], [-56, 0]), "-%d" % price, 34, GOLD, outline=4)])
    buy_video = node("BuyVideo", [fill()], [
        node("Video", [at([10, 0], [48, 36], (0, 0.5)), image("items/video", raycastTarget=False, preserveAspect=True)]),
        label("Free", rect([0, 0], [1, 1], [0.5, 0.5], [26, 0], [-62, 0]), "+1", 34, WHITE, outline=4)], active=False)
    buy = node("Buy", [at([0, 24], [156, 48], (0.5, 1), (0.5, 1)), image("ui/button", INK + "e6", imageType="Sliced", raycastTarget=False)],
               [buy_coin, buy_video])
    video = node("Video", [tag, image("ui/button", "#e63946", imageType="Sliced", raycastTarget=False)], [
        node("Icon", [at([10, 0], [44, 32], (0, 0.5)), image("items/video", raycastTarget=False, preserveAspect=True)]),
        label("Label", rect([0, 0], [1, 1], [0.5, 0.5], [24, 0], [-58, 0]), "FREE", 30, WHITE, outline=4)], active=False)
    block = node("Block", [fill(), image("ui/round_button", "#1a1626b3", raycastTarget=False)], [
        node("Lock", [at([0, 0], [80, 96]), image("items/lock", raycastTarget=False, preserveAspect=True)])], active=False)
    comps = [look, image("ui/round_button", color),
             {"type": "Button", "onClick": [call(".", "ButtonItem", "Click")], "transition": "Scale"},
             {"type": "ButtonItem", "itemName": key, "tBuy": "Buy", "tVideo": "Video", "tCount": "Count", "tUse": "Use",
              "tBlock": "Block", "tBuyCoin": "Buy/BuyCoin", "tBuyVideo": "Buy/BuyVideo", "textCount": "Count/Number",
              "textCoin": "Buy/BuyCoin/Price"}]
    return node("btnItem%d" % i, comps, [use, icon, count, buy, video, block])


# The bar: a column at the left edge, where the left thumb rests; the strike control and the
# joystick are on the right.
BTN = 164
BAR_X = 40
BAR_BOTTOM = 40
BAR_PITCH = 210


def bar():
    kids = []
    icons = ["items/hole", "items/fan", "items/portrait0"]
    # Top to bottom: hole, fan, ultimate (the last within the easiest reach).
    for i in range(3):
        y = -(BAR_BOTTOM + (2 - i) * BAR_PITCH)
        kids.append(item_button(i, icons[i], at([BAR_X, y], [BTN, BTN], (0, 1), (0, 1))))
    return node("Bar", [fill()], kids)


JOY = 300
# Centre of the joystick from the bottom-right corner: the whole ring, and the fuel gauge beside it,
# stay on screen with a margin.
JOY_POS = [-210, -200]


def joystick():
    """The fan's joystick (bottom right, under the right thumb) with its fuel gauge beside it; it
    waits below the screen while the fan is not steering."""
    handle = node("Handle", [at([0, 0], [150, 150]), image("ui/round_button", ORANGE, raycastTarget=False)], [
        node("Arrows", [fill(30), image("items/arrow", raycastTarget=False, preserveAspect=True)])])
    gauge = node("Fuel", [at([-40, 0], [84, 330], (0, 0.5), (1, 0.5)), image("ui/button", INK + "e6", imageType="Sliced", raycastTarget=False)], [
        node("Fill", [rect([0, 0], [1, 1], [0.5, 0.5], [0, 10], [-26, -110]),
                      image("ui/button", "#ffb347", imageType="Filled", fillMethod="Vertical", fillOrigin=0, raycastTarget=False)]),
        node("Icon", [at([0, -12], [58, 66], (0.5, 1), (0.5, 1)), image("items/fuel", raycastTarget=False, preserveAspect=True)]),
        label("Label", at([0, 8], [120, 40], (0.5, 0), (0.5, 0)), "FUEL", 30, WHITE, outline=4)])
    return node("Joystick", [at([JOY_POS[0], JOY_POS[1] + 700], [JOY, JOY], (1, 1), (0.5, 0.5)),
                             image("ui/round_button", "#2a2438b0"),
                             {"type": "Joystick", "handle": "Handle", "handleRange": 0.6, "axisOptions": "Horizontal"}],
                [node("Ring", [fill(18), image("items/ring_track", raycastTarget=False)]), handle, gauge])


def steer_hint():
    # Above the joystick and its gauge, its right edge in from the screen's.
    return node("SteerHint", [at([JOY_POS[0] + JOY / 2, JOY_POS[1] - JOY / 2 - 40], [520, 80], (1, 1), (1, 1))], [
        node("Back", [fill(), image("ui/button", INK + "cc", imageType="Sliced", raycastTarget=False)]),
        label("Text", fill(8), "DRAG TO STEER THE FAN", 40, WHITE, outline=0, bestFit=True, minFontSize=28)],
        active=False)


def ultimate_overlay():
    """Shown while the ultimate runs: letterbox bars, the giant's portrait and title, the ring
    gauge round the attack control (the tap window) and the cool-down ring after a blow."""
    bars = [node("BarTop", [rect([0, 0], [1, 0], [0.5, 0], [0, 0], [0, 96]), image(None, "#000000cc", raycastTarget=False)]),
            node("BarBottom", [rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 96]), image(None, "#000000cc", raycastTarget=False)])]
    # Top right, clear of the score at the top left and centre.
    lock = node("LockRing", [at([0, 0], [184, 184]), image("items/ring_lock", imageType="Filled", fillMethod="Radial360",
                                                             fillOrigin=2, raycastTarget=False)], active=False)
    pips = node("Pips", [at([-190, 10], [330, 60], (1, 1), (1, 0))],
                [node("Pip%d" % i, [at([i * 66, 0], [56, 56], (0, 0.5), (0, 0.5)), image("items/pip", raycastTarget=False)],
                      [node("Lit", [fill(), image("items/pip_lit", raycastTarget=False)], active=False)]) for i in range(5)])
    title = node("Title", [at([-40, 170], [640, 150], (1, 0), (1, 0))], [
        node("Portrait", [at([0, 0], [150, 150], (1, 0.5), (1, 0.5)), image("items/portrait0", raycastTarget=False, preserveAspect=True)],
             [lock]),
        label("Text", rect([0, 0], [1, 1], [0, 0.5], [0, -14], [-190, -28]), "ULTIMATE!", 84, GOLD, outline=8, alignment="MiddleRight"),
        pips])
    attack = node("btnAttack", [fill(46), image("ui/round_button", "#e63946"),
                                {"type": "Button", "onClick": [call(ROOT, "UIItemManager", "CallUntilAttack")], "transition": "Scale"}], [
        node("Fist", [fill(48), image("items/fist", raycastTarget=False, preserveAspect=True)]),
        label("Label", at([0, -12], [200, 70], (0.5, 1), (0.5, 1)), "TAP!", 60, WHITE, outline=6)])
    ring_r = at([-110, -110], [400, 400], (1, 1), (1, 1))
    gauge = node("AttackRing", [ring_r, image("items/ring_attack", imageType="Filled", fillMethod="Radial360", fillOrigin=2,
                                              fillClockwise=False, raycastTarget=False)], [
        node("Track", [fill(), image("items/ring_track", raycastTarget=False)]), attack], active=False)
    return node("Ultimate", [fill()], bars + [title, gauge], active=False)


def glow():
    """The ultimate's frame: a warm glow from the screen's edges."""
    return node("Glow", [fill(), image("items/vignette", raycastTarget=False)], active=False)


def markers():
    return [node("PosHide", [at([JOY_POS[0], JOY_POS[1] + 700], [JOY, JOY], (1, 1), (0.5, 0.5))]),
            node("PosActive", [at(JOY_POS, [JOY, JOY], (1, 1), (0.5, 0.5))])]


def fan(name, scale):
    return node(name, [{"type": "FanItem", "fSpeed": 100, "tArt": "Art", "artOnHead": [0, 1.02, 0], "hum": "."},
                       {"type": "AudioSource", "clip": "fan_hum", "loop": True, "playOnAwake": False, "volume": 0.6}], [
        node("Art", [{"type": "Animator", "controller": "Items/FanSpin"}], [
            node("Body", [common.sprite("items/fan_body", SortingLayers.Player, 60)]),
            node("Rotor", [common.sprite("items/fan_rotor", SortingLayers.Player, 61)], position=[0, 0.45, 0])],
             scale=[scale, scale, 1])], active=False)


def manager():
    names = ultimate_names()
    comps = [
        {"type": "UIItemManager", "rUI": "Canvas/Bar", "prices": [p for _, p, _ in ITEMS], "tDrag": "Canvas/SteerHint",
         "imgFill": "Canvas/Joystick/Fuel/Fill", "maxTimeFly": 10, "fanItem": "Fan", "_simpleJoystick": "Canvas/Joystick",
         "posHide": "Canvas/PosHide", "posAcitve": "Canvas/PosActive",
         "idPartUntilsim": names, "lateID": 999, "posStart": "PosStart", "fanSim": "FanSim", "trailUntil": "Trail", "trailOffset": [0, 0, 0],
         "sprsAvatarSim": ["items/portrait%d" % i for i in range(len(names))],
         "imgsPreview": ["Canvas/Bar/btnItem2/Icon", "Canvas/Ultimate/Title/Portrait"],
         "_winControl": ".", "tUICinematic": "Canvas/Ultimate", "maxCount": 5, "minDistance": ULT_MIN_DISTANCE,
         "fSpeed": ULT_SPEED, "distanceAttack": ULT_DISTANCE_ATTACK, "timeUntil": 5,
         "imgFillAttack": "Canvas/Ultimate/AttackRing", "imgFillLock": "Canvas/Ultimate/Title/Portrait/LockRing", "boom": "Boom",
         "blowFx": "BlowFx", "pips": ["Canvas/Ultimate/Title/Pips/Pip%d/Lit" % i for i in range(5)]},
        {"type": "WinControl", "win": "Canvas/Glow"},
    ]
    canvas = node("Canvas", [{"type": "Canvas", "sortingOrder": 4}],
                  [glow(), bar(), steer_hint(), joystick()] + markers() + [ultimate_overlay()])
    trail = node("Trail", [{"type": "TrailRenderer", "time": 0.35, "minVertexDistance": 0.15, "widthMultiplier": 1.6,
                            "widthCurve": [1, 0.5, 0], "startColor": [1.0, 0.85, 0.3, 0.7], "endColor": [1.0, 0.45, 0.2, 0],
                            "sortingLayerName": SortingLayers.Enemy, "sortingOrder": -80, "emitting": False}])
    return node("Items", comps, [
        fan("Fan", SCALE * 0.9), fan("FanSim", SCALE * 0.62 * GIANT * 0.6),
        node("PosStart", position=[0, -400, 0]), trail,
        node("Boom", [{"type": "AudioSource", "clip": "ultimate_boom", "playOnAwake": False, "volume": 1}]),
        node("BlowFx", [{"type": "Animator", "controller": "Items/Blow", "updateMode": "UnscaledTime"}], [
            node("Ring", [common.sprite("items/shock", SortingLayers.Foreground, 8)], scale=[0, 0, 1]),
            node("Star", [common.sprite("items/pow", SortingLayers.Foreground, 9)], scale=[0, 0, 1])], scale=[3.2, 3.2, 1]),
        canvas])


def generate():
    make_art()
    for i in range(len(PUSHER_SKINS)):
        write_json(RES + "USim/Ultimate%d.json" % i, ultimate_template(i))
    write_json(ANIM + "Items/Ultimate.controller.json", ultimate_controller())
    write_json(ANIM + "Items/FanSpin.controller.json", fan_spin())
    write_json(ANIM + "Items/Blow.controller.json", blow_burst())
    write_json(RES + "Managers/Items.json", manager())


if __name__ == "__main__":
    generate()
