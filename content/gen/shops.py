#!/usr/bin/env python3
"""Managers/Shops.json: the collections' screens of the game scene. The two skin shops (the
ragdoll's outfits and the pusher's skins) with their lists, price panel and the preview stage's
frame, the home screen's two skin buttons that stand beside the characters, and the new-skin
offer. The unlock tables live on the attempt controller's SkinContainer (game_scene.py); the
prices and names come from the table here, so the buttons' tags always match the rules.

Also the small icons the shops use (padlock, video, tick) under content/art/ui."""
import common
from common import BANNER_STRIP, at, call, fill, node, rect

OUT = "content/resources/Managers/Shops.json"
ROOT = "/Shops"

INK = "#2a2438"
WHITE = "#ffffff"
GOLD = "#ffd23f"
PAPER = "#fff6e8"
BLUE = "#3d9be9"
ORANGE = "#ff8c42"
GREEN = "#3fbf6b"
RED = "#e94f4f"
GREY = "#8d8a99"
BACKDROP = "#1b1626d0"

# ----------------------------------------------------------------------------- the tables

# Ragdoll outfits by skin id: (how it is bought, coin price or video count, highest unlocked level
# it needs (0-based), name). Names are the looks of content/gen/skins.py.
#
# Prices against earnings (tools/balance/earnings.py --levels 50: a full strike every attempt,
# results taken without videos): about 14 coins a level early on, 20 to 35 later; 72 coins after
# level 5, 138 after 10, 329 after 20, 619 after 30, 1028 after 40, 1410 after 50. Something new
# (coins or a video) opens every one to four levels up to level 37 (the vehicles and guns of
# vehicles.py and guns.py included, the last at 43), and a player who buys every coin thing as
# soon as the balance allows gets each within four levels of its opening.
OUTFIT_RULES = [
    ("Coin", 0, 0, "Buddy"),
    ("Coin", 20, 2, "Farmer"),
    ("Video", 1, 4, "Chef"),
    ("Coin", 35, 7, "Pirate"),
    ("Coin", 45, 13, "Astronaut"),
    ("Video", 1, 14, "Clown"),
    ("Coin", 60, 20, "Knight"),
    ("Coin", 75, 28, "Zombie"),
]
# Pusher skins by skin id; the worn skin of a fresh install is 6 (Kicker), the shop's first button.
PUSHER_RULES = [
    ("Coin", 15, 1, "Rookie"),
    ("Coin", 30, 5, "Shadow"),
    ("Video", 1, 8, "Punk"),
    ("Coin", 40, 11, "Disco"),
    ("Coin", 50, 16, "Builder"),
    ("Coin", 65, 24, "Viking"),
    ("Coin", 0, 0, "Kicker"),
]
PUSHER_ORDER = [6, 0, 1, 2, 3, 4, 5]  # the pusher shop's buttons: the default look first
OUTFIT_ORDER = list(range(len(OUTFIT_RULES)))
# A free skin for one video when the current level is levelReward + 3 (once per level).
REWARDS = [
    {"levelReward": 2, "bPusher": True, "curIDReal": 2},
    {"levelReward": 9, "bPusher": False, "curIDReal": 5},
    {"levelReward": 17, "bPusher": True, "curIDReal": 4},
]

# The pose shop's table: the pusher's five strike poses (the first is every pusher's own).
POSES = [
    {"poseStart": "KickA", "typeUnlock": "Coin", "valueToUnlock": 0, "levelNeedUnlock": 0},
    {"poseStart": "BoxingA", "typeUnlock": "Coin", "valueToUnlock": 25, "levelNeedUnlock": 3},
    {"poseStart": "KickB", "typeUnlock": "Coin", "valueToUnlock": 35, "levelNeedUnlock": 9},
    {"poseStart": "BoxingB", "typeUnlock": "Video", "valueToUnlock": 1, "levelNeedUnlock": 12},
    {"poseStart": "KickC", "typeUnlock": "Coin", "valueToUnlock": 55, "levelNeedUnlock": 18},
]


def rules(table):
    return [{"typeUnlock": t, "valueToUnlock": v, "levelNeedUnlock": lv, "nameDisplay": n} for t, v, lv, n in table]


# ----------------------------------------------------------------------------- the preview stage

# Where the stage's camera shows on the canvas (pixels, y down): the left part of a shop screen.
STAGE = (60, BANNER_STRIP + 40, 640, 1080 - BANNER_STRIP - 40 - 50)  # x, y, width, height


def stage_viewport():
    """The stage camera's viewport rectangle [x, y, width, height] (0..1, y up)."""
    x, y, w, h = STAGE
    return [round(x / 1920, 5), round((1080 - y - h) / 1080, 5), round(w / 1920, 5), round(h / 1080, 5)]


# ----------------------------------------------------------------------------- pieces

def text(t, size, color=WHITE, outline=5, **extra):
    return common.text(t, size, color, outline=outline, shadowOffset=[0, 4], **extra)


def image(art=None, color=None, raycast=False, sliced=False, aspect=False):
    return common.image(art, color, raycastTarget=raycast, imageType="Sliced" if sliced else None,
                        preserveAspect=True if aspect else None)


def button(name, pos, size, color, label, on_click, anchor=(0.5, 0.5), label_size=64, extra=None, active=None):
    kids = [node("Label", [fill(), text(label, label_size)])] + (extra or [])
    return node(name, [at(pos, size, anchor), image("ui/button", color, raycast=True, sliced=True),
                       {"type": "Button", "onClick": [on_click]}], kids, active=active)


def round_close(on_click, pos=(-24, 24)):
    return node("btnClose", [at(list(pos), [150, 150], (1, 0), (0.5, 0.5)), image("ui/round_button", RED, raycast=True),
                             {"type": "Button", "onClick": [on_click]}], [node("Label", [fill(), text("X", 76)])])


# What a screen showing the stage puts away while it is up: everything drawn beneath the stage's
# hole (the stage camera draws under every canvas).
HOME_BUTTONS = [ROOT + "/Canvas/btnSinPlayer", ROOT + "/Canvas/btnSkinSim", ROOT + "/Canvas/HomeRow"]
# The home screen's guide lines are drawn in the world under every canvas: they go too.
COVERED = ["/Screens/Canvas/Home", "/GUI/Canvas", "/GUI/Lines", "/ScoreCanvas/HUD", "/Items/Canvas/Bar"] + HOME_BUTTONS


def cover():
    return {"type": "ShopCover", "hide": COVERED}


def coin_display(pos):
    return node("Coins", [at(pos, [300, 96], (0, 1), (0, 1)), image("ui/panel", "#00000066", sliced=True),
                          {"type": "UpdateCoin", "textCoin": "Amount", "Type": "Coin"}], [
        node("Icon", [at([14, 0], [76, 76], (0, 0.5)), image("ui/coin", aspect=True)]),
        node("Amount", [rect([0, 0], [1, 1], [0.5, 0.5], [46, 0], [-110, 0]), text("0", 60, GOLD, 5)])])


def dim_around(x, y, w, h):
    """Dims and blocks the screen everywhere but the stage's hole (the stage camera shows there)."""
    def r(name, pos, size):
        return node(name, [at(pos, size, (0, 0), (0, 0)), image(None, BACKDROP, raycast=True)])
    return [r("DimTop", [0, 0], [1920, y]), r("DimBottom", [0, y + h], [1920, 1080 - y - h]),
            r("DimLeft", [0, y], [x, h]), r("DimRight", [x + w, y], [1920 - x - w, h])]


def stage_frame(x, y, w, h):
    """A rounded ink border around the stage's hole, and the hole itself taking touches."""
    t = 10
    bars = [node("Top", [at([x - t, y - t], [w + 2 * t, t], (0, 0), (0, 0)), image(None, INK)]),
            node("Bottom", [at([x - t, y + h], [w + 2 * t, t], (0, 0), (0, 0)), image(None, INK)]),
            node("Left", [at([x - t, y], [t, h], (0, 0), (0, 0)), image(None, INK)]),
            node("Right", [at([x + w, y], [t, h], (0, 0), (0, 0)), image(None, INK)])]
    hole = node("Hole", [at([x, y], [w, h], (0, 0), (0, 0)), image(None, "#00000000", raycast=True)])
    return [hole] + bars


def price_tag(kind, value):
    """A button's price: a coin with the price, or a video icon."""
    if kind == "Coin":
        return [node("Coin", [at([-52, 0], [54, 54]), image("ui/coin", aspect=True)]),
                node("Price", [at([28, 0], [130, 60]), text(str(value), 48, GOLD, 5)])]
    return [node("Video", [at([-46, 0], [62, 46]), image("ui/video", aspect=True)]),
            node("Price", [at([28, 0], [130, 60]), text("FREE", 40, WHITE, 5)])]


def skin_button(cls, skin_id, i, rule, cols):
    kind, value, level, name = rule
    col, row = i % cols, i // cols
    pos = [130 + col * 250, 140 + row * 280]
    art = "characters/portraits/%s%d" % ("ragdoll" if cls == "Player" else "pusher", skin_id)
    looks = [
        node("Picture", [at([0, -30], [170, 190]), image(art, aspect=True)]),
        node("Name", [at([0, 80], [220, 50]), text(name, 38, INK, 0)]),
        # Buyable, not owned: the price along the bottom.
        node("panelCanUnlock", [at([0, 130], [220, 74], (0.5, 0)), image("ui/button", INK + "e6", sliced=True)],
             price_tag(kind, value), active=False),
        # Locked by level: greyed over, a padlock and the level that unlocks it.
        node("panelLock", [fill(), image("ui/button", "#5c5866d9", sliced=True)], [
            node("Padlock", [at([0, -40], [90, 100]), image("ui/padlock", aspect=True)]),
            node("Level", [at([0, 50], [220, 60]), text("LEVEL %d" % (level + 1), 44, WHITE, 5)])], active=False),
        # Worn: a tick in the corner and the word along the bottom.
        node("panelSelect", [fill()], [
            node("Ribbon", [at([0, 130], [220, 74], (0.5, 0)), image("ui/button", ORANGE, sliced=True)], [
                node("Label", [fill(), text("WORN", 44, WHITE, 5)])]),
            node("Tick", [at([6, -6], [76, 76], (1, 0), (1, 0)), image("ui/tick", aspect=True)])], active=False),
    ]
    return node("Skin%d" % skin_id, [at(pos, [230, 260], (0, 0), (0.5, 0.5)),
                                      image("ui/button", PAPER, raycast=True, sliced=True),
                                      {"type": "Button", "onClick": [call(".", "ButtonSkin", "Click")]},
                                      {"type": "ButtonSkin", "id": skin_id, "tLock": "panelLock", "tCurrent": "panelSelect",
                                       "tCanUnlock": "panelCanUnlock"}], looks)


def skin_shop(cls):
    """One skin shop screen: the stage on the left (its name above, its price or wear control
    below), the list of skins on the right."""
    player = cls == "Player"
    title = "OUTFITS" if player else "PUSHERS"
    order, table = (OUTFIT_ORDER, OUTFIT_RULES) if player else (PUSHER_ORDER, PUSHER_RULES)
    manager = ROOT + ("/SkinPlayer" if player else "/SkinSim")
    x, y, w, h = STAGE
    cols = 4
    rows = (len(order) + cols - 1) // cols
    grid = node("Grid", [rect([0, 0], [1, 0], [0.5, 0], [0, 0], [0, rows * 280])],
                [skin_button(cls, sid, i, table[sid], cols) for i, sid in enumerate(order)])
    lst = node("List", [at([0, 20], [1000, 570]), {"type": "ScrollRect", "content": "Viewport/Grid", "viewport": "Viewport",
                                                   "horizontal": False, "vertical": True, "movementType": "Elastic"}],
               [node("Viewport", [fill(), {"type": "RectMask"}], [grid])])
    panel = node("Panel", [at([x + w + 40, y], [1920 - x - w - 40 - 40, h], (0, 0), (0, 0)),
                           image("ui/panel", INK + "f0", raycast=True, sliced=True)], [
        node("Title", [at([0, -335], [700, 120]), text(title, 96, WHITE, 8)]),
        coin_display([40, -24]),
        node("Hint", [at([160, 366], [640, 60]), text("Tap a look to try it on", 40, "#cfc8e6", 0)]),
        lst, round_close(call(manager, "SkinManager", "ClickExit"))])
    # Over the stage: the name on top; at the bottom one of buy for coins, watch a video, the
    # level lock or wear.
    bottom = y + h - 110
    cx = x + w / 2

    def piece(name, children, color, on_click=None):
        comps = [at([cx, bottom], [420, 170], (0, 0), (0.5, 0.5)), image("ui/button", color, raycast=on_click is not None, sliced=True)]
        if on_click:
            comps.append({"type": "Button", "onClick": [on_click]})
        return node(name, comps, children, active=False)

    coin = piece("Coin", [node("Icon", [at([-110, 0], [84, 84]), image("ui/coin", aspect=True)]),
                          node("Text", [at([50, 0], [240, 110]), text("-0", 80, WHITE, 6)])], GREEN,
                 call(manager, "SkinManager", "ClickUnlock"))
    video = piece("Video", [node("Icon", [at([-110, 0], [100, 74]), image("ui/video", aspect=True)]),
                            node("Text", [at([50, 0], [240, 110]), text("x1", 80, WHITE, 6)])], ORANGE,
                  call(manager, "SkinManager", "ClickUnlock"))
    lock = piece("Lock", [node("Icon", [at([-130, 0], [80, 92]), image("ui/padlock", aspect=True)]),
                          node("Text", [at([40, 0], [300, 100]), text("LEVEL 1", 64, WHITE, 6)])], GREY)
    choose = piece("Choose", [node("Label", [fill(), text("WEAR", 80, WHITE, 6)])], BLUE,
                   call(manager, "SkinManager", "ClickChoose"))
    name = node("Name", [at([cx, y + 60], [600, 100], (0, 0), (0.5, 0.5)), text("", 80, WHITE, 8)])
    preview = node("Preview", [fill(), {"type": "PanelPreview", "rects": ["Coin", "Video", "Lock", "Choose"], "textName": "Name",
                                        "textLevel": "Lock/Text", "textCoin": "Coin/Text", "textVideo": "Video/Text"}],
                   [name, coin, video, lock, choose])
    kids = dim_around(x, y, w, h) + stage_frame(x, y, w, h) + [panel, preview]
    return node("Skin" if player else "SkinSim", [fill(), cover()], kids, active=False)


# The face a home skin button shows: made under the button's "head" by its CharracterManager with
# the worn skin's portrait.
FACE = "UI/SkinFace"
FACE_OUT = "content/resources/UI/SkinFace.json"


def face_template():
    return node("SkinFace", [at([0, 0], [96, 120]), image(None, aspect=True)])


def skin_buttons():
    """The home screen's buttons beside the two characters (placed on them by the screen flow),
    each showing the look its character wears."""
    def b(name, kind, count, caption, op):
        faces = {"type": "CharracterManager", "headpref": FACE, "head": "head",
                 "sprS": ["characters/portraits/%s%d" % (kind, i) for i in range(count)]}
        return node(name, [at([0, 0], [150, 150]), {"type": "WorldAnchor"}, image("ui/round_button", PAPER, raycast=True),
                           {"type": "Button", "transition": "Scale", "onClick": [call(ROOT, "GUILink", op, 1)]}, faces], [
            node("head", [at([0, -8], [96, 120])]),
            node("Caption", [at([0, 70], [200, 50]), text(caption, 36, WHITE, 5)])])
    return [b("btnSkinSim", "pusher", len(PUSHER_RULES), "SKINS", "ShowSkinSim"),
            b("btnSinPlayer", "ragdoll", len(OUTFIT_RULES), "OUTFITS", "ShowSkin")]


# The offer comes as the play screen shows: it leaves the strike control and the bar free (a kick
# closes it), and puts away only what lies under the stage's hole.
OFFER_COVERED = ["/Screens/Canvas/Home", "/ScoreCanvas/HUD", "/GUI/Canvas/Play/GaugeLabels", "/GUI/Canvas/Play/FirstHint",
                 "/GUI/Lines", "/Items/Canvas/Bar"] + HOME_BUTTONS


def new_skin():
    """The offer of a free skin for one video: the stage shows it walking in on the left."""
    x, y, w, h = STAGE
    panel = node("Panel", [at([x + w + 60, y + 110], [700, 470], (0, 0), (0, 0)),
                           image("ui/panel", PAPER, raycast=True, sliced=True)], [
        node("Title", [at([0, -160], [640, 110]), text("New Pusher", 84, GOLD, 9)]),
        node("Body", [at([0, -60], [640, 80]), text("Watch one video and it is yours!", 40, INK, 0)]),
        node("btnClick", [at([0, 90], [480, 170]), image("ui/button", GREEN, raycast=True, sliced=True),
                          {"type": "Button", "onClick": [call("../..", "UINewSkin", "ClickUnlick")]}], [
            node("Icon", [at([-150, 0], [100, 74]), image("ui/video", aspect=True)]),
            node("Label", [at([50, 0], [300, 110]), text("GET IT", 76, WHITE, 7)])]),
        round_close(call("../..", "UINewSkin", "ClickExit"))])
    ui = {"type": "UINewSkin", "btnExit": "Panel/btnClose", "btnClick": "Panel/btnClick", "title": "Panel/Title"}
    return node("NewSkin", [fill(), ui, {"type": "ShopCover", "hide": OFFER_COVERED}], stage_frame(x, y, w, h) + [panel],
                active=False)


# ----------------------------------------------------------------------------- the pose shop

POSE_NAMES = {"KickA": "Front Kick", "BoxingA": "Jab", "KickB": "High Kick", "BoxingB": "Uppercut", "KickC": "Low Kick"}


def pose_svg(pose_name):
    """A pose's picture: the pusher's figure at the strike's contact frame, drawn as a stick figure."""
    import math
    import characters
    R = characters.rig("pusher")
    ready, strikes = characters.pusher_poses()
    pose = characters.fk(R, strikes[pose_name][1])
    k = characters.SCALE

    def at_(i, dx, dy):
        x, y, r = pose[i]
        a = math.radians(r)
        return x + (dx * math.cos(a) - dy * math.sin(a)) * k, y + (dx * math.sin(a) + dy * math.cos(a)) * k
    bones = {2: 0.33, 3: 0.40, 4: 0.33, 5: 0.40, 8: 0.36, 9: 0.34, 11: 0.36, 12: 0.34}
    segs = []
    for far in (True, False):
        arms, legs = ((4, 5), (11, 12, 13)) if far else ((2, 3), (8, 9, 10))
        color = "#c0611a" if far else "#f28c28"
        for i in arms + legs:
            if i in (10, 13):
                segs.append((pose[i][:2], at_(i, 0.25, -0.05), color, 12))
            else:
                segs.append((pose[i][:2], at_(i, 0, -bones[i]), color, 15))
        if far:
            # The body between the far and near limbs.
            segs.append((at_(1, 0, 0.26), pose[7][:2], "#f28c28", 26))
    head = at_(0, 0, 0.26)
    xs = [p for sg in segs for p in (sg[0][0], sg[1][0])] + [head[0] - 0.6, head[0] + 0.6]
    ys = [p for sg in segs for p in (sg[0][1], sg[1][1])] + [head[1] + 0.6]
    x0, x1, y0, y1 = min(xs) - 0.4, max(xs) + 0.4, min(ys) - 0.4, max(ys) + 0.4
    sc = 40
    W, H = (x1 - x0) * sc, (y1 - y0) * sc

    def P(pt):
        return (pt[0] - x0) * sc, (y1 - pt[1]) * sc
    body = []
    for a, b, color, w in segs:
        (ax, ay), (bx, by) = P(a), P(b)
        body.append('<path d="M%.1f %.1f L%.1f %.1f" stroke="%s" stroke-width="%d" stroke-linecap="round"/>' % (ax, ay, bx, by, INK, w + 7))
        body.append('<path d="M%.1f %.1f L%.1f %.1f" stroke="%s" stroke-width="%d" stroke-linecap="round"/>' % (ax, ay, bx, by, color, w))
    hx, hy = P(head)
    body.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#e9b48a" stroke="%s" stroke-width="4"/>' % (hx, hy, 0.5 * sc * k / 1.85, INK))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n'
            % (W, H, W, H, "\n".join(body)))


def pose_button(i, p, cols):
    col, row = i % cols, i // cols
    pos = [150 + col * 270, 140 + row * 270]
    name, kind, value, level = POSE_NAMES[p["poseStart"]], p["typeUnlock"], p["valueToUnlock"], p["levelNeedUnlock"]

    def ribbon(n, caption, color, active=False):
        return node(n, [at([0, 100], [230, 70], (0.5, 0)), image("ui/button", color, sliced=True)], [
            node("Label", [fill(), text(caption, 40, WHITE, 5)])], active=active)
    can = node("CanUnlock", [at([0, 100], [230, 70], (0.5, 0)), image("ui/button", INK + "e6", sliced=True)], [
        node("Video", [fill()], price_tag("Video", value)),
        node("Coin", [fill()], [node("Text", [at([28, 0], [130, 60]), text("-%d" % value, 44, GOLD, 5)]),
                                node("Icon", [at([-52, 0], [50, 50]), image("ui/coin", aspect=True)])])], active=False)
    lock = node("Lock", [fill(), image("ui/button", "#5c5866d9", sliced=True)], [
        node("Padlock", [at([0, -40], [80, 92]), image("ui/padlock", aspect=True)]),
        node("Level", [at([0, 50], [230, 60]), text("LEVEL %d" % (level + 1), 42, WHITE, 5)])], active=False)
    current = node("Current", [fill()], [ribbon("Ribbon", "IN USE", ORANGE, True),
                                         node("Tick", [at([6, -6], [70, 70], (1, 0), (1, 0)), image("ui/tick", aspect=True)])],
                   active=False)
    return node("Pose%d" % i, [at(pos, [250, 250], (0, 0), (0.5, 0.5)), image("ui/button", PAPER, raycast=True, sliced=True),
                               {"type": "Button", "onClick": [call(".", "ButtonWeapon", "Click")]},
                               {"type": "ButtonWeapon", "id": i, "tLock": "Lock", "tCurrent": "Current", "tCanUnlock": "CanUnlock",
                                "tChoose": "Choose", "tVideo": "CanUnlock/Video", "tCoin": "CanUnlock/Coin",
                                "textCoin": "CanUnlock/Coin/Text", "imgsPreview": ["Picture"]}], [
        node("Picture", [at([0, -34], [200, 150]), image("poses/" + p["poseStart"], aspect=True)]),
        node("Name", [at([0, 62], [240, 50]), text(name, 36, INK, 0)]),
        can, ribbon("Choose", "USE", BLUE), current, lock])


def pose_shop():
    """The pose screen: the pusher shows each tapped pose where it stands, the list on the right."""
    cols = 3
    grid = node("Grid", [at([0, 0], [820, 560], (0.5, 0.5))], [pose_button(i, p, cols) for i, p in enumerate(POSES)])
    panel = node("Panel", [at([-40, BANNER_STRIP + 40], [900, 840], (1, 0), (1, 0)), image("ui/panel", INK + "f0", raycast=True, sliced=True)], [
        node("Title", [at([0, -335], [700, 120]), text("POSES", 96, WHITE, 8)]),
        node("List", [at([0, 30], [820, 560])], [grid]),
        coin_display([40, -24]),
        node("Hint", [at([150, 366], [520, 60]), text("Tap a pose to see it", 40, "#cfc8e6", 0)]),
        round_close(call(ROOT + "/Poses", "PoseSimManager", "Exit"))])
    # The close control also closes the screen.
    panel["children"][-1]["components"][-1]["onClick"].append(call(ROOT, "GUILink", "ShowPoseSim", 0))
    # Takes every touch (no strike under the shop) and draws nothing over the pusher.
    blocker = node("Blocker", [fill(), image(None, "#00000000", raycast=True)])
    return node("PoseSim", [fill(), {"type": "ShopCover", "hide": ["/GUI/Canvas/Play", "/PlayerControlManager/Bar", "/Items/Canvas/Bar", "/ScoreCanvas/HUD", ROOT + "/Canvas/HomeRow"]}],
                [blocker, panel], active=False)


# The home row along the bottom, left to right: poses; the vehicle shop in vehicle levels or the
# turn control in the others (one place, never both); the weapon shop in gun levels.
HOME_ROW_X = [300, 490, 680]


def pose_button_home():
    return node("btnPoseSim", [at([HOME_ROW_X[0], -24], [170, 170], (0, 1), (0, 1)), image("ui/round_button", ORANGE, raycast=True),
                               {"type": "Button", "transition": "Scale", "onClick": [call(ROOT, "GUILink", "ShowPoseSim", 1)]}], [
        node("Picture", [at([0, -14], [120, 100]), image("poses/KickB", aspect=True)]),
        node("Caption", [at([0, 56], [200, 50]), text("POSES", 36, WHITE, 5)])])


# ----------------------------------------------------------------------------- the weapon shop

def item_button(name, i, pos, picture, caption, kind, value, level, size=(250, 250)):
    """A weapon, vehicle or pose button: picture, name, and its locked / buyable / owned / current looks."""
    w, h = size

    def ribbon(n, label, color, active=False):
        return node(n, [at([0, h / 2 - 25], [w - 20, 70], (0.5, 0)), image("ui/button", color, sliced=True)], [
            node("Label", [fill(), text(label, 40, WHITE, 5)])], active=active)
    can = node("CanUnlock", [at([0, h / 2 - 25], [w - 20, 70], (0.5, 0)), image("ui/button", INK + "e6", sliced=True)], [
        node("Video", [fill()], price_tag("Video", value)),
        node("Coin", [fill()], [node("Text", [at([28, 0], [130, 60]), text("-%d" % value, 44, GOLD, 5)]),
                                node("Icon", [at([-52, 0], [50, 50]), image("ui/coin", aspect=True)])])], active=False)
    lock = node("Lock", [fill(), image("ui/button", "#5c5866d9", sliced=True)], [
        node("Padlock", [at([0, -40], [80, 92]), image("ui/padlock", aspect=True)]),
        node("Level", [at([0, 50], [w - 20, 60]), text("LEVEL %d" % (level + 1), 42, WHITE, 5)])], active=False)
    current = node("Current", [fill()], [ribbon("Ribbon", "IN USE", ORANGE, True),
                                         node("Tick", [at([6, -6], [70, 70], (1, 0), (1, 0)), image("ui/tick", aspect=True)])],
                   active=False)
    return node(name, [at(pos, [w, h], (0, 0), (0.5, 0.5)), image("ui/button", PAPER, raycast=True, sliced=True),
                       {"type": "Button", "onClick": [call(".", "ButtonWeapon", "Click")]},
                       {"type": "ButtonWeapon", "id": i, "tLock": "Lock", "tCurrent": "Current", "tCanUnlock": "CanUnlock",
                        "tChoose": "Choose", "tVideo": "CanUnlock/Video", "tCoin": "CanUnlock/Coin",
                        "textCoin": "CanUnlock/Coin/Text", "imgsPreview": ["Picture"]}], [
        node("Picture", [at([0, -34], [w - 50, h - 100]), image(picture, aspect=True)]),
        node("Name", [at([0, h / 2 - 63], [w - 10, 50]), text(caption, 36, INK, 0)]),
        can, ribbon("Choose", "USE", BLUE), current, lock])


def weapon_shop():
    import guns
    buttons = [item_button("Weapon%d" % i, i, [150 + i * 320, 170], "guns/" + w["pathName"].lower(), w["pathName"],
                           w["typeUnlock"], w["valueToUnlock"], w["levelToUnlock"], (290, 300))
               for i, w in enumerate(guns.WEAPON_LIST)]
    width = 320 * len(buttons) + 20
    panel = node("Panel", [at([0, BANNER_STRIP / 2], [max(width + 80, 1100), 720]), image("ui/panel", INK + "f0", raycast=True, sliced=True)], [
        node("Title", [at([0, -270], [700, 120]), text("WEAPONS", 96, WHITE, 8)]),
        node("List", [at([0, 20], [width, 340])], [node("Row", [fill()], buttons)]),
        coin_display([40, -24]),
        node("Hint", [at([120, 306], [620, 60]), text("The pusher fires it in gun levels", 38, "#cfc8e6", 0)]),
        round_close(call(ROOT, "GUILink", "ShowWeapon", 0))])
    return node("Weapon", [fill(), image(None, BACKDROP, raycast=True)], [panel], active=False)


def weapon_button_home():
    return node("btnWeapon", [at([HOME_ROW_X[2], -24], [170, 170], (0, 1), (0, 1)), image("ui/round_button", BLUE, raycast=True),
                              {"type": "Button", "transition": "Scale", "onClick": [call(ROOT, "GUILink", "ShowWeapon", 1)]}], [
        node("Picture", [at([0, -14], [120, 90]), image("guns/pistol", aspect=True)]),
        node("Caption", [at([0, 56], [200, 50]), text("WEAPONS", 34, WHITE, 5)])], active=False)


# ----------------------------------------------------------------------------- the vehicle shop

# The vehicle shop's table is the attempt controller's VehicleManager list (game_scene.py).
VEHICLE_NAMES = {"Cart": "Go-Kart", "Car": "Roadster", "Truck": "Big Truck"}


def vehicle_shop(vehicles):
    """The vehicle screen: the level's world stays in view on the left, where the tapped vehicle
    stands with the ragdoll on a seat and the seat arrows under it; the list on the right."""
    buttons = [item_button("Vehicle%d" % i, i, [135 + i * 275, 160], "vehicles/%s/portrait" % v["pathName"].lower(),
                           VEHICLE_NAMES.get(v["pathName"], v["pathName"]), v["typeUnlock"], v["valueToUnlock"],
                           v["levelToUnlock"], (260, 290))
               for i, v in enumerate(vehicles)]
    width = 275 * len(buttons) - 15
    # Opaque: the level's world stands right behind it (no dim as over the other shops).
    panel = node("Panel", [at([-40, BANNER_STRIP + 40], [900, 760], (1, 0), (1, 0)), image("ui/panel", INK, raycast=True, sliced=True)], [
        node("Title", [at([0, -295], [700, 120]), text("VEHICLES", 96, WHITE, 8)]),
        node("List", [at([0, -15], [width, 320])], [node("Row", [fill()], buttons)]),
        node("Hint", [at([0, 195], [820, 56]), text("Try one, pick a seat, ride it", 38, "#cfc8e6", 0)]),
        coin_display([40, -24]),
        round_close(call(ROOT + "/Vehicles", "UIVehicleManager", "OnShowVehice", 0))])
    # The close control also closes the screen.
    panel["children"][-1]["components"][-1]["onClick"].append(call(ROOT, "GUILink", "ShowVehicle", 0))
    vm = ROOT + "/Vehicles"
    seats = node("Seats", [at([SEAT_BAR_X, -40], [560, 150], (0, 1), (0.5, 1)), image("ui/panel", INK + "d9", sliced=True)], [
        node("btnPrev", [at([20, 0], [130, 130], (0, 0.5), (0, 0.5)), image("ui/round_button", BLUE, raycast=True),
                         {"type": "Button", "transition": "Scale", "onClick": [call(vm, "UIVehicleManager", "PrevPose")]}],
             [node("Label", [fill(), text("<", 84)])]),
        node("Caption", [at([0, 0], [260, 100]), text("SEAT", 64, WHITE, 6)]),
        node("btnNext", [at([-20, 0], [130, 130], (1, 0.5), (1, 0.5)), image("ui/round_button", BLUE, raycast=True),
                         {"type": "Button", "transition": "Scale", "onClick": [call(vm, "UIVehicleManager", "NextPose")]}],
             [node("Label", [fill(), text(">", 84)])])])
    # Takes every touch but the shop's own (no strike under it) and draws nothing over the world.
    blocker = node("Blocker", [fill(), image(None, "#00000000", raycast=True)])
    return node("Vehicle", [fill(), {"type": "ShopCover", "hide": ["/Items/Canvas/Bar", "/ScoreCanvas/HUD"]}],
                [blocker, seats, panel], active=False)


# The seat arrows' centre from the screen's left: under the previewed vehicle (the camera looks at
# the shop's view marker, which keeps the vehicle in the free part left of the list).
SEAT_BAR_X = 490


def vehicle_button_home():
    return node("btnVehicle", [at([HOME_ROW_X[1], -24], [170, 170], (0, 1), (0, 1)), image("ui/round_button", GREEN, raycast=True),
                               {"type": "Button", "transition": "Scale",
                                "onClick": [call(ROOT, "GUILink", "ShowVehicle", 1),
                                            call(ROOT + "/Vehicles", "UIVehicleManager", "OnShowVehice", 1)]}], [
        node("Picture", [at([0, -14], [140, 90]), image("vehicles/car/portrait", aspect=True)]),
        node("Caption", [at([0, 56], [200, 50]), text("VEHICLES", 34, WHITE, 5)])], active=False)


def flip_button_home():
    return node("btnFlip", [at([HOME_ROW_X[1], -24], [170, 170], (0, 1), (0, 1)), image("ui/round_button", GREEN, raycast=True),
                            {"type": "Button", "transition": "Scale", "onClick": [call(ROOT, "GUILink", "Flip")]}], [
        node("Picture", [at([0, -14], [110, 90]), image("ui/flip", aspect=True)]),
        node("Caption", [at([0, 56], [200, 50]), text("TURN", 36, WHITE, 5)])])


# ----------------------------------------------------------------------------- icons

ICONS = {
    "padlock": (80, 92, '<path d="M20 40 L20 26 Q20 8 40 8 Q60 8 60 26 L60 40" fill="none" stroke="%s" stroke-width="14"/>'
                        '<path d="M20 40 L20 26 Q20 8 40 8 Q60 8 60 26 L60 40" fill="none" stroke="#c9cbd6" stroke-width="7"/>'
                        '<rect x="6" y="38" width="68" height="50" rx="10" fill="#ffd23f" stroke="%s" stroke-width="5"/>'
                        '<circle cx="40" cy="58" r="7" fill="%s"/><rect x="37" y="60" width="6" height="16" rx="3" fill="%s"/>'
                        % (INK, INK, INK, INK)),
    "video": (100, 74, '<rect x="4" y="10" width="64" height="54" rx="10" fill="#ffffff" stroke="%s" stroke-width="5"/>'
                       '<path d="M68 30 L94 14 L94 60 L68 44 Z" fill="#ffffff" stroke="%s" stroke-width="5" stroke-linejoin="round"/>'
                       '<path d="M28 24 L48 37 L28 50 Z" fill="%s"/>' % (INK, INK, ORANGE)),
    # Two arrows turning round: the turn control.
    "flip": (110, 90, '<path d="M22 40 Q22 14 55 14 Q80 14 88 30" fill="none" stroke="%s" stroke-width="17" stroke-linecap="round"/>'
                      '<path d="M22 40 Q22 14 55 14 Q80 14 88 30" fill="none" stroke="#ffffff" stroke-width="8" stroke-linecap="round"/>'
                      '<path d="M74 34 L100 36 L94 10 Z" fill="#ffffff" stroke="%s" stroke-width="4" stroke-linejoin="round"/>'
                      '<path d="M88 50 Q88 76 55 76 Q30 76 22 60" fill="none" stroke="%s" stroke-width="17" stroke-linecap="round"/>'
                      '<path d="M88 50 Q88 76 55 76 Q30 76 22 60" fill="none" stroke="#ffffff" stroke-width="8" stroke-linecap="round"/>'
                      '<path d="M36 56 L10 54 L16 80 Z" fill="#ffffff" stroke="%s" stroke-width="4" stroke-linejoin="round"/>'
                      % (INK, INK, INK, INK)),
    # A house: the playing screen's way back home.
    "home": (90, 84, '<path d="M10 44 L45 10 L80 44" fill="none" stroke="%s" stroke-width="16" stroke-linecap="round" stroke-linejoin="round"/>'
                     '<path d="M10 44 L45 10 L80 44" fill="none" stroke="#ffffff" stroke-width="8" stroke-linecap="round" stroke-linejoin="round"/>'
                     '<path d="M20 42 L20 78 L70 78 L70 42 L45 20 Z" fill="#ffffff" stroke="%s" stroke-width="5" stroke-linejoin="round"/>'
                     '<rect x="37" y="52" width="16" height="26" rx="3" fill="%s"/>' % (INK, INK, ORANGE)),
    "tick": (76, 76, '<circle cx="38" cy="38" r="34" fill="%s" stroke="%s" stroke-width="5"/>'
                     '<path d="M20 39 L33 52 L57 25" fill="none" stroke="#ffffff" stroke-width="9" stroke-linecap="round" stroke-linejoin="round"/>'
                     % (GREEN, INK)),
}


def write_icons():
    for name, (w, h, body) in ICONS.items():
        common.write_text("content/art/ui/%s.svg" % name,
                          '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n'
                          % (w, h, w, h, body))


def generate():
    from vehicles import VEHICLE_LIST as vehicles
    from game_scene import CAR_VIEW_X
    write_icons()
    for p in POSES:
        common.write_text("content/art/poses/%s.svg" % p["poseStart"], pose_svg(p["poseStart"]))
    root = node("Shops", [{"type": "GUILink"}], [
        node("SkinPlayer", [{"type": "SkinManager", "classSkin": "Player", "root": ROOT + "/Canvas/Skin/Panel/List/Viewport/Grid",
                             "_panelPreview": ROOT + "/Canvas/Skin/Preview", "_uiNewSkin": ROOT + "/Canvas/NewSkin",
                             "_charracterManager": ROOT + "/Canvas/btnSinPlayer"}]),
        node("SkinSim", [{"type": "SkinManager", "classSkin": "Sim", "root": ROOT + "/Canvas/SkinSim/Panel/List/Viewport/Grid",
                          "_panelPreview": ROOT + "/Canvas/SkinSim/Preview", "_uiNewSkin": ROOT + "/Canvas/NewSkin",
                          "_charracterManager": ROOT + "/Canvas/btnSkinSim"}]),
        node("Poses", [{"type": "PoseSimManager", "ui": ROOT + "/Canvas/PoseSim/Panel/List/Grid"}]),
        node("Weapons", [{"type": "UIWeaponManager", "root": ROOT + "/Canvas/Weapon/Panel/List/Row"}]),
        # Where the camera looks while the vehicle shop is open (the shops stand at the origin).
        node("Vehicles", [{"type": "UIVehicleManager", "root": ROOT + "/Canvas/Vehicle/Panel/List/Row",
                           "posCarView": "View"}], [node("View", [], position=[CAR_VIEW_X, 0, 0])]),
        node("Canvas", [{"type": "Canvas", "sortingOrder": 8}],
             skin_buttons() + [node("HomeRow", [fill(0)], [pose_button_home(), vehicle_button_home(), flip_button_home(), weapon_button_home()]),
                                skin_shop("Player"), skin_shop("Sim"), pose_shop(), weapon_shop(), vehicle_shop(vehicles), new_skin()]),
    ])
    common.write_json(OUT, root)
    common.write_json(FACE_OUT, face_template())


if __name__ == "__main__":
    generate()
