// MessageBox: answered from inside its own loop by a timer that posts keys,
// characters, commands or mouse clicks, as a user or the wctl tool would.
#include "testsupport.h"

#include "windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

std::function<void(HWND box)> g_answer;
HWND g_box_seen = nullptr;
bool g_owner_enabled_during = true;
HWND g_owner = nullptr;

void CALLBACK answer_timer(HWND, UINT, UINT id, DWORD)
{
    HWND box = GetActiveWindow();
    char cls[16] = "";
    GetClassName(box, cls, sizeof cls);
    if (std::string(cls) != "#32770")
        return; // not up yet
    KillTimer(nullptr, id);
    g_box_seen = box;
    if (g_owner)
        g_owner_enabled_during = IsWindowEnabled(g_owner);
    g_answer(box);
}

int ask(HWND owner, const char *text, const char *caption, UINT flags, std::function<void(HWND)> answer)
{
    g_answer = std::move(answer);
    g_box_seen = nullptr;
    g_owner = owner;
    SetTimer(nullptr, 0, 20, answer_timer);
    return MessageBox(owner, text, caption, flags);
}

void post_key(HWND box, UINT vk)
{
    HWND target = GetFocus() ? GetFocus() : box;
    PostMessage(target, WM_KEYDOWN, vk, 1);
    PostMessage(target, WM_KEYUP, vk, LPARAM(0xC0000001));
}

LRESULT plain_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(h, m, wp, lp); }

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = plain_proc;
        wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
        wc.lpszClassName = "BoxOwner";
        RegisterClass(&wc);
        owner = CreateWindow("BoxOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 500, 400, nullptr,
                             nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner);
    }
    void TearDown() override { DestroyWindow(owner); }
    HWND owner = nullptr;
};

TEST_F(MessageBoxTest, EnterGivesTheDefaultButton)
{
    EXPECT_EQ(ask(owner, "Save?", "Question", MB_YESNOCANCEL | MB_ICONQUESTION, [](HWND b) { post_key(b, VK_RETURN); }), IDYES);
    EXPECT_EQ(ask(owner, "Save?", "Question", MB_YESNOCANCEL | MB_DEFBUTTON2, [](HWND b) { post_key(b, VK_RETURN); }), IDNO);
    EXPECT_EQ(ask(owner, "Save?", "Question", MB_YESNOCANCEL | MB_DEFBUTTON3, [](HWND b) { post_key(b, VK_RETURN); }), IDCANCEL);
    // While it was up, the owner could not be used; now it can again.
    EXPECT_FALSE(g_owner_enabled_during);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(g_box_seen));
    EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(MessageBoxTest, EscapeTabAndMnemonics)
{
    EXPECT_EQ(ask(owner, "x", "c", MB_OKCANCEL, [](HWND b) { post_key(b, VK_ESCAPE); }), IDCANCEL);
    EXPECT_EQ(ask(owner, "x", "c", MB_OK, [](HWND b) { post_key(b, VK_ESCAPE); }), IDOK);
    // Esc does nothing without a Cancel button; a letter answers.
    EXPECT_EQ(ask(owner, "x", "c", MB_YESNO, [](HWND b) {
        post_key(b, VK_ESCAPE);
        PostMessage(b, WM_CHAR, 'n', 1);
    }), IDNO);
    EXPECT_EQ(ask(owner, "x", "c", MB_ABORTRETRYIGNORE, [](HWND b) { PostMessage(b, WM_CHAR, 'I', 1); }), IDIGNORE);
    EXPECT_EQ(ask(owner, "x", "c", MB_RETRYCANCEL, [](HWND b) {
        post_key(b, VK_TAB);
        post_key(b, VK_RETURN);
    }), IDCANCEL);
}

TEST_F(MessageBoxTest, CommandsAndClicksOnTheButtons)
{
    EXPECT_EQ(ask(owner, "x", "c", MB_ABORTRETRYIGNORE, [](HWND b) { PostMessage(b, WM_COMMAND, IDRETRY, 0); }), IDRETRY);
    // A command that is no button of the box does not end it.
    EXPECT_EQ(ask(owner, "x", "c", MB_OKCANCEL, [](HWND b) {
        PostMessage(b, WM_COMMAND, IDYES, 0);
        PostMessage(b, WM_COMMAND, IDOK, 0);
    }), IDOK);
    int result = ask(owner, "x", "c", MB_YESNO, [](HWND b) {
        HWND no = GetDlgItem(b, IDNO);
        ASSERT_TRUE(no);
        PostMessage(no, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessage(no, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    });
    EXPECT_EQ(result, IDNO);
    // A press let go outside the button is no click.
    result = ask(owner, "x", "c", MB_YESNO, [](HWND b) {
        HWND no = GetDlgItem(b, IDNO);
        PostMessage(no, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessage(no, WM_LBUTTONUP, 0, MAKELPARAM(500, 5));
        PostMessage(b, WM_COMMAND, IDYES, 0);
    });
    EXPECT_EQ(result, IDYES);
}

TEST_F(MessageBoxTest, LaidOutAroundItsTextAndCentredOnTheOwner)
{
    std::string caption;
    RECT box_rect{}, text_item{};
    const char *text = "The connection to the host was lost.\nDo you want to dial again?";
    int result = ask(owner, text, nullptr, MB_RETRYCANCEL | MB_ICONEXCLAMATION, [&](HWND b) {
        char buf[64];
        GetWindowText(b, buf, sizeof buf);
        caption = buf;
        GetWindowRect(b, &box_rect);
        GetWindowRect(GetDlgItem(b, IDRETRY), &text_item);
        UpdateWindow(b);
        for (HWND c = GetWindow(b, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            UpdateWindow(c);
        LayerSaveWindowPng(b, test_png_path("user_msgbox.png").c_str());
        PostMessage(b, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(caption, "Error"); // no caption given
    RECT o;
    GetWindowRect(owner, &o);
    int bx = (box_rect.left + box_rect.right) / 2, ox = (o.left + o.right) / 2;
    int by = (box_rect.top + box_rect.bottom) / 2, oy = (o.top + o.bottom) / 2;
    EXPECT_LE(std::abs(bx - ox), 1);
    EXPECT_LE(std::abs(by - oy), 1);
    EXPECT_GT(box_rect.right - box_rect.left, 200);
    // The buttons lie inside the box.
    EXPECT_GE(text_item.left, box_rect.left);
    EXPECT_LE(text_item.bottom, box_rect.bottom);
}

int caption_extent(const std::string &caption)
{
    HDC dc = CreateCompatibleDC(nullptr);
    SIZE size{};
    GetTextExtentPoint(dc, caption.c_str(), int(caption.size()), &size);
    DeleteDC(dc);
    return size.cx;
}

// A caption wider than the text widens the box to show it beside the system
// menu box; one wider than the screen is cut at the screen's width.
TEST_F(MessageBoxTest, WideCaptionsWidenTheBox)
{
    const std::string wide = "Transfer of TERMINAL.LOG to the host ended with errors";
    const std::string too_wide(400, 'W');
    for (const std::string &caption : {wide, too_wide}) {
        SCOPED_TRACE(caption.size());
        RECT window{}, client{}, ok{};
        ask(owner, "Done.", caption.c_str(), MB_OK, [&](HWND b) {
            GetWindowRect(b, &window);
            GetClientRect(b, &client);
            GetWindowRect(GetDlgItem(b, IDOK), &ok);
            PostMessage(b, WM_COMMAND, IDOK, 0);
        });
        int screen = GetSystemMetrics(SM_CXSCREEN);
        int need = caption_extent(caption) + GetSystemMetrics(SM_CXSIZE);
        if (need < screen) {
            EXPECT_GE(client.right - client.left, need);
        } else {
            EXPECT_EQ(window.right - window.left, screen);
        }
        // The button stays in the middle.
        EXPECT_LE(std::abs((ok.left + ok.right) / 2 - (window.left + window.right) / 2), 1);
    }
}

TEST_F(MessageBoxTest, QuitEndsTheBoxAndIsPassedOn)
{
    int result = ask(nullptr, "x", "c", MB_OKCANCEL | MB_TASKMODAL, [](HWND) { PostQuitMessage(3); });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(IsWindowEnabled(owner));
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
}

} // namespace
