#include "english_support.h"

#include "tabc.h"
#include "testsupport.h"

#include <map>

namespace english {

namespace {

const char kFrameClass[] = "EnglishPageFrame";

BOOL CALLBACK quiet_proc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG; // keep the default focus
}

// Page frames made by show_dialog, by the page they hold.
std::map<HWND, HWND> &frames()
{
    static std::map<HWND, HWND> f;
    return f;
}

bool is_page(const char *name)
{
    DWORD size = 0;
    const void *data = LayerFindResourceData(library(), name, RT_DIALOG, &size);
    static LAYER_DIALOG d; // large: not on the stack
    return data && LayerParseDialogTemplate(data, size, &d) && (d.style & WS_CHILD);
}

HWND page_frame()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc = {};
        wc.lpfnWndProc = DefWindowProc;
        wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
        wc.lpszClassName = kFrameClass;
        RegisterClass(&wc);
        registered = true;
    }
    return CreateWindow(kFrameClass, "Page", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 20, 20, 460, 340, nullptr,
                        nullptr, nullptr, nullptr);
}

} // namespace

HINSTANCE library()
{
    static HINSTANCE lib = nullptr;
    if (!lib) {
        LoadLibrary("tabc.dll");
        HINSTANCE h = LoadLibrary("english.dll");
        if (uintptr_t(h) >= 32)
            lib = h;
    }
    return lib;
}

void pump()
{
    MSG m;
    for (int i = 0; i < 10; ++i)
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
}

HWND show_dialog(const char *name)
{
    if (!library())
        return nullptr;
    HWND frame = is_page(name) ? page_frame() : nullptr;
    HWND dlg = CreateDialog(library(), name, frame, quiet_proc);
    if (!dlg) {
        if (frame)
            DestroyWindow(frame);
        return nullptr;
    }
    if (frame) {
        RECT r;
        GetWindowRect(dlg, &r);
        RECT outer = {0, 0, r.right - r.left, r.bottom - r.top};
        AdjustWindowRect(&outer, WS_OVERLAPPED | WS_CAPTION, FALSE);
        SetWindowPos(frame, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        SetWindowPos(dlg, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        frames()[dlg] = frame;
    }
    ShowWindow(dlg, SW_SHOW);
    pump();
    return dlg;
}

void close_dialog(HWND dlg)
{
    DestroyWindow(dlg);
    auto f = frames().find(dlg);
    if (f != frames().end()) {
        DestroyWindow(f->second);
        frames().erase(f);
    }
    pump();
}

bool dialog_png(const char *name, const std::string &png, const std::function<void(HWND)> &fill)
{
    HWND dlg = show_dialog(name);
    if (!dlg)
        return false;
    if (fill) {
        fill(dlg);
        pump();
    }
    auto f = frames().find(dlg);
    HWND shot = f != frames().end() ? f->second : dlg;
    bool saved = LayerSaveWindowPng(shot, test_png_path(png).c_str());
    close_dialog(dlg);
    return saved;
}

bool notebook_pngs(const char *name, int tabs, const std::vector<std::string> &pages,
                   const std::string &png_prefix)
{
    HWND dlg = show_dialog(name);
    if (!dlg)
        return false;
    bool ok = true;
    for (const std::string &p : pages)
        ok &= SendDlgItemMessage(dlg, tabs, TABC_ADDPAGE, (WPARAM)library(), (LPARAM)p.c_str()) >= 0;
    for (size_t i = 0; ok && i < pages.size(); ++i) {
        SendDlgItemMessage(dlg, tabs, TABC_SETCURSEL, i, 0);
        RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        pump();
        ok &= bool(LayerSaveWindowPng(dlg, test_png_path(png_prefix + pages[i] + ".png").c_str()));
    }
    close_dialog(dlg);
    return ok;
}

} // namespace english
