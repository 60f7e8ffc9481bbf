// Painting the logo into a window: where it goes between the bars, the mask
// colour shown as the background, clipping, and a picture in memory that
// painting leaves as the file had it.
#include "qrxlogo.h"
#include "logo_internal.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string data(const std::string &name) { return std::string(LOGO_DATA_DIR) + "/" + name; }

const COLORREF kGround = RGB(128, 128, 128); // what the window shows before painting
const COLORREF kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kWhite = RGB(255, 255, 255);
const COLORREF kNavy = RGB(0, 0, 128);

LRESULT CALLBACK plain_proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// A borderless window whose client area is exactly w x h, filled grey.
struct Window {
    HWND hwnd = nullptr;
    HDC dc = nullptr;
    Window(int w, int h)
    {
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc{};
            wc.lpfnWndProc = plain_proc;
            wc.lpszClassName = "LogoPaintTest";
            wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
            RegisterClass(&wc);
            registered = true;
        }
        hwnd = CreateWindow("LogoPaintTest", "logo", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr,
                            nullptr);
        dc = GetDC(hwnd);
        RECT r = {0, 0, w, h};
        HBRUSH b = CreateSolidBrush(kGround);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~Window()
    {
        ReleaseDC(hwnd, dc);
        DestroyWindow(hwnd);
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
};

struct Logo {
    logoRecord rec{};
    Logo(const char *file, COLORREF back, COLORREF mask, SHORT x = -1, SHORT y = -1)
    {
        rec.backColor = back;
        rec.maskColor = mask;
        rec.x = x;
        rec.y = y;
        std::strcpy(rec.fileName, data(file).c_str());
        DOLOGO(nullptr, &rec);
    }
    ~Logo() { CLOSELOGODIB(&rec); }
};

} // namespace

// four.bmp is 16 x 6: bands of 4 pixels, black, red, green, white.
TEST(LogoPaint, PlacesThePictureBetweenTheBars)
{
    struct Case {
        SHORT x, y;
        int topOffset, bottomOffset;
        int left, top;
    } cases[] = {
        {-1, -1, 20, 30, 92, 67}, // centred: (200 - 16) / 2, (150 - 20 - 30 - 6) / 2 + 20
        {0, 0, 0, 0, 92, 72},     // 0 means centred too
        {5, -1, 20, 30, 5, 67},
        {-1, 10, 20, 30, 92, 30}, // 10 below the top offset, not below the window's top
        {30, 4, 0, 0, 30, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("x " + std::to_string(c.x) + " y " + std::to_string(c.y));
        Window w(200, 150);
        Logo logo("four.bmp", kNavy, kWhite, c.x, c.y);
        LOGOPAINT(w.hwnd, w.dc, &logo.rec, c.topOffset, c.bottomOffset);
        EXPECT_EQ(w.at(c.left, c.top), kBlack);
        EXPECT_EQ(w.at(c.left + 5, c.top + 5), kRed);
        EXPECT_EQ(w.at(c.left + 9, c.top + 2), kGreen);
        EXPECT_EQ(w.at(c.left + 15, c.top + 5), kNavy) << "the mask colour shows as the background";
        EXPECT_EQ(w.at(c.left - 1, c.top), kGround);
        EXPECT_EQ(w.at(c.left + 16, c.top), kGround);
        EXPECT_EQ(w.at(c.left, c.top - 1), kGround);
        EXPECT_EQ(w.at(c.left, c.top + 6), kGround);
    }
}

// Larger than the area: negative offsets, truncated toward 0, and the picture
// cut on both sides; nothing is drawn over the bars.
TEST(LogoPaint, ClipsALargerPictureToTheAreaBetweenTheBars)
{
    {
        Window w(9, 4);
        Logo logo("four.bmp", kNavy, kWhite);
        LOGOPAINT(w.hwnd, w.dc, &logo.rec, 0, 0);
        // left = (9 - 16) / 2 = -3: window x 0 shows picture x 3 (black), x 1 picture x 4 (red).
        EXPECT_EQ(w.at(0, 0), kBlack);
        EXPECT_EQ(w.at(1, 0), kRed);
        EXPECT_EQ(w.at(8, 3), kGreen); // picture x 11
    }
    Window w(100, 150);
    Logo logo("pv48.bmp", kNavy, kWhite);
    LOGOPAINT(w.hwnd, w.dc, &logo.rec, 70, 70); // 10 pixels free, the picture 48 high
    for (int x = 26; x < 74; ++x) {
        ASSERT_EQ(w.at(x, 69), kGround) << "over the top bar at x " << x;
        ASSERT_EQ(w.at(x, 80), kGround) << "over the bottom bar at x " << x;
    }
    int painted = 0;
    for (int x = 26; x < 74; ++x)
        painted += w.at(x, 75) != kGround;
    EXPECT_GT(painted, 40);
}

TEST(LogoPaint, LeavesThePictureInMemoryAsLoaded)
{
    // The background colour is also one of the picture's colours (red).
    Window w(40, 20);
    Logo logo("four.bmp", kRed, kWhite, 1, 1);
    LogoPicture pic;
    ASSERT_TRUE(logo_lock(logo.rec.pictureBlock, &pic));
    std::string before(reinterpret_cast<const char *>(pic.colours), 16 * sizeof(RGBQUAD));
    GlobalUnlock(logo.rec.pictureBlock);
    for (int i = 0; i < 2; ++i) {
        LOGOPAINT(w.hwnd, w.dc, &logo.rec, 0, 0);
        EXPECT_EQ(w.at(1 + 5, 1), kRed);
        EXPECT_EQ(w.at(1 + 13, 1), kRed);
        EXPECT_EQ(w.at(1 + 9, 1), kGreen);
    }
    ASSERT_TRUE(logo_lock(logo.rec.pictureBlock, &pic));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(pic.colours), 16 * sizeof(RGBQUAD)), before);
    GlobalUnlock(logo.rec.pictureBlock);
    // The palette stays deletable: painting did not leave it in the DC.
    EXPECT_NE(logo.rec.logoPalette, nullptr);
}

TEST(LogoPaint, TrueColourPicturesAndEmptyRecords)
{
    Window w(40, 20);
    {
        // No colour table, so nothing to replace: white stays white.
        Logo logo("true.bmp", kNavy, kWhite, 1, 1);
        EXPECT_EQ(logo.rec.logoPalette, nullptr);
        LOGOPAINT(w.hwnd, w.dc, &logo.rec, 0, 0);
        EXPECT_EQ(w.at(1 + 13, 1), kWhite);
        EXPECT_EQ(w.at(1 + 5, 1), kRed);
    }
    logoRecord empty{};
    empty.x = 1;
    empty.y = 1;
    LOGOPAINT(w.hwnd, w.dc, &empty, 0, 0);
    LOGOPAINT(w.hwnd, w.dc, nullptr, 0, 0);
    EXPECT_EQ(w.at(30, 15), kGround);
}

// For a person to look at: the logo on a dark terminal background with its
// white surround masked to that background.
TEST(LogoPaint, Picture)
{
    Window w(240, 160);
    RECT r = {0, 0, 240, 160};
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 64));
    FillRect(w.dc, &r, b);
    DeleteObject(b);
    Logo logo("pv48.bmp", RGB(0, 0, 64), kWhite);
    LOGOPAINT(w.hwnd, w.dc, &logo.rec, 20, 20);
    EXPECT_EQ(w.at(120 - 24 + 1, 80 - 24 + 1), RGB(0, 0, 64));
    EXPECT_TRUE(LayerSaveWindowPng(w.hwnd, test_png_path("logo_masked.png").c_str()));
}
