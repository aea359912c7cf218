#!/usr/bin/env python3
"""Draws the quick-order bar's button picture: six 38 x 13 images side by side in one 24-bit BMP
(dist/bin/images/QuickDeal.bmp). Each image is the button's label in an 11-pixel hand-drawn face,
buy labels red and sell labels green, on magenta (255, 0, 255), which the bar draws transparent.
Button order: 买开, 卖开, 买平今, 卖平今, 买平, 卖平 (open, close today, close; buy then sell).

usage: scripts/draw-quickdeal-images.py [output]   (default: dist/bin/images/QuickDeal.bmp)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmp24 import write_bmp  # noqa: E402

WIDTH, HEIGHT, COUNT = 38, 13, 6
KEY = (255, 0, 255)
BUY = (200, 0, 0)
SELL = (0, 128, 0)

GLYPHS = {
    "buy": [
        ".########..",
        "........#..",
        "..#....#...",
        "...#..#....",
        ".....#.....",
        "###########",
        ".....#.....",
        "....#.#....",
        "...#...#...",
        "..#.....#..",
        "##.......##",
    ],
    "sell": [
        ".....#.....",
        ".#########.",
        ".....#.....",
        ".########..",
        "........#..",
        "..#...#....",
        "###########",
        ".....#.....",
        "...##.##...",
        ".##.....##.",
        "#.........#",
    ],
    "open": [
        ".#########.",
        "...#...#...",
        "...#...#...",
        "...#...#...",
        "###########",
        "...#...#...",
        "...#...#...",
        "..#....#...",
        "..#....#...",
        ".#.....#...",
        "#......#...",
    ],
    "close": [
        ".#########.",
        ".....#.....",
        ".#...#...#.",
        "..#..#..#..",
        "...#.#.#...",
        "###########",
        ".....#.....",
        ".....#.....",
        ".....#.....",
        ".....#.....",
        ".....#.....",
    ],
    "today": [
        ".....#.....",
        "....#.#....",
        "...#...#...",
        "..#.....#..",
        "##.......##",
        "...#####...",
        "...........",
        ".#########.",
        "........#..",
        ".......#...",
        "......#....",
    ],
}

LABELS = [
    ("buy", "open"), ("sell", "open"),
    ("buy", "close", "today"), ("sell", "close", "today"),
    ("buy", "close"), ("sell", "close"),
]


def draw():
    pixels = [[KEY] * (WIDTH * COUNT) for _ in range(HEIGHT)]
    for index, label in enumerate(LABELS):
        colour = BUY if label[0] == "buy" else SELL
        gap = 2 if len(label) == 2 else 1
        span = len(label) * 11 + (len(label) - 1) * gap
        x = index * WIDTH + (WIDTH - span) // 2
        for name in label:
            for row, line in enumerate(GLYPHS[name]):
                for column, mark in enumerate(line):
                    if mark == "#":
                        pixels[1 + row][x + column] = colour
            x += 11 + gap
    return pixels


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "dist", "bin", "images", "QuickDeal.bmp")
    write_bmp(path, draw())


if __name__ == "__main__":
    main()
