#!/usr/bin/env python3
"""Draws the program's icons (tarvok.ico, packed_file.ico) from the shapes of
ui/qt/tarvok.svg: three sheets tied into one parcel by a band. Run it again
after changing a shape; the .ico files are kept in the repository."""
import struct
import sys
from pathlib import Path

SIZES = (16, 24, 32, 48)
SAMPLES = 4  # per pixel and axis


def colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def rounded_rect(x, y, w, h, r, fill, stroke, stroke_width):
    def inside(px, py, grow):
        left, top, right, bottom = x - grow, y - grow, x + w + grow, y + h + grow
        if px < left or px > right or py < top or py > bottom:
            return False
        radius = max(r + grow, 0)
        cx = min(max(px, left + radius), right - radius)
        cy = min(max(py, top + radius), bottom - radius)
        return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2

    def paint(px, py):
        if inside(px, py, -stroke_width / 2):
            return fill
        if inside(px, py, stroke_width / 2):
            return stroke
        return None

    return paint


def line(x1, y1, x2, y2, stroke, stroke_width):
    def paint(px, py):
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy)))
        qx, qy = x1 + t * dx, y1 + t * dy
        return stroke if (px - qx) ** 2 + (py - qy) ** 2 <= (stroke_width / 2) ** 2 else None

    return paint


BLUE, LIGHT, ORANGE, BROWN = colour("#3b5c85"), colour("#9fb3cc"), colour("#e8812f"), colour("#a8521a")
TEXT_LINES = [line(30, 22, 52, 22, LIGHT, 2), line(30, 28, 48, 28, LIGHT, 2),
              line(30, 46, 52, 46, LIGHT, 2), line(30, 52, 44, 52, LIGHT, 2)]
BAND = [rounded_rect(2, 31, 60, 9, 2, ORANGE, BROWN, 1.5),
        rounded_rect(26, 28, 12, 15, 2, colour("#f4a259"), BROWN, 1.5)]

PROGRAM = [rounded_rect(6, 10, 34, 44, 3, colour("#d9e4f2"), BLUE, 2),
           rounded_rect(15, 6, 34, 44, 3, colour("#eef3fa"), BLUE, 2),
           rounded_rect(24, 14, 34, 44, 3, colour("#ffffff"), BLUE, 2)] + TEXT_LINES + BAND
# A packed file: one sheet with the band around it.
PACKED_FILE = [rounded_rect(12, 4, 40, 56, 3, colour("#ffffff"), BLUE, 2.5),
               line(20, 14, 44, 14, LIGHT, 2.5), line(20, 21, 40, 21, LIGHT, 2.5),
               line(20, 50, 44, 50, LIGHT, 2.5),
               rounded_rect(8, 30, 48, 9, 2, ORANGE, BROWN, 1.5),
               rounded_rect(26, 27, 12, 15, 2, colour("#f4a259"), BROWN, 1.5)]


def render(shapes, size):
    """Rows of (b, g, r, a), top row first."""
    scale = 64 / size
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            total = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px = (x + (sx + 0.5) / SAMPLES) * scale
                    py = (y + (sy + 0.5) / SAMPLES) * scale
                    painted = None
                    for shape in shapes:  # later shapes lie on top
                        painted = shape(px, py) or painted
                    if painted:
                        total = [total[0] + painted[2], total[1] + painted[1],
                                 total[2] + painted[0], total[3] + 255]
            n = SAMPLES * SAMPLES
            alpha = total[3] // n
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                covered = total[3] // 255
                row.append((total[0] // covered, total[1] // covered, total[2] // covered, alpha))
        rows.append(row)
    return rows


def dib(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(p) for row in reversed(rows) for p in row)
    mask_row = ((size + 31) // 32) * 4
    mask = b"".join(
        bytes(sum((1 << (7 - b)) for b in range(8) if x * 8 + b < size and row[x * 8 + b][3] == 0)
              for x in range(mask_row)) for row in reversed(rows))
    return header + pixels + mask


def write_ico(path, shapes):
    images = [dib(render(shapes, size)) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    Path(path).write_bytes(out + b"".join(images))


if __name__ == "__main__":
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent)
    write_ico(folder / "tarvok.ico", PROGRAM)
    write_ico(folder / "packed_file.ico", PACKED_FILE)
