// Raster operations on the pixels: binary (R2_*) and ternary (PatBlt,
// BitBlt, StretchBlt) operations, brushes as patterns, rectangle and region
// fills, single pixels.
#include "gdi_internal.h"

#include <algorithm>
#include <cstring>

namespace gdi {

namespace {

// Hatch patterns, one byte a row, bit 7 the leftmost pixel.
const uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // HS_DIAGCROSS
};

constexpr uint32_t kOpaque = 0xFF000000u;

// The operation index of a ternary ROP: its truth table, bit (P<<2 | S<<1 | D).
inline unsigned rop_index(DWORD rop) { return (rop >> 16) & 0xFF; }

bool uses_source(unsigned idx) { return ((idx >> 2) ^ idx) & 0x33; }
bool uses_pattern(unsigned idx) { return ((idx >> 4) ^ idx) & 0x0F; }

inline uint32_t rop3_generic(unsigned idx, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!((idx >> i) & 1))
            continue;
        uint32_t term = (i & 4 ? p : ~p) & (i & 2 ? s : ~s) & (i & 1 ? d : ~d);
        r |= term;
    }
    return (r & kRgbMask) | kOpaque;
}

template <class F>
void rop3_loop(Canvas &cv, const QRect &area, const uint32_t *src, int srcStride, const Paint *pat, F f)
{
    QImage &img = cv.image();
    const QRect bounded = area & cv.clipBounds;
    if (bounded.isEmpty())
        return;
    for (const QRect &c : cv.clip) {
        QRect r = c & bounded;
        if (r.isEmpty())
            continue;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uint32_t *d = reinterpret_cast<uint32_t *>(img.scanLine(y));
            const uint32_t *s = src ? src + size_t(y - area.top()) * size_t(srcStride) - area.left() : nullptr;
            for (int x = r.left(); x <= r.right(); ++x) {
                uint32_t p = pat ? pat->at(x, y) : 0;
                d[x] = f(p, s ? s[x] : 0, d[x]);
            }
        }
    }
    cv.touch(bounded);
}

uint32_t sys_color_pixel(Canvas &cv, int index)
{
    SysColorFn fn = sys_color_source();
    COLORREF c = fn ? fn(index) : RGB(192, 192, 192);
    uint32_t p = pixel_from_rgb(c);
    return cv.target.mono ? mono_of(p) : p;
}

} // namespace

Paint solid_paint(uint32_t pixel)
{
    Paint p;
    p.none = false;
    p.solid = pixel;
    return p;
}

// honourBkMode: shapes leave a hatch's gaps alone in TRANSPARENT mode;
// blits always fill them with the background colour.
Paint brush_paint_mode(Canvas &cv, HBRUSH brush, bool honourBkMode)
{
    Paint p;
    uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    if (v > 0 && v <= 32)
        return solid_paint(sys_color_pixel(cv, int(v - 1))); // COLOR_* + 1, as Windows
    auto *b = lookup_as<Brush>(brush, Kind::Brush);
    if (!b || b->log.lbStyle == BS_NULL)
        return p;
    p.none = false;
    p.anchor = cv.target.origin + QPoint(cv.dc->st.brushOrg.x, cv.dc->st.brushOrg.y);
    switch (b->log.lbStyle) {
    case BS_SOLID:
        p.solid = cv.pixel(b->log.lbColor);
        break;
    case BS_HATCHED: {
        p.tiled = true;
        uint32_t fg = cv.pixel(b->log.lbColor), bg = cv.pixel(cv.dc->st.bk);
        const uint8_t *rows = kHatch[b->log.lbHatch];
        bool transparent = honourBkMode && cv.dc->st.bkMode == TRANSPARENT;
        p.mask = transparent ? 0 : ~uint64_t(0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = (rows[y] >> (7 - x)) & 1;
                p.tile[y * 8 + x] = on ? fg : bg;
                if (on && transparent)
                    p.mask |= uint64_t(1) << (y * 8 + x);
            }
        break;
    }
    case BS_PATTERN: {
        p.tiled = true;
        // A monochrome pattern shows in the DC's text (0) and background (1) colours.
        uint32_t fg = cv.pixel(cv.dc->st.text), bg = cv.pixel(cv.dc->st.bk);
        for (int i = 0; i < 64; ++i) {
            uint32_t t = b->tile[i];
            if (b->monoTile)
                p.tile[i] = (t & kRgbMask) ? bg : fg;
            else
                p.tile[i] = cv.target.mono ? mono_of(t) : t;
        }
        break;
    }
    default:
        p.none = true;
        break;
    }
    return p;
}

Paint brush_paint(Canvas &cv, HBRUSH brush) { return brush_paint_mode(cv, brush, true); }

uint32_t apply_rop2(int rop2, uint32_t pen, uint32_t dst)
{
    switch (rop2) {
    case R2_COPYPEN:
        return pen;
    case R2_XORPEN:
        return ((pen ^ dst) & kRgbMask) | kOpaque;
    case R2_NOT:
        return (~dst & kRgbMask) | kOpaque;
    case R2_NOP:
        return dst;
    default:
        break;
    }
    // Truth table over (P << 1 | D), as the R2_ codes are numbered.
    unsigned t = unsigned(rop2 - 1) & 15;
    uint32_t r = 0;
    if (t & 1)
        r |= ~pen & ~dst;
    if (t & 2)
        r |= ~pen & dst;
    if (t & 4)
        r |= pen & ~dst;
    if (t & 8)
        r |= pen & dst;
    return (r & kRgbMask) | kOpaque;
}

void fill_rect(Canvas &cv, const QRect &area, const Paint &paint, int rop2)
{
    if (paint.none || rop2 == R2_NOP)
        return;
    QImage &img = cv.image();
    const QRect bounded = area & cv.clipBounds;
    if (bounded.isEmpty())
        return;
    bool plain = !paint.tiled && rop2 == R2_COPYPEN;
    for (const QRect &c : cv.clip) {
        QRect r = c & bounded;
        if (r.isEmpty())
            continue;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uint32_t *d = reinterpret_cast<uint32_t *>(img.scanLine(y));
            if (plain) {
                std::fill(d + r.left(), d + r.right() + 1, paint.solid);
                continue;
            }
            for (int x = r.left(); x <= r.right(); ++x)
                if (paint.covers(x, y))
                    d[x] = apply_rop2(rop2, paint.at(x, y), d[x]);
        }
    }
    cv.touch(bounded);
}

void fill_mask(Canvas &cv, const QImage &mask, QPoint pos, const Paint &paint, int rop2)
{
    if (paint.none || rop2 == R2_NOP || mask.isNull())
        return;
    QImage &img = cv.image();
    const QRect area(pos, mask.size());
    const QRect bounded = area & cv.clipBounds;
    if (bounded.isEmpty())
        return;
    for (const QRect &c : cv.clip) {
        QRect r = c & bounded;
        if (r.isEmpty())
            continue;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uint32_t *d = reinterpret_cast<uint32_t *>(img.scanLine(y));
            const uchar *m = mask.constScanLine(y - pos.y()) - pos.x();
            for (int x = r.left(); x <= r.right(); ++x)
                if (m[x] >= 128 && paint.covers(x, y))
                    d[x] = apply_rop2(rop2, paint.at(x, y), d[x]);
        }
    }
    cv.touch(bounded);
}

void rop3_rect(Canvas &cv, const QRect &area, const uint32_t *src, int srcStride, const Paint *pat, DWORD rop)
{
    unsigned idx = rop_index(rop);
    if (!src && uses_source(idx))
        return;
    if (pat && pat->none && uses_pattern(idx)) {
        // A null brush paints as nothing would: a pattern of the destination.
        pat = nullptr;
    }
    if (!pat && uses_pattern(idx))
        return;
    switch (idx) {
    case 0x00: // BLACKNESS
        rop3_loop(cv, area, nullptr, 0, nullptr, [&](uint32_t, uint32_t, uint32_t) { return cv.pixel(RGB(0, 0, 0)); });
        return;
    case 0xFF: // WHITENESS
        rop3_loop(cv, area, nullptr, 0, nullptr, [](uint32_t, uint32_t, uint32_t) { return kWhite; });
        return;
    case 0x55: // DSTINVERT
        rop3_loop(cv, area, nullptr, 0, nullptr, [](uint32_t, uint32_t, uint32_t d) { return d ^ kRgbMask; });
        return;
    case 0xCC: // SRCCOPY
        rop3_loop(cv, area, src, srcStride, nullptr, [](uint32_t, uint32_t s, uint32_t) { return s; });
        return;
    case 0xEE: // SRCPAINT
        rop3_loop(cv, area, src, srcStride, nullptr, [](uint32_t, uint32_t s, uint32_t d) { return s | d; });
        return;
    case 0x88: // SRCAND
        rop3_loop(cv, area, src, srcStride, nullptr, [](uint32_t, uint32_t s, uint32_t d) { return s & d; });
        return;
    case 0x66: // SRCINVERT
        rop3_loop(cv, area, src, srcStride, nullptr,
                  [](uint32_t, uint32_t s, uint32_t d) { return ((s ^ d) & kRgbMask) | kOpaque; });
        return;
    case 0x44: // SRCERASE
        rop3_loop(cv, area, src, srcStride, nullptr,
                  [](uint32_t, uint32_t s, uint32_t d) { return ((s & ~d) & kRgbMask) | kOpaque; });
        return;
    case 0x33: // NOTSRCCOPY
        rop3_loop(cv, area, src, srcStride, nullptr, [](uint32_t, uint32_t s, uint32_t) { return s ^ kRgbMask; });
        return;
    case 0x11: // NOTSRCERASE
        rop3_loop(cv, area, src, srcStride, nullptr,
                  [](uint32_t, uint32_t s, uint32_t d) { return (~(s | d) & kRgbMask) | kOpaque; });
        return;
    case 0xC0: // MERGECOPY
        rop3_loop(cv, area, src, srcStride, pat, [](uint32_t p, uint32_t s, uint32_t) { return p & s; });
        return;
    case 0xBB: // MERGEPAINT
        rop3_loop(cv, area, src, srcStride, nullptr,
                  [](uint32_t, uint32_t s, uint32_t d) { return ((~s | d) & kRgbMask) | kOpaque; });
        return;
    case 0xF0: // PATCOPY
        rop3_loop(cv, area, nullptr, 0, pat, [](uint32_t p, uint32_t, uint32_t) { return p; });
        return;
    case 0xFB: // PATPAINT
        rop3_loop(cv, area, src, srcStride, pat,
                  [](uint32_t p, uint32_t s, uint32_t d) { return ((p | ~s | d) & kRgbMask) | kOpaque; });
        return;
    case 0x5A: // PATINVERT
        rop3_loop(cv, area, nullptr, 0, pat,
                  [](uint32_t p, uint32_t, uint32_t d) { return ((p ^ d) & kRgbMask) | kOpaque; });
        return;
    case 0xB8: // the pattern where the source is 0, the destination where it is 1
        rop3_loop(cv, area, src, srcStride, pat, [](uint32_t p, uint32_t s, uint32_t d) {
            return (((s & d) | (~s & p)) & kRgbMask) | kOpaque;
        });
        return;
    case 0xE2: // the destination where the source is 0, the pattern where it is 1
        rop3_loop(cv, area, src, srcStride, pat, [](uint32_t p, uint32_t s, uint32_t d) {
            return (((s & p) | (~s & d)) & kRgbMask) | kOpaque;
        });
        return;
    default:
        rop3_loop(cv, area, src, srcStride, pat,
                  [idx](uint32_t p, uint32_t s, uint32_t d) { return rop3_generic(idx, p, s, d); });
        return;
    }
}

namespace {

// The source of a blit, read from the source DC into the destination's
// colour space, one pixel for each destination pixel (mirrored and
// stretched as asked). Monochrome to colour: 0 is the destination's text
// colour and 1 its background colour; colour to monochrome: the source's
// background colour is 1 and everything else 0.
struct SourceBuffer {
    std::vector<uint32_t> px;
    int width = 0, height = 0;
};

// Source indices for each destination index along one axis; shrinking
// collects the range of source pixels that fall on a destination pixel.
struct AxisMap {
    std::vector<int> first, count;
};

AxisMap axis_map(int dstLen, int srcStart, int srcLen)
{
    AxisMap m;
    int n = std::abs(dstLen), sn = std::abs(srcLen);
    m.first.resize(size_t(n));
    m.count.resize(size_t(n));
    int base = srcLen >= 0 ? srcStart : srcStart - 1;
    int dir = srcLen >= 0 ? 1 : -1;
    for (int u = 0; u < n; ++u) {
        int t = dstLen >= 0 ? u : n - 1 - u;
        long long a = (static_cast<long long>(t) * sn) / n;
        long long b = (static_cast<long long>(t + 1) * sn) / n;
        long long mid = ((2LL * t + 1) * sn) / (2LL * n);
        int cnt = int(std::max<long long>(1, b - a));
        if (sn <= n) {
            m.first[size_t(u)] = base + dir * int(mid);
            m.count[size_t(u)] = 1;
        } else {
            // The first source pixel of the run in the source's direction.
            m.first[size_t(u)] = base + dir * int(a);
            m.count[size_t(u)] = cnt * dir;
        }
    }
    return m;
}

bool read_source(Canvas &dst, HDC srcDc, const QPoint &q0, int sw, int sh, const QRect &dstRect, int dw, int dh,
                 SourceBuffer *out)
{
    Canvas src(srcDc);
    if (!src.ok)
        return false;
    const QImage &img = src.image();
    uint32_t srcBk = pixel_from_rgb(resolve_color(src.dc->st, src.dc->st.bk)) & kRgbMask;
    uint32_t dstText = dst.pixel(dst.dc->st.text), dstBk = dst.pixel(dst.dc->st.bk);
    bool monoToColour = src.target.mono && !dst.target.mono;
    bool colourToMono = !src.target.mono && dst.target.mono;
    int mode = dst.dc->st.stretchMode;

    AxisMap xs = axis_map(dw, q0.x() + src.target.origin.x(), sw);
    AxisMap ys = axis_map(dh, q0.y() + src.target.origin.y(), sh);
    out->width = dstRect.width();
    out->height = dstRect.height();
    out->px.resize(size_t(out->width) * size_t(out->height));
    const int iw = img.width(), ih = img.height();
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, iw - 1);
        y = std::clamp(y, 0, ih - 1);
        return reinterpret_cast<const uint32_t *>(img.constScanLine(y))[x];
    };
    for (int v = 0; v < out->height; ++v) {
        uint32_t *row = out->px.data() + size_t(v) * size_t(out->width);
        for (int u = 0; u < out->width; ++u) {
            uint32_t p;
            int cx = xs.count[size_t(u)], cy = ys.count[size_t(v)];
            if ((cx == 1 && cy == 1) || mode == COLORONCOLOR) {
                p = at(xs.first[size_t(u)], ys.first[size_t(v)]);
            } else {
                // Shrinking: AND (black wins) or OR (white wins) the pixels dropped.
                bool andMode = mode == BLACKONWHITE;
                p = andMode ? 0xFFFFFFFFu : kOpaque;
                int sx = cx < 0 ? -1 : 1, sy = cy < 0 ? -1 : 1;
                for (int j = 0; j < std::abs(cy); ++j)
                    for (int i = 0; i < std::abs(cx); ++i) {
                        uint32_t q = at(xs.first[size_t(u)] + sx * i, ys.first[size_t(v)] + sy * j);
                        p = andMode ? (p & q) : (p | q);
                    }
            }
            if (monoToColour)
                p = (p & kRgbMask) ? dstBk : dstText;
            else if (colourToMono)
                p = (p & kRgbMask) == srcBk ? kWhite : kBlack;
            row[u] = p | kOpaque;
        }
    }
    return true;
}

// FillRect and FrameRect draw nothing for a rectangle that is empty or
// upside down on the device (so y-up mapping modes give top > bottom).
bool inverted(const DC *dc, const RECT *rc)
{
    Mapping m = mapping_of(dc->st);
    QPoint a = m.to_device(rc->left, rc->top), b = m.to_device(rc->right, rc->bottom);
    return b.x() <= a.x() || b.y() <= a.y();
}

} // namespace

} // namespace gdi

using namespace gdi;

extern "C" {

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    if (uses_source(rop_index(rop)))
        return FALSE;
    Canvas cv(hdc);
    if (!cv.ok)
        return dc_of(hdc) != nullptr;
    QRect r = cv.to_image(device_rect(cv.dc, x, y, x + width, y + height));
    Paint pat = brush_paint_mode(cv, cv.dc->st.brush, false);
    rop3_rect(cv, r, nullptr, 0, &pat, rop);
    return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop)
{
    unsigned idx = rop_index(rop);
    if (!uses_source(idx))
        return PatBlt(dst, x, y, width, height, rop);
    Canvas cv(dst);
    DC *sdc = dc_of(src);
    if (!cv.ok || !sdc)
        return FALSE;
    Mapping dm = mapping_of(cv.dc->st), sm = mapping_of(sdc->st);
    QPoint p0 = dm.to_device(x, y), p1 = dm.to_device(x + width, y + height);
    QPoint q0 = sm.to_device(xSrc, ySrc), q1 = sm.to_device(xSrc + srcWidth, ySrc + srcHeight);
    int dw = p1.x() - p0.x(), dh = p1.y() - p0.y();
    int sw = q1.x() - q0.x(), sh = q1.y() - q0.y();
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0)
        return TRUE;
    QRect dev(std::min(p0.x(), p1.x()), std::min(p0.y(), p1.y()), std::abs(dw), std::abs(dh));
    QRect area = cv.to_image(dev);
    // Without stretching, what lies outside the source bitmap is not drawn.
    if (dw == sw && dh == sh && dw > 0 && dh > 0) {
        Canvas probe(src);
        if (!probe.ok)
            return FALSE;
        QRect srcArea(q0 + probe.target.origin, QSize(sw, sh));
        QRect inside = srcArea & probe.image().rect();
        if (inside.isEmpty())
            return TRUE;
        QPoint shift = inside.topLeft() - srcArea.topLeft();
        q0 += shift;
        area = QRect(area.topLeft() + shift, inside.size());
        dev = QRect(dev.topLeft() + shift, inside.size());
        dw = sw = inside.width();
        dh = sh = inside.height();
    }
    if ((area & cv.clipBounds).isEmpty())
        return TRUE;
    SourceBuffer buf;
    if (!read_source(cv, src, q0, sw, sh, area, dw, dh, &buf))
        return FALSE;
    Paint pat = brush_paint_mode(cv, cv.dc->st.brush, false);
    rop3_rect(cv, area, buf.px.data(), buf.width, &pat, rop);
    return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop)
{
    return StretchBlt(dst, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

int FillRect(HDC hdc, const RECT *rect, HBRUSH brush)
{
    if (!rect)
        return FALSE;
    Canvas cv(hdc);
    if (!cv.ok)
        return FALSE;
    if (inverted(cv.dc, rect))
        return TRUE;
    QRect r = cv.to_image(device_rect(cv.dc, rect->left, rect->top, rect->right, rect->bottom));
    Paint p = brush_paint_mode(cv, brush, false);
    fill_rect(cv, r, p, R2_COPYPEN);
    return TRUE;
}

int FrameRect(HDC hdc, const RECT *rect, HBRUSH brush)
{
    if (!rect)
        return FALSE;
    Canvas cv(hdc);
    if (!cv.ok)
        return FALSE;
    if (inverted(cv.dc, rect))
        return TRUE;
    QRect r = cv.to_image(device_rect(cv.dc, rect->left, rect->top, rect->right, rect->bottom));
    Mapping m = mapping_of(cv.dc->st);
    int bw = std::max(1, m.width_to_device(1)), bh = std::max(1, m.height_to_device(1));
    Paint p = brush_paint_mode(cv, brush, false);
    fill_rect(cv, QRect(r.left(), r.top(), r.width(), bh), p, R2_COPYPEN);
    fill_rect(cv, QRect(r.left(), r.bottom() + 1 - bh, r.width(), bh), p, R2_COPYPEN);
    fill_rect(cv, QRect(r.left(), r.top(), bw, r.height()), p, R2_COPYPEN);
    fill_rect(cv, QRect(r.right() + 1 - bw, r.top(), bw, r.height()), p, R2_COPYPEN);
    return TRUE;
}

void InvertRect(HDC hdc, const RECT *rect)
{
    if (!rect)
        return;
    Canvas cv(hdc);
    if (!cv.ok)
        return;
    QRect r = cv.to_image(device_rect(cv.dc, rect->left, rect->top, rect->right, rect->bottom));
    rop3_rect(cv, r, nullptr, 0, nullptr, DSTINVERT);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    Canvas cv(hdc);
    if (!cv.ok)
        return CLR_INVALID;
    QPoint p = cv.to_image(mapping_of(cv.dc->st).to_device(x, y));
    if (!cv.clip.contains(p))
        return CLR_INVALID;
    uint32_t px = cv.pixel(color);
    reinterpret_cast<uint32_t *>(cv.image().scanLine(p.y()))[p.x()] = px;
    cv.touch(QRect(p, QSize(1, 1)));
    return rgb_from_pixel(px);
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    Canvas cv(hdc);
    if (!cv.ok)
        return CLR_INVALID;
    QPoint p = cv.to_image(mapping_of(cv.dc->st).to_device(x, y));
    if (!cv.clip.contains(p))
        return CLR_INVALID;
    return rgb_from_pixel(reinterpret_cast<const uint32_t *>(cv.image().constScanLine(p.y()))[p.x()]);
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush)
{
    QRegion r;
    if (!gdi_get_region(rgn, &r))
        return FALSE;
    Canvas cv(hdc);
    if (!cv.ok)
        return FALSE;
    Paint p = brush_paint_mode(cv, brush, false);
    for (const QRect &q : logical_region_to_device(cv.dc, r))
        fill_rect(cv, cv.to_image(q), p, R2_COPYPEN);
    return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN rgn)
{
    DC *dc = dc_of(hdc);
    return dc ? FillRgn(hdc, rgn, dc->st.brush) : FALSE;
}

BOOL InvertRgn(HDC hdc, HRGN rgn)
{
    QRegion r;
    if (!gdi_get_region(rgn, &r))
        return FALSE;
    Canvas cv(hdc);
    if (!cv.ok)
        return FALSE;
    for (const QRect &q : logical_region_to_device(cv.dc, r))
        rop3_rect(cv, cv.to_image(q), nullptr, 0, nullptr, DSTINVERT);
    return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height)
{
    QRegion r;
    if (!gdi_get_region(rgn, &r) || width < 1 || height < 1)
        return FALSE;
    Canvas cv(hdc);
    if (!cv.ok)
        return FALSE;
    QRegion dev = logical_region_to_device(cv.dc, r);
    Mapping m = mapping_of(cv.dc->st);
    int w = std::max(1, m.width_to_device(width)), h = std::max(1, m.height_to_device(height));
    // The frame is what erosion by the frame's size takes away.
    QRegion inner = dev;
    for (int i = 1; i <= w; ++i)
        inner &= dev.translated(i, 0) & dev.translated(-i, 0);
    for (int j = 1; j <= h; ++j)
        inner &= dev.translated(0, j) & dev.translated(0, -j);
    Paint p = brush_paint_mode(cv, brush, false);
    for (const QRect &q : dev - inner)
        fill_rect(cv, cv.to_image(q), p, R2_COPYPEN);
    return TRUE;
}

} // extern "C"
