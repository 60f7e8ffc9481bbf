// The typing field: a borderless edit control inside the bar, in the bar's
// font. Control characters typed into it (0-7, 9-31: Enter, Tab, Escape,
// Ctrl and a letter) are posted to the owner instead; backspace edits.
//
// The field is the bar's child rather than a sibling under it: siblings are
// always clipped against those above them, so a sibling below the bar would
// not show, and the bar answers the field's WM_CTLCOLOR.
#include "status_internal.h"

namespace {

constexpr WPARAM kBackspace = 8;
constexpr WPARAM kFirstPrintable = 32;

bool is_control(WPARAM ch) { return ch < kFirstPrintable && ch != kBackspace; }

} // namespace

bool status_make_field(HWND bar, statusBar *sb)
{
    HINSTANCE instance = HINSTANCE(GetWindowWord(bar, GWW_HINSTANCE));
    HWND field = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | ES_LEFT | ES_AUTOHSCROLL, kFieldLeft, kFieldTop, 10,
                              sb->inputLineHeight, bar, reinterpret_cast<HMENU>(intptr_t(STATUS_INPUT_ID)), instance,
                              nullptr);
    if (!field)
        return false;
    SendMessage(field, WM_SETFONT, WPARAM(sb->font), 0);
    sb->fieldOwnProc = reinterpret_cast<WNDPROC>(GetWindowLong(field, GWL_WNDPROC));
    SetWindowLong(field, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(EDITSUBPROC));
    sb->inputLine = field;
    return true;
}

extern "C" EXPORT LRESULT EDITSUBPROC(HWND field, UINT message, WPARAM wParam, LPARAM lParam)
{
    statusBar *sb = status_record(GetParent(field));
    if (!sb || !sb->fieldOwnProc)
        return DefWindowProc(field, message, wParam, lParam);
    if (message == WM_CHAR && is_control(wParam)) {
        PostMessage(sb->ownerWindow, STATUS_CONTROLCHAR, wParam, reinterpret_cast<LPARAM>(field));
        return 0;
    }
    return CallWindowProc(sb->fieldOwnProc, field, message, wParam, lParam);
}
