// The bitmap loader on files ImageMagick wrote (1, 4, 8 and 24 bits, the
// 124-byte header), on files with fields the writer left 0, and on truncated
// and malformed files, which are refused with their reason and leave nothing.
#include "qrxlogo.h"
#include "logo_internal.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

std::string data(const std::string &name) { return std::string(LOGO_DATA_DIR) + "/" + name; }

template <typename T> void poke(std::string &file, size_t offset, T value)
{
    ASSERT_LE(offset + sizeof value, file.size());
    std::memcpy(&file[offset], &value, sizeof value);
}

// Offsets of the fields in a file with the 40-byte header.
constexpr size_t kOffBits = 10, kInfoSize = 14, kWidth = 18, kHeight = 22, kPlanes = 26, kBitCount = 28,
                 kCompression = 30, kSizeImage = 34, kClrUsed = 46;

struct Loaded {
    int rc = 0;
    HGLOBAL block = nullptr;
    ~Loaded()
    {
        if (block)
            GlobalFree(block);
    }
};

void load(const std::string &path, Loaded *out) { out->rc = LOADLOGODIB(path.c_str(), &out->block); }

// The colour a pixel of the picture shows, drawn into a memory bitmap.
COLORREF pixel_of(HGLOBAL block, int x, int y)
{
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 64, 64);
    HGDIOBJ old = SelectObject(mem, bm);
    logo_draw(mem, block, nullptr, 0, 0, false, 0, 0);
    COLORREF c = GetPixel(mem, x, y);
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return c;
}

} // namespace

TEST(LogoLoader, LoadsEveryDepthImageMagickWrites)
{
    const COLORREF black = RGB(0, 0, 0), red = RGB(255, 0, 0), green = RGB(0, 255, 0), white = RGB(255, 255, 255);
    struct Case {
        const char *file;
        int bits, width, height;
        DWORD colours;
        COLORREF bands[4]; // the colour at x = 2, 6, 10, 14 of the top row
    } cases[] = {
        {"mono.bmp", 1, 16, 6, 2, {black, black, white, white}},
        {"four.bmp", 4, 16, 6, 16, {black, red, green, white}},
        {"eight.bmp", 8, 16, 8, 256, {black, red, green, white}},
        {"true.bmp", 24, 16, 6, 0, {black, red, green, white}},
        {"v5.bmp", 24, 16, 6, 0, {black, red, green, white}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Loaded l;
        load(data(c.file), &l);
        ASSERT_EQ(l.rc, LOGO_OK);
        LogoPicture pic;
        ASSERT_TRUE(logo_lock(l.block, &pic));
        EXPECT_EQ(pic.header->biSize, 40u);
        EXPECT_EQ(pic.header->biBitCount, c.bits);
        EXPECT_EQ(pic.header->biWidth, c.width);
        EXPECT_EQ(pic.header->biHeight, c.height);
        EXPECT_EQ(pic.header->biClrUsed, c.colours);
        DWORD row = DWORD((c.width * c.bits + 31) / 32 * 4);
        EXPECT_GE(pic.header->biSizeImage, row * DWORD(c.height));
        EXPECT_EQ(GlobalSize(l.block), 40 + 4 * c.colours + pic.header->biSizeImage);
        GlobalUnlock(l.block);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pixel_of(l.block, 2 + 4 * i, 0), c.bands[i]) << "band " << i;
    }
}

TEST(LogoLoader, FillsInColourCountAndImageSizeLeftZero)
{
    TempDir dir;
    std::string file = read_file(data("four.bmp"));
    poke<DWORD>(file, kClrUsed, 0);
    poke<DWORD>(file, kSizeImage, 0);
    write_file(dir.file("zeros.bmp"), file);
    Loaded l;
    load(dir.file("zeros.bmp"), &l);
    ASSERT_EQ(l.rc, LOGO_OK);
    LogoPicture pic;
    ASSERT_TRUE(logo_lock(l.block, &pic));
    EXPECT_EQ(pic.header->biClrUsed, 16u);
    EXPECT_EQ(pic.header->biSizeImage, 8u * 6u); // 16 pixels of 4 bits: 8 bytes a row, already a multiple of 4
    GlobalUnlock(l.block);
    EXPECT_EQ(pixel_of(l.block, 6, 0), RGB(255, 0, 0));

    // A 24-bit row of 5 pixels is 15 bytes, padded to 16.
    std::string t = read_file(data("true.bmp"));
    poke<LONG>(t, kWidth, 5);
    poke<DWORD>(t, kSizeImage, 0);
    write_file(dir.file("odd.bmp"), t);
    Loaded o;
    load(dir.file("odd.bmp"), &o);
    ASSERT_EQ(o.rc, LOGO_OK);
    ASSERT_TRUE(logo_lock(o.block, &pic));
    EXPECT_EQ(pic.header->biSizeImage, 16u * 6u);
    GlobalUnlock(o.block);
}

TEST(LogoLoader, RefusesTruncatedAndMalformedFiles)
{
    TempDir dir;
    const std::string four = read_file(data("four.bmp"));
    ASSERT_EQ(four.size(), 166u);
    struct Case {
        const char *what;
        std::function<void(std::string &)> change;
        int rc;
    } cases[] = {
        {"empty file", [](std::string &f) { f.clear(); }, LOGO_ERR_SHORT},
        {"half a file header", [](std::string &f) { f.resize(9); }, LOGO_ERR_SHORT},
        {"header cut", [](std::string &f) { f.resize(30); }, LOGO_ERR_SHORT},
        {"colour table cut", [](std::string &f) { f.resize(14 + 40 + 30); }, LOGO_ERR_SHORT},
        {"last row cut", [](std::string &f) { f.resize(f.size() - 1); }, LOGO_ERR_SHORT},
        {"bits offset past the end", [](std::string &f) { poke<DWORD>(f, kOffBits, 100000); }, LOGO_ERR_SHORT},
        {"no BM", [](std::string &f) { f[0] = 'M'; f[1] = 'B'; }, LOGO_ERR_SIGNATURE},
        {"12-byte header", [](std::string &f) { poke<DWORD>(f, kInfoSize, 12); }, LOGO_ERR_OLD_HEADER},
        {"header size 20", [](std::string &f) { poke<DWORD>(f, kInfoSize, 20); }, LOGO_ERR_FORMAT},
        {"header size 4 GB", [](std::string &f) { poke<DWORD>(f, kInfoSize, 0xFFFFFFF0u); }, LOGO_ERR_FORMAT},
        {"two planes", [](std::string &f) { poke<WORD>(f, kPlanes, 2); }, LOGO_ERR_FORMAT},
        {"16 bits a pixel", [](std::string &f) { poke<WORD>(f, kBitCount, 16); }, LOGO_ERR_FORMAT},
        {"0 bits a pixel", [](std::string &f) { poke<WORD>(f, kBitCount, 0); }, LOGO_ERR_FORMAT},
        {"run-length 4", [](std::string &f) { poke<DWORD>(f, kCompression, BI_RLE4); }, LOGO_ERR_COMPRESSED},
        {"unknown compression", [](std::string &f) { poke<DWORD>(f, kCompression, 77); }, LOGO_ERR_FORMAT},
        {"width 0", [](std::string &f) { poke<LONG>(f, kWidth, 0); }, LOGO_ERR_FORMAT},
        {"width negative", [](std::string &f) { poke<LONG>(f, kWidth, -16); }, LOGO_ERR_FORMAT},
        {"height 0", [](std::string &f) { poke<LONG>(f, kHeight, 0); }, LOGO_ERR_FORMAT},
        {"height most negative", [](std::string &f) { poke<LONG>(f, kHeight, LONG(0x80000000u)); }, LOGO_ERR_FORMAT},
        {"width beyond 16 bits", [](std::string &f) { poke<LONG>(f, kWidth, 40000); }, LOGO_ERR_FORMAT},
        {"17 colours at 4 bits", [](std::string &f) { poke<DWORD>(f, kClrUsed, 17); }, LOGO_ERR_FORMAT},
        {"image size short of the rows", [](std::string &f) { poke<DWORD>(f, kSizeImage, 47); }, LOGO_ERR_FORMAT},
        {"image of 4 GB", [](std::string &f) { poke<DWORD>(f, kSizeImage, 0xFFFFFFFFu); }, LOGO_ERR_TOO_BIG},
        {"rows of 24 bits 32767 square", [](std::string &f) {
             poke<WORD>(f, kBitCount, 24);
             poke<LONG>(f, kWidth, 32767);
             poke<LONG>(f, kHeight, 32767);
             poke<DWORD>(f, kSizeImage, 0);
         }, LOGO_ERR_TOO_BIG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string f = four;
        c.change(f);
        write_file(dir.file("bad.bmp"), f);
        Loaded l;
        load(dir.file("bad.bmp"), &l);
        EXPECT_EQ(l.rc, c.rc);
        EXPECT_EQ(l.block, nullptr);
    }
    Loaded rle;
    load(data("rle8.bmp"), &rle);
    EXPECT_EQ(rle.rc, LOGO_ERR_COMPRESSED);
    Loaded missing;
    load(dir.file("missing.bmp"), &missing);
    EXPECT_EQ(missing.rc, LOGO_ERR_OPEN);
    EXPECT_EQ(missing.block, nullptr);
}

// A refused file leaves the record empty, also when it held a picture before.
TEST(LogoLoader, DoLogoFillsTheRecordOrLeavesItEmpty)
{
    TempDir dir;
    logoRecord logo{};
    logo.backColor = RGB(10, 20, 30);
    std::strcpy(logo.fileName, data("eight.bmp").c_str());
    HPALETTE pal = DOLOGO(nullptr, &logo);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal, logo.logoPalette);
    EXPECT_NE(logo.pictureBlock, nullptr);
    EXPECT_EQ(logo.width, 16);
    EXPECT_EQ(logo.height, 8);
    // Entry 0 is the background, then the colour table in order.
    PALETTEENTRY e[258];
    ASSERT_EQ(GetPaletteEntries(pal, 0, 258, e), 257u);
    EXPECT_EQ(e[0].peRed, 10);
    EXPECT_EQ(e[0].peGreen, 20);
    EXPECT_EQ(e[0].peBlue, 30);
    LogoPicture pic;
    ASSERT_TRUE(logo_lock(logo.pictureBlock, &pic));
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(e[i + 1].peRed, pic.colours[i].rgbRed) << i;
        ASSERT_EQ(e[i + 1].peGreen, pic.colours[i].rgbGreen) << i;
        ASSERT_EQ(e[i + 1].peBlue, pic.colours[i].rgbBlue) << i;
    }
    GlobalUnlock(logo.pictureBlock);
    HGLOBAL old_block = logo.pictureBlock;

    // 24 bits: a picture but no palette.
    std::strcpy(logo.fileName, data("true.bmp").c_str());
    EXPECT_EQ(DOLOGO(nullptr, &logo), nullptr);
    EXPECT_NE(logo.pictureBlock, nullptr);
    EXPECT_EQ(logo.logoPalette, nullptr);
    EXPECT_EQ(GlobalSize(old_block), 0u) << "the earlier picture is freed";

    write_file(dir.file("short.bmp"), read_file(data("four.bmp")).substr(0, 100));
    std::strcpy(logo.fileName, dir.file("short.bmp").c_str());
    EXPECT_EQ(DOLOGO(nullptr, &logo), nullptr);
    EXPECT_EQ(logo.pictureBlock, nullptr);
    EXPECT_EQ(logo.logoPalette, nullptr);

    // A name filling the whole field without its zero is not read past.
    std::memset(logo.fileName, 'a', sizeof logo.fileName);
    EXPECT_EQ(DOLOGO(nullptr, &logo), nullptr);
    EXPECT_EQ(logo.pictureBlock, nullptr);
    CLOSELOGODIB(&logo);
    CLOSELOGODIB(nullptr);
}

// A bare name is looked for as OpenFile looks: here in the Windows directory.
TEST(LogoLoader, FindsABareNameInTheWindowsDirectory)
{
    TempDir dir;
    write_file(dir.file("pv48.bmp"), read_file(data("pv48.bmp")));
    logoRecord logo{};
    std::strcpy(logo.fileName, "pv48.bmp");
    EXPECT_NE(DOLOGO(nullptr, &logo), nullptr);
    EXPECT_EQ(logo.width, 48);
    EXPECT_EQ(logo.height, 48);
    CLOSELOGODIB(&logo);
    EXPECT_EQ(logo.pictureBlock, nullptr);
}

TEST(LogoLoader, PaletteSizeByHeaderForm)
{
    struct Case {
        DWORD size;
        WORD bits;
        DWORD clrUsed;
        DWORD bytes;
    } cases[] = {
        {40, 1, 0, 8}, {40, 4, 0, 64}, {40, 8, 0, 1024}, {40, 24, 0, 0}, {40, 8, 5, 20}, {40, 24, 3, 12},
        {12, 1, 0, 6}, {12, 4, 0, 48}, {12, 8, 0, 768}, {12, 24, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, " + std::to_string(c.bits) + " bits");
        if (c.size == 12) {
            BITMAPCOREHEADER h{c.size, 4, 4, 1, c.bits};
            EXPECT_EQ(LOGOPALETTESIZE(&h), c.bytes);
        } else {
            BITMAPINFOHEADER h{};
            h.biSize = c.size;
            h.biBitCount = c.bits;
            h.biClrUsed = c.clrUsed;
            EXPECT_EQ(LOGOPALETTESIZE(&h), c.bytes);
        }
    }
    EXPECT_EQ(LOGOPALETTESIZE(nullptr), 0u);
}

TEST(LogoLoader, LoadsByItsWindowsName)
{
    HINSTANCE h = LoadLibrary("QRXLOGO.DLL");
    ASSERT_GE(uintptr_t(h), uintptr_t(HINSTANCE_ERROR));
    EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(h, "DOLOGO")), reinterpret_cast<void *>(&DOLOGO));
    for (const char *name : {"LOGOPAINT", "CLOSELOGODIB", "LOGOPALETTESIZE", "ABOUT", "SHOWABOUT", "LOADLOGODIB"})
        EXPECT_NE(GetProcAddress(h, name), nullptr) << name;
    FreeLibrary(h);
}
