// The bar's geometry. Painting and clicks both take it from here, so a dot
// is hit exactly where it is drawn.
#include "status_internal.h"

#include <cstring>

namespace {

// Picture slots 1-3, slot 4, the LED slot.
constexpr int kSlotWidths[kPictureSlots] = {24, 24, 24, 34, 46};
constexpr int kFirstLeft = 4;
constexpr int kTextPad = 2;
constexpr char kEmptyClock[] = "00:00";
constexpr int kClock = 2; // index of the clock among the text panes

int text_width(HDC hdc, const char *text)
{
    if (!*text)
        return 0;
    SIZE size = {0, 0};
    GetTextExtentPoint(hdc, text, int(std::strlen(text)), &size);
    return size.cx;
}

int picture_height(HBITMAP picture, int fallback)
{
    BITMAP bm;
    if (picture && GetObject(picture, sizeof bm, &bm))
        return bm.bmHeight;
    return fallback;
}

} // namespace

int status_slot_of_pane(int pane)
{
    switch (pane) {
    case STATUS_PANE_PICTURE1:
        return 0;
    case STATUS_PANE_PICTURE2:
        return 1;
    case STATUS_PANE_PICTURE7:
        return 2;
    case STATUS_PANE_PICTURE8:
        return 3;
    case STATUS_PANE_LEDS:
        return 4;
    default:
        return -1;
    }
}

int status_text_of_pane(int pane)
{
    switch (pane) {
    case STATUS_PANE_TEXT3:
        return 0;
    case STATUS_PANE_TEXT4:
        return 1;
    case STATUS_PANE_CLOCK:
        return kClock;
    case STATUS_PANE_MESSAGE:
        return 3;
    default:
        return -1;
    }
}

void status_layout(HWND bar, const statusBar *sb, HDC hdc, StatusLayout *out)
{
    std::memset(out, 0, sizeof *out);
    RECT client = {0, 0, 0, 0};
    GetClientRect(bar, &client);
    int top = sb->inputAreaHeight;
    SetRect(&out->row, 0, top, client.right, top + sb->paneHeight);
    int textTop = top + 4 * sb->borderHeight, textBottom = out->row.bottom - 2 * sb->borderHeight;
    HGDIOBJ oldFont = SelectObject(hdc, sb->font);
    int x = kFirstLeft;
    auto groove = [&](int width) {
        x += width;
        out->grooves[out->grooveCount++] = x;
        x += kGroove;
    };
    // Slots 1, 2, 7, 8.
    for (int i = 0; i < 4; ++i) {
        SetRect(&out->slots[i], x, out->row.top, x + kSlotWidths[i], out->row.bottom);
        groove(kSlotWidths[i]);
    }
    // Panes 3, 4 and the clock follow their texts.
    for (int i = 0; i < 3; ++i) {
        const char *text = sb->texts[i];
        if (i == kClock && !*text)
            text = kEmptyClock;
        int width = text_width(hdc, text) + kTextPad;
        SetRect(&out->texts[i], x, textTop, x + width, textBottom);
        groove(width);
    }
    SetRect(&out->slots[4], x, out->row.top, x + kSlotWidths[4], out->row.bottom);
    groove(kSlotWidths[4]);
    int right = client.right - kMessageRightGap;
    SetRect(&out->texts[3], x, textTop, right > x ? right : x, textBottom);
    SelectObject(hdc, oldFont);

    int pictureTop = top + (sb->paneHeight - picture_height(sb->pictures[4], kLedPictureHeight)) / 2;
    for (int i = 0; i < STATUS_LEDS; ++i) {
        int left = out->slots[4].left + kLedLeft + kLedPitch * i;
        SetRect(&out->leds[i], left, pictureTop + kLedDown, left + kLedSize, pictureTop + kLedDown + kLedSize);
    }
}

// The LED area runs from slot + 4 to slot + 38 across and a little above and
// below the dots; a dot takes a click one pixel around it.
int status_led_at(const StatusLayout &layout, POINT pt, bool *inside)
{
    const RECT &slot = layout.slots[4];
    const RECT &first = layout.leds[0];
    RECT area = {slot.left + 4, first.top - 3, slot.left + 39, first.bottom + 3};
    *inside = PtInRect(&area, pt) != 0;
    if (!*inside)
        return -1;
    for (int i = 0; i < STATUS_LEDS; ++i) {
        RECT hit = layout.leds[i];
        InflateRect(&hit, 1, 1);
        if (PtInRect(&hit, pt))
            return i;
    }
    return -1;
}
