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

} // namespace
