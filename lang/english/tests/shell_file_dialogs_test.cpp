// The library's file-dialog templates in the layer's open-file dialog: the
// directory chooser ends with the folder shown in 1088, and the screen
// dump's template carries the append box 1040 through the hook.
#include "dlg_driver.h"
#include "english_support.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace dlgtest;

namespace {

HWND file_dialog()
{
    HWND a = GetActiveWindow();
    return a && GetDlgItem(a, lst2) ? a : nullptr;
}

struct HookSeen {
    std::string dir_at_ok;
    bool append = false;
};
HookSeen g_seen;

// As the settings pages' chooser does: OK takes the folder shown and ends
// the dialog with success.
UINT CALLBACK directory_hook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_COMMAND && LOWORD(wp) == IDOK && lp != 1) {
        char dir[PATH_MAX] = "";
        GetDlgItemText(dlg, stc1, dir, sizeof dir);
        g_seen.dir_at_ok = dir;
        PostMessage(dlg, WM_COMMAND, IDOK, 1);
        return TRUE;
    }
    return FALSE;
}

UINT CALLBACK append_hook(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    if (msg == WM_COMMAND && LOWORD(wp) == IDOK)
        g_seen.append = IsDlgButtonChecked(dlg, chx1) == BST_CHECKED;
    return FALSE;
}

class EnglishFileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(english::library());
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        mkdir(tmp_.file("uploads").c_str(), 0700);
        write_file(tmp_.file("screen1.txt"), "x");
        g_seen = HookSeen{};
        ofn_ = OPENFILENAME{};
        ofn_.lStructSize = sizeof ofn_;
        ofn_.hInstance = english::library();
        ofn_.lpstrFile = file_;
        ofn_.nMaxFile = sizeof file_;
        ofn_.lpstrInitialDir = tmp_.path().c_str();
    }
    void TearDown() override { ASSERT_EQ(chdir(cwd_), 0); }
    BOOL open(std::vector<std::function<void()>> s)
    {
        s.push_back(wait_until([] { return GetActiveWindow() == nullptr; }));
        s.push_back([] {
            if (HWND a = GetActiveWindow()) { // left open: a fault, not a hang
                ADD_FAILURE() << "the file dialog was left open";
                PostMessage(a, WM_COMMAND, IDCANCEL, 0);
            }
        });
        run_steps(std::move(s));
        return GetOpenFileName(&ofn_);
    }
    TempDir tmp_;
    char cwd_[PATH_MAX] = "";
    char file_[PATH_MAX] = "";
    OPENFILENAME ofn_{};
};

TEST_F(EnglishFileDialogs, DirectoryChooserReturnsTheFolderShown)
{
    ofn_.Flags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
    ofn_.lpTemplateName = "FILEOPEN";
    ofn_.lpfnHook = directory_hook;
    ofn_.lpstrTitle = "Select UpLoad Directory";
    ofn_.lpstrInitialDir = nullptr;
    ASSERT_EQ(chdir(tmp_.file("uploads").c_str()), 0);
    bool saved = false;
    BOOL ok = open({wait_until([] { return file_dialog() != nullptr; }),
                    [&] {
                        UpdateWindow(file_dialog());
                        saved = LayerSaveWindowPng(file_dialog(), test_png_path("english_FILEOPEN_chooser.png").c_str());
                        PostMessage(file_dialog(), WM_COMMAND, IDOK, 0);
                    }});
    EXPECT_TRUE(ok) << CommDlgExtendedError();
    EXPECT_TRUE(saved);
    EXPECT_NE(g_seen.dir_at_ok.find("uploads"), std::string::npos) << g_seen.dir_at_ok;
}

TEST_F(EnglishFileDialogs, ScreenDumpTemplateCarriesTheAppendBox)
{
    static const char filter[] = "Text files (*.txt)\0*.txt\0";
    ofn_.Flags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
    ofn_.lpTemplateName = "GetFile1";
    ofn_.lpfnHook = append_hook;
    ofn_.lpstrFilter = filter;
    ofn_.nFilterIndex = 1;
    bool saved = false;
    BOOL ok = open({wait_until([] { return file_dialog() != nullptr; }),
                    [] { CheckDlgButton(file_dialog(), chx1, BST_CHECKED); },
                    [&] {
                        SetDlgItemText(file_dialog(), edt1, "screen1.txt");
                        UpdateWindow(file_dialog());
                        saved = LayerSaveWindowPng(file_dialog(), test_png_path("english_GetFile1_dump.png").c_str());
                        PostMessage(file_dialog(), WM_COMMAND, IDOK, 0);
                    }});
    EXPECT_TRUE(ok) << CommDlgExtendedError();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(g_seen.append);
    EXPECT_NE(std::string(file_).find("screen1.txt"), std::string::npos) << file_;
}

} // namespace
