#!/usr/bin/env python3
"""The committed generated content is current, and the check that says so catches a generated
file edited by hand and a file that no generator writes any more."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[1])
MAKE_ALL = [sys.executable, os.path.join(ROOT, "content", "gen", "make_all.py"), "--check"]


def run(*extra):
    return subprocess.run(MAKE_ALL + list(extra), capture_output=True, text=True)


# The tree as committed.
r = run()
assert r.returncode == 0, r.stdout + r.stderr

# A copy of the tree with one level edited by hand and one stray map.
d = tempfile.mkdtemp(prefix="fb-fresh-")
try:
    shutil.copytree(os.path.join(ROOT, "content"), os.path.join(d, "content"))
    os.makedirs(os.path.join(d, "src", "game", "flow"))
    shutil.copy(os.path.join(ROOT, "src", "game", "flow", "PhysicsNames.h"), os.path.join(d, "src", "game", "flow"))
    assert run("--tree", d).returncode == 0, "an unchanged copy must pass"
    level = os.path.join(d, "content", "resources", "Maps", "Level3.json")
    text = open(level).read()
    edited = re.sub(r'"maxScore": \d+', lambda m: '"maxScore": 1' + m.group(0)[12:], text, count=1)
    assert edited != text, "level 3 has no maxScore to edit"
    open(level, "w").write(edited)
    shutil.copy(level, os.path.join(d, "content", "resources", "Maps", "Level99.json"))
    r = run("--tree", d)
    assert r.returncode == 1, r.stdout
    assert "differs from its generator: content/resources/Maps/Level3.json" in r.stdout, r.stdout
    assert "written by no generator: content/resources/Maps/Level99.json" in r.stdout, r.stdout
finally:
    shutil.rmtree(d)
print("content freshness ok")
