#!/usr/bin/env python3
"""Draws the canvas's two hand cursors (open and grabbing) and writes them as 32 x 32 .cur files.

The shapes are unions of rounded boxes and capsules, filled white with a dark outline and anti-aliased edges by
4 x 4 supersampling. Run it from this folder after changing a shape; the .cur files are committed.
"""
import math
import struct

SIZE = 32
SAMPLES = 4
HOTSPOT = (16, 16)


def capsule(px, py, ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy or 1.0)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy)) - r


def rounded_box(px, py, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r


def open_hand(x, y):
    d = rounded_box(x, y, 8.5, 14.5, 24.5, 27.5, 4.5)
    for cx, top in ((10.6, 7.0), (14.5, 4.0), (18.4, 5.0), (22.3, 8.5)):
        d = min(d, capsule(x, y, cx, top, cx, 17.0, 1.9))
    return min(d, capsule(x, y, 9.5, 21.5, 4.5, 15.5, 2.0))


def grabbing_hand(x, y):
    d = rounded_box(x, y, 8.5, 14.0, 24.5, 27.5, 4.5)
    for cx in (10.6, 14.5, 18.4, 22.3):
        d = min(d, capsule(x, y, cx, 12.0, cx, 16.0, 1.9))
    return min(d, capsule(x, y, 9.5, 20.0, 7.5, 16.5, 2.0))


def render(shape):
    """Rows top to bottom of (b, g, r, a)."""
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            cover = ink = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    d = shape(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    if d < 0.6:
                        cover += 1
                        if d > -0.9:
                            ink += 1
            n = SAMPLES * SAMPLES
            a = cover / n
            if a == 0:
                row.append((0, 0, 0, 0))
                continue
            # Dark where the outline covers the pixel, white inside; colour straight, not premultiplied.
            grey = round(255 * (1 - ink / cover)) if cover else 0
            grey = max(grey, 24) if ink else 255
            row.append((grey, grey, grey, round(255 * a)))
        rows.append(row)
    return rows


def cur_bytes(rows):
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(p) for row in reversed(rows) for p in row)
    mask_row = (SIZE + 31) // 32 * 4
    mask = b""
    for row in reversed(rows):
        bits = 0
        for x, p in enumerate(row):
            if p[3] == 0:
                bits |= 1 << (mask_row * 8 - 1 - x)
        mask += bits.to_bytes(mask_row, "big")
    image = header + pixels + mask
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, HOTSPOT[0], HOTSPOT[1], len(image), 6 + 16)
    return directory + entry + image


for name, shape in (("hand_open.cur", open_hand), ("hand_grab.cur", grabbing_hand)):
    with open(name, "wb") as f:
        f.write(cur_bytes(render(shape)))
