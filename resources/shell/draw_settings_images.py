#!/usr/bin/env python3
"""Draws the pictures of the settings, update and work-bench windows as PNG files."""
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "settings", "images")


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                  + chunk(b"IEND", b""))


def rounded(w, h, r, x, y):
    cx = min(max(x, r), w - 1 - r)
    cy = min(max(y, r), h - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def icon(name, colour, mark, size=80):
    """A rounded tile in the colour with a white mark (a function of the unit square)."""
    def pixel(x, y):
        if not rounded(size, size, size // 5, x, y):
            return (0, 0, 0, 0)
        u, v = x / size, y / size
        if mark(u, v):
            return (255, 255, 255, 255)
        return colour + (255,)
    write_png(os.path.join(HERE, name), size, size, pixel)


def bars(u, v):
    return 0.25 < u < 0.75 and any(a < v < a + 0.08 for a in (0.3, 0.46, 0.62))


def circle(u, v):
    return 0.04 < (u - 0.5) ** 2 + (v - 0.5) ** 2 < 0.07


def phone(u, v):
    return 0.35 < u < 0.65 and 0.22 < v < 0.78 and not (0.4 < u < 0.6 and 0.3 < v < 0.65)


def chart(u, v):
    return any(a < u < a + 0.1 and v > b for a, b in ((0.25, 0.55), (0.45, 0.35), (0.65, 0.45))) and v < 0.75


def check(u, v):
    return abs(v - (0.55 + (u - 0.4))) < 0.06 and 0.3 < u < 0.45 or abs(v - (0.7 - (u - 0.45))) < 0.06 and 0.45 < u < 0.75


def person(u, v):
    return (u - 0.5) ** 2 + (v - 0.38) ** 2 < 0.018 or ((u - 0.5) ** 2 + (v - 0.85) ** 2 < 0.09 and v < 0.75)


def flat(name, w, h, colour, border=None):
    def pixel(x, y):
        if border and (x in (0, w - 1) or y in (0, h - 1)):
            return border + (255,)
        return colour + (255,)
    write_png(os.path.join(HERE, name), w, h, pixel)


def main():
    os.makedirs(HERE, exist_ok=True)
    icon("work_pm.png", (0xe8, 0x7a, 0x3c), chart)
    icon("work_dhhy.png", (0x3c, 0xa5, 0x5c), phone)
    icon("work_hdl.png", (0x58, 0x73, 0xb3), circle)
    icon("work_vktj.png", (0x8a, 0x5c, 0xc7), chart)
    icon("work_ydhw.png", (0x2f, 0x9b, 0xc9), bars)
    icon("work_qjgl.png", (0xd9, 0x4f, 0x5c), bars)
    icon("work_cldd.png", (0x4a, 0x7d, 0x8c), circle)
    icon("work_hysyd.png", (0xc9, 0x9a, 0x2e), bars)
    icon("work_qd.png", (0x3a, 0x8f, 0x7a), check)
    icon("logo_confirm_update.png", (0x58, 0x73, 0xb3), check, 38)
    icon("mycard_icon_head.png", (0xb8, 0xc2, 0xd3), person)
    icon("ic_work_nosel.png", (0xc5, 0xcb, 0xd6), bars, 80)
    icon("ic_work_wait.png", (0xd6, 0xdb, 0xe4), circle, 116)
    flat("update_btn_confirm_nor.png", 80, 30, (0x47, 0x62, 0x94))
    flat("update_btn_confirm_pre.png", 80, 30, (0x11, 0x35, 0x76))
    flat("update_btn_cancel_nor.png", 80, 30, (0xff, 0xff, 0xff), (0xcb, 0xd0, 0xd3))
    flat("update_btn_cancel_pre.png", 80, 30, (0xd6, 0xd6, 0xd6), (0xcb, 0xd0, 0xd3))


if __name__ == "__main__":
    main()
