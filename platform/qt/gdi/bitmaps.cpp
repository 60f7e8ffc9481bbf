// Bitmaps: device-dependent bitmaps and their bits, device-independent
// bitmaps (1, 4, 8, 16, 24 and 32 bits a pixel, BI_RGB, both row orders),
// bitmap resources and PNG output.
#include "gdi_internal.h"
#include "win/resource.h"

#include <algorithm>
#include <cstring>

namespace gdi {

namespace {

// The colours of 4-bit device bitmaps: the 16 colours of VGA.
const uint32_t kVga16[16] = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};

// The colours of 8-bit device bitmaps: a 6 x 6 x 6 cube, then a grey ramp.
const std::array<uint32_t, 256> &table256()
{
    static const std::array<uint32_t, 256> t = [] {
        std::array<uint32_t, 256> a{};
        for (int i = 0; i < 216; ++i) {
            int r = i / 36, g = (i / 6) % 6, b = i % 6;
            a[size_t(i)] = 0xFF000000u | uint32_t(r * 51) << 16 | uint32_t(g * 51) << 8 | uint32_t(b * 51);
        }
        for (int i = 216; i < 256; ++i) {
            uint32_t v = uint32_t((i - 216) * 255 / 39);
            a[size_t(i)] = 0xFF000000u | v << 16 | v << 8 | v;
        }
        return a;
    }();
    return t;
}

int nearest(const uint32_t *table, int n, uint32_t p)
{
    int best = 0;
    long bestD = -1;
    for (int i = 0; i < n; ++i) {
        long dr = long((p >> 16) & 0xFF) - long((table[i] >> 16) & 0xFF);
        long dg = long((p >> 8) & 0xFF) - long((table[i] >> 8) & 0xFF);
        long db = long(p & 0xFF) - long(table[i] & 0xFF);
        long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

bool valid_depth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

// One row of packed pixels to 32-bit pixels; table for the indexed depths.
void decode_row(const uint8_t *in, int w, int bpp, const uint32_t *table, int tableSize, uint32_t *out)
{
    auto colour = [&](unsigned i) { return int(i) < tableSize ? table[i] : kBlack; };
    for (int x = 0; x < w; ++x) {
        switch (bpp) {
        case 1:
            out[x] = colour((in[x >> 3] >> (7 - (x & 7))) & 1);
            break;
        case 4:
            out[x] = colour((in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
            break;
        case 8:
            out[x] = colour(in[x]);
            break;
        case 16: {
            unsigned v = in[2 * x] | unsigned(in[2 * x + 1]) << 8; // 5-5-5
            unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            out[x] = 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
            break;
        }
        case 24:
            out[x] = 0xFF000000u | uint32_t(in[3 * x + 2]) << 16 | uint32_t(in[3 * x + 1]) << 8 | in[3 * x];
            break;
        default:
            out[x] = 0xFF000000u | uint32_t(in[4 * x + 2]) << 16 | uint32_t(in[4 * x + 1]) << 8 | in[4 * x];
            break;
        }
    }
}

void encode_row(const uint32_t *px, int w, int bpp, const uint32_t *table, int tableSize, uint8_t *out, int bytes)
{
    std::memset(out, 0, size_t(bytes));
    for (int x = 0; x < w; ++x) {
        uint32_t p = px[x];
        switch (bpp) {
        case 1:
            if (table ? nearest(table, tableSize, p) : (mono_of(p) == kWhite))
                out[x >> 3] |= uint8_t(0x80 >> (x & 7));
            break;
        case 4:
            out[x >> 1] |= uint8_t(nearest(table, tableSize, p) << ((x & 1) ? 0 : 4));
            break;
        case 8:
            out[x] = uint8_t(nearest(table, tableSize, p));
            break;
        case 16: {
            unsigned v = (((p >> 19) & 31) << 10) | (((p >> 11) & 31) << 5) | ((p >> 3) & 31);
            out[2 * x] = uint8_t(v);
            out[2 * x + 1] = uint8_t(v >> 8);
            break;
        }
        case 24:
            out[3 * x] = uint8_t(p);
            out[3 * x + 1] = uint8_t(p >> 8);
            out[3 * x + 2] = uint8_t(p >> 16);
            break;
        default:
            out[4 * x] = uint8_t(p);
            out[4 * x + 1] = uint8_t(p >> 8);
            out[4 * x + 2] = uint8_t(p >> 16);
            out[4 * x + 3] = 0;
            break;
        }
    }
}

// Colours of a device bitmap's indexed depths.
void ddb_table(int bpp, const uint32_t **table, int *n)
{
    static const uint32_t mono[2] = {kBlack, kWhite};
    switch (bpp) {
    case 1:
        *table = mono;
        *n = 2;
        break;
    case 4:
        *table = kVga16;
        *n = 16;
        break;
    case 8:
        *table = table256().data();
        *n = 256;
        break;
    default:
        *table = nullptr;
        *n = 0;
        break;
    }
}

int ddb_stride(int w, int bpp) { return ((w * bpp + 15) / 16) * 2; }

Bitmap *bitmap(HBITMAP h) { return lookup_as<Bitmap>(h, Kind::Bitmap); }

// The colour table of a DIB as pixels.
std::vector<uint32_t> dib_colours(const BITMAPINFO *info, UINT usage, const DcState *st, int colours)
{
    std::vector<uint32_t> table(static_cast<size_t>(colours));
    const uint8_t *base = reinterpret_cast<const uint8_t *>(info) + info->bmiHeader.biSize;
    bool core = info->bmiHeader.biSize == sizeof(BITMAPCOREHEADER);
    for (int i = 0; i < colours; ++i) {
        if (usage == DIB_PAL_COLORS) {
            WORD idx;
            std::memcpy(&idx, base + 2 * i, 2);
            DcState fallback;
            const DcState &s = st ? *st : fallback;
            HPALETTE pal = s.palette ? s.palette : HPALETTE(stock(DEFAULT_PALETTE));
            DcState tmp = s;
            tmp.palette = pal;
            table[size_t(i)] = pixel_from_rgb(resolve_color(tmp, PALETTEINDEX(idx)));
        } else if (core) {
            const uint8_t *e = base + 3 * i;
            table[size_t(i)] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        } else {
            const uint8_t *e = base + 4 * i;
            table[size_t(i)] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
    }
    return table;
}

// A DIB whose colour table is exactly black and white makes a monochrome bitmap.
bool dib_is_mono(const BITMAPINFO *info, UINT usage)
{
    int w, h, bpp, comp, colours;
    if (!dib_header(info, &w, &h, &bpp, &comp, &colours) || bpp != 1 || usage != DIB_RGB_COLORS)
        return false;
    std::vector<uint32_t> t = dib_colours(info, usage, nullptr, colours);
    return colours == 2 && t[0] == kBlack && t[1] == kWhite;
}

// Decodes lines [first, first + count) in storage order into the bitmap's
// image, whose top-down rows they become.
int write_dib_rows(Bitmap *bm, const BITMAPINFO *info, const void *bits, UINT usage, const DcState *st, int first,
                   int count)
{
    int w, h, bpp, comp, colours;
    if (!dib_header(info, &w, &h, &bpp, &comp, &colours) || !bits)
        return 0;
    int height = std::abs(h);
    if (first < 0 || first >= height)
        return 0;
    count = std::min(count, height - first);
    std::vector<uint32_t> table = dib_colours(info, usage, st, colours);
    int stride = dib_stride(w, bpp);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    int cols = std::min(w, bm->image.width());
    for (int i = 0; i < count; ++i) {
        int k = first + i;
        int y = h > 0 ? height - 1 - k : k;
        if (y >= bm->image.height())
            continue;
        decode_row(static_cast<const uint8_t *>(bits) + size_t(i) * size_t(stride), w, bpp, table.data(),
                   int(table.size()), row.data());
        uint32_t *dst = reinterpret_cast<uint32_t *>(bm->image.scanLine(y));
        for (int x = 0; x < cols; ++x)
            dst[x] = bm->mono() ? mono_of(row[size_t(x)]) : row[size_t(x)];
    }
    return count;
}

HBITMAP bitmap_from_dib(const BITMAPINFO *info, const void *bits, UINT usage, const DcState *st, bool mono)
{
    int w, h, bpp, comp, colours;
    if (!dib_header(info, &w, &h, &bpp, &comp, &colours))
        return nullptr;
    HBITMAP hb = new_bitmap(w, std::abs(h), mono ? 1 : 32);
    if (!hb)
        return nullptr;
    if (bits)
        write_dib_rows(bitmap(hb), info, bits, usage, st, 0, std::abs(h));
    return hb;
}

// Draws a DIB through a temporary memory DC so that every blit rule holds.
int blit_dib(HDC hdc, int x, int y, int w, int h, int xSrc, int ySrcTop, int srcW, int srcH, HBITMAP hb,
             DWORD rop)
{
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, hb);
    BOOL ok = StretchBlt(hdc, x, y, w, h, mem, xSrc, ySrcTop, srcW, srcH, rop);
    SelectObject(mem, old);
    DeleteDC(mem);
    return ok;
}

} // namespace

bool dib_header(const BITMAPINFO *info, int *width, int *height, int *bitCount, int *compression, int *colors)
{
    if (!info)
        return false;
    const BITMAPINFOHEADER &bi = info->bmiHeader;
    if (bi.biSize == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, info, sizeof core);
        *width = core.bcWidth;
        *height = core.bcHeight;
        *bitCount = core.bcBitCount;
        *compression = BI_RGB;
        *colors = core.bcBitCount <= 8 ? 1 << core.bcBitCount : 0;
    } else if (bi.biSize >= sizeof(BITMAPINFOHEADER)) {
        *width = bi.biWidth;
        *height = bi.biHeight;
        *bitCount = bi.biBitCount;
        *compression = int(bi.biCompression);
        *colors = bi.biClrUsed ? int(bi.biClrUsed) : (bi.biBitCount <= 8 ? 1 << bi.biBitCount : 0);
        if (bi.biBitCount <= 8 && *colors > (1 << bi.biBitCount))
            return false;
    } else {
        return false;
    }
    // Compressed bitmaps are not read: refused rather than shown wrong.
    return *width > 0 && *height != 0 && *width <= 32767 && std::abs(*height) <= 32767 && valid_depth(*bitCount) &&
           *compression == BI_RGB && *colors >= 0 && *colors <= 256;
}

HBITMAP new_bitmap(int width, int height, int bitsPixel)
{
    if (width < 0 || height < 0 || !valid_depth(bitsPixel))
        return nullptr;
    if (width == 0 || height == 0) {
        width = height = 1; // Windows gives a 1 x 1 monochrome bitmap
        bitsPixel = 1;
    }
    if (static_cast<long long>(width) * height > (1LL << 27))
        return nullptr;
    auto bm = std::make_unique<Bitmap>();
    bm->image = QImage(width, height, QImage::Format_RGB32);
    if (bm->image.isNull())
        return nullptr;
    bm->image.fill(kBlack);
    bm->bitsPixel = bitsPixel;
    return HBITMAP(add_object(std::move(bm)));
}

} // namespace gdi

using namespace gdi;

const QImage *gdi_bitmap_image(HBITMAP h)
{
    Bitmap *bm = bitmap(h);
    return bm ? &bm->image : nullptr;
}

extern "C" {

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void *bits)
{
    if (planes != 1) {
        // Planar colour bitmaps: only the plane count times depth matters.
        bitsPixel *= planes;
    }
    HBITMAP h = new_bitmap(width, height, int(bitsPixel));
    if (h && bits)
        SetBitmapBits(h, DWORD(ddb_stride(width, int(bitsPixel)) * height), bits);
    return h;
}

HBITMAP CreateBitmapIndirect(const BITMAP *bm)
{
    if (!bm)
        return nullptr;
    return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return nullptr;
    // A memory DC makes bitmaps like the one selected into it: monochrome
    // while it still holds its first 1 x 1 bitmap.
    int bpp = 32;
    if (dc->device->is_memory()) {
        Bitmap *sel = bitmap(dc->st.bitmap);
        if (!sel || sel->mono())
            bpp = 1;
    }
    return new_bitmap(width, height, bpp);
}

LONG GetBitmapBits(HBITMAP h, LONG size, void *bits)
{
    Bitmap *bm = bitmap(h);
    if (!bm || size < 0 || !bits)
        return 0;
    int w = bm->image.width(), stride = ddb_stride(w, bm->bitsPixel);
    const uint32_t *table;
    int n;
    ddb_table(bm->bitsPixel, &table, &n);
    std::vector<uint8_t> row(static_cast<size_t>(stride));
    LONG done = 0;
    for (int y = 0; y < bm->image.height() && done < size; ++y) {
        encode_row(reinterpret_cast<const uint32_t *>(bm->image.constScanLine(y)), w, bm->bitsPixel,
                   bm->bitsPixel == 1 ? nullptr : table, n, row.data(), stride);
        LONG m = std::min<LONG>(stride, size - done);
        std::memcpy(static_cast<uint8_t *>(bits) + done, row.data(), size_t(m));
        done += m;
    }
    return done;
}

LONG SetBitmapBits(HBITMAP h, DWORD size, const void *bits)
{
    Bitmap *bm = bitmap(h);
    if (!bm || !bits)
        return 0;
    int w = bm->image.width(), stride = ddb_stride(w, bm->bitsPixel);
    const uint32_t *table;
    int n;
    ddb_table(bm->bitsPixel, &table, &n);
    LONG done = 0;
    for (int y = 0; y < bm->image.height() && DWORD(done + stride) <= size; ++y) {
        decode_row(static_cast<const uint8_t *>(bits) + done, w, bm->bitsPixel, table, n,
                   reinterpret_cast<uint32_t *>(bm->image.scanLine(y)));
        done += stride;
    }
    return done;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER *header, DWORD init, const void *bits,
                       const BITMAPINFO *info, UINT usage)
{
    if (!header || header->biWidth <= 0 || header->biHeight == 0)
        return nullptr;
    DC *dc = dc_of(hdc);
    if (hdc && !dc)
        return nullptr;
    bool mono;
    if (dc && dc->device->is_memory()) {
        Bitmap *sel = bitmap(dc->st.bitmap);
        mono = !sel || sel->mono(); // compatible with the DC, as Windows
    } else {
        mono = info && (init & CBM_INIT) && dib_is_mono(info, usage);
    }
    HBITMAP hb = new_bitmap(header->biWidth, std::abs(header->biHeight), mono ? 1 : 32);
    if (!hb)
        return nullptr;
    if ((init & CBM_INIT) && bits && info) {
        int lines = std::abs(header->biHeight);
        if (write_dib_rows(bitmap(hb), info, bits, usage, dc ? &dc->st : nullptr, 0, lines) == 0) {
            DeleteObject(hb);
            return nullptr;
        }
    }
    return hb;
}

int SetDIBits(HDC hdc, HBITMAP h, UINT startScan, UINT scanLines, const void *bits, const BITMAPINFO *info,
              UINT usage)
{
    Bitmap *bm = bitmap(h);
    DC *dc = dc_of(hdc);
    if (!bm || !bits || !info)
        return 0;
    return write_dib_rows(bm, info, bits, usage, dc ? &dc->st : nullptr, int(startScan), int(scanLines));
}

int GetDIBits(HDC hdc, HBITMAP h, UINT startScan, UINT scanLines, void *bits, BITMAPINFO *info, UINT usage)
{
    Bitmap *bm = bitmap(h);
    if (!bm || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    BITMAPINFOHEADER &bi = info->bmiHeader;
    int w = bm->image.width(), height = bm->image.height();
    if (bi.biBitCount == 0) {
        // Only the format of the bitmap is asked for.
        bi.biWidth = w;
        bi.biHeight = height;
        bi.biPlanes = 1;
        bi.biBitCount = WORD(bm->bitsPixel);
        bi.biCompression = BI_RGB;
        bi.biSizeImage = DWORD(dib_stride(w, bm->bitsPixel) * height);
        return height;
    }
    if (!valid_depth(bi.biBitCount))
        return 0;
    int bpp = bi.biBitCount;
    bool topDown = bi.biHeight < 0;
    bi.biWidth = w;
    bi.biHeight = topDown ? -height : height;
    bi.biPlanes = 1;
    bi.biCompression = BI_RGB;
    int stride = dib_stride(w, bpp);
    bi.biSizeImage = DWORD(stride * height);
    bi.biClrUsed = 0;
    const uint32_t *table = nullptr;
    int n = 0;
    ddb_table(bpp, &table, &n);
    if (bpp <= 8) {
        uint8_t *base = reinterpret_cast<uint8_t *>(info) + bi.biSize;
        for (int i = 0; i < n; ++i) {
            if (usage == DIB_PAL_COLORS) {
                WORD idx = WORD(i);
                std::memcpy(base + 2 * i, &idx, 2);
            } else {
                RGBQUAD q{uint8_t(table[i]), uint8_t(table[i] >> 8), uint8_t(table[i] >> 16), 0};
                std::memcpy(base + 4 * i, &q, 4);
            }
        }
    }
    if (!bits)
        return height;
    if (int(startScan) >= height)
        return 0;
    int count = std::min(int(scanLines), height - int(startScan));
    for (int i = 0; i < count; ++i) {
        int k = int(startScan) + i;
        int y = topDown ? k : height - 1 - k;
        encode_row(reinterpret_cast<const uint32_t *>(bm->image.constScanLine(y)), w, bpp,
                   bpp == 1 && bm->mono() ? nullptr : table, n, static_cast<uint8_t *>(bits) + size_t(i) * size_t(stride),
                   stride);
    }
    return count;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc, UINT startScan,
                      UINT scanLines, const void *bits, const BITMAPINFO *info, UINT usage)
{
    DC *dc = dc_of(hdc);
    int w, h, bpp, comp, colours;
    if (!dc || !bits || !dib_header(info, &w, &h, &bpp, &comp, &colours) || width <= 0 || height <= 0)
        return 0;
    int total = std::abs(h);
    int first = int(startScan), count = std::min(int(scanLines), total - first);
    if (first < 0 || count <= 0)
        return 0;
    // The band as a bitmap of its own, in top-down order.
    HBITMAP band = new_bitmap(w, count, 32);
    if (!band)
        return 0;
    Bitmap *bm = bitmap(band);
    // Decode the band's rows as if it were a DIB of exactly those rows.
    std::vector<uint32_t> table = dib_colours(info, usage, &dc->st, colours);
    int stride = dib_stride(w, bpp);
    for (int i = 0; i < count; ++i) {
        int yy = h > 0 ? count - 1 - i : i;
        decode_row(static_cast<const uint8_t *>(bits) + size_t(i) * size_t(stride), w, bpp, table.data(),
                   int(table.size()), reinterpret_cast<uint32_t *>(bm->image.scanLine(yy)));
    }
    // Source rows in top-down terms of the whole DIB, then of the band.
    int srcTop = h > 0 ? total - ySrc - height : ySrc;
    int bandTop = h > 0 ? total - first - count : first;
    int top = std::max(srcTop, bandTop), bottom = std::min(srcTop + height, bandTop + count);
    if (bottom > top) {
        Mapping m = mapping_of(dc->st);
        QPoint p = m.to_device(x, y);
        QPoint lp = m.to_logical(p.x(), p.y() + (top - srcTop));
        // Device-sized: no scaling by the mapping mode.
        QPoint lp2 = m.to_logical(p.x() + width, p.y() + (bottom - srcTop));
        blit_dib(hdc, lp.x(), lp.y(), lp2.x() - lp.x(), lp2.y() - lp.y(), xSrc, top - bandTop, width, bottom - top,
                 band, SRCCOPY);
    }
    DeleteObject(band);
    return count;
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                  const void *bits, const BITMAPINFO *info, UINT usage, DWORD rop)
{
    DC *dc = dc_of(hdc);
    int w, h, bpp, comp, colours;
    if (!dc || !bits || !dib_header(info, &w, &h, &bpp, &comp, &colours))
        return 0;
    HBITMAP hb = bitmap_from_dib(info, bits, usage, &dc->st, false);
    if (!hb)
        return 0;
    // Bottom-up DIBs count source rows from the bottom.
    int top = h > 0 ? std::abs(h) - ySrc - srcHeight : ySrc;
    BOOL ok = blit_dib(hdc, x, y, width, height, xSrc, top, srcWidth, srcHeight, hb, rop);
    DeleteObject(hb);
    return ok ? std::abs(srcHeight) : 0;
}

HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name)
{
    if (!instance || !name)
        return nullptr; // the display driver's own bitmaps are not offered
    DWORD size = 0;
    const void *data = LayerFindResourceData(instance, name, RT_BITMAP, &size);
    if (!data || size < sizeof(BITMAPCOREHEADER))
        return nullptr;
    // A packed DIB: header, colour table, bits; check it all lies inside.
    const auto *info = static_cast<const BITMAPINFO *>(data);
    DWORD hsize;
    std::memcpy(&hsize, data, 4);
    if (hsize > size)
        return nullptr;
    int w, h, bpp, comp, colours;
    if (!dib_header(info, &w, &h, &bpp, &comp, &colours))
        return nullptr;
    size_t entry = hsize == sizeof(BITMAPCOREHEADER) ? 3 : 4;
    size_t offset = hsize + size_t(colours) * entry;
    size_t need = offset + size_t(dib_stride(w, bpp)) * size_t(std::abs(h));
    if (need > size)
        return nullptr;
    const uint8_t *bits = static_cast<const uint8_t *>(data) + offset;
    return bitmap_from_dib(info, bits, DIB_RGB_COLORS, nullptr, dib_is_mono(info, DIB_RGB_COLORS));
}

BOOL LayerSaveBitmapPng(HBITMAP h, LPCSTR path)
{
    if (!path)
        return FALSE;
    if (Bitmap *bm = bitmap(h))
        return bm->image.save(QString::fromLocal8Bit(path), "PNG");
    // A DC: what it draws on.
    if (dc_of(reinterpret_cast<HDC>(h))) {
        Canvas cv(reinterpret_cast<HDC>(h));
        if (!cv.ok)
            return FALSE;
        QRect area = cv.clipBounds.isEmpty() ? cv.image().rect() : cv.target.visible.boundingRect();
        return cv.image().copy(area).save(QString::fromLocal8Bit(path), "PNG");
    }
    return FALSE;
}

} // extern "C"
