#!/usr/bin/env python3
"""Generates the pictures of the common widgets (title-bar buttons, round close
button, default head, capture button, loading animation, update banner) into
resources/widgets/images. Run from the source root: tools/gen_widget_assets.py
"""
import math
import os
import struct
import zlib

OUT = "resources/widgets/images/"
SAMPLES = 4


def png(path, width, height, shade):
    """Writes an RGBA PNG; shade(u, v) gives (r, g, b, a) or None at a point in pixels."""
    rows = b""
    for y in range(height):
        row = bytearray(b"\0")
        for x in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = shade(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES)
                    if c:
                        a = c[3] / 255.0
                        acc[0] += c[0] * a
                        acc[1] += c[1] * a
                        acc[2] += c[2] * a
                        acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                row += bytes([int(acc[0] / acc[3]), int(acc[1] / acc[3]), int(acc[2] / acc[3]),
                              int(round(alpha * 255))])
            else:
                row += b"\0\0\0\0"
        rows += bytes(row)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def strokes(lines, width):
    def inside(u, v):
        return any(segment_distance(u, v, *line) <= width / 2 for line in lines)
    return inside


def square_outline(x0, y0, x1, y1, width):
    return [(x0, y0, x1, y0), (x1, y0, x1, y1), (x1, y1, x0, y1), (x0, y1, x0, y0)], width


STATES = {
    "normal": (122, 128, 135),
    "hover": (58, 110, 232),
    "pressed": (35, 80, 184),
}


def title_buttons():
    shapes = {
        "btn_min": ([(2.0, 9.5, 11.0, 9.5)], 1.4),
        "btn_max": square_outline(2.5, 2.5, 10.5, 10.5, 1.3),
        "btn_close": ([(2.5, 2.5, 10.5, 10.5), (10.5, 2.5, 2.5, 10.5)], 1.5),
    }
    lines, width = square_outline(2.5, 4.5, 8.5, 10.5, 1.3)
    back = [(4.5, 4.5, 4.5, 2.5), (4.5, 2.5, 10.5, 2.5), (10.5, 2.5, 10.5, 8.5), (10.5, 8.5, 8.5, 8.5)]
    shapes["btn_restore"] = (lines + back, width)
    for name, (lines, width) in shapes.items():
        inside = strokes(lines, width)
        for state, colour in STATES.items():
            if name == "btn_close" and state != "normal":
                colour = (224, 72, 72) if state == "hover" else (184, 44, 44)
            png(OUT + "%s_%s.png" % (name, state), 13, 13,
                lambda u, v, c=colour, f=inside: (*c, 255) if f(u, v) else None)


def round_close():
    cross = strokes([(8.0, 8.0, 16.0, 16.0), (16.0, 8.0, 8.0, 16.0)], 2.2)
    for state, colour in (("normal", (160, 165, 172)), ("pressed", (112, 117, 124))):
        def shade(u, v, c=colour):
            if math.hypot(u - 12, v - 12) > 11.5:
                return None
            return (255, 255, 255, 255) if cross(u, v) else (*c, 255)
        png(OUT + "btn_round_close_%s.png" % state, 24, 24, shade)


def default_head():
    def shade(u, v):
        head = math.hypot(u - 30, v - 24) < 11
        body = v > 38 and math.hypot((u - 30) / 20.0, (v - 60) / 20.0) < 1.0
        return (255, 255, 255, 255) if head or body else (205, 213, 223, 255)
    png(OUT + "photo_default_60.png", 60, 60, shade)


def capture_buttons():
    # Crop marks: two interlocking corners, the screen-capture sign.
    crop = strokes([(4.5, 1.5, 4.5, 13.5), (4.5, 13.5, 16.5, 13.5),
                    (1.5, 4.5, 13.5, 4.5), (13.5, 4.5, 13.5, 16.5)], 1.6)
    for state, colour in STATES.items():
        png(OUT + "personalchat_btn_cut_%s.png" % state, 18, 18,
            lambda u, v, c=colour: (*c, 255) if crop(u, v) else None)
        png(OUT + "groupchat_btn_showmember_%s.png" % state, 10, 5,
            lambda u, v, c=colour: (*c, 255) if v <= 5 - abs(u - 5) else None)


def update_banner():
    blue = (58, 110, 232)

    def shade(u, v):
        # A rounded badge with an upward arrow, then three bars of "text".
        if math.hypot(max(0, abs(u - 25) - 17), max(0, abs(v - 25) - 17)) < 6:
            arrow = (v < 25 and abs(u - 25) < (v - 11)) or (24 <= v < 38 and abs(u - 25) < 4)
            return (255, 255, 255, 255) if arrow else (*blue, 255)
        for top, length in ((12, 80), (23, 64), (34, 72)):
            if top <= v < top + 5 and 56 <= u < 56 + length:
                return (*blue, 255) if top == 12 else (160, 175, 200, 255)
        return None
    png(OUT + "logo_update_info.png", 140, 50, shade)


def gif(path, size, frames, palette):
    """An animated, looping GIF; frames are lists of palette indices, index 0 transparent."""
    def lzw(pixels):
        # Literal codes only, with a clear code often enough that the code width stays 9 bits.
        codes = []
        for i, p in enumerate(pixels):
            if i % 250 == 0:
                codes.append(256)
            codes.append(p)
        codes.append(257)
        bits, nbits, out = 0, 0, bytearray()
        for code in codes:
            bits |= code << nbits
            nbits += 9
            while nbits >= 8:
                out.append(bits & 0xFF)
                bits >>= 8
                nbits -= 8
        if nbits:
            out.append(bits & 0xFF)
        blocks = bytearray()
        for i in range(0, len(out), 255):
            part = out[i:i + 255]
            blocks += bytes([len(part)]) + part
        return bytes([8]) + bytes(blocks) + b"\0"

    table = b"".join(bytes(c) for c in palette) + b"\0\0\0" * (256 - len(palette))
    data = b"GIF89a" + struct.pack("<HHBBB", size, size, 0xF7, 0, 0) + table
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0"
    for frame in frames:
        data += b"\x21\xF9\x04\x09" + struct.pack("<H", 8) + b"\0\0"
        data += b"\x2C" + struct.pack("<HHHH", 0, 0, size, size) + b"\0" + lzw(frame)
    data += b"\x3B"
    with open(path, "wb") as out:
        out.write(data)


def loading():
    size, dots = 32, 12
    blue = (58, 110, 232)
    # Palette: 0 transparent, then the dot colour faded towards white in 12 steps.
    palette = [(255, 255, 255)] + [tuple(int(255 - (255 - c) * (k + 1) / dots) for c in blue) for k in range(dots)]
    frames = []
    for f in range(dots):
        frame = []
        for y in range(size):
            for x in range(size):
                index = 0
                for d in range(dots):
                    angle = 2 * math.pi * d / dots
                    cx, cy = 16 + 11 * math.sin(angle), 16 - 11 * math.cos(angle)
                    if math.hypot(x + 0.5 - cx, y + 0.5 - cy) < 2.6:
                        index = 1 + (d - f) % dots
                frame.append(index)
        frames.append(frame)
    gif(OUT + "loading.gif", size, frames, palette)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    title_buttons()
    round_close()
    default_head()
    capture_buttons()
    update_banner()
    loading()
