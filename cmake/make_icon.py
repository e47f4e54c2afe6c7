#!/usr/bin/env python3
"""Draws the application icon and writes it as a .ico file.

The artwork: a sharp bright dot (the point of attention) inside a soft ring
that fades outwards, on a deep blue disc. Every size is drawn from the same
geometry with 4x4 supersampling, as a 32-bit image with alpha.
usage: make_icon.py OUT.ico
"""
import math
import struct
import sys

SIZES = [16, 20, 24, 32, 40, 48, 64, 128, 256]


def pixel(u, v):
    """Colour (r, g, b, a) in 0..1 at a point of the unit square."""
    x, y = u - 0.5, v - 0.5
    r = math.hypot(x, y)
    if r > 0.48:
        return (0.0, 0.0, 0.0, 0.0)
    # Disc: deep blue, a little lighter towards the top.
    t = 0.5 - y
    base = (0.07 + 0.05 * t, 0.13 + 0.10 * t, 0.30 + 0.18 * t)
    # Soft halo around the centre, like the blur clearing around the mouse.
    halo = math.exp(-((r - 0.16) ** 2) / 0.004) * 0.55
    core = 1.0 if r < 0.085 else max(0.0, 1.0 - (r - 0.085) / 0.02)
    col = [base[i] + halo * (0.55, 0.80, 1.0)[i] for i in range(3)]
    col = [c * (1 - core) + core * w for c, w in zip(col, (1.0, 0.97, 0.88))]
    return (min(col[0], 1.0), min(col[1], 1.0), min(col[2], 1.0), 1.0)


def render(size):
    rows = []
    ss = 4
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(ss):
                for sx in range(ss):
                    r, g, b, a = pixel((px + (sx + 0.5) / ss) / size, (py + (sy + 0.5) / ss) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = ss * ss
            a = acc[3] / n
            if a > 0:
                rgb = [acc[i] / acc[3] for i in range(3)]
            else:
                rgb = [0.0, 0.0, 0.0]
            row.append(tuple(int(round(c * 255)) for c in rgb) + (int(round(a * 255)),))
        rows.append(row)
    return rows


def dib(size):
    rows = render(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = bytearray()
    for row in reversed(rows):  # bottom-up
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    and_mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        and_mask += bits
    return header + bytes(xor) + bytes(and_mask)


def main():
    images = [dib(s) for s in SIZES]
    out = bytearray(struct.pack('<HHH', 0, 1, len(SIZES)))
    offset = 6 + 16 * len(SIZES)
    for s, img in zip(SIZES, images):
        dim = 0 if s >= 256 else s
        out += struct.pack('<BBBBHHII', dim, dim, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    for img in images:
        out += img
    with open(sys.argv[1], 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
