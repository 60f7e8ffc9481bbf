// The dialog manager with the real controls: the test dialog with a control
// of every kind, filled, photographed and driven by keys.
#include "testsupport.h"

#include "dialogs.h"
#include "dlg_driver.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dlgtest;

namespace {

std::vector<std::string> g_notes;

void fill(HWND dlg)
{
    SetDlgItemText(dlg, IDC_NAME, "Plovan BBS");
    SetDlgItemText(dlg, IDC_NOTES, "Dial at night.\r\nLogin with the guest name.");
    for (const char *h : {"bbs.example.org", "archive.example.net", "mud.example.com"})
        SendDlgItemMessage(dlg, IDC_LIST, LB_ADDSTRING, 0, (LPARAM)h);
    SendDlgItemMessage(dlg, IDC_LIST, LB_SETCURSEL, 1, 0);
    for (const char *s : {"2400", "9600", "19200", "38400"})
        SendDlgItemMessage(dlg, IDC_SPEED, CB_ADDSTRING, 0, (LPARAM)s);
    SendDlgItemMessage(dlg, IDC_SPEED, CB_SETCURSEL, 1, 0);
    for (const char *s : {"COM1", "COM2", "Telnet"})
        SendDlgItemMessage(dlg, IDC_PORT, CB_ADDSTRING, 0, (LPARAM)s);
    SetDlgItemText(dlg, IDC_PORT, "COM2");
    CheckRadioButton(dlg, IDC_NONE, IDC_ODD, IDC_NONE);
    CheckDlgButton(dlg, IDC_ECHO, 1);
    CheckDlgButton(dlg, IDC_BELL, 2);
    SetScrollRange(GetDlgItem(dlg, IDC_VOLUME), SB_CTL, 0, 10, FALSE);
    SetScrollPos(GetDlgItem(dlg, IDC_VOLUME), SB_CTL, 6, TRUE);
}

BOOL CALLBACK all_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        fill(dlg);
        SendDlgItemMessage(dlg, IDC_NAME, EM_LIMITTEXT, 12, 0);
        return TRUE;
    case WM_COMMAND:
        g_notes.push_back(std::to_string(LOWORD(wp)) + ":" + std::to_string(HIWORD(lp)));
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)
            EndDialog(dlg, LOWORD(wp));
        return TRUE;
    default: return FALSE;
    }
}

bool noted(int id, int code)
{
    std::string s = std::to_string(id) + ":" + std::to_string(code);
    for (const std::string &n : g_notes)
        if (n == s)
            return true;
    return false;
}

TEST(DialogControls, PictureOfTheTestDialog)
{
    HWND dlg = CreateDialog(GetModuleHandle(nullptr), "AllControls", nullptr, all_proc);
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(IsWindowVisible(dlg)); // WS_VISIBLE in the template
    MSG m;
    for (int i = 0; i < 20; ++i)
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessage(dlg, &m)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_NAME));
    char port[16] = "";
    GetWindowText(GetDlgItem(GetDlgItem(dlg, IDC_PORT), 1001), port, sizeof port);
    EXPECT_STREQ(port, "COM2"); // the drop-down's edit shows the text set
    EXPECT_EQ(GetScrollPos(GetDlgItem(dlg, IDC_VOLUME), SB_CTL), 6);
    EXPECT_TRUE(LayerSaveWindowPng(dlg, test_png_path("dlg_all_controls.png").c_str()));
    DestroyWindow(dlg);
}

// Keys through the real controls: the edit's limit, a label's letter into
// the list, arrows in the list, Space on a check box, Enter for OK.
TEST(DialogControls, KeysThroughTheControls)
{
    g_notes.clear();
    std::string name;
    int list_sel = -1;
    UINT echo = 9;
    run_steps({[] {
                   for (char c : std::string("Plovan BBS!!!"))
                       type(c); // the edit holds 12; the rest is refused
               },
               [&] {
                   char buf[64] = "";
                   GetDlgItemText(dlg_of(GetFocus()), IDC_NAME, buf, sizeof buf);
                   name = buf;
                   alt_letter('h');
               },
               [] { press(VK_DOWN); },
               [&] {
                   list_sel = int(SendDlgItemMessage(dlg_of(GetFocus()), IDC_LIST, LB_GETCURSEL, 0, 0));
                   alt_letter('l');
               },
               [&] {
                   echo = IsDlgButtonChecked(dlg_of(GetFocus()), IDC_ECHO);
                   press(VK_RETURN);
               }});
    EXPECT_EQ(DialogBox(GetModuleHandle(nullptr), "AllControls", nullptr, all_proc), IDOK);
    EXPECT_EQ(name, "Plovan BBS!!"); // selected on entry, replaced by the typing, cut at 12
    EXPECT_TRUE(noted(IDC_NAME, EN_MAXTEXT));
    EXPECT_TRUE(noted(IDC_NAME, EN_CHANGE));
    EXPECT_TRUE(noted(IDC_NAME, EN_KILLFOCUS));
    EXPECT_EQ(list_sel, 2);
    EXPECT_TRUE(noted(IDC_LIST, LBN_SELCHANGE));
    EXPECT_EQ(echo, 0u); // it was checked
    EXPECT_TRUE(noted(IDC_ECHO, BN_CLICKED));
    EXPECT_EQ(g_notes.back(), std::to_string(IDOK) + ":0");
}

} // namespace
