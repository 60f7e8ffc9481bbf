#!/usr/bin/env python3
"""Writes Ferrix's pictures: the status bar's connection pictures (490 no
client, 491 a client) and the program icon. Run once; the files are kept."""
import struct

def bmp24(path, rows):
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = b''
    for row in reversed(rows):
        line = b''.join(bytes((b, g, r)) for (r, g, b) in row)
        pixels += line + b'\0' * (stride - len(line))
    header = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 14 + 40 + len(pixels), 0, 0, 54) + header + pixels)

def ico32(path, rows):
    h, w = len(rows), len(rows[0])
    xor = b''.join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((w + 31) // 32) * 4
    mask = b'\0' * (mask_stride * h)
    header = struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    with open(path, 'wb') as f:
        f.write(struct.pack('<HHH', 0, 1, 1))
        f.write(struct.pack('<BBBBHHII', w, h, 0, 0, 1, 32, len(image), 22))
        f.write(image)

GREY = (192, 192, 192)
DARK = (64, 64, 64)

def plug(fill):
    rows = []
    for y in range(16):
        row = []
        for x in range(16):
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            row.append(DARK if 25 <= d < 42 else fill if d < 25 else GREY)
        rows.append(row)
    return rows

bmp24('idle.bmp', plug(GREY))
bmp24('connected.bmp', plug((0, 176, 0)))

icon = []
for y in range(32):
    row = []
    for x in range(32):
        frame = 3 <= x <= 28 and 3 <= y <= 28
        edge = frame and (x in (3, 28) or y in (3, 28))
        letter = (9 <= x <= 12 and 8 <= y <= 24) or (9 <= x <= 22 and 8 <= y <= 11) or (9 <= x <= 19 and 15 <= y <= 17)
        if edge:
            row.append((0, 0, 0, 255))
        elif letter:
            row.append((0, 0, 160, 255))
        elif frame:
            row.append((255, 255, 255, 255))
        else:
            row.append((0, 0, 0, 0))
    icon.append(row)
ico32('ferrix.ico', icon)
