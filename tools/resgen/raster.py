"""A small pixel canvas and a PNG writer (standard library only).

The pictures are tiny (at most 17 x 15), so everything is drawn pixel by
pixel: lines are plain Bresenham steps and curves are sampled densely and
snapped to the grid, which keeps them crisp at their real size.
"""

import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(width, height, rows, has_alpha):
    """rows: a list of height rows, each a list of width (r, g, b[, a]) tuples."""
    channels = 4 if has_alpha else 3
    colour_type = 6 if has_alpha else 2
    raw = bytearray()

    for row in rows:
        raw.append(0)  # no filter: the pictures are too small for filtering to pay

        for pixel in row:
            raw.extend(pixel[:channels])

    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    # A fixed compression level keeps the build's output the same from run to run.
    return (PNG_SIGNATURE
            + _chunk(b"IHDR", header)
            + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + _chunk(b"IEND", b""))


class Canvas:
    def __init__(self, width, height, background):
        self.width = width
        self.height = height
        self.pixels = [[tuple(background) for _ in range(width)] for _ in range(height)]

    def set(self, x, y, colour):
        x = int(round(x))
        y = int(round(y))

        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = tuple(colour)

    def get(self, x, y):
        return self.pixels[y][x]

    def fill_rect(self, x0, y0, x1, y1, colour):
        """Fills the pixels x0..x1, y0..y1, both ends included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        self.line(x0, y0, x1, y0, colour)
        self.line(x1, y0, x1, y1, colour)
        self.line(x1, y1, x0, y1, colour)
        self.line(x0, y1, x0, y0, colour)

    def line(self, x0, y0, x1, y1, colour):
        x0, y0, x1, y1 = (int(round(v)) for v in (x0, y0, x1, y1))
        dx = abs(x1 - x0)
        dy = -abs(y1 - y0)
        sx = 1 if x0 < x1 else -1
        sy = 1 if y0 < y1 else -1
        err = dx + dy

        while True:
            self.set(x0, y0, colour)

            if x0 == x1 and y0 == y1:
                return

            e2 = 2 * err

            if e2 >= dy:
                err += dy
                x0 += sx

            if e2 <= dx:
                err += dx
                y0 += sy

    def polyline(self, points, colour):
        for (xa, ya), (xb, yb) in zip(points, points[1:]):
            self.line(xa, ya, xb, yb, colour)

    def curve(self, f, x0, x1, colour):
        """Draws y = f(x) for the columns x0..x1, joining neighbouring columns
        so that steep parts stay connected."""
        points = [(x, f(x)) for x in range(x0, x1 + 1)]
        self.polyline(points, colour)

    def png(self, has_alpha):
        return encode_png(self.width, self.height, self.pixels, has_alpha)
