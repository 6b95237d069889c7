#!/usr/bin/env python3
"""The looks of the collections: the ragdoll's outfits and the pusher's skins. Each look is a
colour table over the base part art (content/art/ragdoll, content/art/pusher) plus its own
pieces drawn on the parts: hats, hair, masks, helmets on the head, emblems and patterns on the
chest. characters.py writes the part art and the templates from these; the shop screens use the
portraits (head over chest) written here."""

INK = '#2a2438'

# Where a head's own canvas (57 x 57, centre (28.5, 28.5)) sits inside the bigger canvas every
# dressed head is drawn on, so a hat or a helmet has room above and beside it.
HEAD_PAD = (14, 36, 8)  # left and right, top, bottom


def _recolor(body, table):
    import re
    return re.sub(r'#[0-9a-fA-F]{6}', lambda m: table.get(m.group(0).lower(), m.group(0)), body)


def _insert_before_outline(body, extra):
    """Puts `extra` under the part's last element (its ink outline), so the outline stays on top."""
    lines = [l for l in body.split('\n') if l.strip()]
    if not lines:
        return extra
    return '\n'.join(lines[:-1] + [extra, lines[-1]])


def dress_head(w, h, body, under, over):
    """The head on the padded canvas: pieces behind it (hair), the head, pieces over it (hats)."""
    pl, pt, pb = HEAD_PAD
    W, H = w + 2 * pl, h + pt + pb
    cx, cy = w / 2, h / 2
    g = '<g transform="translate(%g,%g)">%s\n%s\n%s</g>' % (pl, pt, under or '', body, over or '')
    return W, H, ((cx + pl) / W, 1 - (cy + pt) / H), g


# ----------------------------------------------------------------------------- ragdoll outfits

# The base outfit's colours, which a look's table replaces.
RAG_SHIRT = ('#4a90e2', '#3474c2')
RAG_SKIN = ('#ffd6b0', '#eeb488')
RAG_PANTS = ('#3d4a6b', '#2c3754')
RAG_SHOES = ('#f4f4f6', '#c9cbd6')
RAG_BUCKLE = '#ffd23f'


def _stripes(color, ys, x0=3, x1=47, hgt=5):
    return ''.join('<rect x="%g" y="%g" width="%g" height="%g" fill="%s"/>' % (x0, y, x1 - x0, hgt, color) for y in ys)


OUTFITS = [
    # name, colours {part role: (light, shade)}, head pieces (under, over), chest piece
    dict(name='Buddy'),
    dict(name='Farmer', shirt=('#e94f4f', '#c23b3b'), pants=('#4d7cc9', '#3a62a6'), shoes=('#8a5a32', '#6b4424'),
         head_over=('<ellipse cx="28.5" cy="6" rx="36" ry="6.5" fill="#e8c15a" stroke="%s" stroke-width="3"/>'
                    '<path d="M13 6 Q13 -18 28.5 -18 Q44 -18 44 6 Z" fill="#f0d070" stroke="%s" stroke-width="3" stroke-linejoin="round"/>'
                    '<rect x="13.5" y="-3" width="30" height="6" fill="#c0392b"/>'
                    '<path d="M40 33 Q44 35 48 33" stroke="#e8c15a" stroke-width="2" fill="none"/>' % (INK, INK)),
         chest=('<rect x="11" y="22" width="28" height="37" rx="4" fill="#4d7cc9" stroke="%s" stroke-width="2.5"/>'
                '<path d="M14 23 L9 3 M36 23 L41 3" stroke="#4d7cc9" stroke-width="5"/>'
                '<circle cx="15.5" cy="27" r="2.6" fill="#ffd23f" stroke="%s" stroke-width="1.4"/>'
                '<circle cx="34.5" cy="27" r="2.6" fill="#ffd23f" stroke="%s" stroke-width="1.4"/>'
                '<rect x="19" y="34" width="12" height="9" rx="2" fill="#3a62a6"/>' % (INK, INK, INK))),
    dict(name='Chef', shirt=('#fbfbfb', '#dcdce4'), pants=('#4a4a58', '#383844'), shoes=('#2a2438', '#1d1929'),
         head_over=('<path d="M12 8 L12 -6 Q1 -11 8 -22 Q13 -33 24 -26 Q29 -35 37 -26 Q47 -33 50 -21 Q56 -11 45 -6 L45 8 Z" '
                    'fill="#ffffff" stroke="%s" stroke-width="3" stroke-linejoin="round"/>'
                    '<rect x="12" y="1" width="33" height="8" fill="#ececf2" stroke="%s" stroke-width="2.5"/>'
                    '<path d="M20 -8 L20 0 M28.5 -10 L28.5 0 M37 -8 L37 0" stroke="#d5d5de" stroke-width="2"/>' % (INK, INK)),
         chest=('<path d="M16 2 L25 16 L34 2 Z" fill="#e63946" stroke="%s" stroke-width="2"/>'
                '%s' % (INK, ''.join('<circle cx="%g" cy="%g" r="2.4" fill="%s"/>' % (x, y, INK)
                                     for x in (18, 32) for y in (24, 35, 46))))),
    dict(name='Pirate', shirt=('#f4f0e6', '#d9d2c0'), pants=('#6b4a2f', '#50371f'), shoes=('#2a2438', '#1d1929'),
         buckle='#c9cbd6',
         head_over=('<path d="M2 22 Q3 -1 28.5 -2 Q54 -1 55 22 Q28.5 12 2 22 Z" fill="#d62828" stroke="%s" stroke-width="3" stroke-linejoin="round"/>'
                    '<circle cx="17" cy="8" r="2.2" fill="#ffffff"/><circle cx="30" cy="5" r="2.2" fill="#ffffff"/><circle cx="42" cy="9" r="2.2" fill="#ffffff"/>'
                    '<path d="M52 15 L66 8 L64 24 Z" fill="#d62828" stroke="%s" stroke-width="2.5" stroke-linejoin="round"/>'
                    '<path d="M8 13 L56 31" stroke="%s" stroke-width="2.2"/>'
                    '<ellipse cx="41.5" cy="26.5" rx="6" ry="5.5" fill="%s"/>' % (INK, INK, INK, INK)),
         chest=_stripes('#d62828', (10, 22, 34, 46))),
    dict(name='Astronaut', shirt=('#f2f4f8', '#c8ccd8'), pants=('#f2f4f8', '#c8ccd8'), shoes=('#8d8a99', '#6f6c7c'),
         buckle='#ff8c42',
         head_over=('<circle cx="28.5" cy="28.5" r="34" fill="#bfe3ff" fill-opacity="0.3" stroke="#e8ecf4" stroke-width="6"/>'
                    '<circle cx="28.5" cy="28.5" r="37" fill="none" stroke="%s" stroke-width="2.5"/>'
                    '<circle cx="28.5" cy="28.5" r="31" fill="none" stroke="%s" stroke-width="2"/>'
                    '<path d="M8 16 Q14 4 26 2" fill="none" stroke="#ffffff" stroke-width="3" stroke-linecap="round"/>'
                    '<path d="M28.5 -8.5 L28.5 -22" stroke="%s" stroke-width="3"/>'
                    '<circle cx="28.5" cy="-25" r="4.5" fill="#e63946" stroke="%s" stroke-width="2"/>' % (INK, INK, INK, INK)),
         chest=('<rect x="13" y="20" width="24" height="17" rx="3" fill="%s"/>'
                '<circle cx="19" cy="28.5" r="2.6" fill="#e63946"/><circle cx="25" cy="28.5" r="2.6" fill="#3ddc97"/>'
                '<circle cx="31" cy="28.5" r="2.6" fill="#ffd23f"/>'
                '<rect x="8" y="44" width="34" height="5" fill="#ff8c42"/>' % INK)),
    dict(name='Clown', shirt=('#ffd23f', '#e0b020'), pants=('#8e5bd6', '#6c3fb0'), shoes=('#e63946', '#b8303e'),
         head_under=''.join('<circle cx="%g" cy="%g" r="9" fill="%s" stroke="%s" stroke-width="2.5"/>' % (x, y, c, INK)
                            for x, y, c in [(2, 14, '#ff6fb5'), (-2, 26, '#3ddc97'), (8, 4, '#3d9be9'),
                                            (55, 14, '#ff6fb5'), (59, 26, '#3ddc97'), (49, 4, '#3d9be9')]),
         head_over='<circle cx="34.5" cy="32" r="5.5" fill="#e63946" stroke="%s" stroke-width="2"/>'
                   '<circle cx="33" cy="30.5" r="1.5" fill="#ffffff"/>' % INK,
         chest=''.join('<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (x, y, r, c) for x, y, r, c in
                       [(12, 14, 4, '#e63946'), (33, 12, 3.5, '#3d9be9'), (22, 30, 4, '#3ddc97'), (38, 34, 3.5, '#e63946'),
                        (10, 44, 3.5, '#3d9be9'), (28, 50, 4, '#8e5bd6')]) +
               '<circle cx="25" cy="20" r="4" fill="#ffffff" stroke="%s" stroke-width="2"/>' % INK),
    dict(name='Knight', shirt=('#b8bfcc', '#8f97a6'), pants=('#8f97a6', '#6f7787'), shoes=('#5a6270', '#434a56'),
         skin=('#b8bfcc', '#8f97a6'),
         head_over=('<path d="M0 30 Q0 -3 28.5 -3 Q57 -3 57 30 L57 47 Q28.5 60 0 47 Z" fill="#b8bfcc" stroke="%s" stroke-width="3" stroke-linejoin="round"/>'
                    '<path d="M4 30 Q4 2 28.5 2 Q40 2 47 9" fill="none" stroke="#e2e6ee" stroke-width="3" stroke-linecap="round"/>'
                    '<rect x="9" y="22" width="44" height="7" rx="2" fill="%s"/>'
                    '<path d="M28.5 32 L28.5 50" stroke="#8f97a6" stroke-width="3"/>'
                    '<path d="M26 -3 Q16 -24 36 -34 Q32 -18 38 -3 Z" fill="#e63946" stroke="%s" stroke-width="2.5" stroke-linejoin="round"/>'
                    % (INK, INK, INK)),
         chest=('<rect x="21" y="12" width="8" height="36" fill="#e63946"/><rect x="10" y="22" width="30" height="8" fill="#e63946"/>'
                '<path d="M4 6 Q25 14 46 6" fill="none" stroke="#e2e6ee" stroke-width="3"/>')),
    dict(name='Zombie', skin=('#9ccf7a', '#7eb05e'), shirt=('#8a7a62', '#6c5e4a'), pants=('#4b5a3a', '#39462b'),
         shoes=('#6b4a2f', '#50371f'),
         head_over=('<path d="M12 8 L24 17" stroke="%s" stroke-width="2.2"/>'
                    '<path d="M14 14 L17 9 M18 16 L21 11 M22 19 L25 14" stroke="%s" stroke-width="1.6"/>'
                    '<circle cx="41.5" cy="26" r="4.5" fill="#ffffff" stroke="%s" stroke-width="1.5"/>'
                    '<circle cx="42" cy="26.5" r="1.8" fill="%s"/>'
                    '<path d="M27 38 L30 36 L33 39 L36 36 L39 39 L42 37" fill="none" stroke="%s" stroke-width="2"/>'
                    % (INK, INK, INK, INK, INK)),
         chest=('<path d="M2 50 L8 58 L14 50 L20 58 L26 50 L32 58 L38 50 L44 58 L48 52 L48 60 L2 60 Z" fill="#9ccf7a"/>'
                '<path d="M30 14 L38 18 L34 26 L28 22 Z" fill="#5e503f" stroke="%s" stroke-width="1.6"/>'
                '<rect x="8" y="30" width="12" height="10" fill="#b39a6e" stroke="%s" stroke-width="1.6"/>' % (INK, INK))),
]


def outfit_table(o):
    t = {}
    for role, base in (('shirt', RAG_SHIRT), ('skin', RAG_SKIN), ('pants', RAG_PANTS), ('shoes', RAG_SHOES)):
        if role in o:
            t[base[0]], t[base[1]] = o[role]
    if 'buckle' in o:
        t[RAG_BUCKLE] = o['buckle']
    return t


def outfit_part(i, part, w, h, pivot, body):
    """Outfit i's drawing of one part from the base ragdoll part (w, h, pivot, body)."""
    o = OUTFITS[i]
    body = _recolor(body, outfit_table(o))
    if part == 'head':
        return dress_head(w, h, body, o.get('head_under'), o.get('head_over'))
    if part == 'torso' and o.get('chest'):
        return w, h, pivot, _insert_before_outline(body, o['chest'])
    return w, h, pivot, body


# ----------------------------------------------------------------------------- pusher skins

# Pieces of each pusher skin (by skin id; the colours are characters.PUSHER_SKINS).
PUSHER_LOOKS = [
    dict(name='Rookie',
         head_over=('<path d="M3 21 Q4 -3 28.5 -3 Q53 -3 54 21 Z" fill="#3d9be9" stroke="%s" stroke-width="3" stroke-linejoin="round"/>'
                    '<path d="M44 19 Q58 15 70 21 Q60 26 46 25 Z" fill="#2b78c0" stroke="%s" stroke-width="3" stroke-linejoin="round"/>'
                    '<circle cx="28.5" cy="-3" r="3" fill="#ffd23f" stroke="%s" stroke-width="1.5"/>'
                    '<path d="M16 4 Q22 0 30 1" fill="none" stroke="#9fd6ff" stroke-width="3" stroke-linecap="round"/>' % (INK, INK, INK)),
         chest='<path d="M24 22 L27 30 L35 30 L29 35 L31 43 L24 38 L17 43 L19 35 L13 30 L21 30 Z" fill="#ffd23f" stroke="%s" stroke-width="1.6"/>' % INK),
    dict(name='Shadow',
         head_over=('<path d="M1 25 Q2 -2 28.5 -2 Q55 -2 56 25 Q28.5 18 1 25 Z" fill="%s"/>'
                    '<path d="M2 34 Q28.5 30 55 34 L53 45 Q28.5 60 4 45 Z" fill="%s"/>'
                    '<path d="M54 20 L68 14 L66 28 Z" fill="#3ddc97" stroke="%s" stroke-width="2"/>'
                    '<circle cx="28.5" cy="28.5" r="26.5" fill="none" stroke="%s" stroke-width="3.5"/>' % (INK, INK, INK, INK)),
         chest='<path d="M6 6 L44 50" stroke="#3ddc97" stroke-width="5"/>'),
    dict(name='Punk',
         head_over=('<path d="M14 6 L16 -20 L23 2 L28 -28 L34 2 L41 -20 L44 8 Z" fill="#ff3d7f" stroke="%s" stroke-width="3" stroke-linejoin="round"/>'
                    '<circle cx="6" cy="34" r="3" fill="none" stroke="#c9cbd6" stroke-width="2"/>'
                    '<path d="M19 27 L27 27 L27 34 L19 34 Z M30 27 L38 27 L38 34 L30 34 Z" fill="%s"/>' % (INK, INK)),
         chest='<path d="M10 10 L40 10 M10 20 L40 20" stroke="#ff8c42" stroke-width="3" stroke-dasharray="4 3"/>'),
    dict(name='Disco',
         head_under=''.join('<circle cx="%g" cy="%g" r="%g" fill="#3a2519" stroke="%s" stroke-width="3"/>' % (x, y, r, INK)
                            for x, y, r in [(28.5, 6, 22), (6, 16, 15), (51, 16, 15), (14, -4, 13), (43, -4, 13),
                                            (0, 32, 11), (57, 32, 11)]),
         head_over=('<path d="M13 26 Q13 21 19 21 L26 21 Q28.5 23 31 21 L38 21 Q44 21 44 26 Q44 34 37 34 Q31 34 30 27 '
                    'L27 27 Q26 34 20 34 Q13 34 13 26 Z" fill="#ff3d7f" stroke="%s" stroke-width="2.2"/>' % INK),
         chest=''.join('<rect x="%g" y="%g" width="6" height="6" fill="%s" transform="rotate(45 %g %g)"/>' % (x, y, c, x + 3, y + 3)
                       for x, y, c in [(14, 12, '#ffe066'), (30, 16, '#ffffff'), (20, 30, '#ffffff'), (36, 34, '#ffe066')])),
    dict(name='Builder',
         head_over=('<path d="M4 20 Q5 -6 28.5 -6 Q52 -6 53 20 Z" fill="#ffd23f" stroke="%s" stroke-width="3" stroke-linejoin="round"/>'
                    '<rect x="-4" y="16" width="65" height="7" rx="3.5" fill="#f0b400" stroke="%s" stroke-width="3"/>'
                    '<path d="M28.5 -6 L28.5 16" stroke="#f0b400" stroke-width="6"/>'
                    '<path d="M28.5 -6 L28.5 16" stroke="%s" stroke-width="1.5"/>' % (INK, INK, INK)),
         chest=('<path d="M7 36 L43 36" stroke="#d6e2ea" stroke-width="6"/>'
                '<path d="M14 4 L22 56 M48 4 L38 56" stroke="#d6e2ea" stroke-width="5"/>')),
    dict(name='Viking',
         head_over=('<path d="M7 10 Q-10 4 -8 -18 Q2 -2 14 2 Z" fill="#fff3d6" stroke="%s" stroke-width="2.5" stroke-linejoin="round"/>'
                    '<path d="M50 10 Q67 4 65 -18 Q55 -2 43 2 Z" fill="#fff3d6" stroke="%s" stroke-width="2.5" stroke-linejoin="round"/>'
                    '<path d="M4 21 Q5 -3 28.5 -3 Q52 -3 53 21 Z" fill="#9aa3b2" stroke="%s" stroke-width="3" stroke-linejoin="round"/>'
                    '<rect x="3" y="16" width="51" height="6" fill="#6f7787" stroke="%s" stroke-width="2"/>'
                    '<path d="M7 36 Q10 58 28.5 62 Q47 58 50 36 Q42 43 28.5 43 Q15 43 7 36 Z" fill="#e07b28" stroke="%s" stroke-width="2.5" stroke-linejoin="round"/>'
                    % (INK, INK, INK, INK, INK)),
         chest='<path d="M4 6 Q25 18 46 6 L46 12 Q25 24 4 12 Z" fill="#d9c6a0" stroke="%s" stroke-width="1.8"/>' % INK),
    dict(name='Kicker'),  # the headband of the base art
]


def pusher_part(i, part, w, h, pivot, body):
    """Pusher skin i's drawing of one part from its recoloured base part."""
    o = PUSHER_LOOKS[i]
    if part == 'head':
        if not o.get('head_over') and not o.get('head_under'):
            return w, h, pivot, body
        return dress_head(w, h, body, o.get('head_under'), o.get('head_over'))
    if part == 'torso' and o.get('chest'):
        return w, h, pivot, _insert_before_outline(body, o['chest'])
    return w, h, pivot, body


# ----------------------------------------------------------------------------- portraits

def portrait(head, torso):
    """A shop button's picture: the chest with the head above it, as the figure stands."""
    hw, hh, hp, hbody = head
    tw, th, tp, tbody = torso
    W = 110
    # The head's centre stands about 24 art units above the chest's top edge.
    hx, hy = hp[0] * hw, (1 - hp[1]) * hh  # head centre in its own canvas (y down)
    head_top = 4
    chest_top = head_top + hy + 24
    H = chest_top + th + 4
    body = ('<g transform="translate(%g,%g)">%s</g>\n<g transform="translate(%g,%g)">%s</g>'
            % ((W - tw) / 2, chest_top, tbody, W / 2 - hx, head_top, hbody))
    return W, H, (0.5, 0.5), body
