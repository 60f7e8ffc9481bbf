// System metrics and colours: the values of Windows 3.1 on a VGA display,
// except the screen size, which is the real one.
#include "backend.h"
#include "userstate.h"

#include <array>

namespace {

struct SysColors {
    std::array<COLORREF, COLOR_ENDCOLORS + 1> colors = {
        RGB(192, 192, 192), // COLOR_SCROLLBAR
        RGB(192, 192, 192), // COLOR_BACKGROUND
        RGB(0, 0, 128),     // COLOR_ACTIVECAPTION
        RGB(255, 255, 255), // COLOR_INACTIVECAPTION
        RGB(255, 255, 255), // COLOR_MENU
        RGB(255, 255, 255), // COLOR_WINDOW
        RGB(0, 0, 0),       // COLOR_WINDOWFRAME
        RGB(0, 0, 0),       // COLOR_MENUTEXT
        RGB(0, 0, 0),       // COLOR_WINDOWTEXT
        RGB(255, 255, 255), // COLOR_CAPTIONTEXT
        RGB(192, 192, 192), // COLOR_ACTIVEBORDER
        RGB(192, 192, 192), // COLOR_INACTIVEBORDER
        RGB(255, 251, 240), // COLOR_APPWORKSPACE
        RGB(0, 0, 128),     // COLOR_HIGHLIGHT
        RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
        RGB(192, 192, 192), // COLOR_BTNFACE
        RGB(128, 128, 128), // COLOR_BTNSHADOW
        RGB(128, 128, 128), // COLOR_GRAYTEXT
        RGB(0, 0, 0),       // COLOR_BTNTEXT
        RGB(0, 0, 0),       // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    };
    std::array<HBRUSH, COLOR_ENDCOLORS + 1> brushes{};
    // Brushes of replaced colours stay valid: programs may still hold them.
    std::vector<HBRUSH> retired;
};

SysColors &syscolors()
{
    static SysColors s;
    return s;
}

} // namespace

int GetSystemMetrics(int index)
{
    int cx = 0, cy = 0;
    switch (index) {
    case SM_CXSCREEN: backend_screen_size(&cx, &cy); return cx;
    case SM_CYSCREEN: backend_screen_size(&cx, &cy); return cy;
    case SM_CXFULLSCREEN: backend_screen_size(&cx, &cy); return cx;
    case SM_CYFULLSCREEN: backend_screen_size(&cx, &cy); return cy - 20;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 4;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 18;
    case SM_MOUSEPRESENT: return 1;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 100;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 64;
    case SM_CYKANJIWINDOW:
    case SM_DEBUG:
    case SM_SWAPBUTTON:
    case SM_MENUDROPALIGNMENT:
    case SM_PENWINDOWS:
    case SM_DBCSENABLED:
    default: return 0;
    }
}

DWORD GetSysColor(int index)
{
    if (index < 0 || index > COLOR_ENDCOLORS)
        return 0;
    return syscolors().colors[size_t(index)];
}

HBRUSH syscolor_brush(int index)
{
    if (index < 0 || index > COLOR_ENDCOLORS)
        return nullptr;
    SysColors &s = syscolors();
    HBRUSH &b = s.brushes[size_t(index)];
    if (!b)
        b = CreateSolidBrush(s.colors[size_t(index)]);
    return b;
}

void SetSysColors(int n, const int *elements, const COLORREF *values)
{
    if (n <= 0 || !elements || !values)
        return;
    SysColors &s = syscolors();
    for (int i = 0; i < n; ++i) {
        int e = elements[i];
        if (e < 0 || e > COLOR_ENDCOLORS)
            continue;
        s.colors[size_t(e)] = values[i];
        if (s.brushes[size_t(e)])
            s.retired.push_back(s.brushes[size_t(e)]);
        s.brushes[size_t(e)] = nullptr;
    }
    std::vector<HWND> tops = user().tops;
    for (HWND t : tops)
        win_send(t, WM_SYSCOLORCHANGE, 0, 0);
    for (HWND t : tops)
        RedrawWindow(t, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void MessageBeep(UINT) { backend_beep(); }
