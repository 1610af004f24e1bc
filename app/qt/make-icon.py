#!/usr/bin/env python3
"""Draws the program's icon, a dolmen at sunset: two standing stones under a
lintel on a grassy mound. Writes icons/<N>x<N>/dolmen-tweaks.png beside this
script for every size the desktop entry installs. Standard library only, so the
PNGs can be made anew anywhere:

    python3 app/qt/make-icon.py
"""

import math
import os
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
CANVAS = 256.0  # the drawing's own units

# ---- Colours (r, g, b) ----
SKY_TOP = (38, 62, 112)
SKY_BOTTOM = (236, 150, 92)
SUN = (250, 214, 110)
GRASS = (72, 112, 52)
GRASS_EDGE = (96, 140, 66)
STONE = (136, 140, 148)
STONE_DARK = (104, 108, 116)
LINTEL = (150, 154, 162)
LINTEL_TOP = (186, 190, 196)
OUTLINE = (46, 48, 54)

# ---- Shapes, in canvas units ----
LEFT_STONE = [(60, 206), (66, 104), (102, 96), (108, 206)]
LEFT_SHADE = [(88, 206), (94, 99), (102, 96), (108, 206)]
RIGHT_STONE = [(150, 206), (156, 98), (192, 104), (198, 206)]
RIGHT_SHADE = [(178, 206), (182, 102), (192, 104), (198, 206)]
LINTEL_SLAB = [(36, 104), (46, 72), (212, 64), (224, 96), (132, 110)]
LINTEL_FACE = [(46, 72), (212, 64), (216, 76), (48, 84)]
OUTLINE_WIDTH = 5.0


def inside_polygon(x, y, points):
    """True when (x, y) lies inside the polygon (even-odd rule)."""
    inside = False
    count = len(points)
    for i in range(count):
        x1, y1 = points[i]
        x2, y2 = points[(i + 1) % count]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def edge_distance(x, y, points):
    """Distance from (x, y) to the nearest edge of the polygon."""
    best = float("inf")
    count = len(points)
    for i in range(count):
        x1, y1 = points[i]
        x2, y2 = points[(i + 1) % count]
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(x - x1 - t * dx, y - y1 - t * dy))
    return best


def inside_rounded_square(x, y, left, top, right, bottom, radius):
    """True when (x, y) lies inside the rounded rectangle."""
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def stone(x, y, body, shade, colour):
    """The colour of a stone at (x, y), or None outside it."""
    if edge_distance(x, y, body) <= OUTLINE_WIDTH / 2:
        return OUTLINE
    if inside_polygon(x, y, body):
        return STONE_DARK if inside_polygon(x, y, shade) else colour
    return None


def colour_at(x, y):
    """The colour of the drawing at canvas point (x, y), or None (transparent)."""
    if not inside_rounded_square(x, y, 8, 8, 248, 248, 44):
        return None
    # Lintel over the stones, stones over the mound, mound over sun and sky.
    if edge_distance(x, y, LINTEL_SLAB) <= OUTLINE_WIDTH / 2:
        return OUTLINE
    if inside_polygon(x, y, LINTEL_SLAB):
        return LINTEL_TOP if inside_polygon(x, y, LINTEL_FACE) else LINTEL
    for body, shade in ((LEFT_STONE, LEFT_SHADE), (RIGHT_STONE, RIGHT_SHADE)):
        found = stone(x, y, body, shade, STONE)
        if found:
            return found
    mound = 196 + ((x - 128) / 150.0) ** 2 * 40
    if y >= mound:
        return GRASS_EDGE if y < mound + 6 else GRASS
    if (x - 128) ** 2 + (y - 170) ** 2 <= 40 * 40:
        return SUN
    return mix(SKY_TOP, SKY_BOTTOM, max(0.0, min(1.0, (y - 8) / 200.0)))


def render(size):
    """RGBA rows of the icon at size pixels, each pixel sampled n x n times."""
    samples = 4 if size <= 64 else 3
    scale = CANVAS / size
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) * scale, (py + (sy + 0.5) / samples) * scale)
                    if c:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            n = samples * samples
            if a:
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(size, rows):
    """A PNG file of RGBA rows."""

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for size in SIZES:
        folder = os.path.join(here, "icons", "%dx%d" % (size, size))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "dolmen-tweaks.png"), "wb") as file:
            file.write(png(size, render(size)))


if __name__ == "__main__":
    main()
