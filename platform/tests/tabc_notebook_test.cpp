// The tab control kit as the setup notebook uses it: pages added by module
// and template name, the current page read and set, and the two
// notifications of a change by the user, the first of which can refuse it.
#include "testsupport.h"

#include "dialogs.h"
#include "dlg_driver.h"
#include "tabc.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace dlgtest;

namespace {

std::vector<std::string> g_log;
LRESULT g_allow = 1;
LRESULT g_bad_add = 0, g_bad_select = 0;

BOOL CALLBACK notebook_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    HINSTANCE self = GetModuleHandle(nullptr);
    switch (msg) {
    case WM_INITDIALOG:
        for (const char *page : {"Page1", "Page2", "Page3"})
            SendDlgItemMessage(dlg, IDC_TABS, TABC_ADDPAGE, (WPARAM)self, (LPARAM)page);
        g_bad_add = SendDlgItemMessage(dlg, IDC_TABS, TABC_ADDPAGE, (WPARAM)self, (LPARAM) "NoSuchPage");
        g_bad_select = SendDlgItemMessage(dlg, IDC_TABS, TABC_SETCURSEL, 7, 0);
        SendDlgItemMessage(dlg, IDC_TABS, TABC_SETCURSEL, 0, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDC_TABS) {
            LRESULT cur = SendDlgItemMessage(dlg, IDC_TABS, TABC_GETCURSEL, 0, 0);
            g_log.push_back(std::to_string(HIWORD(lp)) + " on " + std::to_string(cur));
            if (HIWORD(lp) == TABCN_CHANGING)
                SetWindowLong(dlg, DWL_MSGRESULT, g_allow);
            return TRUE;
        }
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)
            EndDialog(dlg, LOWORD(wp));
        return TRUE;
    default: return FALSE;
    }
}

class Notebook : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lib = LoadLibrary("tabc.dll"); }
    void SetUp() override
    {
        ASSERT_GE(uintptr_t(lib), 32u);
        g_log.clear();
        g_allow = 1;
    }
    static HINSTANCE lib;
};
HINSTANCE Notebook::lib = nullptr;

// A point inside the tab of a page: the tabs sit left to right, each its
// title's width and 8 pixels each side.
POINT tab_point(HWND dlg, int index)
{
    HDC dc = GetDC(dlg);
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessage(dlg, WM_GETFONT, 0, 0));
    static const char *titles[] = {"Terminal", "Modem", "Transfers"};
    int x = 2;
    for (int i = 0; i < index; ++i) {
        SIZE s;
        GetTextExtentPoint(dc, titles[i], int(strlen(titles[i])), &s);
        x += s.cx + 16;
    }
    SelectObject(dc, old);
    ReleaseDC(dlg, dc);
    return POINT{x + 10, 8};
}

void click_at(HWND h, POINT p)
{
    PostMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

TEST_F(Notebook, PagesChangeWhenTheDialogAgrees)
{
    std::vector<bool> visible;
    HWND dlg = nullptr;
    auto page_state = [&] {
        dlg = GetActiveWindow();
        visible.push_back(IsWindowVisible(GetDlgItem(dlg, 402)));
        visible.push_back(IsWindowVisible(GetDlgItem(dlg, 412)));
    };
    LRESULT after_click = -1, after_refusal = -1, after_key = -1;
    run_steps({page_state,
               [&] { click_at(GetDlgItem(dlg, IDC_TABS), tab_point(dlg, 1)); },
               [&] {
                   page_state();
                   after_click = SendDlgItemMessage(dlg, IDC_TABS, TABC_GETCURSEL, 0, 0);
                   g_allow = 0;
                   click_at(GetDlgItem(dlg, IDC_TABS), tab_point(dlg, 2));
               },
               [&] {
                   after_refusal = SendDlgItemMessage(dlg, IDC_TABS, TABC_GETCURSEL, 0, 0);
                   g_allow = 1;
                   press(VK_RIGHT); // the tab control has the focus from the click
               },
               [&] {
                   after_key = SendDlgItemMessage(dlg, IDC_TABS, TABC_GETCURSEL, 0, 0);
                   EXPECT_TRUE(LayerSaveWindowPng(dlg, test_png_path("tabc_notebook.png").c_str()));
                   press(VK_ESCAPE);
               }});
    EXPECT_EQ(DialogBox(GetModuleHandle(nullptr), "Notebook", nullptr, notebook_proc), IDCANCEL);
    EXPECT_EQ(g_bad_add, -1);
    EXPECT_EQ(g_bad_select, -1);
    EXPECT_EQ(visible, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(after_click, 1);
    EXPECT_EQ(after_refusal, 1);
    EXPECT_EQ(after_key, 2);
    // Before a change the page is still the old one; after it, the new one.
    EXPECT_EQ(g_log, (std::vector<std::string>{"1037 on 0", "1036 on 1", "1037 on 1", "1037 on 1", "1036 on 2"}));
}

constexpr int IDC_GROUP = 900;
HWND g_group = nullptr;

BOOL CALLBACK group_page_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        HINSTANCE self = GetModuleHandle(nullptr);
        for (const char *page : {"Page1", "Page2"})
            SendDlgItemMessage(dlg, IDC_TABS, TABC_ADDPAGE, (WPARAM)self, (LPARAM)page);
        // Laid on the pages' area, above the tab control as a page's controls are.
        RECT r;
        GetWindowRect(GetDlgItem(dlg, IDC_TABS), &r);
        MapWindowPoints(nullptr, dlg, (POINT *)&r, 2);
        g_group = CreateWindow("BUTTON", "Options", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, r.left + 20, r.top + 50,
                               120, 60, dlg, (HMENU)IDC_GROUP, self, nullptr);
        SendMessage(g_group, WM_SETFONT, SendMessage(dlg, WM_GETFONT, 0, 0), FALSE);
        SetWindowPos(g_group, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)
            EndDialog(dlg, LOWORD(wp));
        return TRUE;
    default: return FALSE;
    }
}

// The box's frame line: its left edge below the title and its bottom edge.
bool group_frame_drawn()
{
    HDC dc = GetDC(g_group);
    COLORREF line = GetSysColor(COLOR_WINDOWFRAME);
    bool drawn = GetPixel(dc, 0, 40) == line && GetPixel(dc, 60, 59) == line;
    ReleaseDC(g_group, dc);
    return drawn;
}

// The tab control below paints all its area; a group box on a page stays
// drawn over it.
TEST_F(Notebook, GroupBoxOnAPageIsDrawn)
{
    std::vector<bool> seen;
    HWND dlg = nullptr;
    run_steps({[&] {
                   dlg = GetActiveWindow();
                   seen.push_back(group_frame_drawn());
                   SendDlgItemMessage(dlg, IDC_TABS, TABC_SETCURSEL, 1, 0);
               },
               [&] {
                   seen.push_back(group_frame_drawn());
                   RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
               },
               [&] {
                   seen.push_back(group_frame_drawn());
                   EXPECT_TRUE(LayerSaveWindowPng(dlg, test_png_path("tabc_group.png").c_str()));
                   press(VK_ESCAPE);
               }});
    EXPECT_EQ(DialogBox(GetModuleHandle(nullptr), "Notebook", nullptr, group_page_proc), IDCANCEL);
    // At the first paint, after a page change and after a redraw of everything.
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true}));
}

} // namespace
