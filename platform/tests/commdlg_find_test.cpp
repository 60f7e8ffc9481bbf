// The find and replace dialogs driven as a user would, through the owner's
// own loop with IsDialogMessage; what the owner hears through the
// registered message. One test drives the dialog from wctl, another process.
#include "testsupport.h"

#include "dlg_driver.h"
#include "windows.h"
#include "win/dlgs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

using namespace dlgtest;

namespace {

const auto *const runtime_env = ::testing::AddGlobalTestEnvironment(new PrivateRuntimeDir("plovan-find"));

// What the owner saw of the record at each report.
struct Report {
    DWORD flags;
    std::string find, replace;
};
std::vector<Report> g_reports;
UINT g_findmsg = 0;
HWND g_close_on_report = nullptr; // the owner destroys this dialog on its first report

LRESULT owner_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (g_findmsg && m == g_findmsg) {
        auto *fr = (FINDREPLACE *)lp;
        g_reports.push_back({fr->Flags, fr->lpstrFindWhat, fr->lpstrReplaceWith ? fr->lpstrReplaceWith : ""});
        if (g_close_on_report) {
            DestroyWindow(g_close_on_report);
            g_close_on_report = nullptr;
        }
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

const DWORD kCommands = FR_FINDNEXT | FR_REPLACE | FR_REPLACEALL | FR_DIALOGTERM;

class FindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_findmsg = RegisterWindowMessage(FINDMSGSTRING);
        WNDCLASS wc{};
        wc.lpfnWndProc = owner_proc;
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = "FindOwner";
        RegisterClass(&wc);
        owner = CreateWindow("FindOwner", "editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 520, 360, nullptr,
                             nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner);
        g_reports.clear();
        fr.lStructSize = sizeof fr;
        fr.hwndOwner = owner;
        fr.lpstrFindWhat = find;
        fr.wFindWhatLen = sizeof find;
        fr.lpstrReplaceWith = replace;
        fr.wReplaceWithLen = sizeof replace;
    }
    void TearDown() override
    {
        if (IsWindow(dlg))
            DestroyWindow(dlg);
        DestroyWindow(owner);
    }
    // The owner's loop, as a program runs a modeless dialog, until the steps
    // are done (the last one ends it) or ten seconds pass.
    void run(std::vector<std::function<void()>> s)
    {
        bool done = false;
        s.push_back([&] { done = true; });
        run_steps(std::move(s));
        DWORD until = GetTickCount() + 10000;
        MSG m;
        while (!done && GetTickCount() < until && GetMessage(&m, nullptr, 0, 0)) {
            if (IsWindow(dlg) && IsDialogMessage(dlg, &m))
                continue;
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        EXPECT_TRUE(done) << "the steps did not finish";
    }
    void type_text(std::vector<std::function<void()>> &s, const char *text)
    {
        for (const char *p = text; *p; ++p)
            s.push_back([c = *p] { type(c); });
    }
    HWND item(int id) { return GetDlgItem(dlg, id); }

    HWND owner = nullptr, dlg = nullptr;
    FINDREPLACE fr{};
    char find[16] = "old";
    char replace[8] = "";
};

TEST_F(FindTest, FindNextReportsTextAndChoicesThenEscapeEndsTheDialog)
{
    fr.Flags = FR_DOWN;
    dlg = FindText(&fr);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(GetParent(dlg), owner);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    std::vector<std::function<void()>> s;
    s.push_back([&] {
        EXPECT_EQ(GetFocus(), item(edt1));
        EXPECT_TRUE(IsDlgButtonChecked(dlg, rad2)); // FR_DOWN in
        EXPECT_FALSE(IsWindowVisible(item(pshHelp)));
    });
    type_text(s, "needle"); // replaces the selected initial text
    s.push_back([] { press(VK_RETURN); });
    s.push_back([&] { click(item(chx2)); });
    s.push_back([&] { click(item(rad1)); });
    s.push_back([&] { click(item(IDOK)); });
    s.push_back([] { press(VK_ESCAPE); });
    run(s);
    ASSERT_EQ(g_reports.size(), 3u);
    EXPECT_EQ(g_reports[0].find, "needle");
    EXPECT_EQ(g_reports[0].flags & (kCommands | FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD), DWORD(FR_FINDNEXT | FR_DOWN));
    EXPECT_EQ(g_reports[1].flags & (kCommands | FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD),
              DWORD(FR_FINDNEXT | FR_MATCHCASE));
    EXPECT_EQ(g_reports[2].flags & kCommands, DWORD(FR_DIALOGTERM));
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_STREQ(find, "needle");
}

TEST_F(FindTest, ReplaceButtonsCarryBothTextsCutToTheBuffers)
{
    dlg = ReplaceText(&fr);
    ASSERT_TRUE(dlg);
    std::vector<std::function<void()>> s;
    type_text(s, "0123456789abcdefXYZ"); // 15 characters fit the find buffer
    s.push_back([] { press(VK_TAB); });
    type_text(s, "with-a-long-text"); // 7 fit the replace buffer
    s.push_back([&] { click(item(chx1)); });
    s.push_back([&] { click(item(psh1)); });
    s.push_back([&] { click(item(psh2)); });
    s.push_back([&] { click(item(IDOK)); });
    s.push_back([&] { click(item(IDCANCEL)); });
    run(s);
    ASSERT_EQ(g_reports.size(), 4u);
    const DWORD expected[] = {FR_REPLACE, FR_REPLACEALL, FR_FINDNEXT, FR_DIALOGTERM};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g_reports[i].flags & kCommands, expected[i]) << i;
        EXPECT_EQ(g_reports[i].find, "0123456789abcde") << i;
        EXPECT_EQ(g_reports[i].replace, "with-a-") << i;
        EXPECT_TRUE(g_reports[i].flags & FR_WHOLEWORD) << i;
    }
    EXPECT_FALSE(IsWindow(dlg));
}

TEST_F(FindTest, ChoicesHiddenOrDisabledByFlagsAndFindNeedsAText)
{
    find[0] = 0;
    fr.Flags = FR_DOWN | FR_HIDEUPDOWN | FR_NOMATCHCASE | FR_HIDEWHOLEWORD | FR_SHOWHELP;
    dlg = FindText(&fr);
    ASSERT_TRUE(dlg);
    EXPECT_FALSE(IsWindowVisible(item(rad1)));
    EXPECT_FALSE(IsWindowVisible(item(rad2)));
    EXPECT_FALSE(IsWindowVisible(item(grp1)));
    EXPECT_FALSE(IsWindowVisible(item(chx1)));
    EXPECT_TRUE(IsWindowVisible(item(chx2)));
    EXPECT_FALSE(IsWindowEnabled(item(chx2)));
    EXPECT_TRUE(IsWindowVisible(item(pshHelp)));
    EXPECT_FALSE(IsWindowEnabled(item(IDOK)));
    std::vector<std::function<void()>> s;
    s.push_back([] { press(VK_RETURN); }); // nothing to find: no report
    s.push_back([] { type('x'); });
    s.push_back([&] { EXPECT_TRUE(IsWindowEnabled(item(IDOK))); });
    s.push_back([] { press(VK_RETURN); });
    run(s);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].find, "x");
    EXPECT_EQ(g_reports[0].flags & (FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD), DWORD(FR_DOWN));
}

TEST_F(FindTest, OwnerMayDestroyTheDialogWhileItHearsAReport)
{
    dlg = FindText(&fr);
    ASSERT_TRUE(dlg);
    g_close_on_report = dlg;
    run({[&] { click(item(IDOK)); }, [] {}});
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_EQ(g_reports.size(), 1u);
}

UINT CALLBACK find_hook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_INITDIALOG) {
        auto *fr = (FINDREPLACE *)lp;
        SetWindowText(dlg, (const char *)fr->lCustData);
        return TRUE;
    }
    // The hook keeps "Find Next" to itself.
    return msg == WM_COMMAND && LOWORD(wp) == IDOK;
}

TEST_F(FindTest, HookSeesTheRecordAndMayTakeAButton)
{
    fr.Flags = FR_ENABLEHOOK;
    fr.lpfnHook = find_hook;
    fr.lCustData = (LPARAM) "Hooked find";
    dlg = FindText(&fr);
    ASSERT_TRUE(dlg);
    char title[32] = "";
    GetWindowText(dlg, title, sizeof title);
    EXPECT_STREQ(title, "Hooked find");
    run({[&] { click(item(IDOK)); }, [&] { click(item(IDCANCEL)); }});
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].flags & kCommands, DWORD(FR_DIALOGTERM));
}

TEST_F(FindTest, BadRecordsGiveTheirErrorCodes)
{
    struct Case {
        const char *what;
        void (*spoil)(FINDREPLACE *);
        bool replace;
        DWORD error;
    };
    const Case cases[] = {
        {"size", [](FINDREPLACE *f) { f->lStructSize = 4; }, false, CDERR_STRUCTSIZE},
        {"no owner", [](FINDREPLACE *f) { f->hwndOwner = nullptr; }, false, CDERR_INITIALIZATION},
        {"no find buffer", [](FINDREPLACE *f) { f->lpstrFindWhat = nullptr; }, false, CDERR_INITIALIZATION},
        {"no replace buffer", [](FINDREPLACE *f) { f->lpstrReplaceWith = nullptr; }, true, CDERR_INITIALIZATION},
        {"find length 0", [](FINDREPLACE *f) { f->wFindWhatLen = 0; }, false, FRERR_BUFFERLENGTHZERO},
        {"replace length 0", [](FINDREPLACE *f) { f->wReplaceWithLen = 0; }, true, FRERR_BUFFERLENGTHZERO},
        {"hook flag, no hook", [](FINDREPLACE *f) { f->Flags = FR_ENABLEHOOK; }, false, CDERR_NOHOOK},
        {"template, no module", [](FINDREPLACE *f) { f->Flags = FR_ENABLETEMPLATE; f->lpTemplateName = "X"; },
         false, CDERR_NOHINSTANCE},
        {"template handle", [](FINDREPLACE *f) { f->Flags = FR_ENABLETEMPLATEHANDLE; }, false, CDERR_NOTEMPLATE},
    };
    for (const Case &c : cases) {
        FINDREPLACE bad = fr;
        c.spoil(&bad);
        EXPECT_EQ(c.replace ? ReplaceText(&bad) : FindText(&bad), nullptr) << c.what;
        EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
    }
    EXPECT_EQ(FindText(nullptr), nullptr);
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
    // A replace dialog's own record needs no replace buffer for the find dialog.
    FINDREPLACE find_only = fr;
    find_only.lpstrReplaceWith = nullptr;
    find_only.wReplaceWithLen = 0;
    dlg = FindText(&find_only);
    EXPECT_TRUE(dlg);
}

TEST_F(FindTest, ReplaceDialogPicture)
{
    strcpy(find, "anonymous");
    strcpy(replace, "guest");
    fr.Flags = FR_MATCHCASE;
    dlg = ReplaceText(&fr);
    ASSERT_TRUE(dlg);
    run({[] {}, [] {}});
    EXPECT_TRUE(LayerSaveWindowPng(dlg, test_png_path("commdlg_replace.png").c_str()));
}

// wctl, run as a separate process while this one keeps serving its loop.
pid_t start_wctl(const std::vector<std::string> &args)
{
    return spawn_program(program_dir() + "/wctl", args);
}

// A step that starts wctl and waits (serving the loop) for its exit status.
std::function<void()> wctl_step(std::vector<std::string> args, int *status)
{
    auto pid = std::make_shared<pid_t>(0);
    return [args, status, pid] {
        if (*pid == 0) {
            *pid = start_wctl(args);
            if (*pid < 0) {
                *status = -1;
                return;
            }
        }
        int st = 0;
        pid_t r = waitpid(*pid, &st, WNOHANG);
        if (r == 0) {
            --next_step();
            return;
        }
        *status = r == *pid && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    };
}

TEST_F(FindTest, WctlTypesAndClicksFromAnotherProcess)
{
    ASSERT_TRUE(std::filesystem::exists(program_dir() + "/wctl")) << "wctl is built with the tests";
    find[0] = 0;
    dlg = FindText(&fr);
    ASSERT_TRUE(dlg);
    int set = -1, clicked = -1;
    run({wctl_step({"settext", "\"Find\"", std::to_string(edt1), "from wctl"}, &set),
         wctl_step({"click", "\"Find\"", std::to_string(IDOK)}, &clicked)});
    EXPECT_EQ(set, 0);
    EXPECT_EQ(clicked, 0);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].find, "from wctl");
    EXPECT_EQ(g_reports[0].flags & kCommands, DWORD(FR_FINDNEXT));
}

} // namespace
