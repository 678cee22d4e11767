#!/usr/bin/env python3
"""Writes the compiled-in pictures of the message pages (resources/html/images):
placeholders, voice play states, the loading and warning marks and the notice-kind
icons. Run from the source root: resources/html/gen_assets.py
"""
import math
import struct
import zlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from pngfile import write_png  # noqa: E402

OUT = "resources/html/images/"


def png(name, w, h, pixel):
    write_png(OUT + name, w, h, pixel)


def gif(name, w, h, frames, palette, delay_cs):
    """An animated GIF; frames are functions (x, y) -> palette index, 0 transparent.
    Codes stay 8 bits wide: a clear code every 120 pixels keeps the table small."""
    pal = list(palette) + [(0, 0, 0)] * (128 - len(palette))
    data = b"GIF89a" + struct.pack("<HHBBB", w, h, 0x80 | 0x70 | 6, 0, 0)
    data += b"".join(bytes(c) for c in pal)
    data += b"!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame in frames:
        data += b"!\xf9\x04" + struct.pack("<BHB", 0x09, delay_cs, 0) + b"\x00"
        data += b"," + struct.pack("<HHHHB", 0, 0, w, h, 0)
        codes = bytearray()
        pixels = [frame(x + 0.5, y + 0.5) for y in range(h) for x in range(w)]
        for i, p in enumerate(pixels):
            if i % 120 == 0:
                codes.append(128)
            codes.append(p)
        codes.append(129)
        block = b"\x07"
        for i in range(0, len(codes), 255):
            part = bytes(codes[i:i + 255])
            block += bytes([len(part)]) + part
        data += block + b"\x00"
    data += b";"
    with open(OUT + name, "wb") as out:
        out.write(data)


def clamp(v):
    return max(0.0, min(1.0, v))


def disc_icon(colour, size, mark):
    r = size / 2.0

    def pixel(x, y):
        u, v = (x - r) / r, (y - r) / r
        alpha = clamp((1.0 - math.hypot(u, v)) * r)
        if alpha == 0.0:
            return (0, 0, 0, 0)
        c = (255, 255, 255) if mark(u, v) else colour
        return (*c, int(alpha * 255))

    return pixel


def placeholder(x, y):
    # A grey picture frame with a mountain and a sun.
    u, v = x / 120.0, y / 120.0
    if u < 0.04 or u > 0.96 or v < 0.04 or v > 0.96:
        return (200, 204, 210, 255)
    if math.hypot(u - 0.7, v - 0.32) < 0.09:
        return (214, 218, 224, 255)
    if v > 0.8 - 0.9 * (0.35 - abs(u - 0.38)) and v < 0.92 and abs(u - 0.38) < 0.35:
        return (190, 196, 204, 255)
    return (236, 238, 241, 255)


def speaker(right, waves):
    """Voice play picture: a speaker and up to three arcs, facing left or right."""
    def index(x, y):
        u = (x / 20.0) if right else (1.0 - x / 20.0)
        v = y / 20.0 - 0.5
        u = 1.0 - u
        d = math.hypot(u - 0.1, v)
        if u < 0.22 and abs(v) < 0.16 - (0.22 - u) * 0.2:
            return 1
        for k in range(waves):
            radius = 0.32 + 0.22 * k
            if abs(d - radius) < 0.06 and abs(v) < radius * 0.75 and u > 0.1:
                return 1
        return 0

    return index


def loading(step):
    def index(x, y):
        u, v = x / 32.0 - 0.5, y / 32.0 - 0.5
        d = math.hypot(u, v)
        if abs(d - 0.34) > 0.07:
            return 0
        angle = (math.atan2(v, u) / (2 * math.pi) + 0.5 + step / 8.0) % 1.0
        return 1 + min(6, int(angle * 7))

    return index


def warning(x, y):
    u, v = x / 20.0, y / 20.0
    inside = v > 0.1 and v < 0.92 and abs(u - 0.5) < (v - 0.1) * 0.55
    if not inside:
        return (0, 0, 0, 0)
    if abs(u - 0.5) < 0.06 and (0.35 < v < 0.66 or 0.74 < v < 0.83):
        return (255, 255, 255, 255)
    return (240, 80, 60, 255)


def html_win(x, y):
    u, v = x / 49.0, y / 41.0
    if u < 0.06 or u > 0.94 or v < 0.08 or v > 0.92:
        return (0, 0, 0, 0)
    if v < 0.26:
        return (71, 98, 148, 255)
    if 0.2 < u < 0.8 and int(v * 12) % 2 == 0 and v > 0.35:
        return (180, 190, 205, 255)
    return (245, 247, 250, 255)


def card_group(u, v):
    def person(a, b):
        return math.hypot(a, b + 0.25) < 0.2 or (0.1 < b < 0.5 and abs(a) < 0.5 - (b - 0.1) * 0.3)
    return person((u + 0.27) * 1.35, v * 1.35) or person((u - 0.27) * 1.35, v * 1.35)


def pin(u, v):
    head = math.hypot(u, v + 0.2) < 0.35
    tail = -0.2 <= v < 0.6 and abs(u) < 0.35 * (0.6 - v) / 0.8
    return (head or tail) and math.hypot(u, v + 0.2) > 0.13


def bell(u, v):
    return (abs(u) < 0.35 - max(0.0, -v - 0.1) * 0.4 and -0.45 < v < 0.3) or (abs(u) < 0.12 and 0.3 <= v < 0.45)


def flag(u, v):
    return (abs(u + 0.35) < 0.06 and abs(v) < 0.5) or (-0.3 < u < 0.45 and -0.5 < v < 0.0)


def tick(u, v):
    return abs(v - (0.1 + (u + 0.45) * 0.9)) < 0.12 and -0.45 < u < -0.05 \
        or abs(v - (0.46 - (u + 0.05) * 1.3)) < 0.12 and -0.05 <= u < 0.45


def survey(u, v):
    return abs(u) < 0.4 and abs(v) < 0.5 and not (abs(u) < 0.28 and abs(v) < 0.38 and int((v + 0.38) * 5) % 2)


def rect_icon(colour, w, h, mark):
    def pixel(x, y):
        u, v = (x / w) * 2 - 1, (y / h) * 2 - 1
        return (*colour, 255) if mark(u, v) else (0, 0, 0, 0)
    return pixel


if __name__ == "__main__":
    png("picview_default.png", 120, 120, placeholder)
    png("icon_warning.png", 20, 20, warning)
    png("icon_html_win.png", 49, 41, html_win)
    png("icon_groupcard.png", 50, 50, disc_icon((54, 178, 120), 50, card_group))
    png("location_share.png", 16, 16, rect_icon((226, 60, 50), 16, 16, pin))
    png("location_report.png", 13, 15, rect_icon((68, 105, 166), 13, 15, pin))
    png("icon-notice.png", 13, 15, rect_icon((255, 151, 0), 13, 15, bell))
    png("icon_activity.png", 13, 15, rect_icon((255, 151, 0), 13, 15, flag))
    png("icon-vote.png", 13, 15, rect_icon((97, 191, 71), 13, 15, tick))
    png("icon_investigation.png", 13, 15, rect_icon((86, 145, 240), 13, 15, survey))
    grey = (120, 128, 140)
    for side, right in (("right", True), ("left", False)):
        still = speaker(right, 3)
        png("icon_voiceplay_%s_3.png" % side, 20, 20,
            lambda x, y, f=still: (*grey, 255) if f(x, y) else (0, 0, 0, 0))
        gif("icon_voiceplay_%s_1.gif" % side, 20, 20, [speaker(right, n) for n in (1, 2, 3)],
            [(255, 255, 255), grey], 30)
    shades = [(255, 255, 255)] + [(71 + k * 25, 98 + k * 22, 148 + k * 14) for k in range(7)]
    gif("loading.gif", 32, 32, [loading(s) for s in range(8)], shades, 10)
