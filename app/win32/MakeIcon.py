#!/usr/bin/env python3
"""Draws the application icon, a dolmen of two standing stones and a lintel
on a strip of grass, at 32x32 and 16x16, and writes it as DolmenTweaks.ico.

    python3 app/win32/MakeIcon.py [OUTPUT]

Uses the standard library only; the output is the same on every run.
"""

import struct
import sys
from pathlib import Path

# Samples per pixel along each axis, for smooth edges.
SUPERSAMPLE = 4

# ---- Drawing ----

STONE = (134, 131, 122)
STONE_LIGHT = (170, 167, 156)
OUTLINE = (52, 50, 46)
GRASS = (78, 140, 60)
GRASS_DARK = (44, 92, 36)


def rounded_box_distance(x, y, box):
    """Signed distance from (x, y) to a rounded box (left, top, right, bottom, radius)."""
    left, top, right, bottom, radius = box
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius
    dx, dy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = (max(dx, 0.0) ** 2 + max(dy, 0.0) ** 2) ** 0.5
    return outside + min(max(dx, dy), 0.0) - radius


# Shapes from back to front in a unit square: (box, fill, edge).
SHAPES = [
    ((0.02, 0.80, 0.98, 0.96, 0.07), GRASS, GRASS_DARK),
    ((0.17, 0.34, 0.39, 0.90, 0.05), STONE, OUTLINE),
    ((0.61, 0.34, 0.83, 0.90, 0.05), STONE, OUTLINE),
    ((0.06, 0.14, 0.94, 0.38, 0.06), STONE_LIGHT, OUTLINE),
]


def sample(x, y, edge_width):
    """The colour at (x, y) in the unit square, or None where nothing is drawn."""
    for box, fill, edge in reversed(SHAPES):
        distance = rounded_box_distance(x, y, box)
        if distance <= 0:
            return edge if distance > -edge_width else fill
    return None


def render(size):
    """Rows of (r, g, b, a) pixels, top row first."""
    edge_width = 1.2 / size  # about one pixel of outline at every size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    colour = sample((px + (sx + 0.5) / SUPERSAMPLE) / size, (py + (sy + 0.5) / SUPERSAMPLE) / size,
                                    edge_width)
                    if colour is not None:
                        r, g, b = r + colour[0], g + colour[1], b + colour[2]
                        covered += 1
            if covered:
                row.append((r // covered, g // covered, b // covered, 255 * covered // SUPERSAMPLE**2))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


# ---- ICO file ----


def icon_image(size):
    """One icon image: a 32-bit BGRA bitmap with its AND mask, bottom row first."""
    rows = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def icon_file(sizes):
    """An ICO file holding one image per size."""
    images = [icon_image(size) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, image in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(images)


def main():
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("DolmenTweaks.ico")
    output.write_bytes(icon_file([32, 16]))


if __name__ == "__main__":
    main()
