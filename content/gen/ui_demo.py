#!/usr/bin/env python3
"""content/ui/demo.json: the widget demo (the `uidemo` scene and the UI tests and benchmark): a
coin counter, a panel of gauges and a sound switch, a scrolling level list, a PLAY button with a
click counter, a locked button and the on-screen stick with its value."""
import common
from common import fill, image, node, rect

OUT = "content/ui/demo.json"

INK = "#2a2438"
PAPER = "#fffdf5"
ORANGE = "#ff9f1c"
N_LEVELS = 12


def box(anchor, pos, size, pivot=None):
    """A fixed-size rectangle at an anchor point (the pivot defaults to the anchor)."""
    return common.at(pos, size, anchor, pivot)


def band(anchor_y, pos, height, margin):
    """A full-width band of the parent at a vertical anchor, `margin` pixels narrower in all."""
    return rect([0, anchor_y], [1, anchor_y], [0.5, anchor_y], pos, [-margin, height])


def text(t, size, color=None, outline=None, shadow=False, **extra):
    return common.text(t, size, color, outline=outline, shadowOffset=[0, 4] if shadow else None, **extra)


def white_text(t, size, outline=5):
    """White text with an outline and a drop shadow, as on the buttons."""
    return text(t, size, outline=outline, shadow=True)


def label(t, size, **style):
    return node("Label", [fill(), text(t, size, **style)])


def panel_image(color=PAPER):
    return image("ui/panel", imageType="Sliced", color=color)


def coin_bar():
    return node("CoinBar", [box((1, 0), [-40, 30], [340, 110]), panel_image()], [
        node("Coin", [box((0, 0.5), [22, 0], [78, 78]), image("ui/coin", preserveAspect=True, raycastTarget=False)]),
        node("Count", [rect([0, 0], [1, 1], [0.5, 0.5], [45, 0], [-130, 0]),
                       text("1250", 64, outline=5, shadow=True, alignment="MiddleRight")])])


def gauges():
    ring = (0, 0)
    return node("Panel", [box((0, 0), [40, 30], [600, 520]), panel_image()], [
        node("Title", [band(0, [0, 24], 64, 60), text("Gauges", 54, INK, alignment="MiddleLeft")]),
        node("RadialBack", [box(ring, [40, 110], [220, 220]), image("ui/ring", "#2a243855", raycastTarget=False)]),
        node("Radial", [box(ring, [40, 110], [220, 220]),
                        image("ui/ring", imageType="Filled", fillMethod="Radial360", fillOrigin=2, fillClockwise=True,
                              color="#ffb347", raycastTarget=False)],
             [node("Percent", [fill(), white_text("0%", 50)])]),
        node("Switch", [box((0, 0), [330, 150], [220, 110]), image("ui/switch_on", preserveAspect=True),
                        {"type": "Toggle", "isOn": True, "onSprite": "ui/switch_on", "offSprite": "ui/switch_off",
                         "pressedScale": 0.9}]),
        node("SwitchLabel", [box((0, 0), [300, 270], [280, 60]), text("Sound ON", 44, INK)]),
        node("BarBack", [band(0, [0, 400], 64, 80),
                         image("ui/panel", imageType="Sliced", border=24, color=INK, raycastTarget=False)],
             [node("Bar", [fill(8), image("ui/bar", imageType="Filled", fillMethod="Horizontal", color="#2f80ed",
                                          raycastTarget=False)])]),
    ])


def level_list():
    rows = [node("Level%d" % (i + 1), [band(0, [0, 10 + 130 * i], 116, 20),
                                       image("ui/button", imageType="Sliced", color="#bde0fe" if i % 2 else "#8ecae6"),
                                       {"type": "Button", "onClick": [common.call("../../../..", None, "Press")]}],
                 [label("LEVEL %d" % (i + 1), 52, color=INK)]) for i in range(N_LEVELS)]
    content = node("Content", [band(0, [0, 0], 10 + 130 * N_LEVELS, 0)], rows)
    return node("List", [box((1, 0.5), [-40, 40], [460, 640]), panel_image(),
                         {"type": "ScrollRect", "content": "Viewport/Content", "viewport": "Viewport",
                          "horizontal": False, "vertical": True, "movementType": "Elastic"}],
                [node("Viewport", [fill(22), {"type": "RectMask"}], [content])])


def buttons():
    play = node("PlayButton", [box((0.5, 1), [0, -40], [460, 180]), image("ui/button", imageType="Sliced", color=ORANGE),
                               {"type": "Button", "onClick": [common.call("..", "UIDemo", "Press")]}], [
        node("Label", [fill(), white_text("PLAY", 96)]),
        node("Badge", [box((1, 0), [-16, 16], [96, 96], (0.5, 0.5)),
                       image("ui/round_button", "#2f80ed", raycastTarget=False)],
             [node("Count", [fill(), text("0", 46, outline=3)])])])
    locked = node("Locked", [box((0.5, 1), [420, -70], [300, 120]), image("ui/button", imageType="Sliced", color=ORANGE),
                             {"type": "Button", "interactable": False}], [node("Label", [fill(), white_text("LOCKED", 54)])])
    return [play, locked]


def stick():
    return [node("Stick", [box((0, 1), [60, -60], [280, 280]), image("ui/joystick_base"),
                           {"type": "Joystick", "handle": "Knob", "axisOptions": "Horizontal"}],
                 [node("Knob", [box((0.5, 0.5), [0, 0], [130, 130]), image("ui/joystick_knob", raycastTarget=False)])]),
            node("StickValue", [box((0, 1), [60, -350], [280, 60]), white_text("+0.00", 48)])]


def ui_demo():
    script = {"type": "UIDemo", "clicksText": "PlayButton/Badge/Count", "radial": "Panel/Radial",
              "radialText": "Panel/Radial/Percent", "bar": "Panel/BarBack/Bar", "joystick": "Stick",
              "stickText": "StickValue", "soundSwitch": "Panel/Switch", "switchText": "Panel/SwitchLabel"}
    return node("UIDemo", [{"type": "Canvas", "sortingOrder": 10}, script],
                [coin_bar(), gauges(), level_list()] + buttons() + stick())


def generate():
    common.write_json(OUT, ui_demo())


if __name__ == "__main__":
    generate()
