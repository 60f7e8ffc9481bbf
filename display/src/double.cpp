// Double-width and double-size lines: a run is drawn at its normal size into
// a memory bitmap and stretched to twice the width (and, for double size,
// its top or bottom half to twice the height), so each character looks as
// a VT100 shows it on such a line, whatever fonts the main program built.
#include "video_internal.h"

namespace video {

void paint_doubled(TtyInfo *tty, HDC hdc, int start, int y, DWORD attr, int count, const BYTE *chars)
{
    const int cw = tty->cell_width, ch = tty->cell_height;
    if (cw <= 0 || ch <= 0 || count <= 0)
        return;
    const int w = count * cw;
    HDC mem = CreateCompatibleDC(hdc);
    HBITMAP bitmap = mem ? CreateCompatibleBitmap(hdc, w, ch) : nullptr;
    if (!bitmap) {
        if (mem)
            DeleteDC(mem);
        return;
    }
    HGDIOBJ old = SelectObject(mem, bitmap);
    PAINTLINE(tty, mem, 0, 0, attr & ~ATTR_DOUBLE_BITS, count, chars);
    int srcY = 0, srcH = ch;
    if (attr & ATTR_DOUBLE_SIZE) {
        srcH = ch / 2;
        srcY = (attr & ATTR_DOUBLE_BOTTOM) ? ch - srcH : 0;
    }
    const int oldMode = SetStretchBltMode(hdc, COLORONCOLOR);
    StretchBlt(hdc, 2 * start * cw, y, 2 * w, ch, mem, 0, srcY, w, srcH, SRCCOPY);
    SetStretchBltMode(hdc, oldMode);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
}

} // namespace video
