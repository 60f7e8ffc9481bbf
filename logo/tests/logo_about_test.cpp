// The about box from a caller's "About" template: the two texts, the picture
// at the top of the picture control centred across the box, and the picture
// freed when the box closes.
#include "qrxlogo.h"
#include "logo_internal.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr int kPictureControl = 360, kVersionControl = 786, kAboutControl = 787;

struct Seen {
    std::string version, about;
    int mismatches = -1;
    bool had_picture = false;
    int ticks = 0;
};
Seen g_seen;

HWND about_box()
{
    HWND active = GetActiveWindow();
    char cls[16] = {};
    GetClassName(active, cls, sizeof cls);
    return std::strcmp(cls, "#32770") == 0 ? active : nullptr;
}

// Compares the box's pixels with the picture drawn on its own.
int count_mismatches(HWND box, const aboutParams &p)
{
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 48, 48);
    HGDIOBJ old = SelectObject(mem, bm);
    logo_draw(mem, p.logo.pictureBlock, nullptr, 0, 0, false, 0, 0);
    RECT outer, control;
    GetWindowRect(box, &outer);
    GetWindowRect(GetDlgItem(box, kPictureControl), &control);
    POINT at = {outer.left + (outer.right - outer.left - 48) / 2, control.top};
    ScreenToClient(box, &at);
    HDC dc = GetDC(box);
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            wrong += GetPixel(dc, at.x + x, at.y + y) != GetPixel(mem, x, y);
    ReleaseDC(box, dc);
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return wrong;
}

aboutParams *g_params = nullptr;

void CALLBACK look_and_close(HWND, UINT, UINT id, DWORD)
{
    HWND box = about_box();
    if (!box || ++g_seen.ticks < 3)
        return;
    KillTimer(nullptr, id);
    char text[256];
    GetDlgItemText(box, kVersionControl, text, sizeof text);
    g_seen.version = text;
    GetDlgItemText(box, kAboutControl, text, sizeof text);
    g_seen.about = text;
    g_seen.had_picture = g_params->logo.pictureBlock != nullptr;
    if (g_seen.had_picture)
        g_seen.mismatches = count_mismatches(box, *g_params);
    LayerSaveWindowPng(box, test_png_path("logo_about.png").c_str());
    PostMessage(box, WM_COMMAND, IDOK, 0);
}

LRESULT CALLBACK plain_proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

} // namespace

TEST(LogoAbout, ShowsTextsAndPictureAndFreesItOnClose)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = "LogoAboutOwner";
    wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    RegisterClass(&wc);
    HWND owner = CreateWindow("LogoAboutOwner", "Plovan", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 480, 320, nullptr,
                              nullptr, nullptr, nullptr);
    aboutParams p{};
    p.instance = GetModuleHandle(nullptr);
    p.logo.backColor = RGB(192, 192, 192);
    std::strcpy(p.logo.fileName, (std::string(LOGO_DATA_DIR) + "/pv48.bmp").c_str());
    p.parent = owner;
    p.pictureControl = kPictureControl;
    std::strcpy(p.versionText, "Plovan 4.2.7");
    std::strcpy(p.aboutText, "A terminal and file transfer program.");
    p.versionControl = kVersionControl;
    p.aboutControl = kAboutControl;
    g_params = &p;
    g_seen = Seen{};
    SetTimer(nullptr, 0, 20, look_and_close);
    EXPECT_EQ(SHOWABOUT(&p, "About"), 0);
    EXPECT_EQ(g_seen.version, "Plovan 4.2.7");
    EXPECT_EQ(g_seen.about, "A terminal and file transfer program.");
    EXPECT_TRUE(g_seen.had_picture);
    EXPECT_EQ(g_seen.mismatches, 0);
    EXPECT_EQ(p.logo.pictureBlock, nullptr);
    EXPECT_EQ(p.logo.logoPalette, nullptr);

    EXPECT_EQ(SHOWABOUT(&p, "NoSuchTemplate"), -1);
    EXPECT_EQ(p.logo.pictureBlock, nullptr);
    EXPECT_EQ(SHOWABOUT(nullptr, "About"), -1);
    DestroyWindow(owner);
}
