// The handle table, stock objects and the calls common to all objects.
#include "gdi_internal.h"
#include "surface.h"

#include <cstring>

namespace gdi {

namespace {

struct Slot {
    std::unique_ptr<Object> obj;
    uint32_t gen = 1;
};

// Handle value: generation in bits 20-31, slot number + 1 in bits 0-19.
// Values below 1 << 20 never name an object (FillRect's COLOR_* + 1).
constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kGenMask = 0xFFF;

struct Table {
    std::vector<Slot> entries;
    std::vector<uint32_t> freeSlots;
};

Table &table()
{
    static Table t;
    return t;
}

struct Stock {
    bool made = false;
    std::array<HGDIOBJ, DEFAULT_PALETTE + 2> objects{};
    HBITMAP bitmap = nullptr;
    SysColorFn sysColor = nullptr;
};

Stock &stock_state()
{
    static Stock s;
    return s;
}

HGDIOBJ make_stock_pen(int style, COLORREF color)
{
    HGDIOBJ h = CreatePen(style, 0, color);
    lookup(h)->stock = true;
    return h;
}

HGDIOBJ make_stock_brush(int style, COLORREF color)
{
    LOGBRUSH lb{UINT(style), color, 0};
    HGDIOBJ h = CreateBrushIndirect(&lb);
    lookup(h)->stock = true;
    return h;
}

// The Windows 3.1 stock fonts at 96 dots per inch.
HGDIOBJ make_stock_font(int height, int width, int weight, BYTE charset, BYTE pitch, const char *face)
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfWeight = weight;
    lf.lfCharSet = charset;
    lf.lfPitchAndFamily = pitch;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    HGDIOBJ h = CreateFontIndirect(&lf);
    lookup(h)->stock = true;
    return h;
}

// The 20 reserved colours of the Windows palette.
const PALETTEENTRY kDefaultPalette[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

} // namespace

void *add_object(std::unique_ptr<Object> obj)
{
    Table &t = table();
    uint32_t index;
    if (!t.freeSlots.empty()) {
        index = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        if (t.entries.size() >= kIndexMask - 1)
            return nullptr;
        index = uint32_t(t.entries.size());
        t.entries.emplace_back();
    }
    Slot &s = t.entries[index];
    s.obj = std::move(obj);
    return reinterpret_cast<void *>(uintptr_t((s.gen & kGenMask) << kIndexBits | (index + 1)));
}

Object *lookup(const void *handle)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(handle);
    if (v >> 32)
        return nullptr;
    uint32_t index = uint32_t(v & kIndexMask);
    uint32_t gen = uint32_t(v >> kIndexBits);
    Table &t = table();
    if (index == 0 || index > t.entries.size())
        return nullptr;
    Slot &s = t.entries[index - 1];
    if (!s.obj || (s.gen & kGenMask) != gen)
        return nullptr;
    return s.obj.get();
}

void remove_object(const void *handle)
{
    if (!lookup(handle))
        return;
    uintptr_t v = reinterpret_cast<uintptr_t>(handle);
    uint32_t index = uint32_t(v & kIndexMask) - 1;
    Table &t = table();
    // Destroy after unlinking: a destructor may look handles up.
    std::unique_ptr<Object> gone = std::move(t.entries[index].obj);
    t.entries[index].gen = ((t.entries[index].gen + 1) & kGenMask) ? t.entries[index].gen + 1 : 1;
    t.freeSlots.push_back(index);
}

void ensure_stock()
{
    Stock &s = stock_state();
    if (s.made)
        return;
    s.made = true;
    s.objects[WHITE_BRUSH] = make_stock_brush(BS_SOLID, RGB(255, 255, 255));
    s.objects[LTGRAY_BRUSH] = make_stock_brush(BS_SOLID, RGB(192, 192, 192));
    s.objects[GRAY_BRUSH] = make_stock_brush(BS_SOLID, RGB(128, 128, 128));
    s.objects[DKGRAY_BRUSH] = make_stock_brush(BS_SOLID, RGB(64, 64, 64));
    s.objects[BLACK_BRUSH] = make_stock_brush(BS_SOLID, RGB(0, 0, 0));
    s.objects[NULL_BRUSH] = make_stock_brush(BS_NULL, 0);
    s.objects[WHITE_PEN] = make_stock_pen(PS_SOLID, RGB(255, 255, 255));
    s.objects[BLACK_PEN] = make_stock_pen(PS_SOLID, RGB(0, 0, 0));
    s.objects[NULL_PEN] = make_stock_pen(PS_NULL, 0);
    s.objects[OEM_FIXED_FONT] = make_stock_font(12, 8, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, "Terminal");
    s.objects[ANSI_FIXED_FONT] = make_stock_font(13, 8, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier");
    s.objects[ANSI_VAR_FONT] = make_stock_font(13, 0, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    s.objects[SYSTEM_FONT] = make_stock_font(16, 0, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "System");
    s.objects[DEVICE_DEFAULT_FONT] = make_stock_font(16, 0, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "System");
    s.objects[SYSTEM_FIXED_FONT] = make_stock_font(15, 8, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Fixedsys");
    {
        auto pal = std::make_unique<Palette>();
        pal->entries.assign(kDefaultPalette, kDefaultPalette + 20);
        pal->stock = true;
        s.objects[DEFAULT_PALETTE] = add_object(std::move(pal));
    }
    s.bitmap = new_bitmap(1, 1, 1);
    lookup(s.bitmap)->stock = true;
}

HGDIOBJ stock(int index)
{
    ensure_stock();
    Stock &s = stock_state();
    if (index < 0 || index >= int(s.objects.size()))
        return nullptr;
    return s.objects[index];
}

HBITMAP stock_bitmap()
{
    ensure_stock();
    return stock_state().bitmap;
}

void set_sys_color_source(SysColorFn fn) { stock_state().sysColor = fn; }
SysColorFn sys_color_source() { return stock_state().sysColor; }

} // namespace gdi

using namespace gdi;

void gdi_set_sys_color_source(DWORD (*fn)(int index)) { set_sys_color_source(fn); }

extern "C" {

HGDIOBJ GetStockObject(int index) { return stock(index); }

HPEN CreatePen(int style, int width, COLORREF color)
{
    LOGPEN lp{UINT(style), {width, 0}, color};
    return CreatePenIndirect(&lp);
}

HPEN CreatePenIndirect(const LOGPEN *pen)
{
    if (!pen || pen->lopnStyle > PS_INSIDEFRAME)
        return nullptr;
    auto p = std::make_unique<Pen>();
    p->log = *pen;
    if (p->log.lopnWidth.x < 0)
        p->log.lopnWidth.x = -p->log.lopnWidth.x;
    p->log.lopnWidth.y = 0;
    return HPEN(add_object(std::move(p)));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    LOGBRUSH lb{BS_SOLID, color, 0};
    return CreateBrushIndirect(&lb);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    LOGBRUSH lb{BS_HATCHED, color, hatch};
    return CreateBrushIndirect(&lb);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    LOGBRUSH lb{BS_PATTERN, 0, intptr_t(bitmap)};
    return CreateBrushIndirect(&lb);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH *brush)
{
    if (!brush)
        return nullptr;
    auto b = std::make_unique<Brush>();
    b->log = *brush;
    switch (brush->lbStyle) {
    case BS_SOLID:
    case BS_NULL:
        b->log.lbHatch = 0;
        break;
    case BS_HATCHED:
        if (brush->lbHatch < HS_HORIZONTAL || brush->lbHatch > HS_DIAGCROSS)
            return nullptr;
        break;
    case BS_PATTERN: {
        // The brush keeps its own copy: the bitmap may be deleted afterwards.
        auto *bm = lookup_as<Bitmap>(reinterpret_cast<void *>(brush->lbHatch), Kind::Bitmap);
        if (!bm || bm->image.isNull())
            return nullptr;
        b->log.lbColor = 0;
        b->monoTile = bm->mono();
        for (int y = 0; y < 8; ++y) {
            const uint32_t *row = reinterpret_cast<const uint32_t *>(bm->image.constScanLine(y % bm->image.height()));
            for (int x = 0; x < 8; ++x)
                b->tile[y * 8 + x] = row[x % bm->image.width()];
        }
        break;
    }
    default:
        return nullptr; // BS_INDEXED and DIB patterns are not offered
    }
    return HBRUSH(add_object(std::move(b)));
}

BOOL DeleteObject(HGDIOBJ obj)
{
    Object *o = lookup(obj);
    if (!o || o->kind == Kind::DC || o->kind == Kind::Icon)
        return FALSE;
    if (o->stock)
        return TRUE;
    if (o->selected > 0)
        return FALSE; // Windows refuses to delete an object selected into a DC
    if (o->kind == Kind::Bitmap && static_cast<Bitmap *>(o)->selectedInto)
        return FALSE;
    remove_object(obj);
    return TRUE;
}

int GetObject(HGDIOBJ obj, int size, void *out)
{
    Object *o = lookup(obj);
    if (!o || size < 0)
        return 0;
    auto give = [&](const void *data, int n) {
        if (!out)
            return n;
        int m = size < n ? size : n;
        std::memcpy(out, data, size_t(m));
        return m;
    };
    switch (o->kind) {
    case Kind::Pen:
        return give(&static_cast<Pen *>(o)->log, sizeof(LOGPEN));
    case Kind::Brush:
        return give(&static_cast<Brush *>(o)->log, sizeof(LOGBRUSH));
    case Kind::Font:
        return give(&static_cast<Font *>(o)->log, sizeof(LOGFONT));
    case Kind::Bitmap: {
        auto *bm = static_cast<Bitmap *>(o);
        BITMAP b{};
        b.bmWidth = bm->image.width();
        b.bmHeight = bm->image.height();
        b.bmWidthBytes = ((b.bmWidth * bm->bitsPixel + 15) / 16) * 2;
        b.bmPlanes = 1;
        b.bmBitsPixel = BYTE(bm->bitsPixel);
        return give(&b, sizeof(BITMAP));
    }
    case Kind::Palette: {
        WORD n = WORD(static_cast<Palette *>(o)->entries.size());
        return give(&n, sizeof(WORD));
    }
    default:
        return 0;
    }
}

BOOL UnrealizeObject(HGDIOBJ obj)
{
    Object *o = lookup(obj);
    // Brushes are aligned to the brush origin at every use; palettes map
    // colours only. Nothing is cached that would need resetting.
    return o && (o->kind == Kind::Brush || o->kind == Kind::Palette);
}

} // extern "C"
