#!/usr/bin/env python3
"""Draws the group windows' default pictures (the settings dialog's head of a group and of a
multi-send group) as PNG files."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from pngfile import write_png  # noqa: E402

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
SIZE = 96


def edge(distance):
    """Coverage of a shape whose signed distance (negative inside) is given."""
    return max(0.0, min(1.0, 0.5 - distance))


def rounded_square(x, y, size, radius):
    qx = abs(x - size / 2) - (size / 2 - radius)
    qy = abs(y - size / 2) - (size / 2 - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def person(x, y, cx, top, scale):
    """A head over shoulders, standing at cx with its head's centre at top."""
    head = math.hypot(x - cx, y - top) - 9 * scale
    body = math.hypot((x - cx) / 1.3, y - (top + 27 * scale)) - 15 * scale
    return min(head, max(body, top + 15 * scale - y))


def group_head(x, y):
    ground = rounded_square(x, y, SIZE, 10)
    if ground > 0.5:
        return (0, 0, 0, 0)
    figures = min(person(x, y, 31, 36, 0.8), person(x, y, 65, 36, 0.8), person(x, y, 48, 30, 1.0))
    colour = (255, 255, 255) if figures < 0 else (88, 136, 214)
    return (*colour, 255 * edge(ground))


def multi_send_head(x, y):
    ground = rounded_square(x, y, SIZE, 10)
    if ground > 0.5:
        return (0, 0, 0, 0)
    sender = person(x, y, 34, 34, 1.0)
    # Three arrows leaving the sender, one message to many.
    arrows = min(abs(math.hypot(x - 34, y - 48) - r) - 2.2 for r in (30, 40))
    in_sector = x > 56 and abs(y - 48) < (x - 34) * 0.7
    marks = arrows if in_sector else 10
    colour = (255, 255, 255) if min(sender, marks) < 0 else (72, 170, 140)
    return (*colour, 255 * edge(ground))


if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    write_png(os.path.join(HERE, "chat_group_setting.png"), SIZE, SIZE, group_head)
    write_png(os.path.join(HERE, "chat_qunfa_setting.png"), SIZE, SIZE, multi_send_head)
