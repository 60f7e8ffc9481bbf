// ChooseColor driven as a user would; what the caller's record and custom
// colours hold afterwards.
#include "testsupport.h"

#include "dlg_driver.h"
#include "windows.h"
#include "win/colordlg.h"
#include "win/dlgs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace dlgtest;

namespace {

HWND dlg_now() { return GetActiveWindow(); }
HWND item(int id) { return GetDlgItem(dlg_now(), id); }
int width_of(HWND h)
{
    RECT r;
    GetWindowRect(h, &r);
    return r.right - r.left;
}
int number_in(int id)
{
    BOOL ok = FALSE;
    int v = int(GetDlgItemInt(dlg_now(), id, &ok, FALSE));
    return ok ? v : -1;
}

void CALLBACK close_what_is_open(HWND, UINT, UINT, DWORD)
{
    ADD_FAILURE() << "the steps left a dialog open";
    PostMessage(GetActiveWindow(), WM_CLOSE, 0, 0);
}

class ColorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
        wc.lpszClassName = "ColorOwner";
        RegisterClass(&wc);
        owner = CreateWindow("ColorOwner", "terminal", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 600, 440, nullptr,
                             nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner);
        for (int i = 0; i < 16; ++i)
            custom[i] = RGB(255, 255, 255);
        custom[3] = RGB(10, 20, 30);
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = owner;
        cc.lpCustColors = custom;
    }
    void TearDown() override { DestroyWindow(owner); }
    BOOL run(std::vector<std::function<void()>> s)
    {
        run_steps(std::move(s));
        // A dialog the steps fail to end is closed, so that the test fails
        // instead of hanging.
        UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, close_what_is_open);
        BOOL r = ChooseColor(&cc);
        KillTimer(nullptr, watchdog);
        return r;
    }
    HWND owner = nullptr;
    COLORREF custom[16];
    CHOOSECOLOR cc{};
};

TEST_F(ColorTest, FullOpenMixesByNumbersAndAddsToTheCustomColours)
{
    cc.Flags = CC_FULLOPEN | CC_RGBINIT;
    cc.rgbResult = RGB(0, 128, 128);
    int hue = -1, sat = -1, lum = -1, red_after = -1;
    std::vector<std::function<void()>> s;
    s.push_back([&] {
        EXPECT_FALSE(IsWindowEnabled(item(COLOR_MIX))); // already open
        EXPECT_TRUE(IsWindowEnabled(item(COLOR_RED)));
        EXPECT_EQ(SendMessage(item(COLOR_BOX1), WM_USER + 3, 0, 0), 28); // teal is a basic colour
        hue = number_in(COLOR_HUE);
        sat = number_in(COLOR_SAT);
        lum = number_in(COLOR_LUM);
        SetFocus(item(COLOR_RED));
        SendMessage(item(COLOR_RED), EM_SETSEL, 0, MAKELPARAM(0, -1));
    });
    for (char c : std::string("200"))
        s.push_back([c] { type(c); });
    s.push_back([&] {
        red_after = number_in(COLOR_RED);
        click(item(COLOR_ADD));
    });
    s.push_back([] {
        EXPECT_TRUE(LayerSaveWindowPng(dlg_now(), test_png_path("commdlg_color_full.png").c_str()));
        click(item(IDOK));
    });
    ASSERT_TRUE(run(s));
    EXPECT_EQ(hue, 120);
    EXPECT_EQ(sat, 240);
    EXPECT_EQ(lum, 60);
    EXPECT_EQ(red_after, 200);
    EXPECT_EQ(cc.rgbResult, RGB(200, 128, 128));
    EXPECT_EQ(custom[0], RGB(200, 128, 128));
    EXPECT_EQ(custom[3], RGB(10, 20, 30)); // the others are kept
}

TEST_F(ColorTest, ClosedDialogOpensOnDemandAndBoxesAnswerClicksAndArrows)
{
    int closed = 0, opened = 0;
    bool mix_enabled_closed = true;
    std::vector<std::function<void()>> s;
    s.push_back([&] {
        closed = width_of(dlg_now());
        mix_enabled_closed = IsWindowEnabled(item(COLOR_RED));
        click(item(COLOR_BOX1)); // the middle box: row 4, column 5
    });
    s.push_back([] { press(VK_RIGHT); });
    s.push_back([] { press(VK_UP); });
    s.push_back([&] { click(item(COLOR_MIX)); });
    s.push_back([&] {
        opened = width_of(dlg_now());
        EXPECT_TRUE(IsWindowEnabled(item(COLOR_RED)));
        EXPECT_FALSE(IsWindowEnabled(item(COLOR_MIX)));
        EXPECT_EQ(number_in(COLOR_BLUE), 192);
        press(VK_RETURN);
    });
    ASSERT_TRUE(run(s));
    EXPECT_FALSE(mix_enabled_closed);
    EXPECT_LT(closed * 3, opened * 2); // the mixing part is about half the dialog
    EXPECT_EQ(cc.rgbResult, RGB(0, 0, 192)); // index 28, right, up: 21
}

TEST_F(ColorTest, CustomBoxChoosesItsColourAndCancelKeepsTheCollection)
{
    cc.Flags = CC_PREVENTFULLOPEN;
    custom[12] = RGB(1, 2, 3);
    bool mix = true;
    std::vector<std::function<void()>> s;
    s.push_back([&] {
        mix = IsWindowEnabled(item(COLOR_MIX));
        click(item(COLOR_CUSTOM1)); // the middle of two rows of eight: box 12
    });
    s.push_back([&] { press(VK_RETURN); });
    ASSERT_TRUE(run(s));
    EXPECT_FALSE(mix);
    EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));

    cc.rgbResult = RGB(9, 9, 9);
    EXPECT_FALSE(run({[] { press(VK_ESCAPE); }}));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(cc.rgbResult, RGB(9, 9, 9));
}

UINT g_colorok, g_setrgb;
int g_refusals;

UINT CALLBACK color_hook(HWND dlg, UINT msg, WPARAM, LPARAM lp)
{
    if (msg == WM_INITDIALOG) {
        SendMessage(dlg, g_setrgb, 0, LPARAM(RGB(255, 0, 0)));
        return TRUE;
    }
    if (msg == g_colorok) {
        auto *cc = (CHOOSECOLOR *)lp;
        // Refuses once; the dialog stays and the user confirms again.
        if (cc->rgbResult == RGB(255, 0, 0) && g_refusals++ == 0)
            return 1;
    }
    return 0;
}

TEST_F(ColorTest, HookSetsTheColourAndMayRefuseIt)
{
    g_colorok = RegisterWindowMessage(COLOROKSTRING);
    g_setrgb = RegisterWindowMessage(SETRGBSTRING);
    g_refusals = 0;
    cc.Flags = CC_ENABLEHOOK;
    cc.lpfnHook = color_hook;
    std::vector<std::function<void()>> s;
    s.push_back([] { press(VK_RETURN); });
    s.push_back([] { press(VK_RETURN); });
    ASSERT_TRUE(run(s));
    EXPECT_EQ(g_refusals, 2);
    EXPECT_EQ(cc.rgbResult, RGB(255, 0, 0));
}

TEST_F(ColorTest, BadRecordsGiveTheirErrorCodes)
{
    struct Case {
        const char *what;
        void (*spoil)(CHOOSECOLOR *);
        DWORD error;
    };
    const Case cases[] = {
        {"size", [](CHOOSECOLOR *c) { c->lStructSize = 0; }, CDERR_STRUCTSIZE},
        {"no custom colours", [](CHOOSECOLOR *c) { c->lpCustColors = nullptr; }, CDERR_INITIALIZATION},
        {"hook flag, no hook", [](CHOOSECOLOR *c) { c->Flags = CC_ENABLEHOOK; }, CDERR_NOHOOK},
        {"template, no module", [](CHOOSECOLOR *c) { c->Flags = CC_ENABLETEMPLATE; c->lpTemplateName = "X"; },
         CDERR_NOHINSTANCE},
        {"template handle", [](CHOOSECOLOR *c) { c->Flags = CC_ENABLETEMPLATEHANDLE; }, CDERR_NOTEMPLATE},
    };
    for (const Case &c : cases) {
        CHOOSECOLOR bad = cc;
        c.spoil(&bad);
        EXPECT_FALSE(ChooseColor(&bad)) << c.what;
        EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
    }
    EXPECT_FALSE(ChooseColor(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
}

// The numbers the mixing part shows for well-known colours, on the 0..240
// scale, and the colour typed back from them.
TEST_F(ColorTest, HueSaturationLuminosityOfKnownColours)
{
    struct Case {
        COLORREF rgb;
        int h, s, l;
    };
    const Case cases[] = {
        {RGB(255, 0, 0), 0, 240, 120},     {RGB(0, 255, 0), 80, 240, 120},  {RGB(0, 0, 255), 160, 240, 120},
        {RGB(255, 255, 255), 160, 0, 240}, {RGB(0, 0, 0), 160, 0, 0},       {RGB(128, 128, 128), 160, 0, 120},
        {RGB(255, 255, 0), 40, 240, 120},  {RGB(128, 0, 128), 200, 240, 60},
    };
    for (const Case &c : cases) {
        cc.Flags = CC_FULLOPEN | CC_RGBINIT;
        cc.rgbResult = c.rgb;
        int h = -1, s = -1, l = -1;
        COLORREF typed_back = 0;
        std::vector<std::function<void()>> steps;
        steps.push_back([&] {
            h = number_in(COLOR_HUE);
            s = number_in(COLOR_SAT);
            l = number_in(COLOR_LUM);
            // Typing the same luminosity back gives the colour again.
            SetDlgItemInt(dlg_now(), COLOR_LUM, UINT(l), FALSE);
            press(VK_RETURN);
        });
        ASSERT_TRUE(run(steps));
        typed_back = cc.rgbResult;
        EXPECT_EQ(h, c.h) << std::hex << c.rgb;
        EXPECT_EQ(s, c.s) << std::hex << c.rgb;
        EXPECT_EQ(l, c.l) << std::hex << c.rgb;
        for (int shift : {0, 8, 16})
            EXPECT_LE(std::abs(int((typed_back >> shift) & 0xFF) - int((c.rgb >> shift) & 0xFF)), 1)
                << std::hex << c.rgb;
    }
}

} // namespace
