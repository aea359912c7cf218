#!/usr/bin/env python3
"""Draws the default skin of the main window's top bar: dist/bin/skin/default/.

Writes skin.ini (GBK, CRLF) and six 24-bit BMP files: the bar's left and right corner pictures
and the minimize, maximize, restore and close buttons. The bar fills the space between the
corners with a gradient from the left corner's last column to the right corner's first one, so
both edges are drawn in the bar's base colours. Run it from anywhere; the output is committed.

    python3 tools/skin-art/draw_default_skin.py [<output folder>]
"""
import os
import struct
import sys

BAR_HEIGHT = 25
LEFT_WIDTH = 132
RIGHT_WIDTH = 112
BUTTON = 17   # the system buttons are square


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


class Picture:
    def __init__(self, width, height, colour=(0, 0, 0)):
        self.width = width
        self.height = height
        self.rows = [[colour] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = colour

    def get(self, x, y):
        return self.rows[y][x]

    def fill(self, left, top, right, bottom, colour):
        for y in range(top, bottom):
            for x in range(left, right):
                self.set(x, y, colour)

    def blend(self, x, y, colour, alpha):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = mix(self.rows[y][x], colour, alpha)

    def save(self, path):
        stride = (self.width * 3 + 3) & ~3
        pixels = bytearray()
        for row in reversed(self.rows):   # bottom-up rows
            line = bytearray()
            for r, g, b in row:
                line += bytes((b, g, r))
            line += b"\0" * (stride - len(line))
            pixels += line
        header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(pixels),
                           2835, 2835, 0, 0)
        with open(path, "wb") as out:
            out.write(header + info + pixels)


# The bar's vertical shading: a light rim on top, deep blue in the middle, a dark line below.
TOP = (70, 112, 170)
MIDDLE = (24, 52, 98)
BOTTOM = (14, 30, 60)
RIGHT_TOP = (52, 88, 140)
RIGHT_MIDDLE = (30, 62, 110)


def shade(y, top, middle):
    if y == BAR_HEIGHT - 1:
        return BOTTOM
    return mix(top, middle, min(1.0, y / (BAR_HEIGHT * 0.6)))


def left_corner():
    pic = Picture(LEFT_WIDTH, BAR_HEIGHT)
    for y in range(BAR_HEIGHT):
        base = shade(y, TOP, MIDDLE)
        for x in range(LEFT_WIDTH):
            # A slightly brighter field under the mark, fading into the bar's base colour.
            glow = max(0.0, 1.0 - x / 24.0) * 0.35
            pic.set(x, y, mix(base, (120, 160, 215), glow) if y < BAR_HEIGHT - 1 else BOTTOM)
    # The mark in the first 20 pixels (a double click there closes the window): a rising bar
    # chart of three columns inside a round plate.
    cx, cy, radius = 10, 12, 8
    for y in range(BAR_HEIGHT):
        for x in range(20):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if d <= radius - 0.5:
                pic.set(x, y, (232, 176, 40))
            elif d <= radius + 0.5:
                pic.blend(x, y, (232, 176, 40), radius + 0.5 - d)
    for i, height in enumerate((4, 7, 10)):
        left = 5 + i * 4
        pic.fill(left, 17 - height, left + 3, 17, (150, 24, 24))
    return pic


def right_corner():
    pic = Picture(RIGHT_WIDTH, BAR_HEIGHT)
    for y in range(BAR_HEIGHT):
        for x in range(RIGHT_WIDTH):
            pic.set(x, y, shade(y, RIGHT_TOP, RIGHT_MIDDLE))
    # A soft dark slope where the buttons sit (the right 3 x 17 + 8 pixels).
    start = RIGHT_WIDTH - 3 * BUTTON - 8
    for y in range(BAR_HEIGHT - 1):
        for x in range(start, RIGHT_WIDTH):
            t = min(1.0, (x - start) / 10.0) * 0.45
            pic.blend(x, y, (10, 22, 46), t)
    return pic


def button(draw_glyph, face=(44, 78, 128), rim=(120, 156, 204)):
    pic = Picture(BUTTON, BUTTON, face)
    for y in range(BUTTON):
        for x in range(BUTTON):
            pic.set(x, y, mix((70, 108, 160), face, y / (BUTTON - 1)))
    for i in range(BUTTON):
        pic.set(i, 0, rim)
        pic.set(0, i, rim)
        pic.set(i, BUTTON - 1, (16, 30, 56))
        pic.set(BUTTON - 1, i, (16, 30, 56))
    draw_glyph(pic)
    return pic


WHITE = (240, 244, 250)


def glyph_minimize(pic):
    pic.fill(4, 11, 13, 13, WHITE)


def glyph_maximize(pic):
    pic.fill(4, 4, 13, 6, WHITE)
    pic.fill(4, 6, 5, 13, WHITE)
    pic.fill(12, 6, 13, 13, WHITE)
    pic.fill(4, 12, 13, 13, WHITE)


def glyph_restore(pic):
    # Two overlapping windows.
    pic.fill(6, 3, 14, 5, WHITE)
    pic.fill(13, 5, 14, 10, WHITE)
    pic.fill(3, 6, 11, 8, WHITE)
    pic.fill(3, 8, 4, 14, WHITE)
    pic.fill(10, 8, 11, 14, WHITE)
    pic.fill(3, 13, 11, 14, WHITE)


def glyph_close(pic):
    for i in range(9):
        for dx in (0, 1):
            pic.set(4 + i + dx, 4 + i, WHITE)
            pic.set(12 - i + dx, 4 + i, WHITE)


SKIN_INI = """[Color]
MenuText=15790320
HotBackground=15128749
CtrlBorder=6566400
CaptionText=4259839
Background=16777215
Border=12566463

[Font]
Name=宋体
Size=12

[CaptionFont]
Name=隶书
Size=16
Style=1
"""


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.join(here, "..", "..", "dist", "bin", "skin", "default")
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else default_out)
    os.makedirs(out, exist_ok=True)
    left_corner().save(os.path.join(out, "lefttop.bmp"))
    right_corner().save(os.path.join(out, "righttop.bmp"))
    button(glyph_minimize).save(os.path.join(out, "minnormal.bmp"))
    button(glyph_maximize).save(os.path.join(out, "maxnormal.bmp"))
    button(glyph_restore).save(os.path.join(out, "restorenormal.bmp"))
    button(glyph_close, face=(150, 40, 36), rim=(214, 120, 110)).save(
        os.path.join(out, "closenormal.bmp"))
    with open(os.path.join(out, "skin.ini"), "wb") as ini:
        ini.write(SKIN_INI.replace("\n", "\r\n").encode("gbk"))


if __name__ == "__main__":
    main()
