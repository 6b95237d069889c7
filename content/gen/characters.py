#!/usr/bin/env python3
"""The character content, built from the part art in content/art/ragdoll and content/art/pusher:
overlay sprites (flash silhouettes, bones) and the pusher's colour skins under
content/art/characters, the ragdoll and pusher templates (content/resources/Player, Sim), their
animation controllers and the ragdoll's tuning tables (PlayerAngle, used by game_scene.py).
"""
import math, re

import skins
from common import Layers, SortingLayers, read_text, sprite, write_json, write_text

ART = 'content/art/'
OUT_ART = 'content/art/characters/'
RES = 'content/resources/'
ANIM = 'content/animations/'
INK = '#2a2438'

def read(rel):
    return read_text(rel)

def svg_parts(text):
    m = re.search(r'<svg([^>]*)>(.*)</svg>', text, re.S)
    attrs, body = m.group(1), m.group(2)
    w = float(re.search(r'width="([0-9.]+)"', attrs).group(1))
    h = float(re.search(r'height="([0-9.]+)"', attrs).group(1))
    pv = re.search(r'data-pivot="([0-9.]+) ([0-9.]+)"', attrs)
    pivot = (float(pv.group(1)), float(pv.group(2))) if pv else (0.5, 0.5)
    return w, h, pivot, body

def svg(w, h, pivot, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" viewBox="0 0 %g %g" '
            'data-pivot="%g %g">\n%s\n</svg>\n' % (w, h, w, h, pivot[0], pivot[1], body))

def silhouette(body):
    """Every fill and stroke white, so the sprite can be tinted to the flash colour."""
    b = re.sub(r'fill="(?!none)[^"]*"', 'fill="#ffffff"', body)
    b = re.sub(r'stroke="[^"]*"', 'stroke="#ffffff"', b)
    b = re.sub(r'opacity="[^"]*"', '', b)
    return b

# ----------------------------------------------------------------------------- part art

PARTS = ['head', 'torso', 'upper_arm', 'lower_arm', 'belly', 'hips', 'upper_leg', 'lower_leg', 'foot']

def combined_forearm(char, recolor=None):
    aw, ah, ap, abody = svg_parts(read(ART + char + '/lower_arm.svg'))
    hw, hh, hp, hbody = svg_parts(read(ART + char + '/hand.svg'))
    if recolor:
        abody, hbody = recolor(abody), recolor(hbody)
    W = max(aw, hw)
    elbow_from_top = ah * (1 - ap[1])
    hand_top = ah - 4 - hh / 2
    H = hand_top + hh
    body = '<g transform="translate(%g,0)">%s</g>\n<g transform="translate(%g,%g)">%s</g>' % (
        (W - aw) / 2, abody, (W - hw) / 2, hand_top, hbody)
    return W, H, (0.5, (H - elbow_from_top) / H), body

def part_svg(char, part, recolor=None):
    if part == 'lower_arm':
        return combined_forearm(char, recolor)
    w, h, p, body = svg_parts(read(ART + char + '/' + part + '.svg'))
    if recolor: body = recolor(body)
    return w, h, p, body

BONES = {
    # bone overlays: width, height, pivot, drawing (white bone, dark outline)
    'head': (46, 46, (0.5, 0.5),
             '<path d="M8 22 Q8 4 23 4 Q38 4 38 22 Q38 30 33 33 L33 40 L13 40 L13 33 Q8 30 8 22 Z" fill="#fbf7ee" stroke="%s" stroke-width="3" stroke-linejoin="round"/>'
             '<circle cx="17" cy="22" r="4.5" fill="%s"/><circle cx="29" cy="22" r="4.5" fill="%s"/>'
             '<path d="M23 27 L21 31 L25 31 Z" fill="%s"/><path d="M17 36 L17 40 M21 36 L21 40 M25 36 L25 40 M29 36 L29 40" stroke="%s" stroke-width="1.6"/>' % (INK, INK, INK, INK, INK)),
    'torso': (40, 52, (0.5, 0.5),
              '<path d="M20 4 L20 48" stroke="%s" stroke-width="7" stroke-linecap="round"/><path d="M20 4 L20 48" stroke="#fbf7ee" stroke-width="3.5" stroke-linecap="round"/>' % INK +
              ''.join('<path d="M20 %d Q6 %d 6 %d M20 %d Q34 %d 34 %d" fill="none" stroke="%s" stroke-width="6" stroke-linecap="round"/>'
                      '<path d="M20 %d Q6 %d 6 %d M20 %d Q34 %d 34 %d" fill="none" stroke="#fbf7ee" stroke-width="3" stroke-linecap="round"/>'
                      % (y, y, y + 7, y, y, y + 7, INK, y, y, y + 7, y, y, y + 7) for y in (12, 22, 32))),
    'belly': (34, 26, (0.5, 0.5),
              '<path d="M17 3 L17 23" stroke="%s" stroke-width="8" stroke-linecap="round"/><path d="M17 3 L17 23" stroke="#fbf7ee" stroke-width="4.5" stroke-linecap="round"/>'
              '<path d="M9 9 L25 9 M9 17 L25 17" stroke="%s" stroke-width="5" stroke-linecap="round"/><path d="M9 9 L25 9 M9 17 L25 17" stroke="#fbf7ee" stroke-width="2.5" stroke-linecap="round"/>' % (INK, INK)),
    'hips': (40, 24, (0.5, 0.5),
             '<path d="M4 6 Q20 2 36 6 Q34 20 20 21 Q6 20 4 6 Z" fill="#fbf7ee" stroke="%s" stroke-width="3" stroke-linejoin="round"/><circle cx="13" cy="11" r="3" fill="%s"/><circle cx="27" cy="11" r="3" fill="%s"/>' % (INK, INK, INK)),
}

def long_bone(length):
    # a limb bone with knobbly ends, length in SVG units, pivot at the upper knob
    L = length
    d = ('<g stroke="%s" stroke-width="3" fill="#fbf7ee">'
         '<circle cx="6" cy="7" r="4.5"/><circle cx="14" cy="7" r="4.5"/>'
         '<circle cx="6" cy="%g" r="4.5"/><circle cx="14" cy="%g" r="4.5"/></g>'
         '<rect x="6" y="7" width="8" height="%g" fill="#fbf7ee" stroke="%s" stroke-width="3"/>'
         '<g fill="#fbf7ee"><circle cx="6" cy="7" r="3"/><circle cx="14" cy="7" r="3"/><circle cx="6" cy="%g" r="3"/><circle cx="14" cy="%g" r="3"/></g>'
         % (INK, L - 7, L - 7, L - 14, INK, L - 7, L - 7))
    return 20, L, d

def bone_svg(char, part):
    if part in BONES:
        return BONES[part]
    w, h, p, _ = part_svg(char, part)
    if part == 'foot':
        return 30, 14, (0.3, 0.6), ('<path d="M4 5 L24 5 Q28 7 24 10 L4 10 Q1 7.5 4 5 Z" fill="#fbf7ee" stroke="%s" stroke-width="3" stroke-linejoin="round"/>' % INK)
    bw, bh, body = long_bone(h * 0.8)
    # upper knob at the joint
    return bw, bh, (0.5, 1 - 7 / bh), body

def make_overlays(char, prefix):
    for part in PARTS:
        w, h, p, body = part_svg(char, part)
        write_text(OUT_ART + prefix + '/flash_' + part + '.svg', svg(w, h, p, silhouette(body)))
        if char == 'ragdoll':
            bw, bh, bp, bbody = bone_svg(char, part)
            write_text(OUT_ART + prefix + '/bone_' + part + '.svg', svg(bw, bh, bp, bbody))
        if part == 'lower_arm':
            write_text(OUT_ART + prefix + '/forearm.svg', svg(w, h, p, body))

# Pusher skins: the outfit colours (top, top shade, trousers, trousers shade, band).
PUSHER_SKINS = [
    ('#3d9be9', '#2b78c0', '#2d3142', '#23263a', '#ffd23f'),
    ('#8e5bd6', '#6c3fb0', '#3a2a21', '#2c2019', '#3ddc97'),
    ('#2bb58f', '#1f8a6c', '#30364a', '#252a3b', '#ff8c42'),
    ('#e0457b', '#b8305e', '#2a2438', '#1d1929', '#ffe066'),
    ('#f5c02e', '#d49b12', '#3b4660', '#2d3650', '#3d9be9'),
    ('#5a6270', '#434a56', '#1f1f28', '#15151c', '#e63946'),
    ('#f28c28', '#cf6d12', '#4f3b2f', '#3a2a21', '#e63946'),  # the default look
]

def pusher_recolor(skin):
    top, top_shade, legs, legs_shade, band = skin
    table = {'#f28c28': top, '#cf6d12': top_shade, '#4f3b2f': legs, '#3a2a21': legs_shade, '#e63946': band}
    def rc(body):
        return re.sub(r'#[0-9a-fA-F]{6}', lambda m: table.get(m.group(0).lower(), m.group(0)), body)
    return rc

def pusher_skin_svg(skin, part):
    """Pusher skin `skin`'s drawing of a part: (width, height, pivot, body)."""
    return skins.pusher_part(skin, part, *part_svg('pusher', part, pusher_recolor(PUSHER_SKINS[skin])))

def make_pusher_skins():
    for i in range(len(PUSHER_SKINS)):
        for part in PARTS:
            w, h, p, body = pusher_skin_svg(i, part)
            name = 'forearm' if part == 'lower_arm' else part
            write_text(OUT_ART + 'pusher%d/' % i + name + '.svg', svg(w, h, p, body))

# Ragdoll outfits: outfit 0 is the base art itself; the others are drawn from it.
N_OUTFITS = len(skins.OUTFITS)

def ragdoll_outfit_svg(outfit, part):
    return skins.outfit_part(outfit, part, *part_svg('ragdoll', part))

def ragdoll_art_prefix(outfit):
    return 'ragdoll/' if outfit == 0 else 'characters/ragdoll%d/' % outfit

def make_ragdoll_outfits():
    for i in range(1, N_OUTFITS):
        for part in PARTS:
            w, h, p, body = ragdoll_outfit_svg(i, part)
            name = 'forearm' if part == 'lower_arm' else part
            write_text(OUT_ART + 'ragdoll%d/' % i + name + '.svg', svg(w, h, p, body))

def make_portraits():
    """The shop buttons' pictures: content/art/characters/portraits/{ragdoll,pusher}<id>.svg."""
    for i in range(N_OUTFITS):
        head = ragdoll_outfit_svg(i, 'head') if i else skins.dress_head(*_head_parts('ragdoll'))
        w, h, p, body = skins.portrait(head, ragdoll_outfit_svg(i, 'torso'))
        write_text(OUT_ART + 'portraits/ragdoll%d.svg' % i, svg(w, h, p, body))
    for i in range(len(PUSHER_SKINS)):
        head = pusher_skin_svg(i, 'head')
        if head[0] < 60:
            head = skins.dress_head(head[0], head[1], head[3], None, None)
        w, h, p, body = skins.portrait(head, pusher_skin_svg(i, 'torso'))
        write_text(OUT_ART + 'portraits/pusher%d.svg' % i, svg(w, h, p, body))

def _head_parts(char):
    w, h, p, body = part_svg(char, 'head')
    return w, h, body, None, None

# ----------------------------------------------------------------------------- rigs

# How big the characters stand in the world. The part art and the measures below describe a
# figure about 2.4 units tall; both characters are built SCALE times that, so that at the
# camera's rest view the body stands about a sixth of the screen's height and even at its widest
# flight zoom a torn forearm is some twenty pixels long at 720p. Masses and the strike stay as
# they are (the flight is the same); joint springs grow with the square (a limb SCALE times
# longer has SCALE squared the inertia), so the body holds and moves its poses as before.
SCALE = 1.85


def _scaled(part):
    name, parent, off, art, artoff, col = part
    k = SCALE
    if col[0] == 'box':
        col = ('box', (col[1][0] * k, col[1][1] * k), (col[2][0] * k, col[2][1] * k))
    elif col[0] == 'circle':
        col = ('circle', col[1] * k, (col[2][0] * k, col[2][1] * k))
    else:
        col = ('capsule', col[1] * k, col[2] * k, (col[3][0] * k, col[3][1] * k))
    return (name, parent, (off[0] * k, off[1] * k), art, (artoff[0] * k, artoff[1] * k), col)


# index: (name, parent, joint offset in the parent's frame at rest, sprite, sprite offset,
#         collider) -- joints sit at the part object's origin. Measures before SCALE.
def rig(kind):
    big = kind == 'pusher'
    sx = 1.1 if big else 1.0
    R = [None] * 14
    R[1] = ('Torso', -1, (0, 0), 'torso', (0, 0), ('box', (0.46 * sx, 0.58), (0, 0)))
    R[0] = ('Head', 1, (0, 0.29), 'head', (0, 0.26), ('circle', 0.27, (0, 0.26)))
    R[2] = ('ArmNear', 1, (0.03, 0.21), 'upper_arm', (0, 0), ('capsule', 0.085, 0.42, (0, -0.16)))
    R[3] = ('ForearmNear', 2, (0, -0.33), 'lower_arm', (0, 0), ('capsule', 0.09, 0.44, (0, -0.19)))
    R[4] = ('ArmFar', 1, (-0.03, 0.21), 'upper_arm', (0, 0), ('capsule', 0.085, 0.42, (0, -0.16)))
    R[5] = ('ForearmFar', 4, (0, -0.33), 'lower_arm', (0, 0), ('capsule', 0.09, 0.44, (0, -0.19)))
    R[6] = ('Belly', 1, (0, -0.27), 'belly', (0, -0.14), ('box', (0.42 * sx, 0.28), (0, -0.14)))
    R[7] = ('Hips', 6, (0, -0.26), 'hips', (0, -0.11), ('box', (0.44 * sx, 0.24), (0, -0.11)))
    R[8] = ('LegNear', 7, (0.07, -0.13), 'upper_leg', (0, 0), ('capsule', 0.095, 0.46, (0, -0.17)))
    R[9] = ('ShinNear', 8, (0, -0.36), 'lower_leg', (0, 0), ('capsule', 0.09, 0.44, (0, -0.16)))
    R[10] = ('FootNear', 9, (0, -0.34), 'foot', (0, 0), ('box', (0.30, 0.12), (0.05, -0.09)))
    R[11] = ('LegFar', 7, (-0.07, -0.13), 'upper_leg', (0, 0), ('capsule', 0.095, 0.46, (0, -0.17)))
    R[12] = ('ShinFar', 11, (0, -0.36), 'lower_leg', (0, 0), ('capsule', 0.09, 0.44, (0, -0.16)))
    R[13] = ('FootFar', 12, (0, -0.34), 'foot', (0, 0), ('box', (0.30, 0.12), (0.05, -0.09)))
    return [_scaled(p) for p in R]

# From the feet's soles to the root part (the torso's centre) when standing, in the world.
STAND_HEIGHT = 1.55 * SCALE

# Draw order, back to front; each part takes three orders (main, flash, bone).
DRAW = [4, 5, 11, 12, 13, 7, 6, 1, 0, 8, 9, 10, 2, 3]
ORDER = {p: i * 3 for i, p in enumerate(DRAW)}
CONNECT = [1, -1, 1, 2, 1, 4, 1, 6, 7, 8, 9, 7, 11, 12]

def rot(v, deg):
    a = math.radians(deg)
    return (v[0] * math.cos(a) - v[1] * math.sin(a), v[0] * math.sin(a) + v[1] * math.cos(a))

def fk(R, pose):
    """pose: {'root': (dx, dy, deg), part: relative degrees}; dx, dy before SCALE. Returns
    part -> (x, y, deg)."""
    out = {}
    rx, ry, rr = pose.get('root', (0, 0, 0))
    out[1] = (rx * SCALE, ry * SCALE, rr)
    order = [1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13]
    for i in order[1:]:
        name, parent, off, *_ = R[i]
        px, py, pr = out[parent]
        o = rot(off, pr)
        out[i] = (px + o[0], py + o[1], pr + pose.get(i, 0))
    return out

def collider_node(kind, col, layer, name):
    t = col[0]
    if t == 'box':
        comp = {'type': 'BoxCollider', 'size': [col[1][0], col[1][1], 1], 'center': [col[2][0], col[2][1], 0]}
    elif t == 'circle':
        comp = {'type': 'SphereCollider', 'radius': col[1], 'center': [col[2][0], col[2][1], 0]}
    else:
        comp = {'type': 'CapsuleCollider', 'radius': col[1], 'height': col[2], 'direction': 1,
                'center': [col[3][0], col[3][1], 0]}
    comp['friction'] = 0.7
    return {'name': 'coll' + name, 'layer': layer, 'components': [comp]}

def sprite_name(prefix, part):
    return prefix + ('forearm' if part == 'lower_arm' else part)

# ----------------------------------------------------------------------------- ragdoll

RAG_MASS = [0.55, 1.6, 0.32, 0.3, 0.32, 0.3, 0.9, 1.0, 0.6, 0.45, 0.25, 0.6, 0.45, 0.25]
RAG_ADRAG = [1.0, 0.5, 0.6, 0.6, 0.6, 0.6, 0.8, 0.8, 0.6, 0.6, 0.6, 0.6, 0.6, 0.6]
# Joint yield (N) of the ragdoll's joints: above it a joint stretches, its pull fading to nothing
# over YIELD_DISTANCE, and a part stretched past its break distance tears off. Arms give way in a
# full-power strike's hardest landing, legs only in worse; the head comes off in the very hardest
# hits (a few full-power flights in a hundred), belly and hips, which cut the body in two, more
# rarely still.
YIELD = [2000, None, 800, 800, 800, 800, 6000, 6000, 1500, 1500, 1500, 1500, 1500, 1500]
YIELD_DISTANCE = 0.3
LIMIT = [30, 50, 22, 20, 22, 20, 38, 42, 30, 26, 18, 30, 26, 18]
LIMITS = [(-40, 30), (0, 0), (-110, 170), (-5, 145), (-110, 170), (-5, 145), (-25, 25), (-30, 30),
          (-40, 115), (-135, 5), (-30, 35), (-40, 115), (-135, 5), (-30, 35)]

def spring_set(k, d, targets):
    """k, d: per-part stiffness and damper lists (before SCALE); targets: part -> degrees."""
    g = SCALE * SCALE
    return [[round(k[i] * g, 4), round(d[i] * g, 4), targets.get(i, 0)] for i in range(14)]

K_STAND = [6, 0, 2.5, 1.5, 2.5, 1.5, 9, 9, 5, 3.5, 1.2, 5, 3.5, 1.2]
D_STAND = [0.25, 0, 0.12, 0.08, 0.12, 0.08, 0.4, 0.4, 0.25, 0.15, 0.05, 0.25, 0.15, 0.05]
K_AIR = [5, 0, 2.2, 1.4, 2.2, 1.4, 7, 7, 4.5, 3, 1, 4.5, 3, 1]
D_AIR = [0.2, 0, 0.1, 0.07, 0.1, 0.07, 0.3, 0.3, 0.2, 0.12, 0.05, 0.2, 0.12, 0.05]

SPRINGS = {
    # standing and lying flat: back to the straight rest pose
    'rartSprings': spring_set(K_STAND, D_STAND, {}),
    # on the ground but not flat: curl up, knees in, arms hugging, as if trying to sit up
    'rartSpringsRoll': spring_set(K_STAND, D_STAND, {0: 20, 2: 70, 3: 80, 4: 50, 5: 90, 6: 12, 7: 12,
                                                     8: 80, 9: -100, 11: 60, 12: -90, 10: 10, 13: 10}),
    # falling: arms thrown up, legs apart
    'rartSpringsDown': spring_set(K_AIR, D_AIR, {0: -15, 2: 160, 3: 20, 4: 140, 5: 40, 8: 35, 9: -30,
                                                  11: -25, 12: -50}),
    'rartSpringsDownAnim': spring_set(K_AIR, D_AIR, {0: 10, 2: 120, 3: 60, 4: 165, 5: 10, 8: -20, 9: -60,
                                                      11: 40, 12: -20}),
    # rising: arms trailing down and back, knees tucked
    'rartSpringsUp': spring_set(K_AIR, D_AIR, {0: 20, 2: -60, 3: 30, 4: -30, 5: 50, 6: 10, 8: 70, 9: -110,
                                                11: 50, 12: -120}),
    'rartSpringsUpAnim': spring_set(K_AIR, D_AIR, {0: -10, 2: -20, 3: 90, 4: -70, 5: 20, 6: -8, 8: 30, 9: -70,
                                                    11: 90, 12: -100}),
}

def part_nodes(kind, R, prefix, layer, ragdoll):
    nodes = []
    pose = fk(R, {})
    for i in range(14):
        name, parent, off, art, artoff, col = R[i]
        x, y, r = pose[i]
        # The pusher is much heavier than the ragdoll: a knock-over throws it back, not away.
        comps = [{'type': 'Rigidbody', 'mass': RAG_MASS[i] if ragdoll else RAG_MASS[i] * 10,
                  'drag': 0.05, 'angularDrag': RAG_ADRAG[i], 'isKinematic': True}]
        if parent >= 0:
            comps.append({'type': 'HingeJoint', 'connectedBody': '../' + R[parent][0], 'axis': [0, 0, 1],
                          'useLimits': True, 'limits': None, 'useSpring': True})
            if ragdoll and YIELD[i] is not None:
                comps[-1]['yieldForce'] = YIELD[i]
                comps[-1]['yieldDistance'] = YIELD_DISTANCE
        if ragdoll:
            cc = {'type': 'CollisionControl', 'iD': i, 'SETUP': '../Setup', 'sprsMain': ['Art'],
                  'sprStatus': 'Art/Flash', 'sprHit': 'Bone'}
            comps.append(cc)
        else:
            comps.append({'type': 'SimPart', 'id': i})
        spr = sprite_name(prefix, art)
        if ragdoll and art == 'lower_arm' and prefix == 'ragdoll/':
            spr = 'characters/ragdoll/forearm'
        flash = ('characters/ragdoll/' if ragdoll else 'characters/pusher/') + 'flash_' + art
        draw = SortingLayers.Player if ragdoll else SortingLayers.Enemy
        children = [
            {'name': 'Art', 'position': [artoff[0], artoff[1], 0], 'scale': [SCALE, SCALE, 1],
             'components': [sprite(spr, draw, ORDER[i])],
             'children': [{'name': 'Flash', 'active': ragdoll,
                           'components': [sprite(flash, draw, ORDER[i] + 1, [1, 1, 1, 0])]}]},
        ]
        if ragdoll:
            children.append({'name': 'Bone', 'active': False, 'position': [artoff[0], artoff[1], 0],
                             'scale': [SCALE, SCALE, 1],
                             'components': [sprite('characters/ragdoll/bone_' + art, draw, ORDER[i] + 2)]})
        else:
            children.append({'name': 'Hit', 'active': False, 'position': [artoff[0], artoff[1], 0],
                             'scale': [SCALE, SCALE, 1],
                             'components': [sprite(flash, draw, ORDER[i] + 2, [1, 0.25, 0.2, 0.55])]})
        children.append(collider_node(kind, col, layer, name))
        for c in comps:
            if c['type'] == 'HingeJoint':
                del c['limits']
        nodes.append({'name': name, 'layer': layer, 'position': [x, y, 0], 'rotation': r,
                      'components': comps, 'children': children})
    return nodes

def ragdoll_template(skin):
    R = rig('ragdoll')
    nodes = part_nodes('ragdoll', R, ragdoll_art_prefix(skin), Layers.RagdollPart, True)
    root = {
        'name': 'Ragdoll%d' % skin, 'layer': Layers.RagdollPart,
        'components': [
            {'type': 'PlayerMovement', 'rgsMass': RAG_MASS, 'rgsAngleDrag': RAG_ADRAG, 'animator': '.',
             'IKS': 'IK', 'hitAnimConfig': 'HitAnim', 'animationTime': 1, 'maxSpeed': 70},
            {'type': 'Animator', 'controller': 'Ragdoll', 'keepAnimatorStateOnDisable': False},
        ],
        'children': [
            {'name': 'Setup', 'components': [{'type': 'FileSetup', 'colorNormal': ['#ffffff', '#ffffff']}]},
            {'name': 'HitAnim', 'components': [{'type': 'HitAnimConfig', 'colorHit': '#ff4b3e',
                                                 'colorHitHiden': '#ff7a3e', 'speedMultiplier': 1.6,
                                                 'curve': [[0, 0], [0.55, 0.45], [1, 1]]}]},
            {'name': 'IK'},
            {'name': 'Shadow', 'position': [0, -STAND_HEIGHT, 0], 'scale': [SCALE, SCALE, 1],
             'components': [sprite('fx/shadow', SortingLayers.Player, -2, [1, 1, 1, 0.5])]},
        ] + nodes,
    }
    return root

def outfit_preview_template(outfit):
    """The ragdoll shop's walking model of an outfit: the outfit's art on the figure's parts, with
    no bodies, joints or colliders, so it never reaches the physics, the camera or the score."""
    R = rig('ragdoll')
    pose = fk(R, {})
    prefix = ragdoll_art_prefix(outfit)
    nodes = []
    for i in range(14):
        name, parent, off, art, artoff, col = R[i]
        x, y, r = pose[i]
        spr = sprite_name(prefix, art)
        if art == 'lower_arm' and prefix == 'ragdoll/':
            spr = 'characters/ragdoll/forearm'
        nodes.append({'name': name, 'position': [x, y, 0], 'rotation': r, 'children': [
            {'name': 'Art', 'position': [artoff[0], artoff[1], 0], 'scale': [SCALE, SCALE, 1],
             'components': [sprite(spr, SortingLayers.Player, ORDER[i])]}]})
    return {
        'name': 'Ragdoll%dWalk' % outfit,
        'components': [{'type': 'Animator', 'controller': 'SkinPreview'}],
        'children': [{'name': 'Shadow', 'position': [0, -STAND_HEIGHT, 0], 'scale': [SCALE, SCALE, 1],
                      'components': [sprite('fx/shadow', SortingLayers.Player, -2, [1, 1, 1, 0.5])]}] + nodes,
    }

def skin_preview_controller():
    """The walking model's moves: stand, walk in (fRun), then a cheer on the trigger Preview."""
    clips = pusher_controller()['clips']
    return {
        'parameters': [{'name': 'fRun', 'type': 'float', 'default': 0}, {'name': 'Preview', 'type': 'trigger'}],
        'clips': {'Stand': clips['Stand'], 'Walk': clips['Walk'], 'Cheer': clips['VehicleCheer']},
        'layers': [{'name': 'Base', 'defaultState': 'Stand', 'states': [
            {'name': 'Stand', 'clip': 'Stand', 'transitions': [
                {'to': 'Walk', 'conditions': [{'parameter': 'fRun', 'mode': 'Greater', 'threshold': 0.5}], 'duration': 0.15},
                {'to': 'Cheer', 'conditions': [{'parameter': 'Preview'}], 'duration': 0.2}]},
            {'name': 'Walk', 'clip': 'Walk', 'transitions': [
                {'to': 'Stand', 'conditions': [{'parameter': 'fRun', 'mode': 'Less', 'threshold': 0.5}], 'duration': 0.2}]},
            {'name': 'Cheer', 'clip': 'Cheer', 'transitions': [
                {'to': 'Walk', 'conditions': [{'parameter': 'fRun', 'mode': 'Greater', 'threshold': 0.5}], 'duration': 0.15}]}]}],
    }

def pusher_template(skin):
    R = rig('pusher')
    nodes = part_nodes('pusher', R, 'characters/pusher%d/' % skin, Layers.Pusher, False)
    return {
        'name': 'Pusher%d' % skin, 'layer': Layers.Pusher,
        'components': [
            {'type': 'PlayerSimulator', 'animator': '.', 'poseStart': 'KickA', 'iks': 'IK'},
            # Shown again after the intro or a knock-over, the pusher keeps its pose layer.
            {'type': 'Animator', 'controller': 'Pusher', 'keepAnimatorStateOnDisable': True},
        ],
        'children': [
            # The arm rig for the gun: the shoulder the gun aims from, then the two hand targets.
            {'name': 'IK', 'components': [{'type': 'GunConnectIK'}], 'children': [
                {'name': 'Shoulder', 'position': [0, R[2][2][1], 0]},
                {'name': 'Hands', 'children': [{'name': 'HandA'}, {'name': 'HandB'}]}]},
            {'name': 'Shadow', 'position': [0, -STAND_HEIGHT, 0], 'scale': [SCALE, SCALE, 1],
             'components': [sprite('fx/shadow', SortingLayers.Enemy, -2, [1, 1, 1, 0.5])]},
        ] + nodes,
    }

# ----------------------------------------------------------------------------- animation clips

def clip(R, keys, wrap='once', events=None, length=None, interp='smooth'):
    """keys: list of (time, pose)."""
    curves = []
    frames = [(t, fk(R, p)) for t, p in keys]
    for i in range(14):
        name = R[i][0]
        curves.append({'path': name, 'property': 'position', 'interp': interp,
                       'keys': [[t, [round(f[i][0], 4), round(f[i][1], 4)]] for t, f in frames]})
        curves.append({'path': name, 'property': 'rotation', 'interp': interp,
                       'keys': [[t, round(f[i][2], 3)] for t, f in frames]})
    c = {'wrap': wrap, 'curves': curves}
    if events: c['events'] = events
    if length: c['length'] = length
    return c

STAND = {}
def P(**kw):
    d = {}
    for k, v in kw.items():
        if k == 'root': d['root'] = v
        else: d[int(k[1:])] = v
    return d

def ragdoll_controller():
    R = rig('ragdoll')
    idle = clip(R, [(0, P(root=(0, 0, 0), p2=-6, p4=6, p3=8, p5=8)),
                    (1.0, P(root=(0, -0.025, 0), p0=-4, p2=-2, p4=2, p3=14, p5=14, p9=-4, p12=-4, p8=2, p11=2)),
                    (2.0, P(root=(0, 0, 0), p2=-6, p4=6, p3=8, p5=8))], wrap='loop')
    dance = clip(R, [(0, P(root=(0, 0, -6), p0=8, p2=150, p3=30, p4=120, p5=40, p8=10, p9=-10, p11=-5)),
                     (0.35, P(root=(0, -0.08, 0), p0=-4, p2=120, p3=60, p4=150, p5=20, p8=30, p9=-45, p11=-20, p12=-30)),
                     (0.7, P(root=(0, 0, 6), p0=-8, p2=150, p3=30, p4=120, p5=40, p8=-5, p11=10, p12=-10)),
                     (1.05, P(root=(0, -0.08, 0), p0=4, p2=120, p3=60, p4=150, p5=20, p8=-20, p9=-30, p11=30, p12=-45)),
                     (1.4, P(root=(0, 0, -6), p0=8, p2=150, p3=30, p4=120, p5=40, p8=10, p9=-10, p11=-5))], wrap='loop')
    walk = clip(R, [(0, P(root=(0, 0, -3), p2=-30, p3=20, p4=30, p5=20, p8=30, p9=-10, p11=-25, p12=-30)),
                    (0.25, P(root=(0, 0.05, -3), p8=0, p9=-40, p11=0, p12=-5)),
                    (0.5, P(root=(0, 0, -3), p2=30, p3=20, p4=-30, p5=20, p8=-25, p9=-30, p11=30, p12=-10)),
                    (0.75, P(root=(0, 0.05, -3), p8=0, p9=-5, p11=0, p12=-40)),
                    (1.0, P(root=(0, 0, -3), p2=-30, p3=20, p4=30, p5=20, p8=30, p9=-10, p11=-25, p12=-30))],
                wrap='loop', length=1.0)
    # The counter-strike: a dodge back, a wind-up, then a straight punch with the far fist (part 5).
    hitback = clip(R, [(0, P()),
                       (0.25, P(root=(-0.12, -0.05, 12), p4=-70, p5=120, p2=40, p3=100, p8=15, p9=-20, p11=-15)),
                       (0.45, P(root=(-0.18, -0.08, 16), p4=-100, p5=135, p2=50, p3=110, p8=20, p9=-25, p11=-20)),
                       (0.6, P(root=(0.25, -0.04, -14), p4=100, p5=0, p2=20, p3=100, p8=-25, p9=-5, p11=35, p12=-30)),
                       (0.9, P(root=(0.3, -0.04, -14), p4=96, p5=0, p2=20, p3=100, p8=-25, p9=-5, p11=35, p12=-30))])
    cheer = clip(R, [(0, P(p2=160, p4=160, p3=10, p5=10, p0=-10)),
                     (0.3, P(root=(0, 0.12, 0), p2=150, p4=170, p3=30, p5=5, p0=-15, p9=-20, p12=-20, p8=10, p11=10)),
                     (0.6, P(p2=160, p4=160, p3=10, p5=10, p0=-10))], wrap='loop')
    # On a vehicle (layer 1, weighted in by the vehicle): seated, leaning back a little, knees up,
    # hands forward on the wheel, bobbing with the ride.
    seat = P(root=(0, 0, 6), p0=-6, p2=62, p3=38, p4=54, p5=44, p6=-2, p7=-4, p8=92, p9=-96, p10=6,
             p11=86, p12=-90, p13=6)
    seated = clip(R, [(0, seat), (0.3, dict(seat, root=(0, -0.03, 7), p0=-2)), (0.6, seat)], wrap='loop')
    return {
        'parameters': [{'name': 'idle', 'type': 'trigger'}, {'name': 'dance', 'type': 'int', 'default': 0},
                       {'name': 'attack', 'type': 'int', 'default': 0}, {'name': 'fRun', 'type': 'float', 'default': 0}],
        'clips': {'Idle': idle, 'Dance': dance, 'Walk': walk, 'HitBack': hitback, 'Cheer': cheer, 'Seated': seated},
        'layers': [{
            'name': 'Base', 'defaultState': 'Idle',
            'states': [
                {'name': 'Idle', 'clip': 'Idle', 'transitions': [
                    {'to': 'Walk', 'conditions': [{'parameter': 'fRun', 'mode': 'Greater', 'threshold': 0.5}], 'duration': 0.15},
                    {'to': 'HitBack', 'conditions': [{'parameter': 'attack', 'mode': 'Equals', 'threshold': 1}], 'duration': 0.05},
                    {'to': 'Dance', 'conditions': [{'parameter': 'dance', 'mode': 'Equals', 'threshold': 2}], 'duration': 0.3}]},
                {'name': 'Dance', 'clip': 'Dance', 'transitions': [
                    {'to': 'HitBack', 'conditions': [{'parameter': 'attack', 'mode': 'Equals', 'threshold': 1}], 'duration': 0.05},
                    {'to': 'Walk', 'conditions': [{'parameter': 'fRun', 'mode': 'Greater', 'threshold': 0.5}], 'duration': 0.15}]},
                {'name': 'Walk', 'clip': 'Walk', 'transitions': [
                    {'to': 'Idle', 'conditions': [{'parameter': 'fRun', 'mode': 'Less', 'threshold': 0.5}], 'duration': 0.2}]},
                {'name': 'HitBack', 'clip': 'HitBack', 'transitions': [
                    {'to': 'Cheer', 'conditions': [{'parameter': 'attack', 'mode': 'Equals', 'threshold': 2}], 'duration': 0.2}]},
                {'name': 'Cheer', 'clip': 'Cheer'},
            ],
            'anyState': [{'to': 'Idle', 'conditions': [{'parameter': 'idle'}], 'canTransitionToSelf': False}],
        }, {'name': 'Vehicle', 'weight': 0, 'defaultState': 'Seated', 'states': [{'name': 'Seated', 'clip': 'Seated'}]}],
    }

# Pusher strikes, one per pose: (wind-up pose, contact pose, follow-through pose, contact time).
def pusher_poses():
    ready = P(root=(0, -0.06, -4), p0=6, p2=70, p3=110, p4=50, p5=120, p8=25, p9=-35, p11=-20, p12=-15, p6=2)
    strikes = {
        'KickA': (P(root=(-0.1, -0.04, 8), p0=-4, p2=30, p3=100, p4=80, p5=110, p8=-30, p9=-70, p11=10, p12=-20),
                  P(root=(0.05, 0.0, 18), p0=-14, p2=-30, p3=60, p4=100, p5=90, p8=105, p9=-2, p10=-10, p11=-12, p12=-8),
                  P(root=(0.1, -0.02, 12), p0=-8, p2=-20, p3=70, p4=80, p5=100, p8=85, p9=-20, p11=-10, p12=-10)),
        'BoxingA': (P(root=(-0.12, -0.08, 10), p2=20, p3=140, p4=60, p5=120, p8=30, p9=-40, p11=-25, p12=-15),
                    P(root=(0.2, -0.06, -12), p2=95, p3=5, p4=40, p5=130, p8=-10, p9=-20, p11=30, p12=-40),
                    P(root=(0.15, -0.06, -8), p2=85, p3=20, p4=45, p5=125, p8=0, p9=-25, p11=25, p12=-35)),
        'KickB': (P(root=(-0.1, -0.04, 10), p2=30, p3=90, p4=80, p5=110, p8=-40, p9=-90, p11=10, p12=-25),
                  P(root=(0.0, 0.05, 32), p0=-25, p2=-40, p3=40, p4=120, p5=80, p8=125, p9=0, p11=-20, p12=-5),
                  P(root=(0.05, 0.0, 20), p0=-15, p2=-30, p3=60, p4=100, p5=90, p8=100, p9=-25, p11=-15, p12=-10)),
        'BoxingB': (P(root=(-0.05, -0.18, 6), p2=-10, p3=150, p4=60, p5=120, p8=50, p9=-80, p11=-10, p12=-40),
                    P(root=(0.15, 0.05, -16), p2=150, p3=40, p4=30, p5=130, p8=0, p9=-10, p11=20, p12=-20),
                    P(root=(0.12, 0.0, -10), p2=135, p3=50, p4=35, p5=125, p8=5, p9=-15, p11=15, p12=-25)),
        'KickC': (P(root=(-0.05, -0.2, 6), p2=40, p3=100, p4=70, p5=110, p8=-20, p9=-100, p11=40, p12=-90),
                  P(root=(0.05, -0.25, 24), p2=0, p3=80, p4=90, p5=100, p8=75, p9=-5, p11=60, p12=-100),
                  P(root=(0.05, -0.22, 18), p2=10, p3=90, p4=85, p5=100, p8=65, p9=-15, p11=55, p12=-95)),
    }
    return ready, strikes

def pusher_controller():
    R = rig('pusher')
    ready, strikes = pusher_poses()
    stand = P(p2=-4, p4=4, p3=10, p5=10)
    clips = {
        'Stand': clip(R, [(0, stand), (1.2, P(root=(0, -0.02, 0), p2=-1, p4=1, p3=14, p5=14, p0=-3)), (2.4, stand)], wrap='loop'),
        'Ready': clip(R, [(0, ready), (0.4, dict(ready, root=(0, -0.1, -4))), (0.8, ready)], wrap='loop'),
        'Walk': clip(R, [(0, P(p2=-30, p3=20, p4=30, p5=20, p8=30, p9=-10, p11=-25, p12=-30)),
                         (0.25, P(root=(0, 0.05, 0), p9=-40, p12=-5)),
                         (0.5, P(p2=30, p3=20, p4=-30, p5=20, p8=-25, p9=-30, p11=30, p12=-10)),
                         (0.75, P(root=(0, 0.05, 0), p9=-5, p12=-40)),
                         (1.0, P(p2=-30, p3=20, p4=30, p5=20, p8=30, p9=-10, p11=-25, p12=-30))], wrap='loop'),
    }
    layers = []
    for li, (pose, (wind, hit, follow)) in enumerate(strikes.items()):
        clips[pose + 'Strike'] = clip(R, [(0, ready), (0.3, wind), (0.42, hit), (0.5, hit)],
                                      events=[{'time': 0.42, 'function': 'AdForce'}], interp='smooth')
        clips[pose + 'Follow'] = clip(R, [(0, hit), (0.35, follow), (0.9, follow)])
        states = [
            {'name': 'Stand', 'clip': 'Stand', 'transitions': [
                {'to': 'Walk', 'conditions': [{'parameter': 'fRun', 'mode': 'Greater', 'threshold': 0.5}], 'duration': 0.15},
                {'to': 'Ready', 'conditions': [{'parameter': 'Attack', 'mode': 'Equals', 'threshold': 1}], 'duration': 0.25},
                {'to': 'Strike', 'conditions': [{'parameter': 'Attack', 'mode': 'Equals', 'threshold': 2}], 'duration': 0.05}]},
            {'name': 'Walk', 'clip': 'Walk', 'transitions': [
                {'to': 'Stand', 'conditions': [{'parameter': 'fRun', 'mode': 'Less', 'threshold': 0.5}], 'duration': 0.2}]},
            {'name': 'Ready', 'clip': 'Ready', 'transitions': [
                {'to': 'Strike', 'conditions': [{'parameter': 'Attack', 'mode': 'Equals', 'threshold': 2}], 'duration': 0.05},
                {'to': 'Stand', 'conditions': [{'parameter': 'Attack', 'mode': 'Equals', 'threshold': 0}], 'duration': 0.25}]},
            {'name': 'Strike', 'clip': pose + 'Strike', 'speedParameter': 'fSpeed', 'transitions': [
                {'to': 'Follow', 'exitTime': 1, 'duration': 0.05}]},
            {'name': 'Follow', 'clip': pose + 'Follow', 'transitions': [
                {'to': 'Ready', 'conditions': [{'parameter': 'Attack', 'mode': 'Equals', 'threshold': 1}], 'duration': 0.3}]},
        ]
        layers.append({'name': pose, 'weight': 1 if li == 0 else 0, 'defaultState': 'Stand', 'states': states})
    # Vehicle levels (layer 5): the ready stance, a big front kick into the oncoming vehicle whose
    # contact frame tells the vehicle the blow has landed, a cheer once it broke, and the gun stance.
    vready = P(root=(0, -0.08, -6), p0=8, p2=55, p3=100, p4=35, p5=110, p8=30, p9=-40, p11=-25, p12=-20)
    vwind = P(root=(-0.12, -0.02, 10), p0=-2, p2=20, p3=110, p4=70, p5=110, p8=95, p9=-120, p10=20, p11=-8, p12=-12)
    vhit = P(root=(0.08, 0.02, 16), p0=-12, p2=-35, p3=50, p4=95, p5=80, p8=100, p9=-4, p10=-20, p11=-14, p12=-6)
    vfollow = P(root=(0.12, -0.02, 10), p0=-8, p2=-20, p3=70, p4=80, p5=95, p8=80, p9=-25, p11=-10, p12=-10)
    vcheer = P(p0=-12, p2=165, p3=15, p4=150, p5=25, p8=4, p11=-4)
    vgun = P(root=(0, -0.04, -4), p0=-4, p2=88, p3=4, p4=80, p5=10, p8=18, p9=-20, p11=-22, p12=-8)
    clips['VehicleReady'] = clip(R, [(0, vready), (0.4, dict(vready, root=(0, -0.12, -6))), (0.8, vready)], wrap='loop')
    clips['VehicleStrike'] = clip(R, [(0, vready), (0.28, vwind), (0.42, vhit), (0.5, vhit)],
                                  events=[{'time': 0.42, 'function': 'AddForceCar'}])
    clips['VehicleFollow'] = clip(R, [(0, vhit), (0.4, vfollow), (0.9, vfollow)])
    clips['VehicleCheer'] = clip(R, [(0, vcheer), (0.3, dict(vcheer, root=(0, 0.1, 0), p2=150, p4=170)), (0.6, vcheer)],
                                 wrap='loop')
    clips['VehicleGun'] = clip(R, [(0, vgun), (0.6, dict(vgun, root=(0, -0.07, -4))), (1.2, vgun)], wrap='loop')
    vstates = [
        {'name': 'Stand', 'clip': 'Stand', 'transitions': [
            {'to': 'Walk', 'conditions': [{'parameter': 'fRun', 'mode': 'Greater', 'threshold': 0.5}], 'duration': 0.15},
            {'to': 'Ready', 'conditions': [{'parameter': 'Attack', 'mode': 'Equals', 'threshold': 1}], 'duration': 0.25},
            {'to': 'Strike', 'conditions': [{'parameter': 'Attack', 'mode': 'Equals', 'threshold': 2}], 'duration': 0.05}]},
        {'name': 'Walk', 'clip': 'Walk', 'transitions': [
            {'to': 'Stand', 'conditions': [{'parameter': 'fRun', 'mode': 'Less', 'threshold': 0.5}], 'duration': 0.2}]},
        {'name': 'Ready', 'clip': 'VehicleReady', 'transitions': [
            {'to': 'Strike', 'conditions': [{'parameter': 'Attack', 'mode': 'Equals', 'threshold': 2}], 'duration': 0.05},
            {'to': 'Stand', 'conditions': [{'parameter': 'Attack', 'mode': 'Equals', 'threshold': 0}], 'duration': 0.25}]},
        {'name': 'Strike', 'clip': 'VehicleStrike', 'speedParameter': 'fSpeed', 'transitions': [
            {'to': 'Follow', 'exitTime': 1, 'duration': 0.05}]},
        {'name': 'Follow', 'clip': 'VehicleFollow', 'transitions': [
            {'to': 'Cheer', 'conditions': [{'parameter': 'Attack', 'mode': 'Equals', 'threshold': 3}], 'duration': 0.3},
            {'to': 'Ready', 'conditions': [{'parameter': 'Attack', 'mode': 'Equals', 'threshold': 1}], 'duration': 0.3}]},
        {'name': 'Cheer', 'clip': 'VehicleCheer', 'transitions': [
            {'to': 'Ready', 'conditions': [{'parameter': 'Attack', 'mode': 'Equals', 'threshold': 1}], 'duration': 0.3}]},
        {'name': 'Gun', 'clip': 'VehicleGun', 'transitions': [
            {'to': 'Ready', 'conditions': [{'parameter': 'Attack', 'mode': 'Equals', 'threshold': 1}], 'duration': 0.3}]},
    ]
    layers.append({'name': 'Vehicle', 'weight': 0, 'defaultState': 'Stand', 'states': vstates,
                   'anyState': [{'to': 'Gun', 'conditions': [{'parameter': 'idlegun'}], 'duration': 0.15,
                                 'canTransitionToSelf': False},
                                {'to': 'Cheer', 'conditions': [{'parameter': 'Attack', 'mode': 'Equals', 'threshold': 3}],
                                 'duration': 0.3, 'canTransitionToSelf': False}]})
    return {
        'parameters': [{'name': 'Attack', 'type': 'int', 'default': 0}, {'name': 'fSpeed', 'type': 'float', 'default': 1},
                       {'name': 'idlegun', 'type': 'trigger'}, {'name': 'fRun', 'type': 'float', 'default': 0}],
        'clips': clips, 'layers': layers,
    }

def player_angle():
    return {
        'type': 'PlayerAngle',
        'jAnglesCollison': [[a, b] for a, b in LIMITS],
        'partSettings': [[SortingLayers.Player, ORDER[i], LIMIT[i]] for i in range(14)],
        'idPartsConnect': [c if c >= 0 else 1 for c in CONNECT],
        **SPRINGS,
    }

def generate():
    make_overlays('ragdoll', 'ragdoll')
    make_overlays('pusher', 'pusher')
    make_pusher_skins()
    make_ragdoll_outfits()
    make_portraits()
    for i in range(N_OUTFITS):
        write_json(RES + 'Player/Ragdoll%d.json' % i, ragdoll_template(i))
        write_json(RES + 'Player/Ragdoll%dWalk.json' % i, outfit_preview_template(i))
    write_json(ANIM + 'SkinPreview.controller.json', skin_preview_controller())
    for i in range(len(PUSHER_SKINS)):
        write_json(RES + 'Sim/Pusher%d.json' % i, pusher_template(i))
    write_json(ANIM + 'Ragdoll.controller.json', ragdoll_controller())
    write_json(ANIM + 'Pusher.controller.json', pusher_controller())

if __name__ == '__main__':
    generate()
