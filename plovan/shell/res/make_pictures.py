#!/usr/bin/env python3
"""Draws the program's status pictures, its icon and the about picture as
16-colour Windows bitmaps (the standard VGA palette). Run it in this folder
to make them again; the files it writes are the sources the build uses."""
import math
import struct

# The sixteen colours of the VGA palette, by the names used below.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
K, DR, DG, DY, DB, DM, DC, LG, G, R, GR, Y, B, M, C, W = range(16)


class Picture:
    def __init__(self, w, h, fill=LG):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def disc(self, cx, cy, r, fill, edge, light=None):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d <= r - 0.9:
                    self.set(x, y, fill)
                elif d <= r + 0.1:
                    self.set(x, y, edge)
        if light is not None:
            self.set(int(cx - r / 2.5), int(cy - r / 2.5), light)
            self.set(int(cx - r / 2.5) + 1, int(cy - r / 2.5), light)
            self.set(int(cx - r / 2.5), int(cy - r / 2.5) + 1, light)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.set(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def rows_4bit(self):
        stride = ((self.w * 4 + 31) // 32) * 4
        out = bytearray()
        for y in range(self.h - 1, -1, -1):
            row = bytearray()
            for x in range(0, self.w, 2):
                hi = self.px[y][x]
                lo = self.px[y][x + 1] if x + 1 < self.w else 0
                row.append(hi << 4 | lo)
            row.extend(b"\0" * (stride - len(row)))
            out.extend(row)
        return bytes(out)


def palette_bytes():
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)


def info_header(w, h, image_size, height_factor=1):
    return struct.pack("<IiiHHIIiiII", 40, w, h * height_factor, 1, 4, 0, image_size, 0, 0, 16, 16)


def write_bmp(path, pic):
    bits = pic.rows_4bit()
    head = info_header(pic.w, pic.h, len(bits)) + palette_bytes()
    offset = 14 + len(head)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(bits), 0, 0, offset))
        f.write(head + bits)


def write_ico(path, pic, transparent):
    bits = pic.rows_4bit()
    mask_stride = ((pic.w + 31) // 32) * 4
    mask = bytearray()
    for y in range(pic.h - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(pic.w):
            if pic.px[y][x] == transparent:
                row[x // 8] |= 0x80 >> (x % 8)
        mask.extend(row)
    # The colour image: transparent pixels black, as the AND mask wants.
    clear = Picture(pic.w, pic.h)
    clear.px = [[0 if c == transparent else c for c in row] for row in pic.px]
    image = info_header(pic.w, pic.h, len(bits) + len(mask), 2) + palette_bytes() + clear.rows_4bit() + bytes(mask)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1))
        f.write(struct.pack("<BBBBHHII", pic.w, pic.h, 16, 0, 1, 4, len(image), 6 + 16))
        f.write(image)


def led(fill, edge):
    p = Picture(16, 16)
    p.disc(8, 8, 6, fill, edge, W)
    return p


def server():
    p = Picture(16, 16)
    p.rect(4, 1, 11, 14, W)
    p.frame(4, 1, 11, 14, K)
    for y in (4, 7, 10):
        p.line(6, y, 9, y, G)
    p.rect(6, 12, 7, 12, GR)
    p.set(9, 12, DG)
    return p


def printer():
    p = Picture(16, 16)
    p.rect(4, 1, 11, 6, W)
    p.frame(4, 1, 11, 6, K)
    p.rect(1, 6, 14, 11, G)
    p.frame(1, 6, 14, 11, K)
    p.line(2, 7, 13, 7, W)
    p.rect(11, 8, 12, 8, GR)
    p.rect(4, 10, 11, 14, W)
    p.frame(4, 10, 11, 14, K)
    p.line(6, 12, 9, 12, G)
    return p


def transfer():
    p = Picture(16, 16)
    for i in range(5):
        p.line(4 - i, 2 + i, 4 + i, 2 + i, B)
    p.rect(3, 7, 5, 13, B)
    for i in range(5):
        p.line(11 - i, 13 - i, 11 + i, 13 - i, DR)
    p.rect(10, 2, 12, 8, DR)
    return p


def waiting():
    p = Picture(16, 16)
    p.line(4, 1, 11, 1, K)
    p.line(4, 14, 11, 14, K)
    for i in range(6):
        p.line(5 + i // 1 if False else 5 + i, 2 + i, 10 - i, 2 + i, Y if i > 2 else LG)
        p.set(5 + i, 2 + i, K)
        p.set(10 - i, 2 + i, K)
        p.set(5 + i, 13 - i, K)
        p.set(10 - i, 13 - i, K)
        if i < 4:
            p.line(6 + i, 13 - i, 9 - i, 13 - i, Y)
    return p


def done():
    p = Picture(16, 16)
    for i, (x, y) in enumerate([(2, 8), (3, 9), (4, 10), (5, 11), (6, 12)]):
        p.rect(x, y - 1, x + 1, y, DG)
    for i in range(8):
        p.rect(7 + i, 11 - i, 8 + i, 12 - i, DG)
    return p


def leds():
    p = Picture(40, 14)
    for i in range(4):
        x = 3 + 9 * i
        p.rect(x, 6, x + 5, 11, DR)
        p.frame(x, 6, x + 5, 11, G)
        p.line(x, 11, x + 5, 11, W)
        p.line(x + 5, 6, x + 5, 11, W)
        p.set(x + 2, 3, G)
        p.set(x + 3, 3, G)
    return p


def terminal(size, bg):
    """A small terminal screen with a prompt: the program's mark."""
    p = Picture(size, size, bg)
    s = size / 32.0
    def sc(v):
        return int(round(v * s))
    p.rect(sc(2), sc(3), sc(29), sc(23), LG)
    p.frame(sc(2), sc(3), sc(29), sc(23), K)
    p.line(sc(3), sc(22), sc(28), sc(22), G)
    p.line(sc(28), sc(4), sc(28), sc(22), G)
    p.rect(sc(5), sc(6), sc(26), sc(19), DB)
    # The prompt ">" and a block caret.
    p.line(sc(8), sc(9), sc(12), sc(12), Y)
    p.line(sc(8), sc(15), sc(12), sc(12), Y)
    p.line(sc(9), sc(9), sc(13), sc(12), Y)
    p.line(sc(9), sc(15), sc(13), sc(12), Y)
    p.rect(sc(15), sc(14), sc(19), sc(16), W)
    # The stand.
    p.rect(sc(12), sc(24), sc(19), sc(25), G)
    p.rect(sc(7), sc(26), sc(24), sc(28), LG)
    p.frame(sc(7), sc(26), sc(24), sc(28), K)
    return p


def main():
    write_bmp("status320.bmp", led(R, DR))
    write_bmp("status321.bmp", led(GR, DG))
    write_bmp("status322.bmp", server())
    write_bmp("status323.bmp", led(LG, G))
    write_bmp("status324.bmp", printer())
    write_bmp("status325.bmp", transfer())
    write_bmp("status326.bmp", waiting())
    write_bmp("status327.bmp", done())
    write_bmp("status328.bmp", leds())
    write_bmp("pv48.bmp", terminal(48, LG))
    write_ico("plovan.ico", terminal(32, M), M)


if __name__ == "__main__":
    main()
