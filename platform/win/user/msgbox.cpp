// MessageBox: a modal top-level window of the dialog class "#32770" whose
// buttons are child windows with the ids IDOK..IDNO, so that tools can answer
// it with WM_COMMAND or a click on a button. The box runs its own loop on the
// one queue (nested loops are normal) and takes the dialog keys itself: Enter
// the focused (else the default) button, Esc Cancel when there is one (OK when
// it is alone), Tab and the arrows move between buttons, the buttons'
// underlined letters.
#include "userstate.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

const char BOX_CLASS[] = "#32770";
const int MESSAGE_TEXT_ID = 0xFFFF;
constexpr int BOX_STATE = 8;    // DWL_USER: the box's record

constexpr int MARGIN = 12;
constexpr int BUTTON_W = 64;
constexpr int BUTTON_H = 24;
constexpr int BUTTON_GAP = 10;
constexpr int ICON_SIZE = 32;

struct ButtonDef {
    int id;
    const char *label;
};

struct BoxState {
    std::vector<HWND> buttons;
    int cancel_id = 0;     // what Esc and the close box give; 0: nothing
    int result = 0;
    bool done = false;
    HICON icon = nullptr;
    RECT text_rect{};
    std::string text;
};

std::vector<ButtonDef> buttons_for(UINT type)
{
    switch (type) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    case MB_OK:
    default: return {{IDOK, "OK"}};
    }
}

LPCSTR icon_for(UINT flags)
{
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
    }
}

BoxState *state_of(HWND box) { return (BoxState *)GetWindowLong(box, BOX_STATE); }

// ---- the buttons: the standard BUTTON class -----------------------------------

void click(HWND button)
{
    HWND parent = GetParent(button);
    SendMessage(parent, WM_COMMAND, WPARAM(GetDlgCtrlID(button)), MAKELPARAM(LOWORD(button), BN_CLICKED));
}

bool is_default(HWND button) { return (GetWindowLong(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

// ---- the box -----------------------------------------------------------------

void paint_box(HWND box, HDC dc)
{
    BoxState *s = state_of(box);
    if (!s)
        return;
    if (s->icon)
        DrawIcon(dc, MARGIN, MARGIN, s->icon);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT r = s->text_rect;
    DrawText(dc, s->text.c_str(), int(s->text.size()), &r, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
}

void focus_button(BoxState *s, HWND button)
{
    for (HWND b : s->buttons)
        SendMessage(b, BM_SETSTYLE, b == button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    SetFocus(button);
}

LRESULT box_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    BoxState *s = state_of(hwnd);
    switch (msg) {
    case WM_COMMAND:
        if (s && !s->done) {
            for (HWND b : s->buttons)
                if (GetDlgCtrlID(b) == int(LOWORD(wp))) {
                    s->result = LOWORD(wp);
                    s->done = true;
                }
        }
        return 0;
    case WM_CLOSE:
        if (s && s->cancel_id)
            PostMessage(hwnd, WM_COMMAND, WPARAM(s->cancel_id), 0);
        return 0; // a box without a way out does not close
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc)
            paint_box(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

char mnemonic_of(HWND button)
{
    char label[64];
    GetWindowText(button, label, sizeof label);
    const char *amp = strchr(label, '&');
    return (amp && amp[1]) ? char(toupper(BYTE(amp[1]))) : 0;
}

// The dialog keys. True when the message was used up.
bool box_key(HWND box, BoxState *s, const MSG &m)
{
    if (m.hwnd != box && !IsChild(box, m.hwnd))
        return false;
    HWND focus = GetFocus();
    auto it = std::find(s->buttons.begin(), s->buttons.end(), focus);
    if (m.message == WM_KEYDOWN) {
        switch (m.wParam) {
        case VK_RETURN: {
            HWND target = it != s->buttons.end() ? *it : nullptr;
            if (!target)
                for (HWND b : s->buttons)
                    if (is_default(b))
                        target = b;
            if (target)
                click(target);
            return true;
        }
        case VK_ESCAPE:
            if (s->cancel_id)
                SendMessage(box, WM_COMMAND, WPARAM(s->cancel_id), 0);
            return true;
        case VK_TAB:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: {
            bool back = m.wParam == VK_LEFT || m.wParam == VK_UP ||
                        (m.wParam == VK_TAB && GetKeyState(VK_SHIFT) < 0);
            size_t n = s->buttons.size();
            size_t i = it != s->buttons.end() ? size_t(it - s->buttons.begin()) : 0;
            i = back ? (i + n - 1) % n : (i + 1) % n;
            focus_button(s, s->buttons[i]);
            return true;
        }
        default: return false;
        }
    }
    if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
        char c = char(toupper(BYTE(m.wParam)));
        for (HWND b : s->buttons)
            if (mnemonic_of(b) == c) {
                focus_button(s, b);
                click(b);
                return true;
            }
        return m.message == WM_CHAR && m.wParam != ' ';
    }
    return false;
}

void measure_text(const std::string &text, int max_width, SIZE *out)
{
    HDC dc = CreateCompatibleDC(nullptr);
    RECT r = {0, 0, max_width, 0};
    if (dc) {
        DrawText(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        DeleteDC(dc);
    }
    out->cx = std::max(1, int(r.right - r.left));
    out->cy = std::max(1, int(r.bottom - r.top));
}

// Width of the client area that shows the whole caption beside the system
// menu box: Windows widens a box whose caption is longer than its text.
int caption_width(const char *caption)
{
    RECT r = {0, 0, 0, 0};
    if (HDC dc = CreateCompatibleDC(nullptr)) { // the caption's font: the DC's default
        DrawText(dc, caption, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        DeleteDC(dc);
    }
    return GetSystemMetrics(SM_CXSIZE) + MARGIN + int(r.right - r.left) + MARGIN;
}

// The windows a task-modal box disables: every enabled top-level window.
std::vector<HWND> windows_to_disable(HWND owner, UINT flags)
{
    std::vector<HWND> out;
    if ((flags & MB_MODEMASK) == MB_APPLMODAL) {
        if (owner && IsWindowEnabled(owner))
            out.push_back(owner);
        return out;
    }
    for (HWND t : user().tops)
        if (IsWindowEnabled(t) && IsWindowVisible(t))
            out.push_back(t);
    return out;
}

} // namespace

int MessageBox(HWND parent, LPCSTR text, LPCSTR caption, UINT flags)
{
    user_start();
    HWND owner = nullptr;
    if (Window *p = win_top_of(win_get(parent)))
        owner = p->hwnd;
    BoxState state;
    state.text = text ? text : "";
    std::vector<ButtonDef> defs = buttons_for(flags & MB_TYPEMASK);
    for (const ButtonDef &d : defs)
        if (d.id == IDCANCEL)
            state.cancel_id = IDCANCEL;
    if (defs.size() == 1)
        state.cancel_id = defs[0].id;
    if (!caption)
        caption = "Error";
    if (LPCSTR icon = icon_for(flags))
        state.icon = LoadIcon(nullptr, icon);

    // Layout: icon and text above, the row of buttons centred below.
    int scx = GetSystemMetrics(SM_CXSCREEN), scy = GetSystemMetrics(SM_CYSCREEN);
    SIZE ts;
    measure_text(state.text, std::max(200, scx * 5 / 8), &ts);
    int text_left = MARGIN + (state.icon ? ICON_SIZE + MARGIN : 0);
    int row = int(defs.size()) * BUTTON_W + (int(defs.size()) - 1) * BUTTON_GAP;
    int content_h = std::max(int(ts.cy), state.icon ? ICON_SIZE : 0);
    int cw = std::max(text_left + int(ts.cx) + MARGIN, row + 2 * MARGIN);
    int ch = MARGIN + content_h + MARGIN + BUTTON_H + MARGIN;
    int text_top = MARGIN + (content_h - ts.cy) / 2;
    SetRect(&state.text_rect, text_left, text_top, text_left + ts.cx, text_top + ts.cy);

    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    DWORD exstyle = WS_EX_DLGMODALFRAME | ((flags & MB_MODEMASK) == MB_SYSTEMMODAL ? WS_EX_TOPMOST : 0);
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, FALSE, exstyle);
    // Wide enough for the caption too, up to the screen's width (a longer
    // caption is cut, as in Windows).
    int frame_cx = frame.right - frame.left;
    cw = std::max(cw, std::min(caption_width(caption), scx - frame_cx));
    RECT wr = {0, 0, cw, ch};
    AdjustWindowRectEx(&wr, style, FALSE, exstyle);
    int ww = wr.right - wr.left, wh = wr.bottom - wr.top;
    RECT around = {0, 0, scx, scy};
    if (owner)
        GetWindowRect(owner, &around);
    int x = std::clamp(int(around.left + (around.right - around.left - ww) / 2), 0, std::max(0, scx - ww));
    int y = std::clamp(int(around.top + (around.bottom - around.top - wh) / 2), 0, std::max(0, scy - wh));

    HWND box = CreateWindowEx(exstyle, BOX_CLASS, caption, style, x, y, ww, wh, owner,
                              nullptr, nullptr, nullptr);
    if (!box)
        return 0;
    SetWindowLong(box, GWL_WNDPROC, (LONG_PTR)box_proc);
    SetWindowLong(box, BOX_STATE, (LONG_PTR)&state);
    // Windows keeps the text in a static control numbered 0xFFFF, where
    // other programs read it; here it is painted by the box, so the control
    // stays hidden and only holds the text.
    CreateWindow("STATIC", state.text.c_str(), WS_CHILD | SS_LEFT | SS_NOPREFIX, text_left, text_top, int(ts.cx),
                 int(ts.cy), box, (HMENU)(uintptr_t)MESSAGE_TEXT_ID, nullptr, nullptr);
    int bx = (cw - row) / 2, by = ch - MARGIN - BUTTON_H;
    size_t def = std::min<size_t>((flags & MB_DEFMASK) >> 8, defs.size() - 1);
    for (size_t i = 0; i < defs.size(); ++i) {
        HWND b = CreateWindow("BUTTON", defs[i].label, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                              bx + int(i) * (BUTTON_W + BUTTON_GAP), by, BUTTON_W, BUTTON_H, box,
                              (HMENU)(uintptr_t)defs[i].id, nullptr, nullptr);
        if (b)
            state.buttons.push_back(b);
    }
    if (state.buttons.empty()) {
        DestroyWindow(box);
        return 0;
    }
    std::vector<HWND> disabled = windows_to_disable(owner, flags);
    for (HWND h : disabled)
        EnableWindow(h, FALSE);
    MessageBeep(flags & MB_ICONMASK);
    ShowWindow(box, SW_SHOW);
    focus_button(&state, state.buttons[std::min(def, state.buttons.size() - 1)]);

    bool quit = false;
    int quit_code = 0;
    MSG m;
    while (!state.done && IsWindow(box)) {
        if (!GetMessage(&m, nullptr, 0, 0)) {
            quit = true;
            quit_code = int(m.wParam);
            state.result = state.cancel_id;
            break;
        }
        if ((m.message == WM_KEYDOWN || m.message == WM_CHAR || m.message == WM_SYSCHAR) && box_key(box, &state, m))
            continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    // The owners come back before the box goes, so one of them becomes active.
    for (HWND h : disabled)
        if (IsWindow(h))
            EnableWindow(h, TRUE);
    if (IsWindow(box)) {
        SetWindowLong(box, BOX_STATE, 0);
        DestroyWindow(box);
    }
    if (quit)
        PostQuitMessage(quit_code); // the loop that called us ends too, as Windows
    return state.result;
}
