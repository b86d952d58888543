#!/usr/bin/env python3
"""Draws the images of the survey forms into qml/kelto/assets/.

- icons/nodo/schema0_small.png ... schema4_small.png: a manhole seen from above with the
  main duct running through it and 0 to 4 branch ducts;
- images/image_not_sync.png: a photo kept on the server only (a picture frame with a cloud);
- images/image_loading.png: a photo being fetched (a picture frame with a ring of dots).

Plain Python, no imaging library: every pixel is sampled 4 x 4 times against the shapes
and the coverage gives the anti-aliased colour. Run it from anywhere; it rewrites the files.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "qml", "kelto", "assets")
SAMPLES = 4


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw.extend((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def render(width, height, layers):
    """layers: (inside(x, y) -> bool, (r, g, b, a)) painted in order over a transparent ground."""
    pixels = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    c = [0.0, 0.0, 0.0, 0.0]
                    for inside, colour in layers:
                        if inside(x, y):
                            a = colour[3] / 255.0
                            c = [colour[i] * a + c[i] * (1 - a) for i in range(3)] + [a + c[3] * (1 - a)]
                    for i in range(4):
                        acc[i] += c[i]
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha <= 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(min(255, acc[i] / n / alpha))) for i in range(3))
                           + (int(round(alpha * 255)),))
        pixels.append(row)
    return pixels


# ---------------------------------------------------------------- shapes

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def ring_rect(x0, y0, x1, y1, w):
    outer, inner = rect(x0, y0, x1, y1), rect(x0 + w, y0 + w, x1 - w, y1 - w)
    return lambda x, y: outer(x, y) and not inner(x, y)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def segment(x0, y0, x1, y1, w):
    """A thick line with square ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = ((x - x0) * dx + (y - y0) * dy) / length2
        if t < 0 or t > 1:
            return False
        qx, qy = x0 + t * dx, y0 + t * dy
        return (x - qx) ** 2 + (y - qy) ** 2 <= (w / 2) ** 2

    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result

    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


# ---------------------------------------------------------------- pictures

DUCT = (90, 90, 90, 255)
BRANCH = (200, 40, 40, 255)
LID = (210, 210, 210, 255)
EDGE = (40, 40, 40, 255)


def schema(branches):
    """A 48 x 48 manhole, the main duct left to right, `branches` branch ducts."""
    size = 48
    layers = [(segment(1, 24, 47, 24, 5), DUCT)]
    # Branch ducts in a fixed order: up, down, up-right, down-left.
    stubs = [(24, 24, 24, 2), (24, 24, 24, 46), (24, 24, 44, 4), (24, 24, 4, 44)]
    for x0, y0, x1, y1 in stubs[:branches]:
        layers.append((segment(x0, y0, x1, y1, 4), BRANCH))
    layers.append((rect(13, 13, 35, 35), LID))
    layers.append((ring_rect(13, 13, 35, 35, 2.5), EDGE))
    # The lid's lifting holes.
    layers.append((union(circle(20, 24, 1.6), circle(28, 24, 1.6)), EDGE))
    return size, size, render(size, size, layers)


def frame_layers(size):
    """A picture frame with a mountain, shared by both photo placeholders."""
    m = size / 120.0
    return [
        (rect(6 * m, 18 * m, 114 * m, 102 * m), (235, 235, 235, 255)),
        (ring_rect(6 * m, 18 * m, 114 * m, 102 * m, 4 * m), (150, 150, 150, 255)),
        (polygon([(14 * m, 94 * m), (44 * m, 56 * m), (62 * m, 76 * m), (76 * m, 62 * m),
                  (106 * m, 94 * m)]), (190, 190, 190, 255)),
    ]


def not_synchronised():
    size = 120
    m = size / 120.0
    cloud = union(circle(52 * m, 50 * m, 16 * m), circle(70 * m, 44 * m, 20 * m),
                  circle(86 * m, 54 * m, 13 * m), rect(40 * m, 54 * m, 92 * m, 66 * m),
                  circle(40 * m, 56 * m, 10 * m))
    arrow = union(rect(64 * m, 58 * m, 72 * m, 80 * m),
                  polygon([(56 * m, 78 * m), (80 * m, 78 * m), (68 * m, 92 * m)]))
    layers = frame_layers(size) + [(cloud, (60, 110, 200, 255)), (arrow, (255, 255, 255, 255))]
    return size, size, render(size, size, layers)


def loading():
    size = 120
    m = size / 120.0
    layers = frame_layers(size)
    # Eight dots on a ring, fading round the circle.
    for i in range(8):
        angle = math.pi / 2 - i * math.pi / 4
        cx = 60 * m + 22 * m * math.cos(angle)
        cy = 56 * m - 22 * m * math.sin(angle)
        alpha = int(255 - i * 26)
        layers.append((circle(cx, cy, 6 * m), (60, 110, 200, alpha)))
    return size, size, render(size, size, layers)


def main():
    for n in range(5):
        w, h, px = schema(n)
        write_png(os.path.join(ASSETS, "icons", "nodo", "schema%d_small.png" % n), w, h, px)
    w, h, px = not_synchronised()
    write_png(os.path.join(ASSETS, "images", "image_not_sync.png"), w, h, px)
    w, h, px = loading()
    write_png(os.path.join(ASSETS, "images", "image_loading.png"), w, h, px)


if __name__ == "__main__":
    main()
