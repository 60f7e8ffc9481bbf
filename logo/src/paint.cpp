// The logo's palette and its painting.
//
// The mask colour is replaced in a copy of the colour table made for each
// drawing. Changing the block's own table and changing it back afterwards
// would turn every entry that was the background colour to begin with into
// the mask colour, so the picture in memory would no longer be the file.
#include "logo_internal.h"

#include <cstring>
#include <vector>

namespace {

constexpr WORD kPaletteVersion = 0x300;
constexpr DWORD kMaxColours = 256;

bool same_rgb(const RGBQUAD &q, COLORREF c)
{
    return q.rgbRed == GetRValue(c) && q.rgbGreen == GetGValue(c) && q.rgbBlue == GetBValue(c);
}

// Header and colour table as one BITMAPINFO, which StretchDIBits reads.
struct InfoCopy {
    BITMAPINFOHEADER header;
    RGBQUAD colours[kMaxColours];
};

} // namespace

HPALETTE logo_make_palette(HGLOBAL block, COLORREF backColor)
{
    LogoPicture pic;
    if (!logo_lock(block, &pic))
        return nullptr;
    DWORD colours = pic.header->biClrUsed;
    HPALETTE palette = nullptr;
    if (colours > 0 && colours <= kMaxColours) {
        std::vector<BYTE> store(sizeof(LOGPALETTE) + colours * sizeof(PALETTEENTRY));
        auto *lp = reinterpret_cast<LOGPALETTE *>(store.data());
        lp->palVersion = kPaletteVersion;
        lp->palNumEntries = WORD(colours + 1);
        lp->palPalEntry[0] = PALETTEENTRY{GetRValue(backColor), GetGValue(backColor), GetBValue(backColor), 0};
        for (DWORD i = 0; i < colours; ++i) {
            const RGBQUAD &q = pic.colours[i];
            lp->palPalEntry[i + 1] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
        }
        palette = CreatePalette(lp);
    }
    GlobalUnlock(block);
    return palette;
}

void logo_draw(HDC hdc, HGLOBAL block, HPALETTE palette, int x, int y, bool replace, COLORREF mask, COLORREF back)
{
    LogoPicture pic;
    if (!logo_lock(block, &pic))
        return;
    InfoCopy info;
    DWORD colours = pic.header->biClrUsed <= kMaxColours ? pic.header->biClrUsed : 0;
    info.header = *pic.header;
    std::memcpy(info.colours, pic.colours, colours * sizeof(RGBQUAD));
    if (replace)
        for (DWORD i = 0; i < colours; ++i)
            if (same_rgb(info.colours[i], mask))
                info.colours[i] = RGBQUAD{GetBValue(back), GetGValue(back), GetRValue(back), 0};
    HPALETTE old = nullptr;
    if (palette) {
        old = SelectPalette(hdc, palette, FALSE);
        RealizePalette(hdc);
    }
    int oldMode = SetStretchBltMode(hdc, COLORONCOLOR);
    int w = info.header.biWidth;
    int h = info.header.biHeight < 0 ? -info.header.biHeight : info.header.biHeight;
    StretchDIBits(hdc, x, y, w, h, 0, 0, w, h, pic.bits, reinterpret_cast<const BITMAPINFO *>(&info),
                  DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(hdc, oldMode);
    // The caller's DC must not keep our palette: it could not be deleted.
    if (palette)
        SelectPalette(hdc, old, FALSE);
    GlobalUnlock(block);
}

extern "C" {

EXPORT void LOGOPAINT(HWND window, HDC hdc, logoRecord *logo, int topOffset, int bottomOffset)
{
    if (!logo || !logo->pictureBlock || !hdc)
        return;
    LogoPicture pic;
    if (!logo_lock(logo->pictureBlock, &pic))
        return;
    logo->width = WORD(pic.header->biWidth);
    logo->height = WORD(pic.header->biHeight < 0 ? -pic.header->biHeight : pic.header->biHeight);
    GlobalUnlock(logo->pictureBlock);
    if (logo->logoPalette) {
        HPALETTE fresh = logo_make_palette(logo->pictureBlock, logo->backColor);
        if (fresh) {
            DeleteObject(logo->logoPalette);
            logo->logoPalette = fresh;
        }
    }
    RECT client = {0, 0, 0, 0};
    if (!GetClientRect(window, &client))
        return;
    int freeHeight = client.bottom - topOffset - bottomOffset;
    // Signed divisions: a picture larger than the area is clipped on both sides.
    int left = logo->x > 0 ? logo->x : (client.right - int(logo->width)) / 2;
    int top = (logo->y > 0 ? logo->y : (freeHeight - int(logo->height)) / 2) + topOffset;
    int saved = SaveDC(hdc);
    IntersectClipRect(hdc, 0, topOffset, client.right, client.bottom - bottomOffset);
    logo_draw(hdc, logo->pictureBlock, logo->logoPalette, left, top, true, logo->maskColor, logo->backColor);
    RestoreDC(hdc, saved);
}

} // extern "C"
