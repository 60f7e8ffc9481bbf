// Making the bar: the class, the record, the font by screen width, the
// heights, and the typing field when it was asked for.
#include "status_internal.h"

#include <cstring>

namespace {

constexpr int kWithInputHeight = 5; // the creation height that asks for the typing field
constexpr int kPlainHeight = 10;
constexpr int kWideScreen = 1024;
constexpr int kSmallPoints = 8, kLargePoints = 9;
constexpr int kPointsPerInch = 72;
constexpr char kFace[] = "MS Sans Serif";
constexpr char kSample[] = "Height";
constexpr WORD kChildStyle = WORD(WS_CHILD >> 16); // the high style word always has it
constexpr WORD kLowStyleMask = 0xFFF0;             // the low four bits are no window style
constexpr WORD kStyleValueMask = 0x000F;           // they go to the bar as STATUS_SETSTYLE

void register_class()
{
    WNDCLASS wc;
    if (GetClassInfo(nullptr, STATUS_CLASS, &wc))
        return;
    std::memset(&wc, 0, sizeof wc);
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = STATUSWNDPROC;
    wc.cbWndExtra = sizeof(LONG_PTR); // the record
    wc.hInstance = GetModuleHandle("QRXSTAT");
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    wc.lpszClassName = STATUS_CLASS;
    RegisterClass(&wc);
}

int text_height(HFONT font, const char *sample)
{
    HDC hdc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, font);
    SIZE size = {0, 0};
    GetTextExtentPoint(hdc, sample, int(std::strlen(sample)), &size);
    SelectObject(hdc, old);
    ReleaseDC(nullptr, hdc);
    return size.cy;
}

} // namespace

int status_font_points(int screenWidth) { return screenWidth >= kWideScreen ? kLargePoints : kSmallPoints; }

HFONT status_make_font(int screenWidth)
{
    HDC hdc = GetDC(nullptr);
    int dpi = GetDeviceCaps(hdc, LOGPIXELSY);
    ReleaseDC(nullptr, hdc);
    int height = -((status_font_points(screenWidth) * dpi + kPointsPerInch / 2) / kPointsPerInch);
    return CreateFont(height, 0, 0, 0, FW_MEDIUM, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, kFace);
}

statusBar *status_record(HWND bar)
{
    char name[sizeof STATUS_CLASS + 1];
    if (!GetClassName(bar, name, sizeof name) || lstrcmpi(name, STATUS_CLASS) != 0)
        return nullptr;
    return reinterpret_cast<statusBar *>(GetWindowLong(bar, 0));
}

// WM_CREATE: false when the bar cannot be made.
bool status_create(HWND bar, const CREATESTRUCT *cs)
{
    auto *sb = static_cast<statusBar *>(LocalAlloc(LPTR, sizeof(statusBar)));
    if (!sb)
        return false;
    SetWindowLong(bar, 0, reinterpret_cast<LONG_PTR>(sb));
    sb->ownerWindow = cs->hwndParent;
    sb->borderHeight = GetSystemMetrics(SM_CYBORDER);
    sb->ownFont = status_make_font(GetSystemMetrics(SM_CXSCREEN));
    sb->font = sb->ownFont;
    sb->greyBrush = CreateSolidBrush(kGrey);
    sb->textHeight = text_height(sb->font, kSample);
    sb->paneHeight = sb->textHeight + 6 * sb->borderHeight;
    sb->paneHeight += sb->paneHeight & 1; // an even number
    if (cs->cy == kWithInputHeight) {
        sb->inputAreaHeight = sb->textHeight + 6 * sb->borderHeight + 4;
        sb->inputLineTop = kFieldTop;
        sb->inputLineHeight = sb->inputAreaHeight - 2 * kFieldTop;
        if (!status_make_field(bar, sb))
            sb->inputAreaHeight = 0;
    }
    sb->totalHeight = sb->paneHeight + sb->inputAreaHeight;
    return true;
}

void status_destroy(HWND bar)
{
    statusBar *sb = status_record(bar);
    if (!sb)
        return;
    SetWindowLong(bar, 0, 0);
    // The field is destroyed after the bar: give it back its own procedure.
    if (sb->inputLine && IsWindow(sb->inputLine))
        SetWindowLong(sb->inputLine, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(sb->fieldOwnProc));
    if (sb->ownFont)
        DeleteObject(sb->ownFont);
    if (sb->greyBrush)
        DeleteObject(sb->greyBrush);
    LocalFree(sb);
}

extern "C" {

EXPORT HWND CREATESTATBAR(HWND parent, int id, WORD styleHigh, WORD styleLow, int commandBase, WORD sizeFlagHigh,
                          WORD sizeFlagLow)
{
    if (!IsWindow(parent))
        return nullptr;
    register_class();
    DWORD style = (DWORD(styleHigh | kChildStyle) << 16) | (styleLow & kLowStyleMask);
    DWORD sizeFlag = DWORD(MAKELONG(sizeFlagLow, sizeFlagHigh));
    int height = sizeFlag == STATUS_WITH_INPUT ? kWithInputHeight : kPlainHeight;
    HINSTANCE instance = HINSTANCE(GetWindowWord(parent, GWW_HINSTANCE));
    HWND bar = CreateWindowEx(WS_EX_TOPMOST, STATUS_CLASS, "", style, 0, 0, 10, height, parent,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), instance, nullptr);
    if (!bar)
        return nullptr;
    SendMessage(bar, STATUS_SETCOMMANDBASE, WPARAM(commandBase), 0);
    SendMessage(bar, STATUS_SETSTYLE, styleLow & kStyleValueMask, 0);
    return bar;
}

EXPORT int STATUSGETSIZE(HWND window)
{
    statusBar *sb = status_record(window);
    return sb ? sb->totalHeight : 0;
}

} // extern "C"
