// Focus, activation, capture and enabling, with the messages Windows sends.
#include "windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};
std::vector<Seen> g_seen;

LRESULT proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_SETFOCUS: case WM_KILLFOCUS: case WM_ACTIVATE: case WM_ACTIVATEAPP: case WM_NCACTIVATE:
    case WM_ENABLE:
        g_seen.push_back({h, m, wp, lp});
        break;
    default: break;
    }
    return DefWindowProc(h, m, wp, lp);
}

class FocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = "FocusTest";
        RegisterClass(&wc);
        a = CreateWindow("FocusTest", "a", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
        b = CreateWindow("FocusTest", "b", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200, 200, nullptr, nullptr, nullptr, nullptr);
        child = CreateWindow("FocusTest", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, a, (HMENU)1, nullptr, nullptr);
        g_seen.clear();
    }
    void TearDown() override
    {
        for (HWND h : {a, b})
            if (IsWindow(h))
                DestroyWindow(h);
    }
    std::vector<std::pair<HWND, UINT>> seq() const
    {
        std::vector<std::pair<HWND, UINT>> out;
        for (const Seen &s : g_seen)
            out.push_back({s.hwnd, s.msg});
        return out;
    }
    HWND a = nullptr, b = nullptr, child = nullptr;
};

TEST_F(FocusTest, ShowingActivatesAndDefWindowProcGivesTheFocus)
{
    // b was shown last: it is active and has the focus.
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(GetTopWindow(nullptr), b);
    EXPECT_EQ(SetActiveWindow(a), b);
    std::vector<std::pair<HWND, UINT>> expect = {
        {b, WM_NCACTIVATE}, {b, WM_ACTIVATE}, {a, WM_NCACTIVATE}, {a, WM_ACTIVATE},
        {b, WM_KILLFOCUS},  {a, WM_SETFOCUS},
    };
    EXPECT_EQ(seq(), expect);
    EXPECT_EQ(LOWORD(g_seen[1].wp), WA_INACTIVE);
    EXPECT_EQ(LOWORD(g_seen[1].lp), LOWORD(a)); // the other window in the low word
    EXPECT_EQ(LOWORD(g_seen[3].wp), WA_ACTIVE);
    EXPECT_EQ(GetTopWindow(nullptr), a);
    EXPECT_EQ(GetFocus(), a);
}

TEST_F(FocusTest, SetFocusSendsKillThenSet)
{
    SetActiveWindow(a);
    g_seen.clear();
    EXPECT_EQ(SetFocus(child), a);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].msg, UINT(WM_KILLFOCUS));
    EXPECT_EQ((HWND)g_seen[0].wp, child);
    EXPECT_EQ(g_seen[1].msg, UINT(WM_SETFOCUS));
    EXPECT_EQ((HWND)g_seen[1].wp, a);
    // Focus in an inactive window activates it first.
    g_seen.clear();
    SetFocus(b);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(SetFocus((HWND)(uintptr_t)0x4321), nullptr);
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(FocusTest, DestroyingMovesFocusActivationAndCapture)
{
    SetActiveWindow(a);
    SetFocus(child);
    SetCapture(child);
    EXPECT_EQ(GetCapture(), child);
    DestroyWindow(child);
    EXPECT_EQ(GetFocus(), a); // to the parent
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(a);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    g_seen.clear();
    DestroyWindow(b);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    // The application lost activation altogether.
    bool app_off = false;
    for (const Seen &s : g_seen)
        if (s.msg == WM_ACTIVATEAPP && s.wp == FALSE)
            app_off = true;
    EXPECT_TRUE(app_off);
}

TEST_F(FocusTest, HidingTheActiveWindowActivatesAnother)
{
    ShowWindow(b, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), a);
    ShowWindow(a, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(a));
    // SW_MINIMIZE passes activation on, here to nothing: no other window shows.
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(FocusTest, DisablingTakesTheFocusAndTellsTheWindow)
{
    SetActiveWindow(a);
    SetFocus(child);
    g_seen.clear();
    EXPECT_FALSE(EnableWindow(child, FALSE)); // it was enabled
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(g_seen.back().msg, UINT(WM_ENABLE));
    EXPECT_EQ(g_seen.back().wp, WPARAM(FALSE));
    EXPECT_TRUE(EnableWindow(child, FALSE) != 0); // already disabled: no message
    EXPECT_EQ(g_seen.back().wp, WPARAM(FALSE));
    EXPECT_TRUE(EnableWindow(child, TRUE));
    EXPECT_EQ(g_seen.back().wp, WPARAM(TRUE));
    EXPECT_TRUE(IsWindowEnabled(child));
}

TEST_F(FocusTest, FlashWindowTellsWhetherTheWindowWasActive)
{
    SetActiveWindow(a);
    SetFocus(nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetActiveWindow(), a); // the focus can be nowhere in the active window
    EXPECT_TRUE(FlashWindow(a, TRUE));
    EXPECT_FALSE(FlashWindow(b, TRUE));
}

} // namespace
