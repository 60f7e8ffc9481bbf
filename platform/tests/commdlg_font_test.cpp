// ChooseFont driven as a user would: keys, letters and clicks inside the
// dialog's own loop; what the caller's record holds afterwards.
#include "testsupport.h"

#include "dlg_driver.h"
#include "windows.h"
#include "win/dlgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dlgtest;

namespace {

HWND dlg_now() { return GetActiveWindow(); }

std::string text_of(HWND h)
{
    char buf[256] = "";
    GetWindowText(h, buf, sizeof buf);
    return buf;
}

std::vector<std::string> combo_items(HWND combo)
{
    std::vector<std::string> items;
    LRESULT n = SendMessage(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char buf[64] = "";
        SendMessage(combo, CB_GETLBTEXT, WPARAM(i), (LPARAM)buf);
        items.push_back(buf);
    }
    return items;
}

bool has(const std::vector<std::string> &v, const std::string &s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

int screen_ppi()
{
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    int ppi = GetDeviceCaps(ic, LOGPIXELSY);
    DeleteDC(ic);
    return ppi;
}

// Types into the focused control, replacing what is selected there.
void type_steps(std::vector<std::function<void()>> &s, const char *text)
{
    for (const char *p = text; *p; ++p)
        s.push_back([c = *p] { type(c); });
}

void CALLBACK close_what_is_open(HWND, UINT, UINT, DWORD)
{
    ADD_FAILURE() << "the steps left a dialog open";
    PostMessage(GetActiveWindow(), WM_CLOSE, 0, 0);
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
        wc.lpszClassName = "FontOwner";
        RegisterClass(&wc);
        owner = CreateWindow("FontOwner", "terminal", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 560, 420, nullptr,
                             nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner);
        cf.lStructSize = sizeof cf;
        cf.hwndOwner = owner;
        cf.lpLogFont = &lf;
    }
    void TearDown() override { DestroyWindow(owner); }
    BOOL run(std::vector<std::function<void()>> s)
    {
        run_steps(std::move(s));
        // A dialog the steps fail to end is closed, so that the test fails
        // instead of hanging.
        UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, close_what_is_open);
        BOOL r = ChooseFont(&cf);
        KillTimer(nullptr, watchdog);
        return r;
    }
    HWND owner = nullptr;
    LOGFONT lf{};
    CHOOSEFONT cf{};
};

TEST_F(FontTest, FixedPitchWithEffectsFillsLogFontSizeColourAndType)
{
    lf.lfHeight = -13;
    strcpy(lf.lfFaceName, "courier new");
    cf.Flags = CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    cf.rgbColors = RGB(0, 0, 128); // navy
    std::vector<std::string> faces;
    std::string size_at_start, face_at_start;
    std::vector<std::function<void()>> s;
    s.push_back([&] {
        HWND d = dlg_now();
        faces = combo_items(GetDlgItem(d, cmb1));
        face_at_start = text_of(GetDlgItem(d, cmb1));
        size_at_start = text_of(GetDlgItem(d, cmb3));
        press(VK_TAB); // to the style
    });
    type_steps(s, "Bold");
    s.push_back([] { press(VK_TAB); }); // to the size
    type_steps(s, "14");
    s.push_back([] { alt_letter('k'); }); // strikeout by its letter
    s.push_back([] { click(GetDlgItem(dlg_now(), chx2)); });
    s.push_back([] { SetFocus(GetDlgItem(dlg_now(), cmb4)); });
    s.push_back([] { press(VK_DOWN); }); // navy to purple
    s.push_back([] {
        EXPECT_TRUE(LayerSaveWindowPng(dlg_now(), test_png_path("commdlg_font_fixed_effects.png").c_str()));
        press(VK_RETURN);
    });
    ASSERT_TRUE(run(s));
    EXPECT_EQ(face_at_start, "Courier New");
    EXPECT_EQ(size_at_start, "10"); // 13 pixels at 96 per inch
    EXPECT_TRUE(has(faces, "Courier New"));
    EXPECT_FALSE(has(faces, "Arial"));
    EXPECT_FALSE(has(faces, "Times New Roman"));
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
    EXPECT_EQ(lf.lfHeight, -(14 * screen_ppi() + 36) / 72);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_EQ(lf.lfStrikeOut, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfPitchAndFamily & 3, FIXED_PITCH);
    EXPECT_EQ(cf.iPointSize, 140);
    EXPECT_EQ(cf.rgbColors, RGB(128, 0, 128));
    EXPECT_EQ(cf.nFontType, UINT(SCREEN_FONTTYPE | BOLD_FONTTYPE));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FontTest, CancelLeavesTheRecordAlone)
{
    lf.lfHeight = -16;
    strcpy(lf.lfFaceName, "Arial");
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    cf.iPointSize = 77;
    LOGFONT before = lf;
    std::vector<std::function<void()>> s;
    type_steps(s, "Times New Roman");
    s.push_back([] {
        // Without effects there is no colour or strikeout to choose.
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg_now(), cmb4)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg_now(), chx1)));
        press(VK_ESCAPE);
    });
    EXPECT_FALSE(run(s));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(memcmp(&lf, &before, sizeof lf), 0);
    EXPECT_EQ(cf.iPointSize, 77);
}

TEST_F(FontTest, ClickingAFaceInItsListFillsTheBoxAndTheSizes)
{
    lf.lfHeight = -16;
    strcpy(lf.lfFaceName, "Arial");
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    std::string face, listed;
    std::vector<std::string> sizes;
    std::vector<std::function<void()>> s;
    s.push_back([] {
        HWND combo = GetDlgItem(dlg_now(), cmb1);
        for (HWND c = GetWindow(combo, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (class_of(c) == "ListBox" || class_of(c) == "LISTBOX")
                click(c);
    });
    s.push_back([&] {
        HWND combo = GetDlgItem(dlg_now(), cmb1);
        face = text_of(combo);
        LRESULT sel = SendMessage(combo, CB_GETCURSEL, 0, 0);
        char buf[64] = "";
        SendMessage(combo, CB_GETLBTEXT, WPARAM(sel), (LPARAM)buf);
        listed = buf;
        sizes = combo_items(GetDlgItem(dlg_now(), cmb3));
        press(VK_RETURN);
    });
    ASSERT_TRUE(run(s));
    EXPECT_NE(face, "Arial"); // the click chose another face
    EXPECT_EQ(face, listed);
    EXPECT_FALSE(sizes.empty());
    EXPECT_STREQ(lf.lfFaceName, face.c_str());
    EXPECT_EQ(cf.iPointSize, 120); // the size stays as it was
}

TEST_F(FontTest, FaceTheDeviceLacksIsKeptUnlessItMustExist)
{
    // A printer face that is not installed comes back as the caller named it.
    lf.lfHeight = -13;
    strcpy(lf.lfFaceName, "Lineprinter");
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    ASSERT_TRUE(run({[] { press(VK_RETURN); }}));
    EXPECT_STREQ(lf.lfFaceName, "Lineprinter");
    EXPECT_EQ(cf.iPointSize, 100);

    cf.Flags |= CF_FORCEFONTEXIST;
    std::string box;
    std::vector<std::function<void()>> s;
    s.push_back([] { press(VK_RETURN); });
    s.push_back(wait_until([] { return text_of(GetActiveWindow()) == "Font" && !GetDlgItem(GetActiveWindow(), cmb1); }));
    s.push_back([&] {
        box = text_of(GetActiveWindow());
        press(VK_RETURN); // the message box
    });
    type_steps(s, "Courier New");
    s.push_back([] { press(VK_RETURN); });
    ASSERT_TRUE(run(s));
    EXPECT_EQ(box, "Font");
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
}

TEST_F(FontTest, LimitSizeFiltersTheListAndRefusesOtherSizes)
{
    lf.lfHeight = -16;
    strcpy(lf.lfFaceName, "Arial");
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE;
    cf.nSizeMin = 9;
    cf.nSizeMax = 12;
    std::vector<std::string> sizes;
    bool refused = false;
    std::vector<std::function<void()>> s;
    s.push_back([&] {
        sizes = combo_items(GetDlgItem(dlg_now(), cmb3));
        SetFocus(GetDlgItem(dlg_now(), cmb3));
    });
    type_steps(s, "20");
    s.push_back([] { press(VK_RETURN); });
    s.push_back(wait_until([] { return !GetDlgItem(GetActiveWindow(), cmb3); }));
    s.push_back([&] {
        refused = text_of(GetActiveWindow()) == "Font";
        press(VK_RETURN);
    });
    type_steps(s, "10.5"); // the size is selected again
    s.push_back([] { press(VK_RETURN); });
    ASSERT_TRUE(run(s));
    EXPECT_EQ(sizes, (std::vector<std::string>{"9", "10", "11", "12"}));
    EXPECT_TRUE(refused);
    EXPECT_EQ(cf.iPointSize, 105);
    EXPECT_EQ(lf.lfHeight, -(105 * screen_ppi() + 360) / 720);
}

UINT CALLBACK font_hook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    static LOGFONT seen;
    if (msg == WM_INITDIALOG) {
        auto *cf = (CHOOSEFONT *)lp;
        *(CHOOSEFONT **)cf->lCustData = cf;
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wp) == psh3) {
        // Apply: the hook asks for the font chosen so far.
        SendMessage(dlg, WM_CHOOSEFONT_GETLOGFONT, 0, (LPARAM)&seen);
        SetWindowText(dlg, seen.lfFaceName);
        return TRUE;
    }
    return FALSE;
}

TEST_F(FontTest, HookGetsTheRecordAndAsksForTheFontSoFar)
{
    CHOOSEFONT *given = nullptr;
    lf.lfHeight = -12;
    strcpy(lf.lfFaceName, "Arial");
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK | CF_APPLY;
    cf.lpfnHook = font_hook;
    cf.lCustData = (LPARAM)&given;
    std::string title;
    std::vector<std::function<void()>> s;
    type_steps(s, "Times New Roman");
    s.push_back([] { click(GetDlgItem(dlg_now(), psh3)); });
    s.push_back([&] {
        title = text_of(dlg_now());
        press(VK_ESCAPE);
    });
    EXPECT_FALSE(run(s));
    EXPECT_EQ(given, &cf);
    EXPECT_EQ(title, "Times New Roman");
}

TEST_F(FontTest, PrinterFontsUseThePrinterResolution)
{
    // The device given stands for a printer: what it lists and its
    // resolution decide the list and the height.
    HDC printer = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_TRUE(printer);
    int ppi = GetDeviceCaps(printer, LOGPIXELSY);
    lf.lfHeight = -(12 * ppi + 36) / 72;
    strcpy(lf.lfFaceName, "Times New Roman");
    cf.Flags = CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT;
    cf.hDC = printer;
    ASSERT_TRUE(run({[] { press(VK_RETURN); }}));
    DeleteDC(printer);
    EXPECT_EQ(cf.iPointSize, 120);
    EXPECT_EQ(cf.nFontType, UINT(PRINTER_FONTTYPE | REGULAR_FONTTYPE));
}

TEST_F(FontTest, CallerTemplateReplacesTheLayers)
{
    HINSTANCE lib = LoadLibrary("testres.dll");
    ASSERT_TRUE(lib);
    WNDCLASS wc{}; // the class of the template's custom control
    wc.lpfnWndProc = DefWindowProc;
    wc.style = CS_GLOBALCLASS;
    wc.lpszClassName = "QRXTOOL";
    RegisterClass(&wc);
    lf.lfHeight = -16;
    lf.lfWeight = FW_BOLD;
    strcpy(lf.lfFaceName, "Arial");
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_ENABLETEMPLATE;
    cf.hInstance = lib;
    cf.lpTemplateName = "About";
    std::string title;
    ASSERT_TRUE(run({[&] {
        title = text_of(GetActiveWindow());
        press(VK_RETURN);
    }})) << CommDlgExtendedError();
    EXPECT_EQ(title, "About Plovan");
    // The template has none of the font controls: the choice is the caller's.
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(cf.iPointSize, 10 * ((16 * 72 + screen_ppi() / 2) / screen_ppi()));
    FreeLibrary(lib);

    cf.lpTemplateName = "NoSuchTemplate";
    EXPECT_FALSE(ChooseFont(&cf));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_FINDRESFAILURE));
}

TEST_F(FontTest, BadRecordsGiveTheirErrorCodes)
{
    struct Case {
        const char *what;
        void (*spoil)(CHOOSEFONT *);
        DWORD error;
    };
    const Case cases[] = {
        {"size", [](CHOOSEFONT *c) { c->lStructSize = 8; }, CDERR_STRUCTSIZE},
        {"no LOGFONT", [](CHOOSEFONT *c) { c->lpLogFont = nullptr; }, CDERR_INITIALIZATION},
        {"hook flag, no hook", [](CHOOSEFONT *c) { c->Flags |= CF_ENABLEHOOK; }, CDERR_NOHOOK},
        {"max below min", [](CHOOSEFONT *c) { c->Flags |= CF_LIMITSIZE; c->nSizeMin = 12; c->nSizeMax = 8; },
         CFERR_MAXLESSTHANMIN},
        {"neither screen nor printer", [](CHOOSEFONT *c) { c->Flags = 0; }, CFERR_NOFONTS},
        {"template handle", [](CHOOSEFONT *c) { c->Flags |= CF_ENABLETEMPLATEHANDLE; }, CDERR_NOTEMPLATE},
    };
    for (const Case &c : cases) {
        CHOOSEFONT bad = cf;
        bad.Flags = CF_SCREENFONTS;
        c.spoil(&bad);
        EXPECT_FALSE(ChooseFont(&bad)) << c.what;
        EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
    }
    EXPECT_FALSE(ChooseFont(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
}

} // namespace
