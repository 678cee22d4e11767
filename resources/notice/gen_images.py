#!/usr/bin/env python3
"""Writes the compiled-in pictures of the notice pages (resources/notice/images): the list
item's marks, the empty page and the buttons of the notice pages.
Run from the source root: resources/notice/gen_images.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from pngfile import write_png  # noqa: E402

OUT = "resources/notice/images/"


def shape(colour, inside):
    """A picture drawn by a predicate over unit coordinates (u, v in 0..1)."""
    def make(w, h):
        def pixel(x, y):
            u, v = x / w, y / h
            a = 255 if inside(u, v) else 0
            return colour + (a,)
        return pixel
    return make


def disc(u, v, cx=0.5, cy=0.5, r=0.45):
    return (u - cx) ** 2 + (v - cy) ** 2 <= r * r


def ring(u, v, r=0.45, w=0.1):
    d = math.hypot(u - 0.5, v - 0.5)
    return r - w <= d <= r


def tick(u, v, w=0.09):
    def seg(ax, ay, bx, by):
        dx, dy = bx - ax, by - ay
        t = max(0, min(1, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(u - ax - t * dx, v - ay - t * dy) <= w
    return seg(0.22, 0.52, 0.42, 0.72) or seg(0.42, 0.72, 0.8, 0.3)


def box(u, v, w=0.1):
    return 0.1 <= u <= 0.9 and 0.1 <= v <= 0.9 and not (0.1 + w < u < 0.9 - w and 0.1 + w < v < 0.9 - w)


def page(u, v):
    return 0.18 <= u <= 0.82 and 0.08 <= v <= 0.92 and not (u > 0.6 and v < 0.3 and u - 0.6 > v - 0.08)


def picture(u, v):
    return box(u, v) or (0.1 <= v <= 0.9 and v >= 0.85 - abs(u - 0.45) * 1.2 and v > 0.5)


def bubble(u, v):
    return (0.05 <= u <= 0.95 and 0.12 <= v <= 0.7) or (0.25 <= u <= 0.45 and 0.7 <= v <= 0.9 and u - 0.25 < 0.9 - v)


def plus(u, v, w=0.12):
    return (abs(u - 0.5) <= w and 0.1 <= v <= 0.9) or (abs(v - 0.5) <= w and 0.1 <= u <= 0.9)


def arrow(u, v, w=0.16):
    def seg(ax, ay, bx, by):
        dx, dy = bx - ax, by - ay
        t = max(0, min(1, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot((u - ax - t * dx) * 0.56, v - ay - t * dy) <= w * 0.56
    return seg(0.85, 0.08, 0.2, 0.5) or seg(0.2, 0.5, 0.85, 0.92)


def bin_(u, v):
    return (0.15 <= u <= 0.85 and 0.15 <= v <= 0.25) or (0.4 <= u <= 0.6 and 0.05 <= v <= 0.15) or (
        0.22 <= u <= 0.78 and 0.3 <= v <= 0.95 and not (0.32 < u < 0.68 and 0.3 < v < 0.85))


def stop(u, v):
    return ring(u, v) or (0.32 <= u <= 0.68 and 0.32 <= v <= 0.68)


def share(u, v):
    return disc(u, v, 0.2, 0.5, 0.15) or disc(u, v, 0.78, 0.2, 0.15) or disc(u, v, 0.78, 0.8, 0.15) or (
        abs((v - 0.5) + (u - 0.2) * 0.52) < 0.05 and 0.2 <= u <= 0.78) or (
        abs((v - 0.5) - (u - 0.2) * 0.52) < 0.05 and 0.2 <= u <= 0.78)


def bell(u, v):
    return (0.25 <= u <= 0.75 and 0.25 <= v <= 0.7 and (u - 0.5) ** 2 + (v - 0.45) ** 2 <= 0.08 or
            (0.25 <= u <= 0.75 and 0.45 <= v <= 0.7)) or (0.15 <= u <= 0.85 and 0.7 <= v <= 0.76) or disc(
        u, v, 0.5, 0.82, 0.06)


def tab(side, selected):
    """One half of the member page's two-part switch: a blue outline, filled when chosen;
    the outer side rounded."""
    def make(w, h):
        r = 4

        def pixel(x, y):
            cx = r if side == "left" and x < r else w - r if side == "right" and x > w - r else x
            cy = min(max(y, r), h - r)
            d = math.hypot(x - cx, y - cy) if cx != x else max(r - y, y - (h - r), 0)
            if d > r:
                return (0, 0, 0, 0)
            edge = d > r - 1 or (side == "left" and x > w - 1) or (side == "right" and x < 1) or y < 1 or y > h - 1
            return BLUE + (255,) if selected or edge else (255, 255, 255, 255)
        return pixel
    return make


def draw(name, w, h, colour, inside):
    write_png(OUT + name, w, h, shape(colour, inside)(w, h))


BLUE = (88, 115, 179)
GREY = (198, 198, 198)
GREEN = (97, 191, 71)
RED = (255, 45, 85)

if __name__ == "__main__":
    for scale, suffix in ((1, ""), (2, "@2x")):
        s = 14 * scale
        draw("notice/notice_ic_vote%s.png" % suffix, s, s, GREEN, lambda u, v: box(u, v) or tick(u, v))
        draw("notice/notice_ic_img%s.png" % suffix, s, s, (86, 145, 240), picture)
        draw("notice/notice_ic_file%s.png" % suffix, s, s, (120, 130, 150), page)
        draw("notice/notice_ic_unread%s.png" % suffix, s, s, (87, 143, 255), lambda u, v: ring(u, v) or disc(u, v, r=0.2))
        draw("notice/ic_confirmed%s.png" % suffix, s, s, GREY, lambda u, v: ring(u, v) or tick(u, v))
        draw("notice/ic_reply%s.png" % suffix, s, s, GREY, bubble)
        draw("notice/ic_reply_new%s.png" % suffix, s, s, BLUE, lambda u, v: bubble(u, v) and not disc(u, v, 0.85, 0.15, 0.2) or disc(u, v, 0.85, 0.15, 0.13))
        draw("notice/ic_allconfirmic%s.png" % suffix, 40 * scale, 40 * scale, GREEN, lambda u, v: ring(u, v, 0.48, 0.06) or tick(u, v, 0.06))
    draw("widgets/ic_notice_empty.png", 120, 120, (210, 214, 222), bell)
    for state, colour in (("normal", BLUE), ("hover", (71, 98, 148)), ("pressed", (50, 70, 110))):
        draw("widgets/notice_btn_new_%s.png" % state, 14, 14, colour, plus)
    for state, colour in (("normal", BLUE), ("pressed", (50, 70, 110))):
        draw("widgets/btn_return_%s.png" % state, 9, 16, colour, arrow)
    draw("widgets/btn_notice_delete.png", 18, 18, BLUE, bin_)
    draw("widgets/btn_notice_terminate.png", 18, 18, BLUE, stop)
    draw("widgets/btn_notice_share.png", 18, 18, BLUE, share)
    for number, side in (("1", "left"), ("3", "right")):
        for state, selected in (("nor", False), ("sel", True)):
            write_png(OUT + "widgets/btn_tab%s_%s.png" % (number, state), 80, 26, tab(side, selected)(80, 26))
