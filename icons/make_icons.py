#!/usr/bin/env python3
"""Draws the application icons (a sun on the console's dark tile) with the standard library only.

Writes 32x32.png, 128x128.png, 128x128@2x.png, icon.ico and icon.icns beside this script.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

BG = (8, 8, 12)
GLOW = (255, 154, 26)
# The sun's radial gradient: position (0..1 of the radius) and colour.
SUN_STOPS = [(0.0, (255, 243, 201)), (0.22, (255, 210, 122)), (0.48, (255, 179, 71)),
             (1.0, (255, 90, 43))]


def lerp(a, b, t):
    return a + (b - a) * t


def sun_colour(r):
    for (p0, c0), (p1, c1) in zip(SUN_STOPS, SUN_STOPS[1:]):
        if r <= p1:
            t = (r - p0) / (p1 - p0)
            return tuple(lerp(x, y, t) for x, y in zip(c0, c1))
    return SUN_STOPS[-1][1]


def over(dst, src, alpha):
    return tuple(lerp(d, s, alpha) for d, s in zip(dst, src))


def shade(x, y):
    """Colour and alpha of the icon at (x, y) in the unit square."""
    # Rounded tile with a corner radius of 22 %.
    corner = 0.22
    dx = max(abs(x - 0.5) - (0.5 - corner), 0.0)
    dy = max(abs(y - 0.5) - (0.5 - corner), 0.0)
    if math.hypot(dx, dy) > corner:
        return (0, 0, 0), 0.0
    colour = BG
    cx, cy, radius = 0.5, 0.52, 0.25
    d = math.hypot(x - cx, y - cy)
    # Warm glow around the sun, fading out to the tile's edge.
    if d > radius:
        glow = max(0.0, 1.0 - (d - radius) / 0.22) ** 2 * 0.55
        colour = over(colour, GLOW, glow)
        return colour, 1.0
    # Highlight offset to the upper left, as on the page's sun glyph.
    hx, hy = cx - 0.06, cy - 0.07
    r = min(1.0, math.hypot(x - hx, y - hy) / (radius * 1.25))
    return sun_colour(r), 1.0


def render(size, oversample=4):
    rows = []
    n = size * oversample
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(oversample):
                for sx in range(oversample):
                    x = (px * oversample + sx + 0.5) / n
                    y = (py * oversample + sy + 0.5) / n
                    (r, g, b), a = shade(x, y)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            count = oversample * oversample
            a = acc[3] / count
            if a > 0:
                row += bytes(round(acc[i] / acc[3]) for i in range(3))
            else:
                row += b"\0\0\0"
            row.append(round(a * 255))
        rows.append(bytes(row))
    return rows


def png(rows, size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    """An ICO holding PNG images (allowed since Windows Vista)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    return header + entries + blobs


def icns(images):
    """An ICNS holding PNG images under their size codes."""
    codes = {32: b"icp5", 64: b"icp6", 128: b"ic07", 256: b"ic08", 512: b"ic09"}
    body = b"".join(codes[s] + struct.pack(">I", len(d) + 8) + d for s, d in images if s in codes)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def main():
    made = {}
    for size in (16, 32, 48, 64, 128, 256, 512):
        made[size] = png(render(size, 4 if size <= 256 else 2), size)
    outputs = {
        "32x32.png": made[32],
        "128x128.png": made[128],
        "128x128@2x.png": made[256],
        "icon.ico": ico([(s, made[s]) for s in (16, 32, 48, 64, 128, 256)]),
        "icon.icns": icns([(s, made[s]) for s in (32, 64, 128, 256, 512)]),
    }
    for name, data in outputs.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
