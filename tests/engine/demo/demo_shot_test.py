#!/usr/bin/env python3
"""Runs the real binary headless on the demo scene, takes a screenshot after one second and checks
the colours at the picture positions where the scene's camera projects known objects: the sky's
gradient, a near hill, grass and dirt, the TNT crate in front of the hills, the black hole's core,
and on the canvas the STRIKE button and the side panel.

usage: demo_shot_test.py FLINGBODY CONTENT_DIR [--keep DIR]
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

# Every scratch folder of this run goes under one folder that is removed when the script ends.
_scratch = tempfile.TemporaryDirectory(prefix="fb-test-")
tempfile.tempdir = _scratch.name

CANVAS_W, CANVAS_H = 1920, 1080


def read_png(path):
    """8-bit RGB/RGBA, non-interlaced PNG -> (width, height, rows of (r, g, b))."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, hdr = 8, b"", None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            hdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    w, h, depth, ctype, _, _, interlace = hdr
    assert depth == 8 and ctype in (2, 6) and interlace == 0, ("unsupported PNG", hdr)
    bpp = 3 if ctype == 2 else 4
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(h):
        f = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(w)])
        prev = line
    return w, h, rows


def hexrgb(s):
    s = s.lstrip("#")
    return tuple(int(s[i:i + 2], 16) for i in (0, 2, 4))


def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


class Scene:
    """Object lookup by path in the scene file, with world positions of unturned, unscaled parents."""

    def __init__(self, path):
        self.doc = json.load(open(path))

    def find(self, path):
        nodes, node, chain = self.doc["objects"], None, []
        for name in path.split("/"):
            node = next((n for n in nodes if n.get("name") == name), None)
            assert node is not None, "no object %s in the demo scene" % path
            chain.append(node)
            nodes = node.get("children", [])
        return chain

    def world(self, path):
        chain = self.find(path)
        for parent in chain[:-1]:
            assert "rotation" not in parent and "scale" not in parent, ("turned or scaled parent", parent["name"])
        x = sum(n.get("position", [0, 0, 0])[0] for n in chain)
        y = sum(n.get("position", [0, 0, 0])[1] for n in chain)
        return x, y

    def node(self, path):
        return self.find(path)[-1]

    def component(self, path, kind):
        c = next((c for c in self.node(path).get("components", []) if c["type"] == kind), None)
        assert c is not None, "%s has no %s" % (path, kind)
        return c

    def scale(self, path):
        s = self.node(path).get("scale", [1, 1, 1])
        return (s, s) if isinstance(s, (int, float)) else (s[0], s[1])


def main():
    game, content = sys.argv[1], sys.argv[2]
    keep = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None
    work = keep or tempfile.mkdtemp(prefix="fb-demo-shot-")
    os.makedirs(work, exist_ok=True)
    shot = os.path.join(work, "demo.png")
    script = os.path.join(work, "shot.txt")
    with open(script, "w") as f:
        f.write("wait 1\nscreenshot %s\nquit\n" % shot)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", FB_CONTENT_DIR=content)
    run = subprocess.run([game, "--headless", "--scene", "demo", "--script", script, "--save-dir",
                          os.path.join(work, "save")], env=env, capture_output=True, text=True, timeout=120)
    out = run.stdout + run.stderr
    assert run.returncode == 0, "demo run exited %d:\n%s" % (run.returncode, out[-2000:])
    # The scene must load clean: no unknown sprite, animation path or widget call.
    bad = [l for l in out.splitlines() if "warning" in l.lower() or "error" in l.lower()]
    assert not bad, "the demo run logged problems:\n" + "\n".join(bad[:20])

    w, h, rows = read_png(shot)
    assert w * CANVAS_H == h * CANVAS_W, ("picture is not 16:9", w, h)

    scene = Scene(os.path.join(content, "scenes", "Demo.json"))
    cam_path = "World/Main Camera"
    cam = scene.component(cam_path, "Camera")
    cx, cy = scene.world(cam_path)
    size = cam["orthographicSize"]
    ppu = h / (2.0 * size)

    def world_px(x, y):
        return w / 2.0 + (x - cx) * ppu, h / 2.0 - (y - cy) * ppu

    def canvas_px(x, y):
        return x * w / CANVAS_W, y * h / CANVAS_H

    def sample(px, py):
        xi, yi = int(px), int(py)
        assert 1 <= xi < w - 1 and 1 <= yi < h - 1, ("probe off the picture", px, py)
        patch = [rows[yi + dy][xi + dx] for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
        return tuple(sorted(p[ch] for p in patch)[4] for ch in range(3))  # median per channel

    failures, report = [], []

    def expect(what, at, colour, tol=22):
        got = sample(*at)
        diff = max(abs(a - b) for a, b in zip(got, colour))
        report.append("%-34s at (%4d, %4d): got %s want %s" % (what, at[0], at[1], got, colour))
        if diff > tol:
            failures.append(report[-1] + " (off by %d)" % diff)

    # The sky sprite: a vertical gradient over its height (top #6cc3f5 .. bottom #d8f1ff).
    sky_x, sky_y = scene.world("World/Sky")
    sky_h = 0.9 * scene.scale("World/Sky")[1]  # the art is 1.6 x 0.9 units
    top, bottom = hexrgb("#6cc3f5"), hexrgb("#d8f1ff")
    for x, y in [(4.2, 7.6), (-8.7, 4.0), (3.0, 3.4)]:
        t = (sky_y + sky_h / 2 - y) / sky_h
        expect("sky at (%.1f, %.1f)" % (x, y), world_px(x, y), lerp(top, bottom, t))
    # A near hill (Background, above the sky): art point (200, 150) of its 600 x 220, base-pivoted.
    hx, hy = scene.world("World/Hills1")
    hs = scene.scale("World/Hills1")
    expect("near hill", world_px(hx + (200 - 300) / 100 * hs[0], hy + (220 - 150) / 100 * hs[1]), hexrgb("#9ed47c"))
    # Ground tiles (Default): the grass band of a tile's top and the middle of a dirt tile.
    for name in ("World/Ground/Grass-2", "World/Ground/Grass1"):
        gx, gy = scene.world(name)
        expect(name.split("/")[-1] + " grass band", world_px(gx + 0.05, gy + 0.41), hexrgb("#6fbf4e"))
    dx, dy = scene.world("World/Ground/Dirt-1")
    expect("dirt tile", world_px(dx, dy), hexrgb("#a4733f"))
    # The TNT crate (Default) in front of the right-hand hills: its red front, below the label.
    tx, ty = scene.world("World/Obstacles/TNT")
    expect("TNT front", world_px(tx - 0.1, ty - 0.25), hexrgb("#d62828"))
    # The black hole's core (Foreground) over the sky.
    bx, by = scene.world("World/BlackHole")
    expect("black hole core", world_px(bx, by), (0, 0, 0), tol=30)

    # Canvas: the STRIKE button's face (left of its label) and the side panel's paper.
    strike = scene.component("HUD/Strike", "UIRect")
    assert strike["anchorMin"] == [1, 1] and strike["pivot"] == [1, 1], "the STRIKE button moved its anchor"
    sw, sh = strike["sizeDelta"]
    sx = CANVAS_W + strike["anchoredPosition"][0] - sw
    sy = CANVAS_H + strike["anchoredPosition"][1] - sh
    expect("STRIKE button face", canvas_px(sx + 36, sy + sh * 0.35), hexrgb(scene.component("HUD/Strike", "Image")["color"]))
    panel = scene.component("HUD/Panel", "UIRect")
    px, py = panel["anchoredPosition"]
    expect("side panel paper", canvas_px(px + panel["sizeDelta"][0] - 40, py + 350),
           hexrgb(scene.component("HUD/Panel", "Image")["color"]))

    print("\n".join(report))
    if failures:
        print("FAILED:\n" + "\n".join(failures))
        return 1
    print("demo screenshot colours ok (%dx%d)" % (w, h))
    return 0


if __name__ == "__main__":
    sys.exit(main())
