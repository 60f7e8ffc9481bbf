#!/usr/bin/python3
"""Builds decfnt.ttf, the face "Plovan LineDraw", from geometry, and the C++
source that carries it scrambled inside the display library.

  make_decfnt.py OUT.ttf OUT.cpp KEY

The glyphs sit at the code points the layer's SYMBOL character set gives for
the DEC special-graphics bytes 0x5F-0x7E and the box layout 128-153, plus
"[ \\ ] ^" (bytes that keep the line-drawing bit), the space and "0" (GDI
measures a fixed face by its "0"). The cell has the proportions of the
layer's monospace face, so both fonts realised from one LOGFONT share a cell,
and box strokes run past the cell's edges so neighbouring cells join.
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UPM = 2048
ADV = 1233           # advance of every glyph
ASC, DESC = 1901, 483
TOP, BOT = ASC, -DESC
CX = ADV / 2.0
CY = (TOP + BOT) / 2.0
LW = 170             # box-drawing stroke
OVER = 80            # strokes run this far past the cell edges
FAMILY = "Plovan LineDraw"


def clockwise(points):
    area = 0.0
    for i, (x0, y0) in enumerate(points):
        x1, y1 = points[(i + 1) % len(points)]
        area += x0 * y1 - x1 * y0
    return points if area < 0 else list(reversed(points))


class Glyph:
    def __init__(self):
        self.contours = []

    def poly(self, points):
        pts = [(int(round(x)), int(round(y))) for x, y in points]
        self.contours.append(clockwise(pts))

    def rect(self, x0, y0, x1, y1):
        self.poly([(x0, y0), (x0, y1), (x1, y1), (x1, y0)])

    def line(self, x0, y0, x1, y1, w):
        # A segment of width w with square caps half a width long.
        dx, dy = x1 - x0, y1 - y0
        n = (dx * dx + dy * dy) ** 0.5 or 1.0
        ux, uy = dx / n * w / 2, dy / n * w / 2
        px, py = -uy, ux
        self.poly([(x0 - ux + px, y0 - uy + py), (x1 + ux + px, y1 + uy + py),
                   (x1 + ux - px, y1 + uy - py), (x0 - ux - px, y0 - uy - py)])

    def path(self, points, w):
        for a, b in zip(points, points[1:]):
            self.line(a[0], a[1], b[0], b[1], w)

    def draw(self, pen):
        for c in self.contours:
            pen.moveTo(c[0])
            for p in c[1:]:
                pen.lineTo(p)
            pen.closePath()


# ---- Box drawing: arms from the centre to the cell's edges --------------

def box(left=False, right=False, up=False, down=False):
    g = Glyph()
    h = LW / 2
    if left or right:
        g.rect(-OVER if left else CX - h, CY - h, ADV + OVER if right else CX + h, CY + h)
    if up or down:
        g.rect(CX - h, BOT - OVER if down else CY - h, CX + h, TOP + OVER if up else CY + h)
    return g


def scan(k):
    # Horizontal line at scan line k of a 9-line cell (5 is the centre).
    g = Glyph()
    y = TOP - (k - 0.5) * (TOP - BOT) / 9.0
    g.rect(-OVER, y - LW / 2, ADV + OVER, y + LW / 2)
    return g


# ---- Symbols and the small letters of the control pictures --------------

TEXT_W = 130         # strokes of letters and symbols


def arc(cx, cy, rx, ry, a0, a1, steps=12):
    import math
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]


# Letters on a unit box (0,0 bottom-left .. 1,1 top-right), as polylines.
LETTERS = {
    'H': [[(0, 0), (0, 1)], [(1, 0), (1, 1)], [(0, .5), (1, .5)]],
    'T': [[(0, 1), (1, 1)], [(.5, 1), (.5, 0)]],
    'F': [[(1, 1), (0, 1), (0, 0)], [(0, .5), (.7, .5)]],
    'C': [arc(.55, .5, .5, .5, 50, 310)],
    'R': [[(0, 0), (0, 1), (.75, 1), (1, .85), (1, .65), (.75, .5), (0, .5)], [(.45, .5), (1, 0)]],
    'L': [[(0, 1), (0, 0), (1, 0)]],
    'N': [[(0, 0), (0, 1), (1, 0), (1, 1)]],
    'V': [[(0, 1), (.5, 0), (1, 1)]],
}


def letter(g, ch, x0, y0, w, h):
    for stroke in LETTERS[ch]:
        g.path([(x0 + x * w, y0 + y * h) for x, y in stroke], TEXT_W)


def pair(a, b):
    # The control pictures: the first letter high on the left, the second
    # low on the right, as the VT100 shows them.
    g = Glyph()
    w, h = ADV * 0.34, (TOP - BOT) * 0.28
    letter(g, a, ADV * 0.10, CY + 40, w, h)
    letter(g, b, ADV * 0.56, CY - 40 - h, w, h)
    return g


def diamond():
    g = Glyph()
    r = ADV * 0.42
    g.poly([(CX, CY + r), (CX + r, CY), (CX, CY - r), (CX - r, CY)])
    return g


def checker():
    # A 4 x 8 checkerboard of the whole cell: shade joins shade.
    g = Glyph()
    cw, ch = ADV / 4.0, (TOP - BOT) / 8.0
    for row in range(8):
        for col in range(4):
            if (row + col) % 2 == 0:
                g.rect(col * cw, BOT + row * ch, (col + 1) * cw, BOT + (row + 1) * ch)
    return g


def degree():
    g = Glyph()
    g.path(arc(CX, TOP - 420, 200, 200, 0, 360, 16), TEXT_W)
    return g


def plus_minus():
    g = Glyph()
    g.line(CX - 380, CY + 250, CX + 380, CY + 250, TEXT_W)
    g.line(CX, CY - 120, CX, CY + 620, TEXT_W)
    g.line(CX - 380, CY - 380, CX + 380, CY - 380, TEXT_W)
    return g


def less_equal(flip):
    g = Glyph()
    sx = -1 if flip else 1
    g.path([(CX + sx * 380, CY + 520), (CX - sx * 380, CY + 220), (CX + sx * 380, CY - 80)], TEXT_W)
    g.line(CX - 380, CY - 350, CX + 380, CY - 350, TEXT_W)
    return g


def pi():
    g = Glyph()
    g.line(CX - 440, CY + 380, CX + 440, CY + 380, TEXT_W)
    g.line(CX - 230, CY + 380, CX - 260, BOT + 650, TEXT_W)
    g.path([(CX + 200, CY + 380), (CX + 200, BOT + 700), (CX + 380, BOT + 650)], TEXT_W)
    return g


def not_equal():
    g = Glyph()
    g.line(CX - 400, CY + 180, CX + 400, CY + 180, TEXT_W)
    g.line(CX - 400, CY - 180, CX + 400, CY - 180, TEXT_W)
    g.line(CX - 200, CY - 480, CX + 200, CY + 480, TEXT_W)
    return g


def pound():
    g = Glyph()
    base = 0
    g.path(arc(CX + 50, 1100, 280, 300, 20, 180) + [(CX - 230, 700), (CX - 330, base + 60)], TEXT_W)
    g.line(CX - 330, base + 60, CX + 420, base + 60, TEXT_W)
    g.line(CX - 450, 620, CX + 200, 620, TEXT_W)
    return g


def middle_dot():
    g = Glyph()
    g.rect(CX - 110, CY - 110, CX + 110, CY + 110)
    return g


def bracket(left):
    g = Glyph()
    a, b = (CX + 250, CX - 150) if left else (CX - 250, CX + 150)
    g.path([(a, 1700), (b, 1700), (b, -280), (a, -280)], TEXT_W)
    return g


def backslash():
    g = Glyph()
    g.line(CX - 400, 1600, CX + 400, -150, TEXT_W)
    return g


def caret():
    g = Glyph()
    g.path([(CX - 380, 1000), (CX, 1500), (CX + 380, 1000)], TEXT_W)
    return g


def zero():
    g = Glyph()
    g.path(arc(CX, 700, 380, 700, 0, 360, 24), TEXT_W)
    return g


# Code point -> (glyph name, builder). The code points are the ones the
# layer's SYMBOL table gives for the bytes named in the comments.
GLYPHS = {
    0x0020: ('space', Glyph),
    0x0030: ('zero', zero),
    0x005B: ('bracketleft', lambda: bracket(True)),
    0x005C: ('backslash', backslash),
    0x005D: ('bracketright', lambda: bracket(False)),
    0x005E: ('asciicircum', caret),
    0x00A0: ('nbspace', Glyph),                              # _
    0x25C6: ('diamond', diamond),                            # `
    0x2592: ('shade', checker),                              # a
    0x2409: ('ht', lambda: pair('H', 'T')),                  # b
    0x240C: ('ff', lambda: pair('F', 'F')),                  # c
    0x240D: ('cr', lambda: pair('C', 'R')),                  # d
    0x240A: ('lf', lambda: pair('L', 'F')),                  # e
    0x00B0: ('degree', degree),                              # f
    0x00B1: ('plusminus', plus_minus),                       # g
    0x2424: ('nl', lambda: pair('N', 'L')),                  # h
    0x240B: ('vt', lambda: pair('V', 'T')),                  # i
    0x2518: ('upleft', lambda: box(left=True, up=True)),     # j, 133
    0x2510: ('downleft', lambda: box(left=True, down=True)), # k, 131
    0x250C: ('downright', lambda: box(right=True, down=True)),  # l, 130
    0x2514: ('upright', lambda: box(right=True, up=True)),   # m, 132
    0x253C: ('cross', lambda: box(True, True, True, True)),  # n, 138
    0x23BA: ('scan1', lambda: scan(1)),                      # o
    0x23BB: ('scan3', lambda: scan(3)),                      # p
    0x2500: ('horizontal', lambda: box(left=True, right=True)),  # q, 128
    0x23BC: ('scan7', lambda: scan(7)),                      # r
    0x23BD: ('scan9', lambda: scan(9)),                      # s
    0x251C: ('teeright', lambda: box(right=True, up=True, down=True)),  # t, 134
    0x2524: ('teeleft', lambda: box(left=True, up=True, down=True)),    # u, 135
    0x2534: ('teeup', lambda: box(left=True, right=True, up=True)),     # v, 137
    0x252C: ('teedown', lambda: box(left=True, right=True, down=True)), # w, 136
    0x2502: ('vertical', lambda: box(up=True, down=True)),   # x, 129
    0x2264: ('lessequal', lambda: less_equal(False)),        # y, 152
    0x2265: ('greaterequal', lambda: less_equal(True)),      # z, 153
    0x03C0: ('pi', pi),                                      # {
    0x2260: ('notequal', not_equal),                         # |
    0x00A3: ('sterling', pound),                             # }
    0x00B7: ('periodcentered', middle_dot),                  # ~
}


def panose():
    p = dict.fromkeys(['bFamilyType', 'bSerifStyle', 'bWeight', 'bProportion', 'bContrast', 'bStrokeVariation',
                       'bArmStyle', 'bLetterForm', 'bMidline', 'bXHeight'], 0)
    p.update(bFamilyType=2, bProportion=9)  # Latin text, monospaced
    return p


def build_font():
    order = ['.notdef'] + [name for name, _ in GLYPHS.values()]
    fb = FontBuilder(UPM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({cp: name for cp, (name, _) in GLYPHS.items()})
    glyphs, metrics = {}, {}
    notdef = Glyph()
    notdef.path([(150, 0), (150, 1500), (ADV - 150, 1500), (ADV - 150, 0), (150, 0)], TEXT_W)
    built = {'.notdef': notdef}
    for name, make in GLYPHS.values():
        built[name] = make()
    for name in order:
        pen = TTGlyphPen(None)
        built[name].draw(pen)
        glyphs[name] = pen.glyph()
        metrics[name] = (ADV, 0)
    fb.setupGlyf(glyphs)
    for name in order:
        g = glyphs[name]
        g.recalcBounds(fb.font['glyf'])
        metrics[name] = (ADV, getattr(g, 'xMin', 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASC, descent=-DESC)
    fb.setupNameTable({'familyName': FAMILY, 'styleName': 'Regular', 'uniqueFontIdentifier': FAMILY + ' 1.0',
                       'fullName': FAMILY, 'psName': 'PlovanLineDraw', 'version': 'Version 1.0'})
    fb.setupOS2(sTypoAscender=ASC, sTypoDescender=-DESC, sTypoLineGap=0, usWinAscent=ASC, usWinDescent=DESC,
                xAvgCharWidth=ADV, achVendID='PLVN', fsType=0, panose=panose())
    fb.setupPost(isFixedPitch=1, underlinePosition=-250, underlineThickness=LW)
    # Windows picks the first matching name, so the face keeps its date fixed.
    fb.font['head'].created = fb.font['head'].modified = 0x7C25B080  # 2020-01-01
    return fb.font


def main():
    if len(sys.argv) != 4:
        sys.exit('usage: make_decfnt.py OUT.ttf OUT.cpp KEY')
    ttf_path, cpp_path, key = sys.argv[1], sys.argv[2], int(sys.argv[3], 0) & 0xFF
    font = build_font()
    font.save(ttf_path)
    data = open(ttf_path, 'rb').read()
    rows = []
    for i in range(0, len(data), 16):
        rows.append('    ' + ', '.join('0x%02X' % (b ^ key) for b in data[i:i + 16]) + ',')
    with open(cpp_path, 'w') as out:
        out.write('// Generated by display/font/make_decfnt.py: decfnt.ttf, each byte\n'
                  '// combined by exclusive-or with kDecFontKey.\n'
                  '#include "video_font.h"\n\n'
                  'const unsigned char kDecFontKey = 0x%02X;\n'
                  'const unsigned kDecFontSize = %d;\n'
                  'const unsigned char kDecFontScrambled[%d] = {\n%s\n};\n'
                  % (key, len(data), len(data), '\n'.join(rows)))


if __name__ == '__main__':
    main()
