#!/usr/bin/env python3
"""Writes src/game/flow/PhysicsNames.h from content/gen/physics_names.json (the one table of physics
layers, tags and sorting layers). Run with --check to fail when the header is stale."""
import json, os, sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
TABLE = os.path.join(HERE, "physics_names.json")
HEADER = os.path.join(ROOT, "src", "game", "flow", "PhysicsNames.h")


def render(t):
    out = ["#pragma once",
           "// Physics layers, tags and sorting layers that content and code agree on. Generated from",
           "// content/gen/physics_names.json by content/gen/gen_physics_names.py: edit the table, not this file.",
           "", "namespace Layers {"]
    for name, n in t["layers"].items():
        out.append(f"inline constexpr int {name} = {n};")
    out.append("// Ray casts against the ground use this mask.")
    out.append("inline constexpr int GroundMask = 1 << Ground;")
    out += ["}  // namespace Layers", "", "namespace Tags {"]
    for name, s in t["tags"].items():
        out.append(f'inline constexpr const char* {name} = "{s}";')
    out += ["}  // namespace Tags", "", "namespace SortingLayers {"]
    for name, s in t["sortingLayers"].items():
        out.append(f'inline constexpr const char* {name} = "{s}";')
    out += ["}  // namespace SortingLayers", ""]
    return "\n".join(out)


def main():
    text = render(json.load(open(TABLE)))
    if "--check" in sys.argv:
        cur = open(HEADER).read() if os.path.exists(HEADER) else ""
        if cur != text:
            sys.exit(f"{HEADER} is stale: run {__file__}")
        return
    with open(HEADER, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
