// Painting: the raised light-grey row with sunken grooves between the panes,
// pictures centred in their slots, the lit LED dots, the texts clipped to
// their panes; above it, with the typing field, a raised box with a sunken
// frame round the field.
#include "status_internal.h"

#include <cstring>

namespace {

void line(HDC hdc, HPEN pen, int x1, int y1, int x2, int y2)
{
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, x1, y1, nullptr);
    LineTo(hdc, x2, y2);
    SelectObject(hdc, old);
}

struct Pens {
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN shadow = CreatePen(PS_SOLID, 1, kShadow);
    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    ~Pens()
    {
        DeleteObject(white);
        DeleteObject(shadow);
        DeleteObject(black);
    }
};

// Black outline, white on the top and left, grey on the bottom and right.
void raised_box(HDC hdc, const Pens &pens, HBRUSH grey, const RECT &r)
{
    FillRect(hdc, &r, grey);
    HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(hdc, pens.black);
    Rectangle(hdc, r.left, r.top, r.right, r.bottom);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    line(hdc, pens.white, r.left + 1, r.top + 1, r.right - 1, r.top + 1);
    line(hdc, pens.white, r.left + 1, r.top + 1, r.left + 1, r.bottom - 1);
    line(hdc, pens.shadow, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 2);
    line(hdc, pens.shadow, r.right - 2, r.top + 1, r.right - 2, r.bottom - 1);
}

// Grey on the top and left, white on the bottom and right.
void sunken_frame(HDC hdc, const Pens &pens, const RECT &r)
{
    line(hdc, pens.shadow, r.left, r.top, r.right - 1, r.top);
    line(hdc, pens.shadow, r.left, r.top, r.left, r.bottom - 1);
    line(hdc, pens.white, r.left, r.bottom - 1, r.right, r.bottom - 1);
    line(hdc, pens.white, r.right - 1, r.top, r.right - 1, r.bottom - 1);
}

void groove(HDC hdc, const Pens &pens, int x, const RECT &row)
{
    line(hdc, pens.shadow, x + 1, row.top + 3, x + 1, row.bottom - 3);
    line(hdc, pens.white, x + 2, row.top + 3, x + 2, row.bottom - 3);
}

// Centred in the slot, two pixels left of the middle, and in the row.
void picture(HDC hdc, HBITMAP bitmap, const RECT &slot)
{
    BITMAP bm;
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm))
        return;
    int x = slot.left + (slot.right - slot.left - bm.bmWidth) / 2 - 2;
    int y = slot.top + (slot.bottom - slot.top - bm.bmHeight) / 2;
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}

void text(HDC hdc, const statusBar *sb, const char *s, const RECT &pane)
{
    HGDIOBJ old = SelectObject(hdc, sb->font);
    SetBkColor(hdc, kGrey);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    ExtTextOut(hdc, pane.left + 1, pane.top, ETO_OPAQUE | ETO_CLIPPED, &pane, s, UINT(std::strlen(s)), nullptr);
    SelectObject(hdc, old);
}

void input_area(HWND bar, statusBar *sb, HDC hdc, const Pens &pens, int width)
{
    RECT area = {0, 0, width, sb->inputAreaHeight};
    raised_box(hdc, pens, sb->greyBrush, area);
    RECT frame = {kFieldFrameLeft, sb->inputLineTop - 1, width - kFieldFrameLeft,
                  sb->inputLineTop + sb->inputLineHeight + 1};
    sunken_frame(hdc, pens, frame);
    RECT now = {0, 0, 0, 0};
    GetWindowRect(sb->inputLine, &now);
    POINT at = {now.left, now.top};
    ScreenToClient(bar, &at);
    int fieldWidth = width - 2 * kFieldLeft > 0 ? width - 2 * kFieldLeft : 0;
    if (at.x != kFieldLeft || at.y != sb->inputLineTop || now.right - now.left != fieldWidth ||
        now.bottom - now.top != sb->inputLineHeight)
        MoveWindow(sb->inputLine, kFieldLeft, sb->inputLineTop, fieldWidth, sb->inputLineHeight, TRUE);
}

} // namespace

void status_paint(HWND bar, statusBar *sb, HDC hdc)
{
    StatusLayout lay;
    status_layout(bar, sb, hdc, &lay);
    Pens pens;
    if (sb->inputLine)
        input_area(bar, sb, hdc, pens, lay.row.right);
    raised_box(hdc, pens, sb->greyBrush, lay.row);
    for (int i = 0; i < kPictureSlots; ++i)
        picture(hdc, sb->pictures[i], lay.slots[i]);
    HBRUSH red = CreateSolidBrush(kLedColour);
    for (int i = 0; i < STATUS_LEDS; ++i)
        if (sb->ledBits & (1 << i))
            FillRect(hdc, &lay.leds[i], red);
    DeleteObject(red);
    for (int i = 0; i < lay.grooveCount; ++i)
        groove(hdc, pens, lay.grooves[i], lay.row);
    for (int i = 0; i < kTextPanes; ++i)
        text(hdc, sb, sb->texts[i], lay.texts[i]);
}
