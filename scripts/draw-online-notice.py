#!/usr/bin/env python3
"""Draws the online notice's background picture: 391 x 282, 24-bit BMP
(dist/bin/images/OnlineNotice.bmp). The window places its parts over it by fixed coordinates
(client pixels, both ends included):
  - title band y 0..24, its close mark x 369..390, y 0..19;
  - the text box's frame around (7, 30) .. (383, 255);
  - the view button, clicked in x 241..319, y 258..277, drawn inside x 245..316, y 262..273
    (an arrow: open the link), so that the window's cover hides it whole;
  - the close button, clicked in x 329..385, y 258..277, drawn inside x 333..381, y 262..273
    (a cross).
The band around the buttons is RGB(231, 243, 248): without a link the window covers the view
button with that colour, so it must match the background there.

usage: scripts/draw-online-notice.py [output]   (default: dist/bin/images/OnlineNotice.bmp)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmp24 import write_bmp  # noqa: E402

W, H = 391, 282
BAND = (231, 243, 248)          # the cover colour 16315367 as RGB
TITLE = (46, 104, 170)
TITLE_LIGHT = (86, 144, 206)
FRAME = (150, 178, 204)
WHITE = (255, 255, 255)
BUTTON = (210, 226, 240)
BUTTON_EDGE = (104, 138, 176)
MARK = (255, 255, 255)
GLYPH = (40, 70, 120)

pixels = [[BAND for _ in range(W)] for _ in range(H)]


def fill(x0, y0, x1, y1, colour):
    """Fills x0..x1, y0..y1, both ends included."""
    for y in range(max(0, y0), min(H - 1, y1) + 1):
        row = pixels[y]
        for x in range(max(0, x0), min(W - 1, x1) + 1):
            row[x] = colour


def frame(x0, y0, x1, y1, colour):
    fill(x0, y0, x1, y0, colour)
    fill(x0, y1, x1, y1, colour)
    fill(x0, y0, x0, y1, colour)
    fill(x1, y0, x1, y1, colour)


def blend(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


# Title band: a vertical gradient.
for y in range(0, 25):
    fill(0, y, W - 1, y, blend(TITLE_LIGHT, TITLE, y / 24))

# The close mark: a cross inside 369..390 x 0..19, on a slightly darker square.
fill(369, 0, 390, 19, blend(TITLE, (0, 0, 0), 0.25))
for i in range(10):
    for d in (0, 1):
        fill(374 + i + d, 5 + i, 374 + i + d, 5 + i, MARK)
        fill(384 - i + d, 5 + i, 384 - i + d, 5 + i, MARK)

# The window's outer frame and the text box's frame.
frame(0, 0, W - 1, H - 1, TITLE)
fill(6, 29, 384, 256, WHITE)
frame(6, 29, 384, 256, FRAME)


def button(x0, y0, x1, y1):
    fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, BUTTON)
    frame(x0 + 1, y0, x1 - 1, y1, BUTTON_EDGE)
    frame(x0, y0 + 1, x1, y1 - 1, BUTTON_EDGE)
    fill(x0 + 1, y0 + 1, x1 - 1, y0 + 1, WHITE)


# The view button: a right arrow in its middle.
button(245, 262, 316, 273)
cx, cy = 280, 267
fill(cx - 9, cy - 1, cx + 3, cy + 1, GLYPH)
for i in range(4):
    fill(cx + 2 + i, cy - 3 + i, cx + 2 + i, cy + 3 - i, GLYPH)

# The close button: a cross in its middle.
button(333, 262, 381, 273)
cx, cy = 357, 267
for i in range(-3, 4):
    fill(cx + i, cy + i, cx + i + 1, cy + i, GLYPH)
    fill(cx + i, cy - i, cx + i + 1, cy - i, GLYPH)


if __name__ == "__main__":
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    write_bmp(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "dist", "bin", "images", "OnlineNotice.bmp"), pixels)
