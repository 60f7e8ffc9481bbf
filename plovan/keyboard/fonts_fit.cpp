// The largest size of a face whose cells fit a window (ScreenReSize 2).
#include "colours.h"

namespace {

const int kSmallestHeight = 6;
const int kLargestHeight = 72;

// Cell size of a face at one height, as the layer makes it.
bool measure(HDC dc, const LOGFONT *lf, int *cellW, int *cellH)
{
    HFONT font = CreateFontIndirect(lf);
    if (!font)
        return false;
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)font);
    TEXTMETRIC tm;
    BOOL ok = GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteObject((HGDIOBJ)font);
    if (!ok)
        return false;
    *cellW = tm.tmAveCharWidth;
    *cellH = tm.tmHeight;
    return true;
}

} // namespace

int colours_fit_font(const LOGFONT *face, int cols, int rows, int width, int height, LOGFONT *font)
{
    if (!face || !font || cols <= 0 || rows <= 0 || width <= 0 || height <= 0)
        return 0;
    HDC dc = GetDC(nullptr);
    if (!dc)
        return 0;
    int found = 0;
    LOGFONT trial = *face;
    trial.lfWidth = 0; // the face's own width for each height
    // Cell size grows with height, but raster sizes can step unevenly, so
    // try every height and keep the largest that fits.
    for (int h = kSmallestHeight; h <= kLargestHeight; h++) {
        trial.lfHeight = h;
        int cw = 0, ch = 0;
        if (!measure(dc, &trial, &cw, &ch))
            continue;
        if (cw * cols <= width && ch * rows <= height)
            found = h;
    }
    ReleaseDC(nullptr, dc);
    if (!found)
        return 0;
    *font = *face;
    font->lfWidth = 0;
    font->lfHeight = found;
    return 1;
}
