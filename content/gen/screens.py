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
    return node("Win", [fill(), image(None, "#1a1626b0"), {"type": "Animator", "controller": "Screens/ResultScreen"}, ui, code],
                [panel, run_code_card()], active=False)


def run_code_card():
    """Right of the result panel: the attempt's run code, its copy control and its replay."""
    win = ROOT + "/Canvas/Win"
    code_text = common.text("", 44, GOLD, outline=4, font="Bold", alignment="MiddleCenter", wrap=True, bestFit=True,
                            minFontSize=24, shadowOffset=[0, 3])
    return node("RunCode", [at([762, BELOW_BANNER], [300, 520]), image("ui/panel", INK + "e6", sliced=True, raycast=False)], [
        node("Caption", [at([0, -210], [280, 60]), text("RUN CODE", 44, "#ffe8a3", 4)]),
        node("Code", [at([0, -85], [270, 190]), code_text]),
        button("btnCopy", [0, 70], [260, 100], BLUE, "COPY", [call(win, "UIRunCode", "ClickCopy")], label_size=52),
        button("btnReplay", [0, 190], [260, 100], ORANGE, "WATCH AGAIN", [call(win, "UIRunCode", "ClickReplay")], label_size=36),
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
            {"name": "Canvas", "components": [{"type": "Canvas", "sortingOrder": 6}],
             "children": [home(), bonus_choice(), win(), levels()]},
        ],
    }
    common.write_json(OUT, root)


if __name__ == "__main__":
    generate()
