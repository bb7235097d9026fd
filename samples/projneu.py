#!/usr/bin/env python3
"""Draws the picture of the new-project wizard, samples/workdir/DBK/ProjNeu.BMP
(a 24-bit Windows bitmap): a plan sheet with parcels and a street over a
landscape. Run it in samples/ after changing the picture."""
import os
import struct

W, H = 172, 140


def lerp(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def draw():
    px = [[(0, 0, 0)] * W for _ in range(H)]
    for y in range(H):
        for x in range(W):
            if y < 80:
                px[y][x] = lerp((170, 205, 240), (225, 240, 252), y / 80)
            else:
                px[y][x] = lerp((120, 180, 90), (80, 140, 60), (y - 80) / 60)
    # a hill line
    for x in range(W):
        top = 80 - int(10 * (1 - ((x - 60) / 80) ** 2)) if 0 < x < 140 else 80
        for y in range(top, 80):
            px[y][x] = (110, 170, 85)

    def rect(x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(H, y1)):
            for x in range(max(0, x0), min(W, x1)):
                px[y][x] = c

    def line(x0, y0, x1, y1, c, w=1):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            x = round(x0 + (x1 - x0) * i / n)
            y = round(y0 + (y1 - y0) * i / n)
            rect(x - w // 2, y - w // 2, x - w // 2 + w, y - w // 2 + w, c)

    # the sheet with its shadow
    rect(30, 22, 150, 122, (90, 100, 110))
    rect(26, 18, 146, 118, (252, 252, 248))
    blue = (30, 90, 170)
    line(26, 18, 145, 18, (60, 70, 80))
    line(26, 117, 145, 117, (60, 70, 80))
    line(26, 18, 26, 117, (60, 70, 80))
    line(145, 18, 145, 117, (60, 70, 80))
    # a street and parcels
    rect(30, 62, 142, 70, (215, 215, 215))
    line(30, 62, 141, 62, blue)
    line(30, 69, 141, 69, blue)
    for x in (50, 74, 98, 122):
        line(x, 24, x, 61, blue)
        line(x, 70, x, 112, blue)
    line(32, 24, 140, 24, blue)
    line(32, 112, 140, 112, blue)
    # building areas
    for x0, y0 in ((36, 34), (60, 40), (84, 32), (108, 38), (36, 80), (84, 84), (128, 78)):
        rect(x0, y0, x0 + 9, y0 + 12, (200, 60, 50))
    # a green area
    rect(99, 72, 121, 110, (150, 200, 120))
    # the pencil
    line(120, 130, 160, 92, (240, 190, 40), 5)
    line(117, 133, 120, 130, (60, 40, 20), 3)
    return px


def write(path, px):
    row = (W * 3 + 3) & ~3
    data = bytearray()
    for y in range(H - 1, -1, -1):
        line = bytearray()
        for r, g, b in px[y]:
            line += bytes((b, g, r))
        data += line + b"\0" * (row - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write(os.path.join(here, "workdir", "DBK", "ProjNeu.BMP"), draw())
