// Menus on screen driven as a user would: Alt, F10, Alt and a letter, the
// arrows, Enter and Escape, clicks on the bar and in the pop-ups, and the
// right-click menu of TrackPopupMenu. The owner's log shows what a program
// hears, in order.
#include "testsupport.h"

#include "dialogs.h"
#include "dlg_driver.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dlgtest;

namespace {

std::vector<std::string> g_log;
bool g_idle = false;
bool g_sys_default = false; // let DefWindowProc carry out the system commands

LRESULT owner_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_INITMENU: g_log.push_back("initmenu"); return 0;
    case WM_INITMENUPOPUP:
        g_log.push_back(HIWORD(lp) ? "syspopup" : "popup " + std::to_string(LOWORD(lp)));
        return 0;
    case WM_COMMAND: g_log.push_back("cmd " + std::to_string(LOWORD(wp))); return 0;
    case WM_SYSCOMMAND:
        if ((wp & 0xFFF0) == SC_KEYMENU || (wp & 0xFFF0) == SC_MOUSEMENU || g_sys_default)
            return DefWindowProc(h, m, wp, lp);
        g_log.push_back("sys " + std::to_string(wp));
        return 0;
    case WM_CLOSE: g_log.push_back("close"); return 0; // the window stays for the next case
    case WM_MENUSELECT:
        if (LOWORD(lp) == 0xFFFF)
            g_log.push_back("closed");
        else if (!(LOWORD(lp) & MF_POPUP))
            g_log.push_back("select " + std::to_string(wp));
        return 0;
    case WM_ENTERIDLE:
        if (wp == MSGF_MENU)
            g_idle = true;
        return 0;
    default: return DefWindowProc(h, m, wp, lp);
    }
}

void sys_press(UINT vk)
{
    HWND t = key_target();
    PostMessage(t, WM_SYSKEYDOWN, vk, LPARAM(0x20000001));
    PostMessage(t, WM_SYSKEYUP, vk, LPARAM(0xC0000001u));
}
void alt_press_alone() { sys_press(VK_MENU); }
void f10() { sys_press(VK_F10); }

// The open pop-up menus, topmost first.
std::vector<HWND> popups()
{
    std::vector<HWND> out;
    struct Ctx {
        static BOOL CALLBACK each(HWND h, LPARAM lp)
        {
            if (class_of(h) == "#32768" && IsWindowVisible(h))
                ((std::vector<HWND> *)lp)->push_back(h);
            return TRUE;
        }
    };
    EnumWindows(Ctx::each, (LPARAM)&out);
    return out;
}

class MenuUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = owner_proc;
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = "MenuOwner";
        RegisterClass(&wc);
        menu = LoadMenu(nullptr, "MainMenu");
        ASSERT_TRUE(menu);
        owner = CreateWindow("MenuOwner", "Plovan", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 480, 300, nullptr,
                             menu, nullptr, nullptr);
        ASSERT_TRUE(owner);
        SetActiveWindow(owner);
        SetFocus(owner);
        g_log.clear();
        g_idle = false;
        g_sys_default = false;
    }
    void TearDown() override { DestroyWindow(owner); }

    // Runs the steps in the program's loop until the last one has run and
    // everything it caused has been handled.
    void drive(std::vector<std::function<void()>> s)
    {
        bool finished = false;
        s.push_back([] {});
        s.push_back([&] { finished = true; });
        run_steps(std::move(s));
        MSG m;
        while (!finished && GetMessage(&m, nullptr, 0, 0)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    std::vector<std::string> commands() const
    {
        std::vector<std::string> out;
        for (const std::string &l : g_log)
            if (l.rfind("cmd ", 0) == 0 || l.rfind("sys ", 0) == 0 || l == "close")
                out.push_back(l);
        return out;
    }
    // The middle of the control-menu box, on the screen; the hit test must agree.
    POINT sys_box_point() const
    {
        RECT wr;
        GetWindowRect(owner, &wr);
        int frame = GetSystemMetrics(SM_CXFRAME);
        POINT p = {wr.left + frame + GetSystemMetrics(SM_CXSIZE) / 2, wr.top + frame + GetSystemMetrics(SM_CYCAPTION) / 2};
        EXPECT_EQ(SendMessage(owner, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTSYSMENU);
        return p;
    }
    HMENU menu = nullptr;
    HWND owner = nullptr;
};

std::string cmd(int id) { return "cmd " + std::to_string(id); }
using Cmds = std::vector<std::string>;
std::string sys(UINT sc) { return "sys " + std::to_string(sc); }

struct KeyCase {
    const char *name;
    std::vector<std::function<void()>> steps;
    Cmds commands;
};

TEST_F(MenuUiTest, KeyboardChoosesCommands)
{
    const std::vector<KeyCase> cases = {
        {"alt, down opens File, down, enter", {alt_press_alone, [] { press(VK_DOWN); }, [] { press(VK_DOWN); },
                                               [] { press(VK_RETURN); }}, {cmd(IDM_OPEN)}},
        {"down skips the separator and wraps", {alt_press_alone, [] { press(VK_DOWN); }, [] { press(VK_UP); },
                                                [] { press(VK_UP); }, [] { press(VK_RETURN); }}, {cmd(IDM_OPEN)}},
        {"alt and a letter, then a letter", {[] { alt_letter('e'); }, [] { type('c'); }}, {cmd(IDM_COPY)}},
        {"f10, right, enter opens Edit", {f10, [] { press(VK_RIGHT); }, [] { press(VK_RETURN); },
                                          [] { press(VK_RETURN); }}, {cmd(IDM_COPY)}},
        {"right moves between open pop-ups", {[] { alt_letter('f'); }, [] { press(VK_RIGHT); },
                                              [] { press(VK_RETURN); }}, {cmd(IDM_COPY)}},
        {"a cascade by arrows", {[] { alt_letter('e'); }, [] { press(VK_UP); }, [] { press(VK_RIGHT); },
                                 [] { press(VK_DOWN); }, [] { press(VK_RETURN); }}, {cmd(IDM_SENDBIN)}},
        {"a cascade by letters", {[] { alt_letter('E'); }, [] { type('s'); }, [] { type('t'); }},
         {cmd(IDM_SENDTEXT)}},
        {"a command on the bar itself", {[] { alt_letter('d'); }}, {cmd(IDM_DIAL)}},
        {"a grayed item gives nothing", {[] { alt_letter('e'); }, [] { type('p'); }, [] { press(VK_ESCAPE); },
                                         [] { press(VK_ESCAPE); }}, {}},
        {"escape twice leaves the menu", {[] { alt_letter('f'); }, [] { press(VK_ESCAPE); },
                                          [] { press(VK_ESCAPE); }}, {}},
        {"alt leaves it too", {[] { alt_letter('f'); }, alt_press_alone}, {}},
        {"left from File goes to the system menu, again to the bar's last item",
         {[] { alt_letter('f'); }, [] { press(VK_LEFT); }, [] { press(VK_LEFT); }, [] { press(VK_RETURN); }},
         {cmd(IDM_DIAL)}},
        {"the system menu from the bar gives system commands",
         {[] { alt_letter('f'); }, [] { press(VK_LEFT); }, [] { press(VK_DOWN); }, [] { press(VK_RETURN); }},
         {sys(SC_MOVE)}},
        {"right from the bar's last item is the system menu",
         {[] { alt_letter('f'); }, [] { press(VK_LEFT); }, [] { press(VK_LEFT); }, [] { press(VK_RIGHT); },
          [] { press(VK_DOWN); }, [] { press(VK_RETURN); }},
         {sys(SC_MOVE)}},
        {"right from the system menu is File", {[] { alt_letter('f'); }, [] { press(VK_LEFT); },
                                                [] { press(VK_RIGHT); }, [] { press(VK_RETURN); }}, {cmd(IDM_NEW)}},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        drive(c.steps);
        EXPECT_EQ(commands(), c.commands);
        EXPECT_TRUE(popups().empty());
        ASSERT_FALSE(g_log.empty());
        EXPECT_EQ(g_log.front(), "initmenu");
    }
}

TEST_F(MenuUiTest, TheOwnerHearsTheMenuAsItMoves)
{
    std::vector<HWND> open;
    drive({alt_press_alone, [] { press(VK_DOWN); }, wait_until([] { return g_idle; }), [&] { open = popups(); },
           [] { press(VK_DOWN); },
           [] { press(VK_RETURN); }});
    ASSERT_EQ(open.size(), 1u);
    const std::vector<std::string> want = {"initmenu", "popup 0", "select " + std::to_string(IDM_NEW),
                                           "select " + std::to_string(IDM_OPEN), "closed", cmd(IDM_OPEN)};
    EXPECT_EQ(g_log, want);
    EXPECT_TRUE(g_idle);
    EXPECT_EQ(GetFocus(), owner);
    EXPECT_EQ(GetActiveWindow(), owner); // the pop-up never took the activation
}

// The layer's hit test turns a press on the bar into WM_NCLBUTTONDOWN with
// HTMENU; the pop-up then takes the click on an item.
TEST_F(MenuUiTest, MouseOnTheBarAndInThePopup)
{
    auto press_on_bar = [&](int x) {
        RECT wr;
        GetWindowRect(owner, &wr);
        POINT client = {0, 0};
        ClientToScreen(owner, &client);
        POINT at = {client.x + x, client.y - GetSystemMetrics(SM_CYMENU) / 2};
        PostMessage(owner, WM_NCLBUTTONDOWN, HTMENU, MAKELPARAM(at.x, at.y));
        PostMessage(owner, WM_NCLBUTTONUP, HTMENU, MAKELPARAM(at.x, at.y));
    };
    auto click_item = [](int item_y) {
        std::vector<HWND> open = popups();
        ASSERT_EQ(open.size(), 1u);
        PostMessage(open[0], WM_MOUSEMOVE, 0, MAKELPARAM(10, item_y));
        PostMessage(open[0], WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, item_y));
        PostMessage(open[0], WM_LBUTTONUP, 0, MAKELPARAM(10, item_y));
    };
    int item_h = 0;
    drive({[&] { press_on_bar(12); },
           [&] {
               std::vector<HWND> open = popups();
               ASSERT_EQ(open.size(), 1u);
               RECT r;
               GetClientRect(open[0], &r);
               item_h = (r.bottom - 2 - 8) / 3; // three items and a separator
               click_item(1 + item_h + item_h / 2);
           }});
    EXPECT_EQ(commands(), Cmds{cmd(IDM_OPEN)});
    // A press outside the menu closes it and gives nothing.
    g_log.clear();
    drive({[&] { press_on_bar(12); },
           [&] {
               PostMessage(owner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 200));
               PostMessage(owner, WM_LBUTTONUP, 0, MAKELPARAM(300, 200));
           }});
    EXPECT_EQ(commands(), Cmds{});
    EXPECT_TRUE(popups().empty());
}

TEST_F(MenuUiTest, TrackPopupMenuForTheRightClick)
{
    HMENU mouse = LoadMenu(nullptr, "MouseMenu");
    ASSERT_TRUE(mouse);
    HMENU popup = GetSubMenu(mouse, 0);
    BOOL result = FALSE;
    // Down and Enter choose; the command comes posted after the call.
    run_steps({[] { press(VK_DOWN); }, [] { press(VK_DOWN); }, [] { press(VK_RETURN); }});
    result = TrackPopupMenu(popup, TPM_RIGHTBUTTON, 100, 100, 0, owner, nullptr);
    EXPECT_TRUE(result);
    drive({});
    EXPECT_EQ(commands(), Cmds{cmd(IDM_PASTE)});
    // With TPM_RIGHTBUTTON the right button chooses; the menu's left edge is at x.
    g_log.clear();
    RECT where{};
    run_steps({[&] {
        std::vector<HWND> open = popups();
        ASSERT_EQ(open.size(), 1u);
        GetWindowRect(open[0], &where);
        PostMessage(open[0], WM_RBUTTONUP, 0, MAKELPARAM(10, 5));
    }});
    EXPECT_TRUE(TrackPopupMenu(popup, TPM_RIGHTBUTTON, 120, 90, 0, owner, nullptr));
    drive({});
    EXPECT_EQ(commands(), Cmds{cmd(IDM_COPY)});
    EXPECT_EQ(where.left, 120);
    EXPECT_EQ(where.top, 90);
    // Escape: nothing.
    g_log.clear();
    run_steps({[] { press(VK_ESCAPE); }});
    EXPECT_TRUE(TrackPopupMenu(popup, TPM_CENTERALIGN, 200, 100, 0, owner, nullptr));
    drive({});
    EXPECT_EQ(commands(), Cmds{});
    EXPECT_FALSE(TrackPopupMenu(nullptr, 0, 0, 0, 0, owner, nullptr));
    EXPECT_FALSE(TrackPopupMenu(popup, 0, 0, 0, 0, nullptr, nullptr));
    DestroyMenu(mouse);
}

// The system menu from Alt+Space: its letters and arrows, its commands as
// WM_SYSCOMMAND, greyed items that give nothing, items a program appends.
TEST_F(MenuUiTest, TheSystemMenuFromTheKeyboard)
{
    const std::vector<KeyCase> cases = {
        {"alt+space, up wraps to Close", {[] { alt_letter(' '); }, [] { press(VK_UP); }, [] { press(VK_RETURN); }},
         {sys(SC_CLOSE)}},
        {"a letter", {[] { alt_letter(' '); }, [] { type('n'); }}, {sys(SC_MINIMIZE)}},
        {"down from Restore is Move", {[] { alt_letter(' '); }, [] { press(VK_DOWN); }, [] { press(VK_RETURN); }},
         {sys(SC_MOVE)}},
        {"Restore is grey for a normal window", {[] { alt_letter(' '); }, [] { type('r'); },
                                                 [] { press(VK_ESCAPE); }}, {}},
        {"escape leaves it", {[] { alt_letter(' '); }, [] { press(VK_ESCAPE); }}, {}},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        drive(c.steps);
        EXPECT_EQ(commands(), c.commands);
        EXPECT_TRUE(popups().empty());
        ASSERT_GE(g_log.size(), 2u);
        EXPECT_EQ(g_log[0], "initmenu");
        EXPECT_EQ(g_log[1], "syspopup");
    }
    // The program's copy: states for the window as it is now, an appended item.
    HMENU m = GetSystemMenu(owner, FALSE);
    ASSERT_TRUE(m);
    EXPECT_EQ(GetSystemMenu(owner, FALSE), m); // the same copy each time
    EXPECT_EQ(GetMenuItemCount(m), 7);
    EXPECT_TRUE(AppendMenu(m, MF_SEPARATOR, 0, nullptr));
    EXPECT_TRUE(AppendMenu(m, MF_STRING, 0x100, "&About Plovan..."));
    UINT restore = 0, size = 0, close = 0;
    g_log.clear();
    drive({[] { alt_letter(' '); }, wait_until([] { return !popups().empty(); }),
           [&] {
               restore = GetMenuState(m, SC_RESTORE, MF_BYCOMMAND);
               size = GetMenuState(m, SC_SIZE, MF_BYCOMMAND);
               close = GetMenuState(m, SC_CLOSE, MF_BYCOMMAND);
               type('a');
           }});
    EXPECT_TRUE(restore & MF_GRAYED);
    EXPECT_FALSE(size & MF_GRAYED);
    EXPECT_FALSE(close & MF_GRAYED);
    EXPECT_EQ(commands(), Cmds{sys(0x100)});
    // Reverted: the default again, without the program's item.
    EXPECT_EQ(GetSystemMenu(owner, TRUE), nullptr);
    g_log.clear();
    drive({[] { alt_letter(' '); }, [] { type('a'); }, [] { press(VK_ESCAPE); }});
    EXPECT_EQ(commands(), Cmds{});
    // SC_CLOSE carried out by DefWindowProc is WM_CLOSE.
    g_log.clear();
    g_sys_default = true;
    drive({[] { alt_letter(' '); }, [] { type('c'); }});
    EXPECT_EQ(commands(), Cmds{"close"});
}

// The box at the left of the caption: a press opens the menu below it, a
// click on an item chooses, a double click on the box closes the window.
TEST_F(MenuUiTest, TheSystemMenuFromItsBox)
{
    POINT box = sys_box_point();
    LPARAM at = MAKELPARAM(box.x, box.y);
    RECT menu_rect{};
    drive({[&] {
               PostMessage(owner, WM_NCLBUTTONDOWN, HTSYSMENU, at);
               PostMessage(owner, WM_NCLBUTTONUP, HTSYSMENU, at);
           },
           [&] {
               std::vector<HWND> open = popups();
               ASSERT_EQ(open.size(), 1u);
               GetWindowRect(open[0], &menu_rect);
               // The last item is Close.
               RECT r;
               GetClientRect(open[0], &r);
               LPARAM item = MAKELPARAM(10, r.bottom - 6);
               PostMessage(open[0], WM_MOUSEMOVE, 0, item);
               PostMessage(open[0], WM_LBUTTONDOWN, MK_LBUTTON, item);
               PostMessage(open[0], WM_LBUTTONUP, 0, item);
           }});
    EXPECT_EQ(commands(), Cmds{sys(SC_CLOSE)});
    RECT wr;
    GetWindowRect(owner, &wr);
    EXPECT_LT(menu_rect.left, wr.left + GetSystemMetrics(SM_CXFRAME) + 2);
    EXPECT_GT(menu_rect.top, box.y);
    g_log.clear();
    drive({[&] {
        PostMessage(owner, WM_NCLBUTTONDOWN, HTSYSMENU, at);
        PostMessage(owner, WM_NCLBUTTONUP, HTSYSMENU, at);
        PostMessage(owner, WM_NCLBUTTONDBLCLK, HTSYSMENU, at);
        PostMessage(owner, WM_NCLBUTTONUP, HTSYSMENU, at);
    }});
    EXPECT_EQ(commands(), Cmds{sys(SC_CLOSE)});
    EXPECT_TRUE(popups().empty());
}

// Move and Size from the system menu work by the arrows (8 pixels each;
// Size's first arrow picks the edge), Enter keeps, Escape puts back; the
// caption and the borders do the same for the mouse.
TEST_F(MenuUiTest, MovingAndSizingByKeysAndMouse)
{
    auto rect = [&] {
        RECT r;
        GetWindowRect(owner, &r);
        return r;
    };
    g_sys_default = true;
    RECT a = rect();
    drive({[] { alt_letter(' '); }, [] { type('m'); }, [] { press(VK_RIGHT); }, [] { press(VK_RIGHT); },
           [] { press(VK_DOWN); }, [] { press(VK_RETURN); }});
    RECT b = rect();
    EXPECT_EQ(b.left - a.left, 16);
    EXPECT_EQ(b.top - a.top, 8);
    EXPECT_EQ(b.right - b.left, a.right - a.left);
    drive({[] { alt_letter(' '); }, [] { type('m'); }, [] { press(VK_LEFT); }, [] { press(VK_ESCAPE); }});
    RECT c = rect();
    EXPECT_TRUE(EqualRect(&b, &c)) << "Escape puts it back";
    drive({[] { alt_letter(' '); }, [] { type('s'); }, [] { press(VK_RIGHT); }, [] { press(VK_RIGHT); },
           [] { press(VK_RETURN); }});
    RECT d = rect();
    EXPECT_EQ(d.left, c.left);
    EXPECT_EQ(d.right - c.right, 8);
    // The mouse: the caption drags the window, the corner its size.
    int frame = GetSystemMetrics(SM_CXFRAME);
    POINT on_caption = {d.left + 100, d.top + frame + GetSystemMetrics(SM_CYCAPTION) / 2};
    ASSERT_EQ(SendMessage(owner, WM_NCHITTEST, 0, MAKELPARAM(on_caption.x, on_caption.y)), HTCAPTION);
    POINT to = {on_caption.x + 30, on_caption.y + 20};
    ScreenToClient(owner, &to);
    drive({[&] {
        PostMessage(owner, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(on_caption.x, on_caption.y));
        PostMessage(owner, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        PostMessage(owner, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    }});
    RECT e = rect();
    EXPECT_EQ(e.left - d.left, 30);
    EXPECT_EQ(e.top - d.top, 20);
    POINT corner = {e.right - 1, e.bottom - 1};
    ASSERT_EQ(SendMessage(owner, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
    POINT far = {corner.x + 40, corner.y + 30};
    ScreenToClient(owner, &far);
    drive({[&] {
        PostMessage(owner, WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, MAKELPARAM(corner.x, corner.y));
        PostMessage(owner, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(far.x, far.y));
        PostMessage(owner, WM_LBUTTONUP, 0, MAKELPARAM(far.x, far.y));
    }});
    RECT f = rect();
    EXPECT_EQ(f.left, e.left);
    EXPECT_EQ(f.right - e.right, 40);
    EXPECT_EQ(f.bottom - e.bottom, 30);
}

// Which windows have which system menu.
TEST_F(MenuUiTest, SystemMenusOfDialogsAndOfWindowsWithout)
{
    HWND dlg = CreateDialog(GetModuleHandle(nullptr), "AllControls", owner,
                            [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; });
    ASSERT_TRUE(dlg);
    HMENU m = GetSystemMenu(dlg, FALSE);
    ASSERT_TRUE(m);
    ASSERT_EQ(GetMenuItemCount(m), 2); // the short form of a dialog frame
    EXPECT_EQ(GetMenuItemID(m, 0), UINT(SC_MOVE));
    EXPECT_EQ(GetMenuItemID(m, 1), UINT(SC_CLOSE));
    DestroyWindow(dlg);
    EXPECT_FALSE(IsMenu(m)); // the copy went with its window
    HWND plain = CreateWindow("MenuOwner", "", WS_POPUP | WS_CAPTION, 0, 0, 100, 80, nullptr, nullptr, nullptr,
                              nullptr);
    EXPECT_EQ(GetSystemMenu(plain, FALSE), nullptr);
    EXPECT_EQ(GetSystemMenu(nullptr, FALSE), nullptr);
    DestroyWindow(plain);
}

TEST_F(MenuUiTest, PictureOfTheBarWithAnOpenPopup)
{
    bool saved = false;
    std::vector<std::function<void()>> s = {[] { alt_letter('e'); }, [] { press(VK_DOWN); },
                                            [] { press(VK_DOWN); }};
    for (int i = 0; i < 10; ++i)
        s.push_back([] {}); // time for the window system to show what was drawn
    s.push_back([&] { saved = LayerSaveScreenPng(test_png_path("menu_ui_popup.png").c_str()); });
    s.push_back([] { press(VK_ESCAPE); });
    s.push_back([] { press(VK_ESCAPE); });
    drive(s);
    EXPECT_TRUE(saved);
    // The system menu, opened from the keyboard, its first item selected.
    saved = false;
    s = {[] { alt_letter(' '); }, [] { press(VK_DOWN); }};
    for (int i = 0; i < 10; ++i)
        s.push_back([] {});
    s.push_back([&] { saved = LayerSaveScreenPng(test_png_path("menu_ui_sysmenu.png").c_str()); });
    s.push_back([] { press(VK_ESCAPE); });
    drive(s);
    EXPECT_TRUE(saved);
}

} // namespace
