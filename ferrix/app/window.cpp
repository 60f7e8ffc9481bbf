// The main window: log view, status bar, menu commands, the minimised title.
#include "app.h"


#include <winsock.h>

#include <sys/stat.h>

namespace ferrix {

const char kClassName[] = "ftpdClass";

namespace {

constexpr COLORREF kLightGrey = RGB(192, 192, 192);
constexpr WORD kStatusStyleHigh = 0x1000;

// Windows 3.1 shows a minimised window's title under its icon; Ferrix puts
// its status texts there.
void update_title()
{
    App &a = app();
    if (!a.window)
        return;
    std::string title = text(kTxtTitle);
    if (IsIconic(a.window)) {
        title = a.pane3 + " " + a.pane4;
        if (!a.pane6.empty())
            title += " " + a.pane6;
    }
    SetWindowText(a.window, title.c_str());
}

void layout(HWND hwnd)
{
    App &a = app();
    RECT r;
    GetClientRect(hwnd, &r);
    int bar = a.status ? STATUSGETSIZE(a.status) : 0;
    if (a.status)
        MoveWindow(a.status, 0, r.bottom - bar, r.right, bar, TRUE);
    if (a.logView)
        MoveWindow(a.logView, 0, 0, r.right, r.bottom - bar > 0 ? r.bottom - bar : 0, TRUE);
}

void make_log_view(App &a, HWND hwnd)
{
    a.logView = CreateWindow("EDIT", "",
                             WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE |
                                 ES_AUTOHSCROLL | ES_AUTOVSCROLL,
                             0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(kLogViewId), a.instance, nullptr);
    SendMessage(a.logView, EM_LIMITTEXT, kLogViewLimit, 0);
    LOGFONT lf;
    if (GetObject(GetStockObject(SYSTEM_FIXED_FONT), sizeof lf, &lf) == sizeof lf)
        a.logFont = CreateFontIndirect(&lf);
    if (a.logFont)
        SendMessage(a.logView, WM_SETFONT, reinterpret_cast<WPARAM>(a.logFont), TRUE);
}

void on_create(HWND hwnd)
{
    App &a = app();
    a.window = hwnd;
    a.menu = LoadMenu(a.strings, MAKEINTRESOURCE(kMenuId));
    if (a.menu)
        SetMenu(hwnd, a.menu);
    a.status = CREATESTATBAR(hwnd, kStatusId, kStatusStyleHigh, 0, 0, 0, 0);
    a.pictures[0] = LoadBitmap(a.instance, MAKEINTRESOURCE(kPictureIdle));
    a.pictures[1] = LoadBitmap(a.instance, MAKEINTRESOURCE(kPictureConnected));
    make_log_view(a, hwnd);
    layout(hwnd);
}

std::string file_dialog(HWND owner, unsigned title, const std::string &proposed)
{
    char file[kPathSize];
    std::snprintf(file, sizeof file, "%s", proposed.c_str());
    std::string caption = text(title);
    OPENFILENAME ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = caption.c_str();
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    return GetSaveFileName(&ofn) ? std::string(file) : std::string();
}

void toggle_trace(App &a)
{
    if (a.traceFile) {
        trace_stop(a);
    } else {
        std::string file = file_dialog(a.window, kTxtTraceTitle, a.settings.traceFile);
        if (file.empty())
            return;
        if (!trace_start(a, file))
            return;
        a.settings.traceFile = file;
    }
    CheckMenuItem(a.menu, kCmdTrace, MF_BYCOMMAND | (a.traceFile ? MF_CHECKED : MF_UNCHECKED));
}

std::string quoted(const std::string &s)
{
    return s.find_first_of(" \t") == std::string::npos ? s : '"' + s + '"';
}

void choose_font(App &a)
{
    LOGFONT lf = {};
    if (a.logFont)
        GetObject(a.logFont, sizeof lf, &lf);
    CHOOSEFONT cf = {};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = a.window;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    if (!ChooseFont(&cf))
        return;
    HFONT font = CreateFontIndirect(&lf);
    if (!font)
        return;
    SendMessage(a.logView, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (a.logFont)
        DeleteObject(a.logFont);
    a.logFont = font;
    InvalidateRect(a.logView, nullptr, TRUE);
}

void show_help(App &a)
{
    std::string file = a.programDir + text(kTxtHelpFile);
    struct stat st;
    if (stat(file.c_str(), &st) != 0)
        return;
    // Help files open in the browser here, which has no place for the
    // keyword ("FTP Server") that WinHelp was given.
    WinExec(("xdg-open " + quoted(file)).c_str(), SW_SHOWNORMAL);
}

void edit_command(App &a, UINT message) { SendMessage(a.logView, message, 0, 0); }

void on_command(HWND hwnd, int id)
{
    App &a = app();
    log_flush(a); // edits and searches see every line
    switch (id) {
    case kCmdAbout:
        about_box(a);
        break;
    case kCmdExit:
        PostMessage(hwnd, WM_CLOSE, 0, 0);
        break;
    case kCmdHelp:
        show_help(a);
        break;
    case kCmdAccess:
        access_dialog(a);
        break;
    case kCmdPasswords:
        passwords_dialog(a);
        break;
    case kCmdLogFile: {
        std::string file = file_dialog(hwnd, kTxtLogTitle, a.settings.logFile);
        if (!file.empty()) {
            a.settings.logFile = file; // from the next start of the server
            a.noLog = false;
        }
        break;
    }
    case kCmdShowLog:
        if (!a.settings.logFile.empty())
            WinExec((a.settings.editor + " " + quoted(a.settings.logFile)).c_str(), SW_SHOWNORMAL);
        break;
    case kCmdTrace:
        toggle_trace(a);
        break;
    case kCmdConnections:
        connections_dialog(a);
        break;
    case kCmdUsers:
        users_dialog(a);
        break;
    case kCmdFont:
        choose_font(a);
        break;
    case kCmdUndo:
        edit_command(a, WM_UNDO);
        break;
    case kCmdCut:
        edit_command(a, WM_CUT);
        break;
    case kCmdCopy:
        edit_command(a, WM_COPY);
        break;
    case kCmdPaste:
        edit_command(a, WM_PASTE);
        break;
    case kCmdClear:
        edit_command(a, WM_CLEAR);
        break;
    case kCmdSelectAll:
        SendMessage(a.logView, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
        break;
    case kCmdFind:
        find_open(a, false);
        break;
    case kCmdFindNext:
        find_next(a);
        break;
    case kCmdReplace:
        find_open(a, true);
        break;
    default:
        break;
    }
}

void enable(App &a, int id, bool on) { EnableMenuItem(a.menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }

void on_init_menu(App &a)
{
    DWORD sel = static_cast<DWORD>(SendMessage(a.logView, EM_GETSEL, 0, 0));
    bool selection = LOWORD(sel) != HIWORD(sel);
    enable(a, kCmdUndo, SendMessage(a.logView, EM_CANUNDO, 0, 0) != 0);
    enable(a, kCmdPaste, IsClipboardFormatAvailable(CF_TEXT) != 0);
    enable(a, kCmdCut, selection);
    enable(a, kCmdCopy, selection);
    enable(a, kCmdClear, selection);
    bool finding = a.findDialog != nullptr;
    enable(a, kCmdFind, !finding);
    enable(a, kCmdFindNext, !finding);
    enable(a, kCmdReplace, !finding);
}

void on_destroy(App &a)
{
    if (a.flushTimer)
        KillTimer(a.window, kTimerLogView);
    a.flushTimer = false;
    write_back_settings(a);
    server_stop(a);
    if (a.networkUp)
        WSACleanup();
    a.networkUp = false;
    trace_stop(a);
    if (a.findDialog)
        DestroyWindow(a.findDialog);
    a.findDialog = nullptr;
    if (a.logFont)
        DeleteObject(a.logFont);
    a.logFont = nullptr;
    for (HBITMAP &b : a.pictures) {
        if (b)
            DeleteObject(b);
        b = nullptr;
    }
    a.status = a.logView = nullptr;
    a.window = nullptr;
    PostQuitMessage(0);
}

} // namespace

void set_pane(int pane, const std::string &value)
{
    App &a = app();
    if (pane == STATUS_PANE_TEXT3)
        a.pane3 = value;
    else if (pane == STATUS_PANE_TEXT4)
        a.pane4 = value;
    else if (pane == STATUS_PANE_MESSAGE)
        a.pane6 = value;
    if (a.status)
        SendMessage(a.status, STATUS_SETPANE, pane, reinterpret_cast<LPARAM>(value.c_str()));
    if (a.window && IsIconic(a.window))
        update_title();
}

void set_picture(bool connected)
{
    App &a = app();
    if (a.status)
        SendMessage(a.status, STATUS_SETPANE, STATUS_PANE_PICTURE1, reinterpret_cast<LPARAM>(a.pictures[connected]));
}

bool register_class(HINSTANCE instance)
{
    WNDCLASS wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = main_proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(kIconId));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = CreateSolidBrush(kLightGrey);
    wc.lpszClassName = kClassName;
    return RegisterClass(&wc) != 0;
}

HWND create_main_window(HINSTANCE instance)
{
    int w = GetSystemMetrics(SM_CXSCREEN) / 3 * 5 / 2;
    int h = GetSystemMetrics(SM_CYSCREEN) / 4 * 5 / 2;
    return CreateWindow(kClassName, text(kTxtTitle).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, w, h,
                        nullptr, nullptr, instance, nullptr);
}

LRESULT CALLBACK main_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    App &a = app();
    if (a.findMessage && msg == a.findMessage) {
        find_message(a, reinterpret_cast<FINDREPLACE *>(lp));
        return 0;
    }
    switch (msg) {
    case WM_CREATE:
        on_create(hwnd);
        return 0;
    case WM_SIZE:
        layout(hwnd);
        update_title();
        return 0;
    case WM_SETFOCUS:
        if (a.logView)
            SetFocus(a.logView);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wp) != kLogViewId)
            on_command(hwnd, LOWORD(wp));
        return 0;
    case WM_INITMENUPOPUP:
        log_flush(a);
        on_init_menu(a);
        return 0;
    case WM_TIMER:
        if (wp == kTimerLogView)
            log_flush(a);
        return 0;
    case WM_CLOSE:
        // A transfer waiting below on the stack ends first; then again.
        if (net_busy(a.server)) {
            net_cancel_transfers(a.server);
            PostMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        }
        DestroyWindow(hwnd);
        return 0;
    case kMsgStopServer:
        server_stop(a);
        return 0;
    case WM_DESTROY:
        on_destroy(a);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

} // namespace ferrix
