// Resources: the compiler's output found at run time in a resource-only
// library and in the program itself, the dialog reader, and the compiler's
// errors.
#include "windows.h"

#include "testsupport.h"

#include "res/testres.h" // TEST_DATA_DIR is on the include path

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string DATA = TEST_DATA_DIR "/res/";


class Resources : public ::testing::Test {
protected:
    void SetUp() override
    {
        lib = LoadLibrary("testres.dll");
        ASSERT_GE((uintptr_t)lib, (uintptr_t)HINSTANCE_ERROR) << (uintptr_t)lib;
    }
    void TearDown() override { FreeLibrary(lib); }
    HINSTANCE lib = nullptr;
};

std::string bytes_of(HINSTANCE h, LPCSTR name, LPCSTR type)
{
    HRSRC r = FindResource(h, name, type);
    if (!r)
        return "<missing>";
    HGLOBAL g = LoadResource(h, r);
    const char *p = static_cast<const char *>(LockResource(g));
    std::string s(p, SizeofResource(h, r));
    EXPECT_FALSE(FreeResource(g));
    return s;
}

} // namespace

TEST_F(Resources, StringsFromTheLibraryAndFromTheProgram)
{
    struct Case {
        UINT id;
        const char *text;
    };
    const Case cases[] = {
        {IDS_HELLO, "Hello"},
        {IDS_TAB, "Tab\there\n"},
        {IDS_QUOTE, "Say \"hi\""},
        {IDS_LONG, "part one, part two"},
        {IDS_UMLAUT, "\xDC" "bertragung \x80"}, // UTF-8 script, Windows-1252 text
        {IDS_CAPTION, "Plovan"},
    };
    for (HINSTANCE h : {lib, GetModuleHandle(nullptr), (HINSTANCE) nullptr}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.id);
            char buf[256];
            EXPECT_EQ(LoadString(h, c.id, buf, sizeof buf), (int)strlen(c.text));
            EXPECT_STREQ(buf, c.text);
        }
    }
    char buf[8] = "junk";
    EXPECT_EQ(LoadString(lib, 5, buf, sizeof buf), 0); // in a block, but missing
    EXPECT_STREQ(buf, "");
    strcpy(buf, "junk");
    EXPECT_EQ(LoadString(lib, 60000, buf, sizeof buf), 0); // no such block
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(LoadString(lib, IDS_HELLO, buf, 3), 2);
    EXPECT_STREQ(buf, "He");
    EXPECT_EQ(LoadString(lib, IDS_HELLO, buf, 1), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(LoadString(lib, IDS_HELLO, nullptr, 10), 0);
}

TEST_F(Resources, DataBitmapsAndIconsAreTheBytesTheScriptNamed)
{
    // 1, 2L, "ab", 0x7fff: a word, a double word, two bytes, a word.
    EXPECT_EQ(bytes_of(lib, MAKEINTRESOURCE(IDR_DATA), RT_RCDATA), std::string("\1\0\2\0\0\0ab\xff\x7f", 10));
    EXPECT_EQ(bytes_of(lib, "#401", RT_RCDATA), bytes_of(lib, MAKEINTRESOURCE(IDR_DATA), RT_RCDATA));
    // Names and types of their own, compared without regard to case.
    EXPECT_EQ(bytes_of(lib, "blob", "mytype"), read_file(DATA + "blob.bin"));
    // A bitmap is the DIB: the file without its 14-byte header.
    EXPECT_EQ(bytes_of(lib, MAKEINTRESOURCE(IDB_LOGO), RT_BITMAP), read_file(DATA + "logo.bmp").substr(14));
    // An icon is the whole .ico file.
    EXPECT_EQ(bytes_of(lib, MAKEINTRESOURCE(331), RT_GROUP_ICON), read_file(DATA + "plovan.ico"));

    DWORD size = 0;
    const void *p = LayerFindResourceData(lib, "About", RT_DIALOG, &size);
    EXPECT_NE(p, nullptr);
    EXPECT_GT(size, 0u);
}

// The 4x2 logo: top row black, grey, yellow, magenta; bottom row red, green,
// blue, white (the file is bottom-up). The icon's top-left quarter lets the
// screen through, its top-right is blue and its bottom half red.
TEST_F(Resources, BitmapsAndIconsDrawWhatTheFilesHold)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateBitmap(40, 40, 1, 32, nullptr);
    HGDIOBJ old_canvas = SelectObject(dc, canvas);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    RECT all{0, 0, 40, 40};
    FillRect(dc, &all, green);

    HBITMAP logo = LoadBitmap(lib, MAKEINTRESOURCE(IDB_LOGO));
    ASSERT_NE(logo, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObject(logo, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmHeight, 2);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old_src = SelectObject(src, logo);
    ASSERT_TRUE(BitBlt(dc, 10, 10, 4, 2, src, 0, 0, SRCCOPY));
    const COLORREF logo_pixels[2][4] = {
        {RGB(0, 0, 0), RGB(128, 128, 128), RGB(255, 255, 0), RGB(255, 0, 255)},
        {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)},
    };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(GetPixel(dc, 10 + x, 10 + y), logo_pixels[y][x]) << x << "," << y;
    SelectObject(src, old_src);
    DeleteDC(src);
    DeleteObject(logo);
    HBITMAP by_text = LoadBitmap(lib, "#400");
    EXPECT_NE(by_text, nullptr);
    DeleteObject(by_text);

    FillRect(dc, &all, green);
    HICON icon = LoadIcon(lib, MAKEINTRESOURCE(331));
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(DrawIcon(dc, 0, 0, icon));
    // Shown at the standard icon size.
    int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    EXPECT_EQ(GetPixel(dc, cx / 4, cy / 4), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, cx * 3 / 4, cy / 4), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, cx / 4, cy * 3 / 4), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, cx - 1, cy - 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, cx, cy), RGB(0, 255, 0));
    DestroyIcon(icon);

    // Missing names, and resources of another type, give no object.
    EXPECT_EQ(LoadBitmap(lib, MAKEINTRESOURCE(999)), nullptr);
    EXPECT_EQ(LoadBitmap(lib, MAKEINTRESOURCE(IDR_DATA)), nullptr);
    EXPECT_EQ(LoadBitmap(lib, "nosuch"), nullptr);
    EXPECT_EQ(LoadIcon(lib, MAKEINTRESOURCE(332)), nullptr);
    EXPECT_EQ(LoadIcon(lib, MAKEINTRESOURCE(IDB_LOGO)), nullptr);
    EXPECT_EQ(LoadIcon(lib, "nosuch"), nullptr);

    SelectObject(dc, old_canvas);
    DeleteObject(canvas);
    DeleteObject(green);
    DeleteDC(dc);
}

TEST_F(Resources, MissingResourcesAndBadHandlesFail)
{
    EXPECT_EQ(FindResource(lib, MAKEINTRESOURCE(999), RT_RCDATA), nullptr);
    EXPECT_EQ(FindResource(lib, MAKEINTRESOURCE(IDR_DATA), RT_BITMAP), nullptr);
    EXPECT_EQ(FindResource(lib, "nosuch", RT_DIALOG), nullptr);
    EXPECT_EQ(FindResource(lib, nullptr, RT_DIALOG), nullptr);
    EXPECT_EQ(FindResource((HINSTANCE)0x1234, MAKEINTRESOURCE(IDR_DATA), RT_RCDATA), nullptr);
    // Every module has its own resources: KERNEL has none, although the
    // program that loaded it does.
    EXPECT_EQ(FindResource(GetModuleHandle("winkernel.dll"), MAKEINTRESOURCE(IDR_DATA), RT_RCDATA), nullptr);

    HRSRC r = FindResource(lib, MAKEINTRESOURCE(IDR_DATA), RT_RCDATA);
    ASSERT_NE(r, nullptr);
    HRSRC bogus = (HRSRC)((char *)r + 1);
    EXPECT_EQ(LoadResource(lib, bogus), nullptr);
    EXPECT_EQ(SizeofResource(lib, bogus), 0u);
    // A handle of this library is not one of the program's.
    EXPECT_EQ(LoadResource(GetModuleHandle(nullptr), r), nullptr);
    int local = 0;
    EXPECT_EQ(LockResource(&local), nullptr);
    EXPECT_TRUE(FreeResource(&local));
}

TEST_F(Resources, DialogTemplatesReadBack)
{
    DWORD size = 0;
    const void *data = LayerFindResourceData(lib, "ABOUT", RT_DIALOG, &size);
    ASSERT_NE(data, nullptr);
    auto d = std::make_unique<LAYER_DIALOG>();
    ASSERT_TRUE(LayerParseDialogTemplate(data, size, d.get()));
    EXPECT_EQ(d->style, (DWORD)(DS_MODALFRAME | WS_POPUP | WS_SYSMENU | WS_CAPTION | DS_SETFONT));
    EXPECT_EQ(d->x, 10);
    EXPECT_EQ(d->y, 20);
    EXPECT_EQ(d->cx, 200);
    EXPECT_EQ(d->cy, 100);
    EXPECT_STREQ(d->caption, "About Plovan");
    EXPECT_EQ(d->pointSize, 8);
    EXPECT_STREQ(d->faceName, "MS Sans Serif");
    EXPECT_EQ(d->menuName, nullptr);
    EXPECT_EQ(d->className, nullptr);
    ASSERT_EQ(d->itemCount, 8);

    struct Item {
        WORD id;
        const char *cls;
        DWORD style;
        DWORD exStyle;
        int x, y, cx, cy;
        const char *text; // nullptr: a number, checked below
    };
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const Item items[] = {
        {IDC_VERSION, "STATIC", child | SS_LEFT | WS_GROUP, 0, 5, 5, 100, 8, "Version 1"},
        {IDOK, "BUTTON", child | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 70, 80, 50, 14, "OK"},
        // NOT took the default border away.
        {IDC_NAME, "EDIT", child | ES_LEFT | WS_TABSTOP | ES_AUTOHSCROLL, 0, 5, 20, 100, 12, ""},
        {300, "QRXTOOL", child | 0x10, WS_EX_TRANSPARENT, 1, 2, 3, 4, "Custom"},
        {0xFFFF, "STATIC", child | SS_ICON, 0, 170, 5, 0, 0, nullptr},
        {IDC_LIST, "LISTBOX", child | LBS_NOTIFY | WS_BORDER | LBS_SORT | WS_VSCROLL, 0, 5, 40, 60, 30, ""},
        {210, "BUTTON", child | BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 0, 5, 75, 40, 10, "&One"},
        {211, "BUTTON", child | BS_GROUPBOX, 0, 1, 1, 198, 98, "Box"},
    };
    for (int i = 0; i < d->itemCount; i++) {
        SCOPED_TRACE(i);
        const LAYER_DIALOG_ITEM &got = d->items[i];
        const Item &want = items[i];
        EXPECT_EQ(got.id, want.id);
        EXPECT_STREQ(got.className, want.cls);
        EXPECT_EQ(got.style, want.style);
        EXPECT_EQ(got.exStyle, want.exStyle);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        if (want.text) {
            EXPECT_STREQ(got.text, want.text);
        }
    }
    // The icon control names its icon by number.
    EXPECT_TRUE(IS_INTRESOURCE(d->items[4].text));
    EXPECT_EQ((uintptr_t)d->items[4].text, 331u);

    data = LayerFindResourceData(lib, "tty", RT_DIALOG, &size);
    ASSERT_TRUE(LayerParseDialogTemplate(data, size, d.get()));
    EXPECT_STREQ(d->menuName, "MOUSEMENU");
    EXPECT_STREQ(d->className, "PlovanDlg");
    EXPECT_STREQ(d->caption, "");
    EXPECT_EQ(d->pointSize, 0);
    EXPECT_EQ(d->style, (DWORD)(WS_POPUP | WS_BORDER | WS_SYSMENU)); // the default
    ASSERT_EQ(d->itemCount, 2);
    EXPECT_STREQ(d->items[0].text, "PLOVANICON");
    EXPECT_STREQ(d->items[1].className, "COMBOBOX");
    EXPECT_EQ(d->items[1].style, (DWORD)(WS_CHILD | WS_VISIBLE | CBS_SIMPLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL));
}

TEST_F(Resources, ACutShortDialogTemplateIsRefusedWithoutReadingPastIt)
{
    DWORD size = 0;
    auto data = static_cast<const unsigned char *>(LayerFindResourceData(lib, "About", RT_DIALOG, &size));
    ASSERT_NE(data, nullptr);
    auto d = std::make_unique<LAYER_DIALOG>();
    for (DWORD n = 0; n < size; n++) {
        // An exact-size copy, so that the sanitizer sees any read past it.
        std::vector<unsigned char> copy(data, data + n);
        EXPECT_FALSE(LayerParseDialogTemplate(copy.data(), n, d.get())) << n;
        EXPECT_EQ(d->itemCount, 0);
    }
    std::vector<unsigned char> whole(data, data + size);
    EXPECT_TRUE(LayerParseDialogTemplate(whole.data(), size, d.get()));
}

// ---- The compiler's errors ---------------------------------------------------------

namespace {

struct Compiled {
    int status;
    std::string errors;
};

Compiled compile(const TempDir &dir, const std::string &script)
{
    write_file(dir.file("t.rc"), script);
    std::string cmd = std::string(PLOVAN_RC) + " -I " + TEST_DATA_DIR "/res -o " + dir.file("t.cpp") + " " +
                      dir.file("t.rc") + " 2>" + dir.file("err.txt");
    int st = system(cmd.c_str());
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, read_file(dir.file("err.txt"))};
}

} // namespace

TEST(ResourceCompiler, ErrorsNameTheLineAndLeaveNoOutput)
{
    struct Case {
        const char *script;
        int line;
        const char *message;
    };
    const Case cases[] = {
        {"1 MENU\nBEGIN\n  MENUITEM \"x\", IDM_NOPE\nEND\n", 3, "IDM_NOPE is not defined"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  SLIDER 1, 2, 3, 4, 5\nEND\n", 3, "unknown control statement"},
        {"STRINGTABLE\nBEGIN\n  1, \"open\n", 3, "string not closed"},
        {"STRINGTABLE\nBEGIN\n  1, \"a\"\n  1, \"b\"\nEND\n", 4, "string 1 is defined twice"},
        {"STRINGTABLE\nBEGIN\n  1, \"a\"\n", 3, "END missing"},
        {"STRINGTABLE\nBEGIN\n  70000, \"a\"\nEND\n", 3, "not between 0 and 65535"},
        {"STRINGTABLE\nBEGIN\n  1, \"\xE2\x9C\x93\"\nEND\n", 3, "U+2713 has no Windows-1252 byte"},
        {"1 BITMAP \"nosuch.bmp\"\n", 1, "cannot find file"},
        {"\n1 BITMAP \"blob.bin\"\n", 2, "is not a bitmap"},
        {"1 ICON \"logo.bmp\"\n", 1, "is not an icon"},
        {"1 ACCELERATORS\nBEGIN\n  \"a\", 5, SHIFT\nEND\n", 3, "SHIFT and CONTROL need VIRTKEY"},
        {"1 MENU\nBEGIN\n  POPUP \"p\"\n  BEGIN\n  END\nEND\n", 5, "at least one item"},
        {"#include \"missing.h\"\n", 1, "cannot find include file"},
        {"#if 1\n1 RCDATA BEGIN 1 END\n", 1, "#if without #endif"},
        {"1 RCDATA BEGIN 1 END\n1 RCDATA BEGIN 2 END\n", 2, "defined twice"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        TempDir dir;
        Compiled r = compile(dir, c.script);
        EXPECT_EQ(r.status, 1);
        std::string where = dir.file("t.rc") + ":" + std::to_string(c.line) + ": error: ";
        EXPECT_NE(r.errors.find(where), std::string::npos) << r.errors;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
        struct stat st;
        EXPECT_NE(stat(dir.file("t.cpp").c_str(), &st), 0) << "output written";
    }
}

TEST(ResourceCompiler, AFailedCompileKeepsTheOldOutput)
{
    TempDir dir;
    ASSERT_EQ(compile(dir, "1 RCDATA BEGIN 1 END\n").status, 0);
    std::string before = read_file(dir.file("t.cpp"));
    EXPECT_NE(before.find(LAYER_RES_SYMBOL), std::string::npos);
    ASSERT_EQ(compile(dir, "1 RCDATA BEGIN 1, END\n1 RCDATA BEGIN 2 END\n").status, 1);
    EXPECT_EQ(read_file(dir.file("t.cpp")), before);
}
