"""What every content generator shares: where files go, how JSON is written, the physics names
table, and the small builders of nodes and components.

A generator writes paths relative to the repository root ("content/resources/Maps/Level0.json").
make_all.py --check points the output at a scratch folder and compares it with the committed
tree; inputs (the part art, the names table) are always read from the repository.
"""
import json
import os
import types

GEN = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(GEN, "..", ".."))
CONTENT = os.path.join(ROOT, "content")

_out_root = ROOT
written = []  # repository-relative paths written since the last reset


def set_output_root(path):
    """Writes go below this folder from now on (the repository root by default)."""
    global _out_root
    _out_root = path
    written.clear()


def write_text(rel, text):
    path = os.path.join(_out_root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    written.append(rel)


def write_json(rel, obj):
    write_text(rel, json.dumps(obj, indent=1) + "\n")


def read_text(rel):
    """An input file of the repository (never an output of this run)."""
    with open(os.path.join(ROOT, rel)) as f:
        return f.read()


# ------------------------------------------------------------------ the one table of names

NAMES_TABLE = os.path.join(GEN, "physics_names.json")
with open(NAMES_TABLE) as _f:
    _names = json.load(_f)
# Layers.Ground, Tags.Box, SortingLayers.Background: the same names as the game's PhysicsNames.h.
Layers = types.SimpleNamespace(**_names["layers"])
Tags = types.SimpleNamespace(**_names["tags"])
SortingLayers = types.SimpleNamespace(**_names["sortingLayers"])


# ------------------------------------------------------------------ screen layout

# The top strip of the 1920x1080 canvas belongs to the advert banner: a real banner spans the
# screen's width and takes up to this much of its height on a phone held sideways (the stand-in
# takes 116). No screen or dialog puts anything a player must see or tap in it.
BANNER_STRIP = 150


# ------------------------------------------------------------------ nodes and components

# The order a node's fields are written in (the loader does not care; readers of the JSON do).
_NODE_FIELDS = ["name", "template", "tag", "layer", "active", "position", "rotation", "scale"]


def node(name=None, components=None, children=None, **fields):
    """One object of a scene or template. Leaves out what is empty or None."""
    n = {}
    if name is not None:
        n["name"] = name
    for k in _NODE_FIELDS[1:]:
        if fields.get(k) is not None:
            n[k] = fields.pop(k)
    for k, v in fields.items():
        if v is not None:
            n[k] = v
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def component(type_name, **fields):
    """A component with its fields in the given order; None fields are left out."""
    c = {"type": type_name}
    c.update({k: v for k, v in fields.items() if v is not None})
    return c


def sprite(art, layer=SortingLayers.Default, order=0, color=None, **extra):
    """A SpriteRenderer drawing `art` (a path under content/art) in a sorting layer."""
    return component("SpriteRenderer", sprite=art, sortingLayerName=layer, sortingOrder=order, color=color, **extra)


def rect(anchor_min, anchor_max, pivot, pos, size):
    """A UIRect on the 1920x1080 reference canvas."""
    return {"type": "UIRect", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def fill(margin=0):
    """A rectangle filling its parent, `margin` pixels in on every side."""
    return rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-2 * margin, -2 * margin])


def at(pos, size, anchor=(0.5, 0.5), pivot=None):
    """A fixed-size rectangle placed at `pos` from an anchor point (the pivot defaults to it)."""
    return rect(anchor, anchor, pivot if pivot is not None else anchor, pos, size)


def image(art=None, color=None, **extra):
    return component("Image", sprite=art, color=color, **extra)


def text(t, size, color=None, **extra):
    return component("Text", text=t, fontSize=size, color=color, **extra)


def call(target, component_name, operation, argument=None):
    """One entry of a button's onClick: an operation of a component on the object at `target`."""
    c = {"target": target}
    if component_name is not None:
        c["component"] = component_name
    c["operation"] = operation
    if argument is not None:
        c["argument"] = argument
    return c
