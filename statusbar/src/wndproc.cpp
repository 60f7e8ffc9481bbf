// The bar's window procedure: panes set by the parent, clicks reported to it,
// its place at the bottom of the parent.
#include "status_internal.h"

namespace {

// Panes 3, 4 and the clock move what follows them when their texts change.
bool moves_others(int pane) { return pane == STATUS_PANE_TEXT3 || pane == STATUS_PANE_TEXT4 || pane == STATUS_PANE_CLOCK; }

void redraw(HWND bar, const RECT *area)
{
    InvalidateRect(bar, area, FALSE);
    UpdateWindow(bar);
}

void place_at_bottom(HWND bar, statusBar *sb)
{
    HWND parent = GetParent(bar);
    RECT pc = {0, 0, 0, 0}, now = {0, 0, 0, 0};
    GetClientRect(parent, &pc);
    GetWindowRect(bar, &now);
    POINT at = {now.left, now.top};
    ScreenToClient(parent, &at);
    int y = pc.bottom - sb->totalHeight;
    if (at.x == 0 && at.y == y && now.right - now.left == pc.right && now.bottom - now.top == sb->totalHeight) {
        InvalidateRect(bar, nullptr, FALSE);
        return;
    }
    // Moving sends WM_SIZE again, which then finds the bar in place.
    MoveWindow(bar, 0, y, pc.right, sb->totalHeight, TRUE);
}

void click(HWND bar, statusBar *sb, POINT pt)
{
    HDC hdc = GetDC(bar);
    StatusLayout lay;
    status_layout(bar, sb, hdc, &lay);
    ReleaseDC(bar, hdc);
    bool inLeds = false;
    int dot = status_led_at(lay, pt, &inLeds);
    if (inLeds) {
        if (dot >= 0)
            sb->ledBits &= BYTE(~(1 << dot));
        redraw(bar, &lay.slots[4]);
    } else {
        sb->texts[3][0] = 0;
        redraw(bar, &lay.texts[3]);
    }
    SendMessage(sb->ownerWindow, WM_COMMAND, WPARAM(sb->commandBase), 0);
}

void command(statusBar *sb, WPARAM wParam, LPARAM lParam)
{
    int id = LOWORD(wParam);
    if (id == STATUS_TOGGLE_ID) {
        sb->toggleState = !sb->toggleState;
        SendMessage(sb->ownerWindow, WM_COMMAND, WPARAM(sb->commandBase + 1), LPARAM(sb->toggleState));
    } else if (id == STATUS_INPUT_ID) {
        // The field's notifications reach the owner as if the field were its own.
        SendMessage(sb->ownerWindow, WM_COMMAND, wParam, lParam);
    }
}

void paint(HWND bar, statusBar *sb)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(bar, &ps);
    status_paint(bar, sb, hdc);
    EndPaint(bar, &ps);
}

} // namespace

extern "C" {

EXPORT void SETSTATBARTEXT(HWND window, int pane, LPARAM value, statusBar *record)
{
    if (!record || record != status_record(window))
        return;
    int slot = status_slot_of_pane(pane), text = status_text_of_pane(pane);
    if (slot < 0 && text < 0)
        return;
    HDC hdc = GetDC(window);
    StatusLayout before;
    status_layout(window, record, hdc, &before);
    if (slot >= 0) {
        record->pictures[slot] = reinterpret_cast<HBITMAP>(value);
    } else {
        const char *s = reinterpret_cast<const char *>(value);
        int keep = pane == STATUS_PANE_MESSAGE ? STATUS_MESSAGE_TEXT : STATUS_SHORT_TEXT;
        lstrcpyn(record->texts[text], s ? s : "", keep + 1);
    }
    ReleaseDC(window, hdc);
    if (moves_others(pane))
        redraw(window, nullptr);
    else
        redraw(window, slot >= 0 ? &before.slots[slot] : &before.texts[text]);
}

EXPORT LRESULT STATUSWNDPROC(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
        return status_create(bar, reinterpret_cast<const CREATESTRUCT *>(lParam)) ? 0 : -1;
    statusBar *sb = status_record(bar);
    if (!sb)
        return DefWindowProc(bar, message, wParam, lParam);
    switch (message) {
    case WM_DESTROY:
        status_destroy(bar);
        return 0;
    case WM_SIZE:
        place_at_bottom(bar, sb);
        return 0;
    case WM_PAINT:
        paint(bar, sb);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        click(bar, sb, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
        return 0;
    case WM_COMMAND:
        command(sb, wParam, lParam);
        return 0;
    case WM_CTLCOLOR:
        if (sb->inputLine && LayerWindowFromWord(LOWORD(lParam)) == sb->inputLine) {
            SetBkColor(HDC(wParam), kGrey);
            return reinterpret_cast<LRESULT>(sb->greyBrush);
        }
        break;
    case STATUS_SETPANE:
        SETSTATBARTEXT(bar, int(wParam), lParam, sb);
        return 0;
    case STATUS_SETFONT:
        sb->font = wParam ? HFONT(wParam) : sb->ownFont;
        redraw(bar, nullptr);
        return 0;
    case STATUS_SETCOMMANDBASE:
        sb->commandBase = int(wParam);
        return 0;
    case STATUS_SETSTYLE:
        sb->style = int(wParam);
        return 0;
    case STATUS_SETLEDS:
        sb->ledBits = BYTE(wParam & 0x0F);
        {
            // Shown when the LED slot is next drawn.
            HDC hdc = GetDC(bar);
            StatusLayout lay;
            status_layout(bar, sb, hdc, &lay);
            ReleaseDC(bar, hdc);
            InvalidateRect(bar, &lay.slots[4], FALSE);
        }
        return 0;
    case STATUS_FOCUSINPUT:
        if (sb->inputLine)
            SetFocus(sb->inputLine);
        return 0;
    default:
        break;
    }
    return DefWindowProc(bar, message, wParam, lParam);
}

} // extern "C"
