#!/usr/bin/env python3
"""Managers/Screens.json: the screens of the game scene that sit beside the play screen (home bar,
result screen, level list, bonus choice), the level maps' manager, level select, the bonus stage
and the background decorations. The level count and the stars each level needs come from the
level table in maps.py."""
import common
from common import BANNER_STRIP, SortingLayers, at, call, fill, rect
from maps import LEVELS, STARS_NEEDED

OUT = "content/resources/Managers/Screens.json"
ROOT = "/Screens"
N_LEVELS = len(LEVELS)

INK = "#2a2438"
WHITE = "#ffffff"
GOLD = "#ffd23f"
BLUE = "#3d9be9"
ORANGE = "#ff8c42"
GREEN = "#3cc47c"
GREY = "#8d8a99"


def image(sprite=None, color=WHITE, sliced=False, raycast=True, aspect=False):
    return common.image(sprite, color, raycastTarget=raycast, imageType="Sliced" if sliced else None,
                        preserveAspect=True if aspect else None)


def text(t, size, color=WHITE, outline=5, font="Bold", align="MiddleCenter"):
    return common.text(t, size, color, outline=outline, font=font, alignment=align, shadowOffset=[0, 4])


def node(name, comps, children=None, active=None, scale=None):
    return common.node(name, comps, children, active=active, scale=scale)


def button(name, pos, size, color, label, calls, anchor=(0.5, 0.5), pivot=None, label_size=72, extra=None, active=None):
    kids = [node("Label", [fill(), text(label, label_size)])]
    if extra:
        kids += extra
    return node(name, [at(pos, size, anchor, pivot), image("ui/button", color, sliced=True), {"type": "Button", "onClick": calls}],
                kids, active)


# Screens that fill the canvas keep their panels below the banner strip: centred in what is left.
BELOW_BANNER = BANNER_STRIP / 2


def home():
    # The right column (levels, coins, settings) runs from below the banner strip down to above
    # the strike control in the bottom-right corner.
    top = BANNER_STRIP + 16
    coin = node("CoinDisplay", [at([-40, top + 166], [380, 120], (1, 0), (1, 0)), image("ui/panel", INK + "cc", sliced=True, raycast=False),
                                {"type": "UpdateCoin", "textCoin": "Pulse/Amount", "Type": "Coin"}], [
        node("Pulse", [fill()], [
            node("Icon", [at([20, 0], [96, 96], (0, 0.5)), image("ui/coin", raycast=False, aspect=True)]),
            node("Amount", [rect([0, 0], [1, 1], [0.5, 0.5], [60, 0], [-150, 0]), text("0", 76, GOLD, 6)]),
        ])])
    caption = node("LevelCaption", [at([60, BANNER_STRIP + 160], [560, 120], (0, 0)), text("LEVEL 1", 96, WHITE, 8, align="MiddleLeft")])
    levels = button("btnLevels", [-40, top], [380, 150], BLUE, "LEVELS", [call(ROOT, "GUILink", "ShowLevels", 1)],
                    (1, 0), (1, 0), 72)
    settings = button("btnSettings", [-40, top + 302], [380, 130], GREY, "SETTINGS", [call(ROOT, "GUILink", "ShowSetting", 1)],
                      (1, 0), (1, 0), 60)
    return node("Home", [fill()], [coin, caption, levels, settings])


def star_slot(i, x, y, size):
    return node("Slot%d" % i, [at([x, y], [size, size]), image("ui/star_empty", raycast=False, aspect=True)], [
        node("Star", [fill(), image("ui/star", raycast=False, aspect=True)], active=False)])


def win():
    slots = [star_slot(i, x, -200 + (0 if i == 1 else 30), 190 if i == 1 else 160) for i, x in enumerate([-230, 0, 230])]
    mult_labels = [node("M%d" % i, [at([x, 0], [140, 70]), text(t, 52, WHITE, 4)]) for i, (x, t) in
                   enumerate([(-225, "x2"), (-75, "x3"), (75, "x5"), (225, "x3")])]
    multiplier = node("Multiplier", [at([-130, 120], [600, 80]), image("ui/panel", INK, sliced=True, raycast=False)],
                      mult_labels + [node("Arrow", [at([-225, 62], [60, 50]), text("^", 64, GOLD, 5)])])
    coin_random = node("CoinRandom", [at([-170, 220], [300, 80]), text("+0", 72, GOLD, 6, align="MiddleRight")], [
        node("Icon", [at([16, 0], [76, 76], (1, 0.5), (0, 0.5)), image("ui/coin", raycast=False, aspect=True)])])
    btn_coin = node("btnCoin", [at([340, 170], [300, 170]), image("ui/button", ORANGE, sliced=True),
                                {"type": "Button", "onClick": [call(ROOT + "/Canvas/Win", "UIWin", "ClickCoin")]},
                                {"type": "X2Anim", "valueS": 0.08}], [
        node("Label", [fill(), text("WATCH\nVIDEO", 46, WHITE, 5)]),
        node("Cover", [fill(), image("ui/button", "#3a3548c0", sliced=True, raycast=False)])])
    btn_exit = node("btnExit", [at([0, 350], [560, 160]), image("ui/button", GREEN, sliced=True),
                                {"type": "Button", "onClick": [call(ROOT + "/Canvas/Win", "UIWin", "ClickExit")]}], [
        node("Label", [rect([0, 0], [1, 1], [0.5, 0.5], [-20, 0], [-60, 0]), text("Take 0", 72)]),
        node("Coin", [at([-50, 0], [90, 90], (1, 0.5)), image("ui/coin", raycast=False, aspect=True)])], active=False)
    # Beside the main button, clear of the title ("Not completed" runs nearly the panel's width).
    btn_skip = node("btnSkip", [at([-415, 350], [250, 160]), image("ui/button", BLUE, sliced=True),
                                {"type": "Button", "onClick": [call(ROOT + "/Canvas/Win", "UIWin", "ClickSkip")]}], [
        node("Label", [fill(), text("SKIP", 64)])], active=False)
    panel = node("Panel", [at([0, BELOW_BANNER], [1180, 880]), image("ui/panel", "#3d9be9", sliced=True, raycast=False)], [
        node("Title", [at([0, -370], [1000, 140]), text("COMPLETE!", 112, WHITE, 8)]),
        node("Stars", [at([0, 0], [10, 10])], slots),
        node("ScoreLabel", [at([0, -70], [400, 60]), text("SCORE", 48, "#ffe8a3", 4)]),
        node("Score", [at([0, 0], [600, 100]), text("0", 96, WHITE, 7)]),
        multiplier, coin_random, btn_coin, btn_exit, btn_skip])
    ui = {"type": "UIWin", "animator": ".", "textScore": "Panel/Score", "rects": ["Panel/Stars/Slot%d/Star" % i for i in range(3)],
          "textTitle": "Panel/Title", "imgBg": "Panel", "_colors": ["#3d9be9", "#8d6fd6"], "textCoin": "Panel/btnExit/Label",
          "imgCoin": "Panel/btnExit/Coin", "textCoinRandom": "Panel/CoinRandom", "btnCoin": "Panel/btnCoin",
          "blockVideo": "Panel/btnCoin/Cover", "btnExit": "Panel/btnExit", "btnSkip": "Panel/btnSkip",
          "videoOffer": ["Panel/Multiplier", "Panel/CoinRandom"]}
    code = {"type": "UIRunCode", "textCode": "RunCode/Code", "textCopy": "RunCode/btnCopy/Label",
            "btnReplay": "RunCode/btnReplay"}
    xray = {"type": "UIXRay", "view": "XRay", "hide": ["Panel", "RunCode"], "dim": ".", "btnXRay": "RunCode/btnXRay",
            "world": ROOT + "/XRayWorld", "textSummary": "XRay/Top/Summary", "textBest": "XRay/Top/Best",
            "kindRows": ["XRay/Table/Kinds/Row%d" % i for i in range(len(HIT_KINDS))],
            "partRows": ["XRay/Table/Parts/Row%d" % i for i in range(N_PARTS)],
            "bestLegend": ["XRay/Legend/BestSwatch", "XRay/Legend/BestLabel"], "kindColors": [c for _, c in HIT_KINDS], "markerScale": 0.55, "markerMax": 3.2,
            "frame": [XRAY_FRAME[0], XRAY_FRAME[1], XRAY_FRAME[2], XRAY_FRAME[3]]}
    return node("Win", [fill(), image(None, "#1a1626b0"), {"type": "Animator", "controller": "Screens/ResultScreen"}, ui, code,
                        xray], [panel, run_code_card(), xray_view()], active=False)


# What a body part can strike, in the order of the game's kinds of hit, with the X-ray's colour
# for each: the ground and plain obstacles in earth tones, hazards warm, projectiles cool,
# the pusher, vehicles and the ultimate in their own strong colours.
HIT_KINDS = [("ground", "#b07a4a"), ("obstacle", "#c9b79c"), ("saw", "#ff3b3b"), ("fan", "#7fd8ff"), ("block", "#ff9f1c"),
             ("bumper", "#ff5fd2"), ("pull", "#b388ff"), ("wind", "#d6f5ff"), ("arrow", "#9ee37d"), ("rocket", "#ffd23f"),
             ("bullet", "#3d9be9"), ("shard", "#ff7a45"), ("pusher", "#ffffff"), ("vehicle", "#3cc47c"),
             ("ultimate", "#e63946")]
N_PARTS = 14
# The flight is framed left of the table, below the banner strip; the table fills the right.
XRAY_FRAME = (40, BANNER_STRIP + 120, 1190, 1040)
PATH_COLOR = [0.35, 0.95, 1.0, 0.95]
BEST_COLOR = [1.0, 0.82, 0.25, 0.75]


def xray_row(i, swatch):
    y = 58 + i * 50
    # Names shrink to fit beside the points (and, on a part's row, its torn-off mark).
    left, right = (46, 90) if swatch else (6, 126)
    name = common.text("", 32, WHITE, outline=3, font="Bold", alignment="MiddleLeft", shadowOffset=[0, 4], bestFit=True,
                       minFontSize=20)
    kids = [node("Name", [rect([0, 0], [1, 1], [0, 0.5], [left, 0], [-left - right, 0]), name]),
            node("Points", [rect([1, 0], [1, 1], [1, 0.5], [-6, 0], [86, 0]), text("0", 34, GOLD, 3, align="MiddleRight")])]
    if swatch:
        kids.insert(0, node("Swatch", [at([8, 0], [30, 30], (0, 0.5), (0, 0.5)), image("fx/xray_dot", raycast=False, aspect=True)]))
    else:
        kids.append(node("Torn", [at([-92, 0], [30, 30], (1, 0.5), (1, 0.5)), image("fx/xray_tear", raycast=False, aspect=True)],
                         active=False))
    return node("Row%d" % i, [at([0, y], [310, 46], (0.5, 0), (0.5, 0.5)),
                               image("ui/panel", "#ffffff14" if i % 2 == 0 else "#00000000", sliced=True, raycast=False)], kids)


def xray_view():
    """The impact X-ray: the flight is drawn over the level (Screens/XRayWorld) in the frame on the
    left; the table of points by kind of hit and by body part on the right."""
    win = ROOT + "/Canvas/Win"
    top = node("Top", [at([XRAY_FRAME[0], BANNER_STRIP + 10], [XRAY_FRAME[2] - XRAY_FRAME[0], 100], (0, 0), (0, 0)),
                       image("ui/panel", INK + "d8", sliced=True, raycast=False)], [
        node("Title", [rect([0, 0], [0, 1], [0, 0.5], [28, 0], [390, 0]), text("IMPACT X-RAY", 52, "#7fe9ff", 6, align="MiddleLeft")]),
        node("Summary", [rect([0, 0], [1, 0.5], [0, 0.5], [450, 4], [-470, 0]), text("", 34, WHITE, 4, align="MiddleLeft")]),
        node("Best", [rect([0, 0.5], [1, 1], [0, 0.5], [450, -4], [-470, 0]), text("", 30, "#ffd23f", 4, align="MiddleLeft")]),
    ])
    legend = node("Legend", [at([XRAY_FRAME[0], -40], [620, 70], (0, 1), (0, 1)),
                             image("ui/panel", INK + "d0", sliced=True, raycast=False)], [
        node("PathSwatch", [at([24, 0], [70, 10], (0, 0.5), (0, 0.5)), image(None, "#59f2ff")]),
        node("PathLabel", [at([104, 0], [200, 60], (0, 0.5), (0, 0.5)), text("this flight", 30, WHITE, 3, align="MiddleLeft")]),
        node("BestSwatch", [at([320, 0], [70, 10], (0, 0.5), (0, 0.5)), image(None, "#ffd13fc0")]),
        node("BestLabel", [at([400, 0], [210, 60], (0, 0.5), (0, 0.5)), text("best before", 30, WHITE, 3, align="MiddleLeft")]),
    ])
    kinds = node("Kinds", [rect([0, 0], [0, 0], [0, 0], [15, 16], [320, 60 + 50 * len(HIT_KINDS)])],
                 [node("Caption", [at([0, 24], [310, 50], (0.5, 0), (0.5, 0.5)), text("BY HIT", 38, "#ffe8a3", 4)])] +
                 [xray_row(i, True) for i in range(len(HIT_KINDS))])
    parts = node("Parts", [rect([0, 0], [0, 0], [0, 0], [345, 16], [320, 60 + 50 * N_PARTS])],
                 [node("Caption", [at([0, 24], [310, 50], (0.5, 0), (0.5, 0.5)), text("BY BODY PART", 38, "#ffe8a3", 4)])] +
                 [xray_row(i, False) for i in range(N_PARTS)])
    width = 1920 - 30 - (XRAY_FRAME[2] + 20)
    table = node("Table", [at([-30, BANNER_STRIP + 10], [width, 1080 - BANNER_STRIP - 40], (1, 0), (1, 0)),
                           image("ui/panel", INK + "ee", sliced=True, raycast=True)], [kinds, parts])
    back = button("btnBack", [-30, -30], [330, 130], GREEN, "BACK", [call(win, "UIXRay", "ClickClose")], (1, 1), (1, 1), 64)
    # The play screen's HUD, the item bar and the home row go while the X-ray shows.
    cover = {"type": "ShopCover", "hide": ["/GUI/Canvas", "/ScoreCanvas/HUD", "/Items/Canvas/Bar", "/Shops/Canvas/HomeRow"]}
    return node("XRay", [fill(), cover], [top, legend, table, back], active=False)


def xray_world():
    """Drawn over the level while the X-ray shows: the path, the best before it, a marker per
    scoring contact (as many as a busy flight has) and a cross per torn-off part."""
    def line(name, color, width, order, active=True):
        return node(name, [{"type": "LineRenderer", "startWidth": width, "endWidth": width, "startColor": color,
                            "endColor": color, "sortingLayerName": SortingLayers.Foreground, "sortingOrder": order}],
                    active=active)
    markers = node("Markers", None, [node("M%d" % i, [common.sprite("fx/xray_dot", SortingLayers.Foreground, 10)], active=False)
                                     for i in range(64)])
    tears = node("Tears", None, [node("T%d" % i, [common.sprite("fx/xray_tear", SortingLayers.Foreground, 200)], active=False,
                                      scale=[1.6, 1.6, 1]) for i in range(N_PARTS)])
    film = node("Film", [common.sprite("fx/xray_film", SortingLayers.Foreground, 0, color=[0.04, 0.09, 0.16, 0.62])])
    return node("XRayWorld", None, [film, line("Best", BEST_COLOR, 0.16, 4), line("Path", PATH_COLOR, 0.2, 5), markers, tears],
                active=False)


def ghost():
    """The faint path of the level's best attempt, shown during the next attempts on the level."""
    return node("Ghost", [{"type": "GhostPath", "line": "Line", "points": 160}], [
        node("Line", [{"type": "LineRenderer", "startWidth": 0.4, "endWidth": 0.25, "startColor": [1, 1, 1, 0.42],
                       "endColor": [1, 1, 1, 0.2], "sortingLayerName": SortingLayers.Default, "sortingOrder": -5}],
             active=False)])


def run_code_card():
    """Right of the result panel: the attempt's run code, its copy control and its replay."""
    win = ROOT + "/Canvas/Win"
    code_text = common.text("", 44, GOLD, outline=4, font="Bold", alignment="MiddleCenter", wrap=True, bestFit=True,
                            minFontSize=24, shadowOffset=[0, 3])
    return node("RunCode", [at([762, BELOW_BANNER], [300, 640]), image("ui/panel", INK + "e6", sliced=True, raycast=False)], [
        node("Caption", [at([0, -270], [280, 60]), text("RUN CODE", 44, "#ffe8a3", 4)]),
        node("Code", [at([0, -145], [270, 190]), code_text]),
        button("btnCopy", [0, 10], [260, 100], BLUE, "COPY", [call(win, "UIRunCode", "ClickCopy")], label_size=52),
        button("btnReplay", [0, 130], [260, 100], ORANGE, "WATCH AGAIN", [call(win, "UIRunCode", "ClickReplay")], label_size=36),
        button("btnXRay", [0, 250], [260, 100], "#2bb3c9", "X-RAY", [call(win, "UIXRay", "ClickOpen")], label_size=52),
    ])


COLS = 6
BUTTON_STEP = (230, 260)


def level_button(i):
    col, row = i % COLS, i // COLS
    x = 115 + col * BUTTON_STEP[0]
    y = 130 + row * BUTTON_STEP[1]
    stars = [node("S%d" % k, [at([-60 + k * 60, 70], [60, 60]), image("ui/star", raycast=False, aspect=True)], active=False)
             for k in range(3)]
    looks = [
        node("Unlocked", [fill(), image("ui/button", BLUE, sliced=True, raycast=False)]),
        node("Locked", [fill(), image("ui/button", GREY, sliced=True, raycast=False)], [
            node("Lock", [at([0, 60], [180, 50]), text("LOCKED", 36, "#e6e3ee", 3)])], active=False),
        node("Current", [fill(), image("ui/button", ORANGE, sliced=True, raycast=False)], active=False),
    ]
    return node("Level%d" % i, [at([x, y], [200, 220], (0, 0), (0.5, 0.5)), image("ui/button", "#00000000", sliced=True),
                                {"type": "Button", "onClick": [call(".", "ButtonLevel", "Click")]},
                                {"type": "ButtonLevel", "rects": ["Unlocked", "Locked", "Current"],
                                 "stars": ["S0", "S1", "S2"], "textLevel": ["Number"]}],
                looks + [node("Number", [at([0, -20], [180, 120]), text(str(i + 1), 96, WHITE, 7)])] + stars)


def levels():
    # Two rows show at once; more levels scroll up and down inside the viewport.
    rows = (N_LEVELS + COLS - 1) // COLS
    width = COLS * BUTTON_STEP[0]
    content = node("Grid", [rect([0, 0], [1, 0], [0.5, 0], [0, 0], [0, rows * BUTTON_STEP[1]])],
                   [level_button(i) for i in range(N_LEVELS)])
    grid = node("List", [at([0, 20], [width, 2 * BUTTON_STEP[1]]),
                         {"type": "ScrollRect", "content": "Viewport/Grid", "viewport": "Viewport",
                          "horizontal": False, "vertical": True, "movementType": "Elastic"}],
                [node("Viewport", [fill(), {"type": "RectMask"}], [content])])
    panel = node("Panel", [at([0, BELOW_BANNER], [1560, 880]), image("ui/panel", INK + "f0", sliced=True, raycast=True)], [
        node("Title", [at([0, -360], [800, 130]), text("LEVELS", 104, WHITE, 8)]),
        button("btnClose", [-30, 30], [170, 170], ORANGE, "X", [call(ROOT, "GUILink", "ShowLevels", 0)], (1, 0), (1, 0), 90),
        grid,
        # Shown for a moment when a locked level is tapped.
        node("LockedHint", [at([0, 350], [1200, 90]), text("Pass level 1 first", 60, GOLD, 6)], active=False)])
    return node("Levels", [fill(), image(None, "#1a1626b0")], [panel], active=False)


def bonus_choice():
    panel = node("Panel", [at([0, 0], [900, 520]), image("ui/panel", INK + "f0", sliced=True)], [
        node("Title", [at([0, -160], [800, 120]), text("BONUS STAGE!", 92, GOLD, 7)]),
        button("btnContinue", [-200, 110], [360, 170], GREEN, "GO!", [call(ROOT, "LevelBonusManager", "ClickContinue")]),
        button("btnEnd", [200, 110], [360, 170], GREY, "NO", [call(ROOT, "LevelBonusManager", "ClickEnd")])])
    return node("BonusChoice", [fill(), image(None, "#1a162680")], [panel], active=False)


def generate():
    root = {
        "name": "Screens",
        "components": [
            {"type": "MapManager", "Maps": ["Maps/Level%d" % i for i in range(N_LEVELS)], "starNeedNextLeves": STARS_NEEDED,
             "levelBonusManager": "."},
            {"type": "LevelManager", "root": "Canvas/Levels/Panel/List/Viewport/Grid", "textLevel": "Canvas/Home/LevelCaption",
             "textLocked": "Canvas/Levels/Panel/LockedHint"},
            {"type": "LevelBonusManager", "goLevels": ["Maps/Bonus0", "Maps/Bonus1", "Maps/Bonus2"], "untilMap": "UltimateMap",
             "blackHoleControl": "BlackHole", "tUI": "Canvas/BonusChoice"},
            {"type": "GUILink"},
        ],
        "children": [
            {"name": "Decorations", "template": "Backgrounds/Decorations"},
            {"name": "UltimateMap", "template": "Maps/Ultimate", "position": [0, 400, 0]},
            {"name": "BlackHole", "active": False, "position": [0, 0, -1],
             "components": [{"type": "BlackHoleControl", "tCircle": "Circle", "fSpeedLocal": 0.06, "fSpeed": 0.025,
                             "effect": "Circle"}],
             "children": [{"name": "Circle", "scale": [4, 4, 1], "components": [
                 common.sprite("fx/black_hole", SortingLayers.Foreground, 5, distortionRadius=2.5)]}]},
            xray_world(),
            ghost(),
            {"name": "Canvas", "components": [{"type": "Canvas", "sortingOrder": 6}],
             "children": [home(), bonus_choice(), win(), levels()]},
        ],
    }
    common.write_json(OUT, root)


if __name__ == "__main__":
    generate()
