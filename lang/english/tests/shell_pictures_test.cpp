// Pictures of the shell's dialogs and of the main menu with a pop-up open,
// for a person to look at (test_png_path: english_*.png).
#include "dlg_driver.h"
#include "english_support.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ShellPictures : public ::testing::TestWithParam<const char *> {};

TEST_P(ShellPictures, DialogShowsAndIsSaved)
{
    ASSERT_TRUE(english::library());
    EXPECT_TRUE(english::dialog_png(GetParam(), std::string("english_") + GetParam() + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Shell, ShellPictures,
                         ::testing::Values("TTY", "PHONEDIR", "EPHONEBOOK", "QLOGIN", "GETREPLY", "DESKTOP", "SCRIPT",
                                           "MAPPING", "FILEOPEN", "GetFile1", "About"),
                         [](const auto &info) { return std::string(info.param); });

std::string text(int id)
{
    char buf[256] = "";
    LoadString(english::library(), id, buf, sizeof buf);
    return buf;
}

// The directory and the about box as the program shows them: a serial entry
// chosen, the labels of its kind; the about box's version and text.
TEST(ShellFilled, DirectoryAndAboutBox)
{
    ASSERT_TRUE(english::library());
    EXPECT_TRUE(english::dialog_png("PHONEDIR", "english_PHONEDIR_filled.png", [](HWND d) {
        for (const char *e : {"LocalNet", "Telnet Default", "Modem Test", "Archive BBS"})
            SendDlgItemMessage(d, 501, LB_ADDSTRING, 0, (LPARAM)e);
        SendDlgItemMessage(d, 501, LB_SETCURSEL, 3, 0);
        SetDlgItemText(d, 502, "Archive BBS");
        SetDlgItemText(d, 503, "5551234");
        SetDlgItemText(d, 505, "19200");
        SetDlgItemText(d, 506, "N");
        SetDlgItemText(d, 507, "8");
        SetDlgItemText(d, 508, "1.0");
        SetDlgItemText(d, 509, "P#");
        SetDlgItemText(d, 510, "1");
        for (int i = 0; i < 3; ++i)
            SetDlgItemText(d, 523 + (i == 2 ? 4 : i), text(3403 + i).c_str());
        CheckRadioButton(d, 519, 520, 520);
        for (int id : {3221, 3223, 3219})
            SendDlgItemMessage(d, 518, CB_ADDSTRING, 0, (LPARAM)text(id).c_str());
        SendDlgItemMessage(d, 518, CB_SETCURSEL, 0, 0);
        SendDlgItemMessage(d, 522, CB_ADDSTRING, 0, (LPARAM) "DEFAULT");
        SendDlgItemMessage(d, 522, CB_SETCURSEL, 0, 0);
    }));
    EXPECT_TRUE(english::dialog_png("About", "english_About_filled.png", [](HWND d) {
        SetDlgItemText(d, 786, "Plovan 4.2.7");
        SetDlgItemText(d, 787, text(3020).c_str());
    }));
}

TEST(ShellNotebook, EveryPageIsSaved)
{
    ASSERT_TRUE(english::library());
    EXPECT_TRUE(english::notebook_pngs("TABG", 314, {"TAB1", "TAB2", "TAB3", "TAB4", "TAB5", "TAB6"},
                                       "english_TABG_"));
}

LRESULT CALLBACK frame_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    return DefWindowProc(h, msg, wp, lp);
}

void register_frame()
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = frame_proc;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "EnglishMenuFrame";
    RegisterClass(&wc); // fails harmlessly when already registered
}

// The main window's menu bar with its File pop-up open, from the keyboard.
TEST(ShellMenu, MainMenuWithAPopupOpen)
{
    ASSERT_TRUE(english::library());
    register_frame();
    HMENU menu = LoadMenu(english::library(), MAKEINTRESOURCE(330));
    ASSERT_TRUE(menu);
    HWND w = CreateWindow("EnglishMenuFrame", "Plovan", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 400, nullptr,
                          menu, nullptr, nullptr);
    ASSERT_TRUE(w);
    SetActiveWindow(w);
    SetFocus(w);
    bool saved = false;
    std::vector<std::function<void()>> s = {[] { dlgtest::alt_letter('f'); }, [] { dlgtest::press(VK_DOWN); }};
    for (int i = 0; i < 10; ++i)
        s.push_back([] {}); // time for the window system to show what was drawn
    s.push_back([&] { saved = LayerSaveScreenPng(test_png_path("english_menu_330.png").c_str()); });
    s.push_back([] { dlgtest::press(VK_ESCAPE); });
    s.push_back([] { dlgtest::press(VK_ESCAPE); });
    s.push_back([w] { PostMessage(w, WM_CLOSE, 0, 0); });
    dlgtest::run_steps(s);
    MSG m;
    while (IsWindow(w) && GetMessage(&m, nullptr, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    EXPECT_TRUE(saved);
}

// The right-click menu as the terminal shows it under the pointer.
TEST(ShellMenu, RightClickMenuOpen)
{
    ASSERT_TRUE(english::library());
    HMENU menu = LoadMenu(english::library(), "MouseMenu");
    ASSERT_TRUE(menu);
    register_frame();
    HWND w = CreateWindow("EnglishMenuFrame", "Plovan", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                          nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    SetActiveWindow(w);
    bool saved = false;
    std::vector<std::function<void()>> s;
    for (int i = 0; i < 10; ++i)
        s.push_back([] {});
    s.push_back([&] { saved = LayerSaveScreenPng(test_png_path("english_MouseMenu.png").c_str()); });
    s.push_back([] { dlgtest::press(VK_ESCAPE); });
    dlgtest::run_steps(s);
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, 120, 60, 0, w, nullptr);
    EXPECT_TRUE(saved);
    DestroyMenu(menu);
    DestroyWindow(w);
}

} // namespace
