#!/usr/bin/env python3
"""Runs every content generator.

  python3 content/gen/make_all.py           rewrites the generated content in the tree
  python3 content/gen/make_all.py --check   writes it into a scratch folder and fails, naming the
                                            files, when the committed content differs from it
                                            (a file edited by hand, a generator edited without
                                            running it, or a left-over file no generator writes)
  python3 content/gen/make_all.py --out DIR writes it below DIR instead of the tree
  python3 content/gen/make_all.py --check --tree DIR
                                            compares with the copy of the tree below DIR
"""
import argparse
import filecmp
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import characters  # noqa: E402
import common  # noqa: E402
import demo  # noqa: E402
import dialogs  # noqa: E402
import game_scene  # noqa: E402
import gen_physics_names  # noqa: E402
import guns  # noqa: E402
import hazards  # noqa: E402
import items  # noqa: E402
import maps  # noqa: E402
import screens  # noqa: E402
import shops  # noqa: E402
import ui_demo  # noqa: E402
import vehicles  # noqa: E402
import weapons  # noqa: E402

GENERATORS = [gen_physics_names, characters, game_scene, hazards, weapons, vehicles, guns, maps, screens, shops, dialogs,
              items, demo, ui_demo]

# Folders whose every .json and .svg is generated: a file there that no generator wrote is stale.
OWNED = (["content/resources/Maps", "content/resources/Hazards", "content/resources/Projectiles", "content/resources/Turrets", "content/resources/Backgrounds", "content/resources/Player",
         "content/resources/Sim", "content/resources/USim", "content/art/items", "content/animations/Items",
         "content/animations/demo", "content/art/characters/ragdoll",
         "content/art/characters/pusher", "content/resources/Vehicles", "content/animations/Vehicles",
         "content/resources/Gun", "content/art/guns"]
         + ["content/art/characters/pusher%d" % i for i in range(len(characters.PUSHER_SKINS))]
         + ["content/art/characters/ragdoll%d" % i for i in range(1, characters.N_OUTFITS)]
         + ["content/art/characters/portraits", "content/art/poses"]
         + ["content/art/vehicles/" + m().get("name").lower() for m in vehicles.VEHICLES])


def generate_all(out_root):
    common.set_output_root(out_root)
    for g in GENERATORS:
        g.generate()
    return sorted(set(common.written))


def check(tree):
    scratch = tempfile.mkdtemp(prefix="fb-content-")
    try:
        written = generate_all(scratch)
        problems = []
        for rel in written:
            mine = os.path.join(tree, rel)
            if not os.path.exists(mine):
                problems.append("missing: " + rel)
            elif not filecmp.cmp(mine, os.path.join(scratch, rel), shallow=False):
                problems.append("differs from its generator: " + rel)
        generated = set(written)
        for d in OWNED:
            for name in sorted(os.listdir(os.path.join(tree, d))):
                rel = d + "/" + name
                if name.endswith((".json", ".svg")) and rel not in generated:
                    problems.append("written by no generator: " + rel)
    finally:
        shutil.rmtree(scratch)
    if problems:
        print("Generated content is not current:")
        for p in problems:
            print("  " + p)
        print("Edit the generators in content/gen/ (never their output), then run python3 content/gen/make_all.py")
        return 1
    print("generated content current: %d files" % len(written))
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--out")
    ap.add_argument("--tree", default=common.ROOT)
    a = ap.parse_args()
    if a.check:
        return check(os.path.abspath(a.tree))
    written = generate_all(os.path.abspath(a.out) if a.out else common.ROOT)
    print("wrote %d files" % len(written))
    return 0


if __name__ == "__main__":
    sys.exit(main())
