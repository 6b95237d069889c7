#!/usr/bin/env python3
"""Writes src/game/flow/PhysicsNames.h from content/gen/physics_names.json, the one table of
physics layers, tags and sorting layers (the other generators read the same table through
common.py)."""
import json

from common import NAMES_TABLE, write_text

HEADER = "src/game/flow/PhysicsNames.h"


def render(t):
    out = ["#pragma once",
           "// Physics layers, tags and sorting layers that content and code agree on. Generated from",
           "// content/gen/physics_names.json by content/gen/gen_physics_names.py: edit the table, not this file.",
           "", "namespace Layers {"]
    for name, n in t["layers"].items():
        out.append(f"inline constexpr int {name} = {n};")
    out.append("// Ray casts against the ground use this mask.")
    out.append("inline constexpr int GroundMask = 1 << Ground;")
    out.append("inline constexpr int All[] = {%s};" % ", ".join(t["layers"]))
    out += ["}  // namespace Layers", "", "namespace Tags {"]
    for name, s in t["tags"].items():
        out.append(f'inline constexpr const char* {name} = "{s}";')
    out += ["}  // namespace Tags", "", "namespace SortingLayers {"]
    for name, s in t["sortingLayers"].items():
        out.append(f'inline constexpr const char* {name} = "{s}";')
    out.append("inline constexpr const char* All[] = {%s};" % ", ".join(t["sortingLayers"]))
    out += ["}  // namespace SortingLayers", ""]
    return "\n".join(out)


def generate():
    with open(NAMES_TABLE) as f:
        write_text(HEADER, render(json.load(f)))


if __name__ == "__main__":
    generate()
