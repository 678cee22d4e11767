#!/usr/bin/env python3
"""Generates the small compiled-in assets the core uses: the conversation icons
(resources/images/chat_*.png), the location marker of location links
(resources/images/location_icon.png) and the notification sound
(resources/lang/tap.wav). Run from the source root: tools/gen_core_assets.py
"""
import math
import struct
import wave
import zlib


def png(path, size, pixel):
    rows = b""
    for y in range(size):
        rows += b"\0" + b"".join(bytes(pixel(x + 0.5, y + 0.5)) for x in range(size))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def disc(colour, size, mark):
    """A filled disc with a white mark drawn by mark(u, v) on coordinates -1..1."""
    r = size / 2.0

    def pixel(x, y):
        u, v = (x - r) / r, (y - r) / r
        d = math.hypot(u, v)
        alpha = max(0.0, min(1.0, (1.0 - d) * r))
        if alpha == 0.0:
            return (0, 0, 0, 0)
        c = (255, 255, 255) if mark(u, v) else colour
        return (*c, int(round(alpha * 255)))

    return pixel


def person(u, v):
    return math.hypot(u, v + 0.25) < 0.22 or (v > 0.1 and v < 0.55 and abs(u) < 0.55 - (v - 0.1) * 0.3)


def group(u, v):
    return person((u + 0.28) * 1.3, v * 1.3) or person((u - 0.28) * 1.3, v * 1.3)


def broadcast(u, v):
    return (abs(u) < 0.5 and abs(v) < 0.12) or (abs(u + 0.1) < 0.12 and abs(v) < 0.45)


def megaphone(u, v):
    return -0.45 < u < 0.45 and abs(v) < 0.15 + (u + 0.45) * 0.3


def notice(u, v):
    return (abs(u) < 0.4 and abs(v) < 0.45) and not (abs(u) < 0.28 and abs(v) < 0.33 and int((v + 0.33) * 6) % 2)


ICONS = {
    "chat_persional.png": ((64, 142, 232), person),
    "chat_group.png": ((54, 178, 120), group),
    "chat_qunfa.png": ((240, 150, 40), broadcast),
    "chat_gonghao.png": ((120, 100, 220), megaphone),
    "chat_tongzhi.png": ((230, 80, 80), notice),
}


def location(x, y):
    # A map pin: a disc on top of a point.
    size = 16.0
    u, v = x / size, y / size
    in_head = math.hypot(u - 0.5, v - 0.38) < 0.3
    in_tail = 0.38 <= v < 0.95 and abs(u - 0.5) < 0.3 * (0.95 - v) / 0.57
    if math.hypot(u - 0.5, v - 0.38) < 0.11:
        return (255, 255, 255, 255)
    return (226, 60, 50, 255) if in_head or in_tail else (0, 0, 0, 0)


def tap(path):
    rate = 22050
    frames = b"".join(
        struct.pack("<h", int(12000 * math.exp(-i / (rate * 0.012)) * math.sin(2 * math.pi * 1400 * i / rate)))
        for i in range(int(rate * 0.08)))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(frames)


if __name__ == "__main__":
    for name, (colour, mark) in ICONS.items():
        png("resources/images/" + name, 40, disc(colour, 40, mark))
    png("resources/images/location_icon.png", 16, location)
    tap("resources/lang/tap.wav")
