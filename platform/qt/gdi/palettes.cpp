// Logical palettes. The display is true colour: a palette only maps
// PALETTEINDEX colours and answers the nearest-colour questions.
#include "gdi_internal.h"

#include <algorithm>
#include <cstring>

using namespace gdi;

namespace {

Palette *palette(HPALETTE h) { return lookup_as<Palette>(h, Kind::Palette); }

constexpr UINT kMaxEntries = 1024;

} // namespace

extern "C" {

HPALETTE CreatePalette(const LOGPALETTE *lp)
{
    if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0 || lp->palNumEntries > kMaxEntries)
        return nullptr;
    auto pal = std::make_unique<Palette>();
    pal->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return HPALETTE(add_object(std::move(pal)));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE h, BOOL background)
{
    DC *dc = dc_of(hdc);
    Palette *pal = palette(h);
    if (!dc || !pal)
        return nullptr;
    HPALETTE old = dc->st.palette;
    dc->st.palette = h;
    ++pal->selected;
    if (Palette *o = palette(old))
        if (o->selected > 0)
            --o->selected;
    return old;
}

// Nothing changes in the system palette of a true-colour display.
UINT RealizePalette(HDC hdc) { return dc_of(hdc) ? 0 : GDI_ERROR; }

UINT GetPaletteEntries(HPALETTE h, UINT start, UINT count, LPPALETTEENTRY entries)
{
    Palette *pal = palette(h);
    if (!pal)
        return 0;
    UINT n = UINT(pal->entries.size());
    if (!entries)
        return n;
    if (start >= n)
        return 0;
    count = std::min(count, n - start);
    std::memcpy(entries, pal->entries.data() + start, count * sizeof(PALETTEENTRY));
    return count;
}

UINT SetPaletteEntries(HPALETTE h, UINT start, UINT count, const PALETTEENTRY *entries)
{
    Palette *pal = palette(h);
    if (!pal || !entries || pal->stock)
        return 0;
    UINT n = UINT(pal->entries.size());
    if (start >= n)
        return 0;
    count = std::min(count, n - start);
    std::memcpy(pal->entries.data() + start, entries, count * sizeof(PALETTEENTRY));
    return count;
}

BOOL ResizePalette(HPALETTE h, UINT count)
{
    Palette *pal = palette(h);
    if (!pal || pal->stock || count == 0 || count > kMaxEntries)
        return FALSE;
    pal->entries.resize(count, PALETTEENTRY{0, 0, 0, 0});
    return TRUE;
}

UINT GetNearestPaletteIndex(HPALETTE h, COLORREF color)
{
    Palette *pal = palette(h);
    if (!pal || pal->entries.empty())
        return CLR_INVALID;
    COLORREF c = color & 0x00FFFFFF;
    UINT best = 0;
    long bestD = -1;
    for (UINT i = 0; i < pal->entries.size(); ++i) {
        const PALETTEENTRY &e = pal->entries[i];
        long dr = long(e.peRed) - GetRValue(c), dg = long(e.peGreen) - GetGValue(c), db = long(e.peBlue) - GetBValue(c);
        long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

COLORREF GetNearestColor(HDC hdc, COLORREF color)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return CLR_INVALID;
    COLORREF c = resolve_color(dc->st, color);
    if (dc->device->is_memory()) {
        auto *bm = lookup_as<Bitmap>(dc->st.bitmap, Kind::Bitmap);
        if (bm && bm->mono())
            return rgb_from_pixel(mono_of(pixel_from_rgb(c)));
    }
    return c;
}

} // extern "C"
