#!/usr/bin/env python3
"""Managers/Dialogs.json: the dialogs over every screen of the game scene (settings, rate us, not
enough coins, no video, no internet), the notice that progress cannot be saved and the loading
overlay, on one canvas above the screens. DialogHub finds each dialog by its path under the canvas."""
import common
from common import BANNER_STRIP, at, call, fill, image, node

OUT = "content/resources/Managers/Dialogs.json"

INK = "#2a2438"
WHITE = "#ffffff"
GOLD = "#ffd23f"
PAPER = "#fff6e8"
GREEN = "#3fbf6b"
BLUE = "#3d9be9"
ORANGE = "#ff8c42"
RED = "#e94f4f"
OFF_GREY = "#8a8597"
BACKDROP = "#1b1626b3"


def text(t, size, color=WHITE, outline=6, **extra):
    return common.text(t, size, color, outline=outline, shadowOffset=[0, 4], **extra)


def label(t, size=60):
    return node("Label", [fill(), text(t, size)])


def backdrop():
    """Dims the screen behind a dialog and takes its touches."""
    return node("Backdrop", [fill(), image(color=BACKDROP)])


def panel(name, size, children):
    # Centred in what the banner strip leaves of the screen, so a banner never hides a close button.
    return node(name, [at([0, BANNER_STRIP / 2], size), image("ui/panel", PAPER, imageType="Sliced")], children)


def title(t, y, size, font_size, outline):
    return node("Title", [at([0, y], size), text(t, font_size, GOLD, outline)])


def button(name, pos, size, color, caption, on_click):
    return node(name, [at(pos, size), image("ui/button", color, imageType="Sliced"),
                       {"type": "Button", "onClick": [on_click]}], [label(caption)])


def close_button(on_click):
    """The round X in a panel's top-right corner."""
    return node("btnClose", [at([-20, 20], [160, 160], (1, 0), (0.5, 0.5)), image("ui/round_button", RED),
                             {"type": "Button", "onClick": [on_click]}], [label("X", 80)])


def dialog(name, script, panel_size, children, active=False):
    """A full-screen dialog: its script on the root, a backdrop and one panel."""
    return node(name, [fill(), script], [backdrop(), panel("Panel", panel_size, children)], active=active)


# ------------------------------------------------------------------ the dialogs

ROW = [700, 170]      # a row of the settings: caption left, switch right
SWITCH = [300, 150]
CAPTION = [360, 130]


def face(name, color, caption, active=None):
    """One look of a switch: its colour and its word."""
    word = node("Label", [at([0, 0], [SWITCH[0] - 64, SWITCH[1]]),
                          text(caption, 54, outline=6, bestFit=True, minFontSize=34)])
    return node(name, [fill(), image("ui/button", color, imageType="Sliced")], [word], active=active)


def setting_row(name, caption, pos, switch):
    # The caption ends a little short of its switch, so that a long one never touches it.
    return node(name, [at(pos, ROW)], [
        node("Title", [at([-185, 0], CAPTION), text(caption, 60, INK, 0, alignment="MiddleRight", bestFit=True,
                                                     minFontSize=36)]), switch])


def on_off(name, caption, pos):
    """A row of the settings: a caption and a switch showing ON or OFF."""
    switch = node("btn", [at([190, 0], SWITCH), image("ui/button", WHITE, imageType="Sliced", raycastTarget=True),
                          {"type": "ButtonONOFF", "ts": ["On", "Off"]},
                          {"type": "Button", "transition": "Scale", "onClick": [call(".", "ButtonONOFF", "Click")]}],
                  [face("On", GREEN, "ON"), face("Off", OFF_GREY, "OFF", active=False)])
    return setting_row(name, caption, pos, switch)


def choice(name, caption, pos, setting, faces):
    """A row whose switch steps through a comfort setting's values: faces are (colour, word), one per
    value in the setting's order; a tap shows and stores the next one."""
    looks = [face("V%d" % i, color, word, active=(i == 0)) for i, (color, word) in enumerate(faces)]
    switch = node("btn", [at([190, 0], SWITCH), image("ui/button", WHITE, imageType="Sliced", raycastTarget=True),
                          {"type": "ButtonChoice", "setting": setting, "faces": ["V%d" % i for i in range(len(faces))]},
                          {"type": "Button", "transition": "Scale", "onClick": [call(".", "ButtonChoice", "Click")]}],
                  looks)
    return setting_row(name, caption, pos, switch)


def setting():
    # Two columns of three rows: sound on the left with the bar's speed, what the eyes see on the
    # right. Each comfort switch names its value, so no meaning rests on colour alone.
    left, right = -380, 380
    rows = [-120, 70, 260]
    return dialog("Setting", {"type": "UISetting", "btnMusic": "Panel/Music/btn", "btnSound": "Panel/Sound/btn"},
                  [1620, 860], [
                      title("SETTINGS", -320, [1000, 140], 96, 10),
                      on_off("Music", "MUSIC", [left, rows[0]]),
                      on_off("Sound", "SOUND", [left, rows[1]]),
                      choice("BarSpeed", "BAR SPEED", [left, rows[2]], "bar_speed",
                             [(BLUE, "NORMAL"), (ORANGE, "SLOW")]),
                      choice("Blood", "BLOOD", [right, rows[0]], "blood",
                             [(OFF_GREY, "OFF"), (BLUE, "CARTOON"), (RED, "FULL")]),
                      choice("Flashes", "SHAKE & FLASH", [right, rows[1]], "flashes",
                             [(BLUE, "FULL"), (ORANGE, "REDUCED")]),
                      choice("Gauge", "GAUGE", [right, rows[2]], "gauge",
                             [(BLUE, "COLOUR"), (ORANGE, "SHAPES")]),
                      close_button(call("../..", "UISetting", "ClickExit"))])


def rate_us():
    def star(i):
        return node("Star%d" % i, [at([-340 + 170 * i, -40], [150, 150]), image("ui/star_empty"),
                                   {"type": "btnStar", "indexStar": i, "rectActive": "Lit"},
                                   {"type": "Button", "onClick": [call(".", "btnStar", "Click")]}],
                    [node("Lit", [fill(), image("ui/star", raycastTarget=False)], active=False)])
    return dialog("RateUs", {"type": "UIRateUS", "listBtn": ["Panel/Star%d" % i for i in range(5)]}, [1100, 720],
                  [title("ENJOYING FLINGBODY?", -260, [1000, 120], 80, 8),
                   node("Ask", [at([0, -160], [1000, 80]), text("Tap a star to rate the game", 50, INK, 0)])]
                  + [star(i) for i in range(5)]
                  + [button("btnConfirm", [0, 200], [420, 170], GREEN, "RATE", call("../..", "UIRateUS", "Confirm")),
                     close_button(call("../..", "UIRateUS", "Exit"))])


def not_enough_coin():
    """The root stays active (its script listens for the shop's calls); the panel opens and closes."""
    def amount(name, caption, y, color):
        return node(name, [at([0, y], [800, 100])], [
            node("Caption", [at([-160, 0], [400, 90]), text(caption, 56, INK, 0)]),
            node("Coin", [at([90, 0], [80, 80]), image("ui/coin", raycastTarget=False)]),
            node("Value", [at([250, 0], [260, 90]), text("0", 64, color)])])
    video = node("btnVideo", [at([0, 190], [560, 180]), image("ui/button", GREEN, imageType="Sliced"),
                              {"type": "Button", "onClick": [call("../../..", "UINotEnoughCoin", "ClickVideo")]}], [
        node("Watch", [at([0, -30], [520, 80]), text("WATCH VIDEO", 56)]),
        node("Coin", [at([-70, 40], [64, 64]), image("ui/coin", raycastTarget=False)]),
        node("Amount", [at([50, 40], [200, 70]), text("+0", 56, GOLD)])], active=False)
    box = panel("Box", [1000, 760], [title("NOT ENOUGH COINS", -270, [940, 130], 90, 10),
                                     amount("Have", "You have", -120, GOLD), amount("Need", "Missing", -10, ORANGE),
                                     video, close_button(call("../../..", "UINotEnoughCoin", "ClickExit"))])
    script = {"type": "UINotEnoughCoin", "ui": "Panel", "textCoinCur": "Panel/Box/Have/Value",
              "textCoinNeed": "Panel/Box/Need/Value", "textVideo": "Panel/Box/btnVideo/Amount",
              "btnVideo": "Panel/Box/btnVideo"}
    return node("NotEnoughCoin", [fill(), script], [node("Panel", [fill()], [backdrop(), box], active=False)])


def notice(name, heading, body):
    """A message with an OK button (no video, no internet)."""
    return dialog(name, {"type": "UINotInternet"}, [1000, 620], [
        title(heading, -190, [940, 130], 84, 10),
        node("Body", [at([0, -20], [860, 160]), text(body, 52, INK, 0, wrap=True, bestFit=True, minFontSize=36)]),
        button("btnOk", [0, 160], [360, 170], BLUE, "OK", call("../..", "UINotInternet", "Hide"))])


def save_notice():
    """Shown once a run when the game cannot save (a full disk): a strip along the bottom, over the
    ground on every screen, that takes no touches and goes by itself."""
    strip = node("Panel", [at([0, -36], [1060, 190], (0.5, 1)), image("ui/panel", "#2a2438e6", imageType="Sliced",
                                                                      raycastTarget=False)], [
        node("Title", [at([0, -36], [1000, 80]), text("Progress cannot be saved", 58, GOLD, 6)]),
        node("Body", [at([0, 42], [1000, 60]), text("The game keeps trying and saves it as soon as it can.", 36)])],
        active=False)
    return node("SaveNotice", [fill(), {"type": "UISaveNotice", "panel": "Panel", "showSeconds": 5}], [strip])


def loading():
    """The white overlay that fades over a map change."""
    return node("Loading", [fill(), image(color=WHITE), {"type": "Fader"},
                            {"type": "UILoading", "_fader": ".", "_image": "."}], active=False)


def dialogs():
    hub = {"type": "DialogHub", "loading": "Canvas/Loading", "notEnoughCoin": "Canvas/NotEnoughCoin",
           "notAds": "Canvas/NoVideo", "notInternet": "Canvas/NoInternet", "setting": "Canvas/Setting",
           "rateUs": "Canvas/RateUs"}
    return node("Dialogs", [hub], [node("Canvas", [{"type": "Canvas", "sortingOrder": 40}], [
        setting(), rate_us(), not_enough_coin(),
        notice("NoVideo", "NO VIDEO", "No video is available right now. Try again later."),
        notice("NoInternet", "NO INTERNET", "Check your connection and try again."),
        save_notice(), loading()])])


def generate():
    common.write_json(OUT, dialogs())


if __name__ == "__main__":
    generate()
