#!/usr/bin/env python3
"""Writes the compiled-in pictures of the picture viewer's toolbar (resources/documents/images):
each button in a normal, a hover and a pressed form, the toolbar ground and the close button.
Run from the source root: resources/documents/draw_images.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from pngfile import write_png  # noqa: E402

OUT = "resources/documents/images/"


def png(name, w, h, pixel):
    write_png(OUT + name, w, h, pixel)


def seg(px, py, ax, ay, bx, by):
    """Distance from a point to a segment."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def strokes(lines, width=1.6):
    def cover(x, y):
        d = min(seg(x, y, *line) for line in lines)
        return max(0.0, min(1.0, width / 2 + 0.5 - d))
    return cover


def ring(cx, cy, r, width=1.6, gap=None):
    def cover(x, y):
        if gap and gap(math.atan2(y - cy, x - cx)):
            return 0.0
        d = abs(math.hypot(x - cx, y - cy) - r)
        return max(0.0, min(1.0, width / 2 + 0.5 - d))
    return cover


def union(*covers):
    return lambda x, y: max(c(x, y) for c in covers)


GLYPHS = {
    "toolbtnprev": strokes([(12, 5, 7, 10), (7, 10, 12, 15)], 2.2),
    "toolbtnnext": strokes([(8, 5, 13, 10), (13, 10, 8, 15)], 2.2),
    "qp": strokes([(3, 7, 3, 3), (3, 3, 7, 3), (13, 3, 17, 3), (17, 3, 17, 7),
                   (17, 13, 17, 17), (17, 17, 13, 17), (7, 17, 3, 17), (3, 17, 3, 13)]),
    "tcqp": strokes([(7, 3, 7, 7), (7, 7, 3, 7), (13, 3, 13, 7), (13, 7, 17, 7),
                     (13, 17, 13, 13), (13, 13, 17, 13), (7, 17, 7, 13), (7, 13, 3, 13)]),
    "fd": union(ring(8.5, 8.5, 5.5), strokes([(12.5, 12.5, 17, 17), (6, 8.5, 11, 8.5), (8.5, 6, 8.5, 11)])),
    "sx": union(ring(8.5, 8.5, 5.5), strokes([(12.5, 12.5, 17, 17), (6, 8.5, 11, 8.5)])),
    "org": strokes([(2.5, 4, 17.5, 4), (17.5, 4, 17.5, 16), (17.5, 16, 2.5, 16), (2.5, 16, 2.5, 4),
                    (7, 7, 7, 13), (13, 7, 13, 13), (10, 8, 10, 8.6), (10, 11.4, 10, 12)]),
    "turn": union(ring(10, 11, 6, gap=lambda a: -2.1 < a < -1.0), strokes([(9, 2.5, 11.5, 5), (11.5, 5, 9, 7.5)])),
    "save": strokes([(10, 3, 10, 12), (6, 8.5, 10, 12.5), (14, 8.5, 10, 12.5), (4, 16, 16, 16)]),
}

STATES = {"normal": (255, 255, 255, 200), "hover": (255, 255, 255, 255), "pressed": (190, 200, 215, 255)}

for stem, glyph in GLYPHS.items():
    for state, (r, g, b, a) in STATES.items():
        png("picview_%s_%s.png" % (stem, state), 20, 20,
            lambda x, y, glyph=glyph, r=r, g=g, b=b, a=a: (r, g, b, int(a * glyph(x, y))))

# The PDF form's tools, dark on the light header.
DOC_TOOLS = {
    "zoomout": GLYPHS["sx"], "zoomin": GLYPHS["fd"], "fitpage": GLYPHS["qp"],
    "fitwidth": strokes([(3, 10, 17, 10), (3, 10, 6, 7), (3, 10, 6, 13), (17, 10, 14, 7), (17, 10, 14, 13),
                         (2, 4, 2, 16), (18, 4, 18, 16)]),
    "open": strokes([(3, 6, 8, 6), (8, 6, 10, 8), (10, 8, 17, 8), (17, 8, 17, 16), (17, 16, 3, 16), (3, 16, 3, 6)]),
    "download": GLYPHS["save"],
}
DOC_STATES = {"normal": (93, 101, 112, 255), "hover": (40, 100, 200, 255), "pressed": (20, 60, 140, 255)}
for stem, glyph in DOC_TOOLS.items():
    for state, (r, g, b, a) in DOC_STATES.items():
        png("docview_%s_%s.png" % (stem, state), 20, 20,
            lambda x, y, glyph=glyph, r=r, g=g, b=b, a=a: (r, g, b, int(a * glyph(x, y))))

# The picture strip's ground: a white card with a grey edge and a notch pointing down at the
# picture button; and its add button.
def strip_pixel(x, y, w=280, h=281, r=8, notch=10):
    body_bottom = h - notch
    cx = min(max(x, r + 1), w - r - 1)
    cy = min(max(y, r + 1), body_bottom - r - 1)
    d = math.hypot(x - cx, y - cy)
    inside = max(0.0, min(1.0, r + 0.5 - d))
    if y > body_bottom - 1:
        half = (h - y) * 1.0
        inside = max(0.0, min(1.0, half + 0.5 - abs(x - w / 2)))
    edge = 1.0 if inside < 1.0 or d > r - 1 else 0.0
    shade = 199 if edge else 255
    return (shade, shade + 4 if shade < 255 else 255, shade + 11 if shade < 255 else 255, int(255 * inside))

png("choosepicture.png", 280, 281, strip_pixel)

for state, (r, g, b) in {"normal": (180, 186, 194), "hover": (74, 144, 226), "checked": (40, 100, 200)}.items():
    plus = strokes([(32, 20, 32, 44), (20, 32, 44, 32)], 2.4)

    def add_pixel(x, y, plus=plus, r=r, g=g, b=b):
        on_edge = (x < 2 or x > 62 or y < 2 or y > 62) and (int(x + y) // 4) % 2 == 0
        a = max(plus(x, y), 1.0 if on_edge else 0.0)
        return (r, g, b, int(255 * a))
    png("pic-add-%s.png" % state, 64, 64, add_pixel)

# The capture toolbar: a white bar and three dark glyphs.
png("screencapture-bg.png", 84, 26, lambda x, y: (250, 250, 252, 235) if 0.5 < x < 83.5 and 0.5 < y < 25.5
    else (170, 176, 186, 255))
CAPTURE = {
    "save": (15, 15, strokes([(7.5, 2, 7.5, 9.5), (4, 6.5, 7.5, 10), (11, 6.5, 7.5, 10), (2, 13, 13, 13)], 1.6)),
    "close": (13, 13, strokes([(2.5, 2.5, 10.5, 10.5), (10.5, 2.5, 2.5, 10.5)], 1.8)),
    "ok": (16, 13, strokes([(2, 7, 6, 11), (6, 11, 14, 2.5)], 2.0)),
}
for stem, (w, h, glyph) in CAPTURE.items():
    for state, (r, g, b) in {"normal": (70, 78, 90), "pressed": (40, 100, 200)}.items():
        png("screencapture-%s-%s.png" % (stem, state), w, h,
            lambda x, y, glyph=glyph, r=r, g=g, b=b: (r, g, b, int(255 * glyph(x, y))))

# The close button: a dark disc with a white cross.
for state, shade in {"normal": 110, "hover": 160, "pressed": 200}.items():
    cross = strokes([(10, 10, 20, 20), (20, 10, 10, 20)], 2.0)

    def close_pixel(x, y, shade=shade, cross=cross):
        disc = max(0.0, min(1.0, 14.5 - math.hypot(x - 15, y - 15)))
        c = cross(x, y)
        v = int(255 * c + 40 * (1 - c))
        return (v, v, v, int(max(disc * shade, c * 255)))
    png("picview_close_%s.png" % state, 30, 30, close_pixel)

# The toolbar ground: a dark rounded bar, its 20-pixel ends kept by the border image.
def ground(x, y, w=60, h=40, r=20):
    cx = min(max(x, r), w - r)
    cy = min(max(y, r), h - r)
    inside = max(0.0, min(1.0, r + 0.5 - math.hypot(x - cx, y - cy)))
    return (30, 34, 40, int(170 * inside))

for state in ("normal", "hover", "pressed"):
    png("picview_tool_bg_%s.png" % state, 60, 40, ground)
