#!/usr/bin/env python3
"""Draws the voice chat's icons as 64x64 RGBA PNG files.

    python3 Source/Tools/Icons/make_voice_icons.py [OUTPUT_FOLDER]

The folder defaults to Example/VELMORA/assets/images/voicechat. The shapes
are signed-distance tests sampled 4x4 per pixel, so the edges are smooth;
the PNG writer needs nothing beyond zlib and struct.
"""

import math
import pathlib
import struct
import sys
import zlib

SIZE = 64
SAMPLES = 4

WHITE = (255, 255, 255)
GREY = (170, 170, 170)
DARK = (32, 32, 36)
GREEN = (46, 160, 67)
RED = (218, 54, 51)


def segment_distance(px, py, ax, ay, bx, by):
    """Distance from (px, py) to the segment from (ax, ay) to (bx, by)."""
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def disk(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def stroke(ax, ay, bx, by, width):
    return lambda x, y: segment_distance(x, y, ax, ay, bx, by) <= width / 2


def lower_arc(cx, cy, r, width):
    """The lower half of a ring: the microphone's holder."""
    return lambda x, y: y >= cy and abs(math.hypot(x - cx, y - cy) - r) <= width / 2


def right_arc(cx, cy, r, width, spread):
    """A ring's part right of its centre within `spread` radians: a sound wave."""
    def inside(x, y):
        angle = math.atan2(y - cy, x - cx)
        return abs(angle) <= spread and abs(math.hypot(x - cx, y - cy) - r) <= width / 2
    return inside


def polygon(points):
    """Even-odd test of a closed polygon."""
    def inside(x, y):
        result = False
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                result = not result
        return result
    return inside


def any_of(*shapes):
    return lambda x, y: any(shape(x, y) for shape in shapes)


def microphone():
    return any_of(
        stroke(32, 17, 32, 31, 12),        # the capsule
        lower_arc(32, 29, 12, 3.5),        # its holder
        stroke(32, 41, 32, 48, 3.5),       # the stem
        stroke(24, 48, 40, 48, 3.5),       # the base
    )


def speaker():
    return any_of(
        polygon([(10, 25), (20, 25), (32, 14), (32, 50), (20, 39), (10, 39)]),
        right_arc(34, 32, 10, 4, 0.9),
        right_arc(34, 32, 19, 4, 0.9),
    )


def render(layers):
    """Pixels from (shape, colour) layers, later ones over earlier ones."""
    rows = []
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            red = green = blue = alpha = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    colour = None
                    for shape, layer_colour in layers:
                        if shape(x, y):
                            colour = layer_colour
                    if colour is not None:
                        red += colour[0]
                        green += colour[1]
                        blue += colour[2]
                        alpha += 1.0
            if alpha == 0:
                row += bytes(4)
            else:
                # Straight alpha: the colour of the covered samples only.
                row += bytes((round(red / alpha), round(green / alpha), round(blue / alpha),
                              round(255 * alpha / SAMPLES ** 2)))
        rows.append(bytes(row))
    return rows


def png(rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    pixels = b"".join(b"\x00" + row for row in rows)             # filter 0 on every row
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) + \
        chunk(b"IEND", b"")


def main():
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "Example/VELMORA/assets/images/voicechat")
    folder.mkdir(parents=True, exist_ok=True)
    backing = disk(32, 32, 30)
    icons = {
        "mic.png": [(backing, DARK), (microphone(), WHITE)],
        "mic_active.png": [(backing, GREEN), (microphone(), WHITE)],
        "mic_muted.png": [(backing, DARK), (microphone(), GREY), (stroke(16, 16, 48, 48, 5), RED)],
        "speaker.png": [(speaker(), WHITE)],
    }
    for name, layers in icons.items():
        (folder / name).write_bytes(png(render(layers)))
        print(folder / name)


if __name__ == "__main__":
    main()
