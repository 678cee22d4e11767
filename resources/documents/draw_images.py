#!/usr/bin/env python3
"""Writes the compiled-in pictures of the picture viewer's toolbar (resources/documents/images):
each button in a normal, a hover and a pressed form, the toolbar ground and the close button.
Run from the source root: resources/documents/draw_images.py
"""
import math
import struct
import zlib

OUT = "resources/documents/images/"


def png(name, w, h, pixel):
    rows = b""
    for y in range(h):
        rows += b"\0" + b"".join(bytes(pixel(x + 0.5, y + 0.5)) for x in range(w))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    with open(OUT + name, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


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
