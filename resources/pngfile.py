"""Writes an RGBA picture as a PNG file, for the scripts that draw the compiled-in pictures."""
import struct
import zlib


def write_png(path, width, height, pixel, offset=0.5):
    """pixel(x, y) gives (r, g, b, a) at the pixel's centre (offset 0.5) or corner (offset 0);
    values are rounded and clamped to 0..255."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows += bytes(max(0, min(255, int(round(c)))) for c in pixel(x + offset, y + offset))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                  + chunk(b"IEND", b""))
