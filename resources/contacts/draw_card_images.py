#!/usr/bin/env python3
"""Draws the contacts windows' small pictures (head placeholders, strip arrows, add cells,
card marks) as PNG files."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from pngfile import write_png  # noqa: E402

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")




def edge(distance):
    """Coverage of a shape whose signed distance (negative inside) is given."""
    return max(0.0, min(1.0, 0.5 - distance))


def head(size, ground, figure):
    c = size / 2

    def pixel(x, y):
        d = math.hypot(x - c, y - c) - c + 0.5
        if d > 0.5:
            return (0, 0, 0, 0)
        a = edge(d)
        face = math.hypot(x - c, y - size * 0.40) - size * 0.17
        body = math.hypot((x - c) / 1.25, y - size * 0.95) - size * 0.33
        r, g, b = figure if min(face, body) < 0 else ground
        return (r, g, b, 255 * a)
    return pixel


def plus(size, ground, mark):
    def pixel(x, y):
        inside = 2 <= x <= size - 2 and 2 <= y <= size - 2
        if not inside:
            return (0, 0, 0, 0)
        border = x < 3 or y < 3 or x > size - 3 or y > size - 3
        bar = (abs(x - size / 2) < 1.5 and size * 0.3 < y < size * 0.7) or (
            abs(y - size / 2) < 1.5 and size * 0.3 < x < size * 0.7)
        r, g, b = mark if border or bar else ground
        return (r, g, b, 255)
    return pixel


def arrow(width, height, colour, pointing_left):
    def pixel(x, y):
        t = (width - x) if pointing_left else x
        # A chevron: two strokes meeting at the tip.
        d = abs(abs(y - height / 2) - (width * 0.8 - t) * (height / width) * 0.6) - 1.2
        return (*colour, 255 * edge(d)) if 1 < x < width - 1 else (0, 0, 0, 0)
    return pixel


def triangle(width, height, colour, pointing_down):
    def pixel(x, y):
        # Rows from the base: the base spans the width, the tip is the middle of the far row.
        row = (y + 0.5) if pointing_down else (height - y - 0.5)
        half = (width / 2) * (1 - row / height)
        return (*colour, 255 * edge(abs(x + 0.5 - width / 2) - half))
    return pixel


def filled(colour, radius, width, height):
    def pixel(x, y):
        dx = max(radius - x, 0, x - (width - radius))
        dy = max(radius - y, 0, y - (height - radius))
        return (*colour, 255 * edge(math.hypot(dx, dy) - radius)) if radius else (*colour, 255)
    return pixel


def chat_bubble(colour, width, height):
    """A speech bubble with three dots, the card's "send a message" mark."""
    left, top, right, bottom, radius = 1.5, 5.5, width - 1.5, height - 9.5, 4.0

    def body(x, y):
        dx = max(left + radius - x, 0, x - (right - radius))
        dy = max(top + radius - y, 0, y - (bottom - radius))
        return math.hypot(dx, dy) - radius

    def tail(x, y):
        # A small triangle under the bubble's left part.
        if y < bottom - 1 or y > bottom + 5:
            return 1.0
        t = (y - (bottom - 1)) / 6.0
        return max(6.0 + 2.0 * t - x, x - (12.0 - 5.0 * t))

    def pixel(x, y):
        d = min(body(x, y), tail(x, y))
        if d > 0.5:
            return (0, 0, 0, 0)
        mid = (top + bottom) / 2
        dot = min(math.hypot(x - cx, y - mid) for cx in (width / 2 - 6, width / 2, width / 2 + 6)) - 1.7
        if dot < 0.5:
            a = edge(dot)
            r, g, b = (int(colour[i] * (1 - a) + 255 * a) for i in range(3))
            return (r, g, b, 255 * edge(d))
        return (*colour, 255 * edge(d))
    return pixel


def check_mark(x, y, cx, cy, size, width):
    """Distance to a tick: a short stroke down to the vertex, a long one up to the right."""
    vertex = (cx - size * 0.15, cy + size * 0.35)
    start = (cx - size * 0.5, cy)
    end = (cx + size * 0.55, cy - size * 0.45)
    return min(segment(x, y, start, vertex), segment(x, y, vertex, end)) - width / 2


def segment(x, y, a, b):
    ax, ay = a
    bx, by = b
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(x - ax - t * vx, y - ay - t * vy)


def dots(colour, width, height):
    def pixel(x, y):
        d = min(math.hypot(x - cx, y - height / 2) for cx in (2, width / 2, width - 2)) - 1.6
        return (*colour, 255 * edge(d))
    return pixel


def main():
    os.makedirs(HERE, exist_ok=True)
    write_png(os.path.join(HERE, "mycard_icon_big_head.png"), 120, 120, head(120, (214, 222, 232), (250, 252, 255)))
    write_png(os.path.join(HERE, "head_gbh.png"), 96, 96, head(96, (110, 150, 210), (240, 246, 255)))
    for name, ground in (("add-normal.png", (248, 249, 250)), ("add-hover.png", (236, 242, 250)),
                         ("add-checked.png", (222, 232, 246))):
        write_png(os.path.join(HERE, name), 50, 50, plus(50, ground, (170, 180, 195)))
    for state, colour in (("normal", (160, 168, 178)), ("hover", (87, 143, 255)), ("pressed", (71, 98, 148))):
        write_png(os.path.join(HERE, "btn_prev_img_%s.png") % state, 12, 24, arrow(12, 24, colour, True))
        write_png(os.path.join(HERE, "btn_next_img_%s.png") % state, 12, 24, arrow(12, 24, colour, False))
        write_png(os.path.join(HERE, "vkcard_more_%s.png") % state, 13, 7, dots(colour, 13, 7))
    write_png(os.path.join(HERE, "vokcard_icon_edu.png"), 16, 13, filled((87, 143, 255), 2, 16, 13))
    write_png(os.path.join(HERE, "vokcard_icon_job.png"), 16, 13, filled((102, 190, 120), 2, 16, 13))
    write_png(os.path.join(HERE, "icon-chat-normalex.png"), 25, 30, chat_bubble((88, 115, 179), 25, 30))
    write_png(os.path.join(HERE, "update_btn_confirm_nor.png"), 100, 30, filled((71, 98, 148), 4, 100, 30))
    write_png(os.path.join(HERE, "update_btn_confirm_pre.png"), 100, 30, filled((17, 53, 118), 4, 100, 30))
    # The group settings' "dissolve" button, red like the card's delete.
    for state, colour in (("nor", (238, 85, 100)), ("pre", (196, 58, 74)), ("dis", (240, 190, 196))):
        write_png(os.path.join(HERE, "btn_exit_%s.png" % state), 160, 30, filled(colour, 4, 160, 30))
    # The conference window's "add members" mark.
    write_png(os.path.join(HERE, "meeting_add.png"), 16, 16, plus(16, (255, 255, 255), (71, 98, 148)))
    # The group header's show-members toggle beside the count: down to open, up to close.
    write_png(os.path.join(HERE, "btn_member_open.png"), 10, 5, triangle(10, 5, (153, 153, 153), True))
    write_png(os.path.join(HERE, "btn_member_close.png"), 10, 5, triangle(10, 5, (153, 153, 153), False))
    write_png(os.path.join(HERE, "card_shadow.png"), 40, 40, lambda x, y: (120, 130, 140, 40 * max(0.0, (y - 28) / 12)))

    def invite_ground(x, y):
        ground = (243, 248, 255)
        disc = math.hypot(x - 110, y - 70) - 40
        if disc > 0.5:
            return (*ground, 255)
        green = tuple(int(ground[i] + (c - ground[i]) * edge(disc)) for i, c in enumerate((120, 200, 120)))
        mark = edge(check_mark(x, y, 110, 70, 44, 7))
        return (*(int(green[i] + (255 - green[i]) * mark) for i in range(3)), 255)
    write_png(os.path.join(HERE, "feedback_bg_ok.png"), 451, 141, invite_ground)


if __name__ == "__main__":
    main()
