#!/usr/bin/env python3
"""Damaged content fails the start, in the real binary.

Each case copies the shipped content, damages one file and starts the game headless: it must end at
once with exit 1 and the usual message naming the damaged file (and where in it), never hang on the
boot screen or stop mid-attempt when the file is first needed. The undamaged copy must start.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

GAME, CONTENT = sys.argv[1], sys.argv[2]
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")


def truncate(path):
    data = open(path, "rb").read()
    open(path, "wb").write(data[: len(data) // 2])


def replace_first(pattern, new):
    """The first match of a regular expression (content values change; the damage stays)."""
    def damage(path):
        text = open(path, encoding="utf-8").read()
        damaged, n = re.subn(pattern, new, text, count=1)
        assert n == 1, (path, pattern)
        open(path, "w", encoding="utf-8").write(damaged)
    return damage


def write(text):
    return lambda path: open(path, "w", encoding="utf-8").write(text)


# name, file (under content/), damage, what the message must say
CASES = [
    ("truncated game scene", "scenes/Game.json", truncate, "flingbody: scenes/Game.json: malformed JSON"),
    ("scene list naming a missing scene", "scenes/build.json", replace_first(r'"Game"', '"Gam"'),
     "flingbody: scenes/Gam.json: cannot open file"),
    ("broken sound recipe", "sounds/coin.json", write("{"), "sounds/coin.json: malformed JSON"),
    ("broken instrument of the music", "sounds/inst_hat.json", write('{"layers": [{"wave": "sinus"}]}'),
     "sounds/inst_hat.json: layers[0].wave"),
    ("number too large in a recipe", "sounds/click.json", replace_first(r'"seed": [0-9]+', '"seed": 1e999'),
     "sounds/click.json: seed: number too large (1e999)"),
    ("truncated ragdoll template", "resources/Player/Ragdoll0.json", truncate,
     "flingbody: resources/Player/Ragdoll0.json: malformed JSON"),
    ("truncated pusher skin", "resources/Sim/Pusher3.json", truncate,
     "flingbody: resources/Sim/Pusher3.json: malformed JSON"),
    ("truncated level map", "resources/Maps/Level1.json", truncate,
     "flingbody: resources/Maps/Level1.json: malformed JSON"),
    ("damaged ragdoll controller", "animations/Ragdoll.controller.json", truncate,
     "flingbody: animations/Ragdoll.controller.json: malformed JSON"),
    ("unknown field in a controller", "animations/NewBar.controller.json",
     replace_first(r'"default": ', '"defualt": '), "animations/NewBar.controller.json: parameters[0].defualt: unknown field"),
    ("number too large in a template", "resources/Managers/Camera.json",
     replace_first(r'"orthographicSize": [0-9.]+', '"orthographicSize": 8e999'),
     "flingbody: resources/Managers/Camera.json: children[0].components[0].orthographicSize: number too large"),
]

# Several files damaged at once: the message is the one start-up meets first (sounds, then
# controllers, then templates in name order, then scenes), whichever of its workers read them first.
MANY = [
    ("broken recipe and controller", [("sounds/coin.json", write("{")), ("animations/Ragdoll.controller.json", truncate)],
     "sounds/coin.json: malformed JSON"),
    ("broken controller and template", [("animations/Ragdoll.controller.json", truncate),
                                        ("resources/Managers/Camera.json", truncate)],
     "animations/Ragdoll.controller.json: malformed JSON"),
    ("two broken templates", [("resources/Sim/Pusher3.json", truncate), ("resources/Maps/Level1.json", truncate)],
     "resources/Maps/Level1.json: malformed JSON"),
    ("broken template and game scene", [("scenes/Game.json", truncate), ("resources/Sim/Pusher3.json", truncate)],
     "resources/Sim/Pusher3.json: malformed JSON"),
]
CASES += [(name, damages, None, expect) for name, damages, expect in MANY]

work = tempfile.mkdtemp(prefix="content-damage-")
failures = []
try:
    def start(content, name):
        save = os.path.join(work, name.replace(" ", "_") + ".save")
        script = os.path.join(work, "s.txt")
        open(script, "w").write("wait-event scene index=1\nwait 0.5\nquit\n")
        try:
            p = subprocess.run([GAME, "--headless", "--save-dir", save, "--script", script],
                               env=dict(ENV, FB_CONTENT_DIR=content), capture_output=True, text=True, timeout=60)
        except subprocess.TimeoutExpired:
            return None, "hung"
        return p.returncode, p.stdout + p.stderr

    good = os.path.join(work, "content")
    shutil.copytree(CONTENT, good)
    rc, out = start(good, "undamaged")
    if rc != 0:
        failures.append("undamaged content: exit %s: %s" % (rc, out[-300:]))
    for name, rel, damage, expect in CASES:
        content = os.path.join(work, "c")
        shutil.rmtree(content, ignore_errors=True)
        shutil.copytree(CONTENT, content)
        for r, d in ([(rel, damage)] if damage else rel):
            d(os.path.join(content, r))
        rc, out = start(content, name)
        if rc != 1 or expect not in out:
            failures.append("%s: exit %s, want 1 with %r; got: %s" % (name, rc, expect, out.strip().splitlines()[-1:] if out else out))
finally:
    shutil.rmtree(work, ignore_errors=True)
if failures:
    print("\n".join("FAIL: " + f for f in failures))
    sys.exit(1)
print("content damage: every case fails the start with its message")
