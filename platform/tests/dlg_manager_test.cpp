// The dialog manager driven as a user would: keys, letters and clicks that
// reach the focused control at the moment they are typed, inside the
// dialog's own loop.
#include "testsupport.h"

#include "dialogs.h"
#include "dlg_driver.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace dlgtest;

namespace {

std::vector<std::string> g_log;
HWND g_init_wparam = nullptr;
LPARAM g_init_lparam = 0;
BOOL g_init_answer = TRUE;

void note(const std::string &s) { g_log.push_back(s); }

// Stands for an edit (DLGC_WANTCHARS, DLGC_HASSETSEL, arrows) or, with
// style bit 1, for a label (DLGC_STATIC).
LRESULT probe_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    bool label = GetWindowLong(h, GWL_STYLE) & 1;
    int id = GetDlgCtrlID(h);
    switch (msg) {
    case WM_GETDLGCODE: return label ? DLGC_STATIC : (DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    case WM_USER + 1: note("setsel " + std::to_string(id)); return 0; // EM_SETSEL
    case WM_CHAR: note("char " + std::to_string(id) + " " + char(wp)); return 0;
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

BOOL CALLBACK test_dlg_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        g_init_wparam = (HWND)wp;
        g_init_lparam = lp;
        return g_init_answer;
    case WM_COMMAND:
        note("cmd " + std::to_string(LOWORD(wp)) + " " + std::to_string(HIWORD(lp)));
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)
            EndDialog(dlg, LOWORD(wp));
        return TRUE;
    default: return FALSE;
    }
}

LRESULT owner_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_ENTERIDLE && wp == MSGF_DIALOGBOX)
        note("idle");
    return DefWindowProc(h, m, wp, lp);
}

int focus_id() { return GetFocus() ? GetDlgCtrlID(GetFocus()) : -1; }
HWND dlg_of_focus() { return GetFocus() ? GetParent(GetFocus()) : nullptr; }
bool logged(const std::string &s) { return std::find(g_log.begin(), g_log.end(), s) != g_log.end(); }
int count(const std::string &s) { return int(std::count(g_log.begin(), g_log.end(), s)); }
std::string cmd(int id) { return "cmd " + std::to_string(id) + " 0"; }
bool looks_default(HWND dlg, int id)
{
    return SendMessage(GetDlgItem(dlg, id), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = probe_proc;
        wc.lpszClassName = "DlgProbe";
        RegisterClass(&wc);
        wc.lpfnWndProc = owner_proc;
        wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
        wc.lpszClassName = "DlgOwner";
        RegisterClass(&wc);
        owner = CreateWindow("DlgOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 500, 400, nullptr,
                             nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner);
        SetActiveWindow(owner);
        g_log.clear();
        g_init_answer = TRUE;
    }
    void TearDown() override { DestroyWindow(owner); }
    int run(const char *name, std::vector<std::function<void()>> s, LPARAM param = 0)
    {
        run_steps(std::move(s));
        return DialogBoxParam(nullptr, name, owner, test_dlg_proc, param);
    }
    HWND owner = nullptr;
};

TEST_F(DialogTest, ModalDialogStartsAtTheFirstTabStopAndDisablesItsOwner)
{
    bool owner_enabled = true;
    HWND dlg = nullptr;
    int result = run("Keys", {wait_until([] { return logged("idle"); }), // the owner hears WM_ENTERIDLE
                              [&] {
                         dlg = GetActiveWindow();
                         owner_enabled = IsWindowEnabled(owner);
                         EXPECT_EQ(class_of(dlg), "#32770");
                         EXPECT_EQ(GetParent(GetFocus()), dlg);
                         EXPECT_EQ(focus_id(), IDC_NAME);
                         EXPECT_EQ(g_init_wparam, GetDlgItem(dlg, IDC_NAME));
                         press(VK_RETURN);
                     }},
                     1234);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(g_init_lparam, 1234);
    EXPECT_FALSE(owner_enabled);
    EXPECT_TRUE(logged("setsel " + std::to_string(IDC_NAME))); // an edit's text is selected on entry
    EXPECT_TRUE(logged("idle"));                                // the owner heard WM_ENTERIDLE
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(DialogTest, InitDialogAnsweringFalseKeepsTheFocusItChose)
{
    g_init_answer = FALSE;
    int seen = 0;
    struct Local {
        static BOOL CALLBACK proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
        {
            if (msg == WM_INITDIALOG) {
                SetFocus(GetDlgItem(dlg, IDC_APPLY));
                return FALSE;
            }
            return test_dlg_proc(dlg, msg, wp, lp);
        }
    };
    run_steps({[&] {
        seen = focus_id();
        press(VK_ESCAPE);
    }});
    EXPECT_EQ(DialogBox(nullptr, "Keys", owner, Local::proc), IDCANCEL);
    EXPECT_EQ(seen, IDC_APPLY);
}

// Tab and Shift+Tab walk the tab stops that are visible and enabled, round
// the end; the default-button look follows a push button with the focus.
TEST_F(DialogTest, TabWalksTheTabStops)
{
    std::vector<int> forward, backward;
    HWND dlg = nullptr;
    bool cancel_default = false, ok_default_on_cancel = true, ok_default_later = false;
    std::vector<std::function<void()>> s;
    for (int i = 0; i < 6; ++i)
        s.push_back([&] { press(VK_TAB); }), s.push_back([&] { forward.push_back(focus_id()); });
    s.push_back([&] { hold(VK_SHIFT); });
    for (int i = 0; i < 3; ++i)
        s.push_back([&] { press(VK_TAB); }), s.push_back([&] { backward.push_back(focus_id()); });
    s.push_back([&] { release(VK_SHIFT); });
    s.push_back([&] { press(VK_TAB); });
    s.push_back([&] {
        // Focus on Cancel: it is the default now, OK is not.
        dlg = dlg_of_focus();
        EXPECT_EQ(focus_id(), IDCANCEL);
        cancel_default = looks_default(dlg, IDCANCEL);
        ok_default_on_cancel = looks_default(dlg, IDOK);
        press(VK_TAB);
        press(VK_TAB);
    });
    s.push_back([&] {
        EXPECT_EQ(focus_id(), IDC_NAME);
        ok_default_later = looks_default(dlg, IDOK) && !looks_default(dlg, IDCANCEL);
        press(VK_ESCAPE);
    });
    EXPECT_EQ(run("Keys", s), IDCANCEL);
    EXPECT_EQ(forward, (std::vector<int>{IDC_NONE, IDC_ECHO, IDOK, IDCANCEL, IDC_APPLY, IDC_NAME}));
    EXPECT_EQ(backward, (std::vector<int>{IDC_APPLY, IDCANCEL, IDOK}));
    EXPECT_TRUE(cancel_default);
    EXPECT_FALSE(ok_default_on_cancel);
    EXPECT_TRUE(ok_default_later);
}

// Arrows move within a radio group, round its ends, checking each auto radio
// button once; an edit keeps its arrows.
TEST_F(DialogTest, ArrowsWalkTheRadioGroup)
{
    std::vector<int> focus;
    std::vector<UINT> checks;
    HWND dlg = nullptr;
    auto record = [&] {
        focus.push_back(focus_id());
        dlg = dlg_of_focus();
        checks.push_back(IsDlgButtonChecked(dlg, IDC_NONE) | IsDlgButtonChecked(dlg, IDC_EVEN) << 1 |
                         IsDlgButtonChecked(dlg, IDC_ODD) << 2);
    };
    EXPECT_EQ(run("Keys", {[&] { press(VK_DOWN); }, record, [&] { press(VK_TAB); },
                           [&] { press(VK_DOWN); }, record, [&] { press(VK_DOWN); }, record,
                           [&] { press(VK_DOWN); }, record, [&] { press(VK_UP); }, record,
                           [&] { press(VK_ESCAPE); }}),
              IDCANCEL);
    // In the edit the arrow stayed; Tab entered the group at None (checking it).
    EXPECT_EQ(focus, (std::vector<int>{IDC_NAME, IDC_EVEN, IDC_ODD, IDC_NONE, IDC_ODD}));
    EXPECT_EQ(checks, (std::vector<UINT>{0, 2, 4, 1, 4}));
    EXPECT_EQ(count(cmd(IDC_EVEN)), 1);
    EXPECT_EQ(count(cmd(IDC_ODD)), 2);
}

struct KeyCase {
    const char *name;
    const char *dialog;
    std::vector<std::function<void()>> steps;
    int result;
    std::vector<std::string> commands; // the WM_COMMANDs the procedure saw, in order
};

// Enter, Escape, the close box, underlined letters.
TEST_F(DialogTest, KeysGiveTheirCommands)
{
    auto post_close = [] { PostMessage(GetActiveWindow(), WM_CLOSE, 0, 0); };
    const std::vector<KeyCase> cases = {
        {"enter in the edit gives the default button", "Keys", {[] { press(VK_RETURN); }}, IDOK, {cmd(IDOK)}},
        {"escape gives cancel", "Keys", {[] { press(VK_ESCAPE); }}, IDCANCEL, {cmd(IDCANCEL)}},
        {"the close box gives cancel", "Keys", {post_close}, IDCANCEL, {cmd(IDCANCEL)}},
        {"enter on a focused push button gives that one",
         "Keys",
         {[] { hold(VK_SHIFT); }, [] { press(VK_TAB); }, [] { release(VK_SHIFT); }, [] { press(VK_RETURN); },
          [] { press(VK_ESCAPE); }},
         IDCANCEL,
         {cmd(IDC_APPLY), cmd(IDCANCEL)}},
        {"alt and a push button's letter", "Keys", {[] { alt_letter('a'); }, [] { press(VK_ESCAPE); }}, IDCANCEL,
         {cmd(IDC_APPLY), cmd(IDCANCEL)}},
        {"letters go into the edit, not to buttons",
         "Keys",
         {[] { type('a'); }, [] { press(VK_RETURN); }},
         IDOK,
         {cmd(IDOK)}},
        {"a plain letter is a mnemonic off the edit",
         "Keys",
         {[] { press(VK_TAB); }, [] { type('A'); }, [] { press(VK_ESCAPE); }},
         IDCANCEL,
         {cmd(IDC_NONE), cmd(IDC_APPLY), cmd(IDCANCEL)}},
        {"enter without a default button gives IDOK", "NoDefault", {[] { press(VK_RETURN); }}, IDOK, {cmd(IDOK)}},
        {"escape with cancel disabled does nothing",
         "NoDefault",
         {[] { press(VK_ESCAPE); }, post_close, [] { press(VK_RETURN); }},
         IDOK,
         {cmd(IDOK)}},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        EXPECT_EQ(run(c.dialog, c.steps), c.result);
        std::vector<std::string> commands;
        for (const std::string &l : g_log)
            if (l.rfind("cmd ", 0) == 0)
                commands.push_back(l);
        EXPECT_EQ(commands, c.commands);
    }
    // The letter typed in the edit reached it.
    g_log.clear();
    run("Keys", {[] { type('q'); }, [] { press(VK_ESCAPE); }});
    EXPECT_TRUE(logged("char " + std::to_string(IDC_NAME) + " q"));
}

// A label's letter moves to the control after it; a check box's letter
// clicks it.
TEST_F(DialogTest, LettersOfLabelsAndCheckBoxes)
{
    std::vector<int> focus;
    UINT echo = 0;
    auto record = [&] { focus.push_back(focus_id()); };
    EXPECT_EQ(run("Keys", {[] { press(VK_TAB); }, [] { alt_letter('n'); }, record, [] { alt_letter('P'); }, record,
                           [] { alt_letter('l'); }, record,
                           [&] {
                               echo = IsDlgButtonChecked(dlg_of_focus(), IDC_ECHO);
                               press(VK_ESCAPE);
                           }}),
              IDCANCEL);
    EXPECT_EQ(focus, (std::vector<int>{IDC_NAME, IDOK, IDC_ECHO}));
    EXPECT_EQ(echo, 1u);
    EXPECT_EQ(count(cmd(IDC_ECHO)), 1);
}

TEST_F(DialogTest, SetDefIdMovesEnterAndTheLook)
{
    LRESULT defid = 0;
    bool apply_default = false, ok_default = true;
    EXPECT_EQ(run("Keys", {[&] {
                               HWND dlg = dlg_of_focus();
                               EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
                               SendMessage(dlg, DM_SETDEFID, IDC_APPLY, 0);
                               defid = SendMessage(dlg, DM_GETDEFID, 0, 0);
                               apply_default = looks_default(dlg, IDC_APPLY);
                               ok_default = looks_default(dlg, IDOK);
                               press(VK_RETURN);
                           },
                           [] { press(VK_ESCAPE); }}),
              IDCANCEL);
    EXPECT_EQ(defid, MAKELONG(IDC_APPLY, DC_HASDEFID));
    EXPECT_TRUE(apply_default);
    EXPECT_FALSE(ok_default);
    std::vector<std::string> commands;
    for (const std::string &l : g_log)
        if (l.rfind("cmd ", 0) == 0)
            commands.push_back(l);
    EXPECT_EQ(commands, (std::vector<std::string>{cmd(IDC_APPLY), cmd(IDCANCEL)}));
}

BOOL CALLBACK outer_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_COMMAND && LOWORD(wp) == IDC_APPLY) {
        note("inner " + std::to_string(DialogBox(nullptr, "NoDefault", dlg, test_dlg_proc)));
        return TRUE;
    }
    return test_dlg_proc(dlg, msg, wp, lp);
}

TEST_F(DialogTest, ModalDialogInsideAModalDialog)
{
    HWND outer = nullptr;
    bool outer_enabled_during = true, owner_enabled_during = true;
    int focus_after = 0;
    HWND active_after = nullptr;
    run_steps({[] { press(VK_TAB); },
               [&] {
                   outer = GetActiveWindow();
                   alt_letter('a');
               },
               [&] {
                   EXPECT_NE(GetActiveWindow(), outer);
                   outer_enabled_during = IsWindowEnabled(outer);
                   owner_enabled_during = IsWindowEnabled(owner);
                   press(VK_RETURN);
               },
               [&] {
                   active_after = GetActiveWindow();
                   focus_after = focus_id();
                   press(VK_ESCAPE);
               }});
    EXPECT_EQ(DialogBox(nullptr, "Keys", owner, outer_proc), IDCANCEL);
    EXPECT_TRUE(logged("inner 1"));
    EXPECT_FALSE(outer_enabled_during);
    EXPECT_FALSE(owner_enabled_during);
    EXPECT_EQ(active_after, outer);
    EXPECT_EQ(focus_after, IDC_NONE); // the focus came back where it was
    EXPECT_TRUE(IsWindowEnabled(owner));
}

// A modeless dialog in the program's own loop through IsDialogMessage;
// EndDialog only hides it.
TEST_F(DialogTest, ModelessDialogThroughIsDialogMessage)
{
    HWND dlg = CreateDialogParam(nullptr, "Keys", owner, test_dlg_proc, 7);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(g_init_lparam, 7);
    EXPECT_FALSE(IsWindowVisible(dlg)); // the template has no WS_VISIBLE
    EXPECT_TRUE(IsWindowEnabled(owner));
    ShowWindow(dlg, SW_SHOW);
    EXPECT_EQ(focus_id(), IDC_NAME);
    // A message of another window is not the dialog's.
    MSG other = {owner, WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
    EXPECT_FALSE(IsDialogMessage(dlg, &other));

    std::vector<int> focus;
    run_steps({[] { press(VK_TAB); }, [] { press(VK_TAB); }, [&] { focus.push_back(focus_id()); },
               [] { press(VK_RETURN); }});
    MSG m;
    while (IsWindowVisible(dlg) && GetMessage(&m, nullptr, 0, 0)) {
        if (!IsDialogMessage(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    EXPECT_EQ(focus, (std::vector<int>{IDC_ECHO}));
    EXPECT_TRUE(logged(cmd(IDOK)));
    EXPECT_TRUE(IsWindow(dlg));
    EXPECT_FALSE(IsWindowVisible(dlg));
    EXPECT_TRUE(DestroyWindow(dlg));
    EXPECT_FALSE(EndDialog(dlg, 1));
}

TEST_F(DialogTest, DialogsThatCannotBeMade)
{
    EXPECT_EQ(DialogBox(nullptr, "NoSuchDialog", owner, test_dlg_proc), -1);
    EXPECT_EQ(DialogBox(nullptr, "Broken", owner, test_dlg_proc), -1);
    EXPECT_EQ(CreateDialog(nullptr, "Broken", owner, test_dlg_proc), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(EndDialog(owner, 1));
    RECT r = {0, 0, 4, 8};
    EXPECT_FALSE(MapDialogRect(owner, &r));
    EXPECT_FALSE(MapDialogRect(nullptr, &r));
}

// Controls sit where their dialog units say, by the dialog's font.
TEST_F(DialogTest, DialogUnitsPlaceTheControls)
{
    HWND dlg = CreateDialog(nullptr, "Keys", owner, test_dlg_proc);
    ASSERT_TRUE(dlg);
    RECT want = {46, 4, 146, 16}, got;
    ASSERT_TRUE(MapDialogRect(dlg, &want));
    HWND name = GetDlgItem(dlg, IDC_NAME);
    GetWindowRect(name, &got);
    MapWindowPoints(nullptr, dlg, (POINT *)&got, 2);
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
    // Without a FONT line the units are the system font's.
    DWORD base = GetDialogBaseUnits();
    RECT unit = {0, 0, 4, 8};
    MapDialogRect(dlg, &unit);
    EXPECT_EQ(unit.right, LOWORD(base));
    EXPECT_EQ(unit.bottom, HIWORD(base));
    EXPECT_GT(LOWORD(base), 3);
    // The client area is the template's size.
    RECT client, size = {0, 0, 200, 120};
    GetClientRect(dlg, &client);
    MapDialogRect(dlg, &size);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    DestroyWindow(dlg);
}

struct GroupCase {
    int from;
    BOOL previous;
    int want;
};

TEST_F(DialogTest, GroupWalkAndButtonHelpers)
{
    HWND dlg = CreateDialog(nullptr, "Keys", owner, test_dlg_proc);
    ASSERT_TRUE(dlg);
    const GroupCase cases[] = {
        {IDC_NONE, FALSE, IDC_EVEN}, {IDC_ODD, FALSE, IDC_NONE}, {IDC_NONE, TRUE, IDC_ODD},
        {IDC_EVEN, TRUE, IDC_NONE},  // the group ends before the next WS_GROUP
        {IDC_ECHO, FALSE, IDC_ECHO}, // the rest of its group is hidden or disabled
        {IDOK, FALSE, IDCANCEL},     {IDC_APPLY, FALSE, IDOK},
    };
    for (const GroupCase &c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, c.from), c.previous), GetDlgItem(dlg, c.want));
    }
    EXPECT_EQ(GetNextDlgTabItem(dlg, nullptr, FALSE), GetDlgItem(dlg, IDC_NAME));
    EXPECT_EQ(GetNextDlgTabItem(dlg, nullptr, TRUE), GetDlgItem(dlg, IDC_APPLY));
    EXPECT_EQ(GetNextDlgTabItem(nullptr, nullptr, FALSE), nullptr);

    CheckRadioButton(dlg, IDC_NONE, IDC_ODD, IDC_EVEN);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_NONE), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_EVEN), 1u);
    CheckRadioButton(dlg, IDC_NONE, IDC_ODD, IDC_ODD);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_EVEN), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_ODD), 1u);
    CheckDlgButton(dlg, IDC_ECHO, 1);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_ECHO), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 9999), 0u);
    EXPECT_TRUE(g_log.empty()); // setting checks from code tells the dialog nothing
    DestroyWindow(dlg);
}

} // namespace
