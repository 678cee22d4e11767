#!/usr/bin/env python3
"""Draws the shell's small pictures (tray logos, check-box states) as PNG files."""
import math
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")


def write_png(path, width, height, pixels):
    rows = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
                  + chunk(b"IEND", b""))


def render(size, coverage):
    """coverage(x, y) -> (r, g, b, a) for the pixel centre, 4x4 supersampled."""
    pixels = []
    for y in range(size):
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(4):
                for sx in range(4):
                    r, g, b, a = coverage(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / 16
            if alpha > 0:
                pixels += [round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(alpha * 255)]
            else:
                pixels += [0, 0, 0, 0]
    return pixels


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def logo(colour, size=64):
    """The round logo drawn on a 64-pixel grid, scaled to size."""
    def paint(x, y):
        x, y = x * 64 / size, y * 64 / size
        if math.hypot(x - 32, y - 32) > 29:
            return (0, 0, 0, 0)
        if min(segment_distance(x, y, 18, 20, 32, 45), segment_distance(x, y, 32, 45, 46, 20)) < 3.6:
            return (255, 255, 255, 1)
        return colour + (1,)
    return paint


def check_box(border, fill, tick):
    def paint(x, y):
        inside = 0.5 <= x <= 15.5 and 0.5 <= y <= 15.5
        if not inside:
            return (0, 0, 0, 0)
        if tick and min(segment_distance(x, y, 3.5, 8, 7, 11.5), segment_distance(x, y, 7, 11.5, 12.5, 4.5)) < 1.1:
            return (255, 255, 255, 1)
        if x < 1.5 or x > 14.5 or y < 1.5 or y > 14.5:
            return border + (1,)
        return fill + (1,)
    return paint


blue = (0x2F, 0x8C, 0xF0)
grey = (0x9A, 0xA3, 0xAD)
write_png(os.path.join(HERE, "logo_online@2x.png"), 64, 64, render(64, logo(blue)))
write_png(os.path.join(HERE, "logo_offline@2x.png"), 64, 64, render(64, logo(grey)))
# The program's icon for the desktop menus, at every size the hicolor theme has a folder
# for, and the same drawing as a vector picture.
DESKTOP_ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop", "icons")
for n in (16, 22, 24, 32, 48, 64, 128, 256, 512):
    folder = os.path.join(DESKTOP_ICONS, "%dx%d" % (n, n))
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "org.vokara.Vokara.png"), n, n, render(n, logo(blue, n)))
os.makedirs(os.path.join(DESKTOP_ICONS, "scalable"), exist_ok=True)
with open(os.path.join(DESKTOP_ICONS, "scalable", "org.vokara.Vokara.svg"), "w") as svg:
    svg.write('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">'
              '<circle cx="32" cy="32" r="29" fill="#%02X%02X%02X"/>'
              '<polyline points="18,20 32,45 46,20" fill="none" stroke="#FFFFFF" stroke-width="7.2" '
              'stroke-linecap="round" stroke-linejoin="round"/></svg>\n' % blue)
# Drawn at three times the 16 px box: the style sheet's indicator, 16 px times the program's
# scale, fits them in smoothly at 1, 1.5, 2 and 3 (it shrinks a picture, it never enlarges one).
def enlarged(paint, factor):
    return lambda x, y: paint(x / factor, y / factor)


for name, box in (("checkbox_normal.png", check_box((0xB8, 0xC2, 0xCC), (255, 255, 255), False)),
                  ("checkbox_hover.png", check_box(blue, (255, 255, 255), False)),
                  ("checkbox_pressed.png", check_box(blue, blue, True))):
    write_png(os.path.join(HERE, name), 48, 48, render(48, enlarged(box, 3)))
