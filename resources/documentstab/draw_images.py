#!/usr/bin/env python3
"""Writes the compiled-in pictures of the documents tab (resources/documentstab/images): the
root rows' icons in their normal and selected forms, the upload button and the two empty-page
pictures. Run from the source root: resources/documentstab/draw_images.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from pngfile import write_png  # noqa: E402

OUT = "resources/documentstab/images/"


def seg(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def strokes(lines, width):
    def cover(x, y):
        d = min(seg(x, y, *line) for line in lines)
        return max(0.0, min(1.0, width / 2 + 0.5 - d))
    return cover


def outline(points):
    return [points[i] + points[(i + 1) % len(points)] for i in range(len(points))]


def glyph_png(name, glyph, colour):
    r, g, b = colour
    write_png(OUT + name, 20, 20, lambda x, y: (r, g, b, int(255 * glyph(x, y))))


# A sheet with a folded corner and lines of text; a star for the kept messages.
DOCUMENT = strokes(outline([(5, 2), (13, 2), (17, 6), (17, 18), (5, 18)]) + [(13, 2, 13, 6), (13, 6, 17, 6),
                   (8, 10, 14, 10), (8, 13, 14, 13)], 1.6)
STAR_POINTS = [(10 + (8 if i % 2 == 0 else 3.5) * math.sin(i * math.pi / 5),
                10.5 - (8 if i % 2 == 0 else 3.5) * math.cos(i * math.pi / 5)) for i in range(10)]
STAR = strokes(outline(STAR_POINTS), 1.6)
UPLOAD = strokes([(16, 4, 16, 15), (11, 9, 16, 4), (21, 9, 16, 4), (8, 17, 24, 17)], 2.0)

for stem, glyph in (("icon-mydocument", DOCUMENT), ("icon-savemessage", STAR)):
    glyph_png(stem + "-normal.png", glyph, (93, 101, 112))
    glyph_png(stem + "-hover.png", glyph, (255, 255, 255))
write_png(OUT + "icon-mydocument-uplord.png", 32, 20, lambda x, y: (60, 90, 160, int(255 * UPLOAD(x, y))))


def empty_page(name, w, h, glyph):
    """A light grey drawing of the glyph on a transparent ground, for an empty right area."""
    scale = min(w, h) / 20.0

    def pixel(x, y):
        c = glyph((x - (w - 20 * scale) / 2) / scale, (y - (h - 20 * scale) / 2) / scale)
        return (190, 196, 204, int(255 * c))
    write_png(OUT + name, w, h, pixel)


empty_page("non-favorites.png", 112, 142, strokes(outline([(5, 2), (13, 2), (17, 6), (17, 18), (5, 18)])
                                                  + [(13, 2, 13, 6), (13, 6, 17, 6)], 0.35))
empty_page("non-favoritemessage.png", 123, 115, strokes(outline(STAR_POINTS), 0.35))
