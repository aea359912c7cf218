#!/usr/bin/env python3
"""Draws the login dialog's top band: 420 x 60, 24-bit BMP (dist/bin/logo.bmp), which the dialog
shows at its top edge over its whole width. A deep blue band with the program's name in block
letters on the left and a small candlestick chart with its moving average on the right.

usage: scripts/draw-login-logo.py [output]   (default: dist/bin/logo.bmp)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmp24 import write_bmp  # noqa: E402

W, H = 420, 60
TOP = (24, 58, 112)
BOTTOM = (8, 24, 56)
LETTER = (236, 244, 252)
LETTER_SHADE = (70, 110, 170)
RISE = (232, 64, 56)
FALL = (40, 196, 120)
AVERAGE = (250, 210, 80)
GRID = (40, 78, 136)
RULE = (120, 170, 230)

pixels = [[(0, 0, 0)] * W for _ in range(H)]


def blend(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def fill(x0, y0, x1, y1, colour):
    """Fills x0..x1, y0..y1, both ends included, clipped to the picture."""
    for y in range(max(0, y0), min(H - 1, y1) + 1):
        row = pixels[y]
        for x in range(max(0, x0), min(W - 1, x1) + 1):
            row[x] = colour


for y in range(H):
    fill(0, y, W - 1, y, blend(TOP, BOTTOM, y / (H - 1)))

# A thin rule along the bottom edge, brighter in the middle.
for x in range(W):
    fill(x, H - 2, x, H - 2, blend(BOTTOM, RULE, 1 - abs(x - W / 2) / (W / 2)))

# Block letters, 5 x 7 cells of 4 pixels, with a one-pixel shade below and right.
FONT = {
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
}
CELL = 4


def letter(ch, x0, y0):
    for r, bits in enumerate(FONT[ch]):
        for c, bit in enumerate(bits):
            if bit == "1":
                x, y = x0 + c * CELL, y0 + r * CELL
                fill(x + 1, y + 1, x + CELL, y + CELL, LETTER_SHADE)
    for r, bits in enumerate(FONT[ch]):
        for c, bit in enumerate(bits):
            if bit == "1":
                x, y = x0 + c * CELL, y0 + r * CELL
                fill(x, y, x + CELL - 1, y + CELL - 1, LETTER)


x = 22
for ch in "ZUVO":
    letter(ch, x, 16)
    x += 6 * CELL + 2

# The chart: a faint grid, twelve candles and their average.
left, right, top, bottom = 250, 404, 10, 50
for gy in (top, (top + bottom) // 2, bottom):
    for gx in range(left, right + 1, 3):
        fill(gx, gy, gx, gy, GRID)
closes = [30, 27, 29, 24, 25, 21, 23, 19, 20, 16, 18, 14]
opens = [33, 30, 26, 28, 23, 26, 20, 23, 18, 21, 15, 18]
averages = []
for i, (o, c) in enumerate(zip(opens, closes)):
    cx = left + 6 + i * 13
    high, low = min(o, c) - 3, max(o, c) + 3
    colour = RISE if c < o else FALL   # rows grow downwards: a smaller row is a higher price
    fill(cx, high, cx, low, colour)
    fill(cx - 3, min(o, c), cx + 3, max(o, c), colour)
    window = closes[max(0, i - 2): i + 1]
    averages.append((cx, sum(window) / len(window)))
for (x0, y0), (x1, y1) in zip(averages, averages[1:]):
    for x in range(x0, x1 + 1):
        y = int(round(y0 + (y1 - y0) * (x - x0) / (x1 - x0)))
        fill(x, y, x, y, AVERAGE)


if __name__ == "__main__":
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    write_bmp(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "dist", "bin", "logo.bmp"), pixels)
