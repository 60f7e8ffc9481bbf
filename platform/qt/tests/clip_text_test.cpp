// The clipboard: CF_TEXT round trips through the system clipboard with CR LF
// and bytes above 127, text from other desktop programs arrives as Windows
// 1252, the calls fail as Windows does when the clipboard is not open, and
// owners render promised formats when asked and before they go.
#include "qtapp.h"
#include "windows.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

HGLOBAL block(const std::string &s)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, DWORD(s.size() + 1));
    memcpy(GlobalLock(h), s.c_str(), s.size() + 1);
    GlobalUnlock(h);
    return h;
}

std::string put_text(UINT format, const std::string &s)
{
    EXPECT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(SetClipboardData(format, block(s)));
    EXPECT_TRUE(CloseClipboard());
    return QGuiApplication::clipboard()->text().toStdString();
}

std::string get_text(UINT format)
{
    EXPECT_TRUE(OpenClipboard(nullptr));
    HANDLE h = GetClipboardData(format);
    std::string out = h ? std::string((const char *)GlobalLock(h)) : "<none>";
    if (h)
        GlobalUnlock(h);
    EXPECT_TRUE(CloseClipboard());
    return out;
}

UINT g_destroyed = 0;
LRESULT owner_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_DESTROYCLIPBOARD)
        ++g_destroyed;
    return DefWindowProc(h, m, wp, lp);
}

struct TextCase {
    const char *name;
    std::string ansi;   // what a program of this system sets or gets
    std::string system; // UTF-8 on the system clipboard
};

TEST(Clipboard, TextRoundTripsThroughTheSystemClipboard)
{
    const TextCase cases[] = {
        {"plain", "hello", "hello"},
        {"line ends", "one\r\ntwo\r\n", "one\ntwo\n"},
        {"bytes above 127", "caf\xE9 \x80 \xFC\xDF \x93q\x94", "caf\xC3\xA9 \xE2\x82\xAC \xC3\xBC\xC3\x9F \xE2\x80\x9Cq\xE2\x80\x9D"},
        {"a lone CR stays", "a\rb", "a\rb"},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(put_text(CF_TEXT, c.ansi), c.system);
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
        EXPECT_EQ(get_text(CF_TEXT), c.ansi);
    }
}

TEST(Clipboard, TextOfOtherProgramsArrivesAsWindows1252)
{
    const TextCase cases[] = {
        {"LF becomes CR LF", "a\r\nb\r\n", "a\nb\n"},
        {"CR LF stays", "a\r\nb", "a\r\nb"},
        {"no such character: a question mark", "snow ? man \x80", "snow \xE2\x98\x83 man \xE2\x82\xAC"},
        {"a broken UTF-8 byte", "x?y", "x\xC3y"},
    };
    qt_app(); // the test reaches the system clipboard before any layer call makes the application
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.system.data(), qsizetype(c.system.size())));
        EXPECT_EQ(get_text(CF_TEXT), c.ansi);
    }
    // The OEM form is code page 437.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(get_text(CF_OEMTEXT), "\x82t\x82");
    EXPECT_EQ(put_text(CF_OEMTEXT, "\x82t\x82"), "\xC3\xA9t\xC3\xA9");
}

TEST(Clipboard, CallsNeedTheClipboardOpen)
{
    HGLOBAL x = block("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, x), nullptr);
    GlobalFree(x); // refused: still the caller's
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)); // once at a time
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(OpenClipboard((HWND)0x12345));
    // Nothing on the clipboard: no text.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    CloseClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST(Clipboard, OwnersAndPrivateFormats)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = owner_proc;
    wc.lpszClassName = "ClipOwner";
    RegisterClass(&wc);
    HWND a = CreateWindow("ClipOwner", "a", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindow("ClipOwner", "b", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_destroyed = 0;
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_EQ(GetOpenClipboardWindow(), a);
    EmptyClipboard();
    UINT format = CF_PRIVATEFIRST + 3;
    HGLOBAL data = block("private");
    EXPECT_EQ(SetClipboardData(format, data), data);
    SetClipboardData(CF_TEXT, block("t"));
    CloseClipboard();
    EXPECT_EQ(GetClipboardOwner(), a);
    EXPECT_TRUE(IsClipboardFormatAvailable(format));
    ASSERT_TRUE(OpenClipboard(b));
    EXPECT_EQ(GetClipboardData(format), data);
    UINT seen[4] = {};
    int n = 0;
    for (UINT f = EnumClipboardFormats(0); f && n < 4; f = EnumClipboardFormats(f))
        seen[n++] = f;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(seen[0], UINT(CF_TEXT));
    EXPECT_EQ(seen[1], UINT(CF_OEMTEXT));
    EXPECT_EQ(seen[2], format);
    EXPECT_EQ(CountClipboardFormats(), 3);
    // Emptying it tells the old owner, and the new opener owns it.
    EmptyClipboard();
    EXPECT_EQ(g_destroyed, 1u);
    CloseClipboard();
    EXPECT_EQ(GetClipboardOwner(), b);
    EXPECT_FALSE(IsClipboardFormatAvailable(format));
    DestroyWindow(a);
    DestroyWindow(b);
}

// An owner that promises text and a private format and renders them when
// asked: one at a time by WM_RENDERFORMAT, all by WM_RENDERALLFORMATS.
struct Renderer {
    std::vector<UINT> asked; // the formats of WM_RENDERFORMAT, 0 for WM_RENDERALLFORMATS
    bool render = true;
    UINT destroyed = 0;
    UINT format = 0;
};
Renderer g_r;

LRESULT renderer_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_RENDERFORMAT:
        g_r.asked.push_back(UINT(wp));
        if (g_r.render)
            SetClipboardData(UINT(wp), block(wp == CF_TEXT ? "late\r\ntext \xE9" : "private bytes"));
        return 0;
    case WM_RENDERALLFORMATS:
        g_r.asked.push_back(0);
        if (g_r.render) {
            SetClipboardData(CF_TEXT, block("all of it"));
            SetClipboardData(g_r.format, block("private at the end"));
        }
        return 0;
    case WM_DESTROYCLIPBOARD: ++g_r.destroyed; return 0;
    default: return DefWindowProc(h, m, wp, lp);
    }
}

HWND promise(UINT format)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        wc.lpfnWndProc = renderer_proc;
        wc.lpszClassName = "ClipRenderer";
        RegisterClass(&wc);
        registered = true;
    }
    HWND owner = CreateWindow("ClipRenderer", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(OpenClipboard(owner));
    EXPECT_TRUE(EmptyClipboard());
    SetClipboardData(CF_TEXT, nullptr);
    SetClipboardData(format, nullptr);
    EXPECT_TRUE(CloseClipboard());
    return owner;
}

std::string private_data(UINT format)
{
    EXPECT_TRUE(OpenClipboard(nullptr));
    HANDLE h = GetClipboardData(format);
    std::string out = h ? std::string((const char *)GlobalLock(h)) : "<none>";
    if (h)
        GlobalUnlock(h);
    CloseClipboard();
    return out;
}

TEST(Clipboard, PromisedFormatsAreRenderedWhenRead)
{
    g_r = Renderer{};
    g_r.format = RegisterClipboardFormat("Plovan Screen");
    HWND owner = promise(g_r.format);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)); // known to be there, not yet made
    EXPECT_TRUE(IsClipboardFormatAvailable(g_r.format));
    EXPECT_TRUE(g_r.asked.empty());
    EXPECT_EQ(get_text(CF_TEXT), "late\r\ntext \xE9");
    // Another desktop program reads the same text: no second rendering.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "late\ntext \xC3\xA9");
    EXPECT_EQ(private_data(g_r.format), "private bytes");
    EXPECT_EQ(private_data(g_r.format), "private bytes");
    EXPECT_EQ(g_r.asked, (std::vector<UINT>{CF_TEXT, g_r.format}));
    // Rendered formats need nothing more when the owner goes.
    DestroyWindow(owner);
    EXPECT_EQ(g_r.asked.size(), 2u);
    EXPECT_EQ(get_text(CF_TEXT), "late\r\ntext \xE9");
    EXPECT_EQ(GetClipboardOwner(), nullptr);
}

TEST(Clipboard, AnOwnerRendersEverythingBeforeItGoesOrItIsLost)
{
    g_r = Renderer{};
    g_r.format = RegisterClipboardFormat("Plovan Screen");
    DestroyWindow(promise(g_r.format));
    EXPECT_EQ(g_r.asked, std::vector<UINT>{0});
    EXPECT_EQ(get_text(CF_TEXT), "all of it");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "all of it");
    EXPECT_EQ(private_data(g_r.format), "private at the end");
    // An owner that renders nothing leaves nothing behind, and no one is asked later.
    g_r = Renderer{};
    g_r.format = RegisterClipboardFormat("Plovan Screen");
    g_r.render = false;
    DestroyWindow(promise(g_r.format));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(g_r.format));
    EXPECT_EQ(get_text(CF_TEXT), "<none>");
    EXPECT_EQ(g_r.asked, std::vector<UINT>{0});
    // Rendering is the owner's answer to a question, not a way round an open clipboard.
    HGLOBAL x = block("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, x), nullptr);
    GlobalFree(x);
}

TEST(Clipboard, EmptyingTellsTheOwnerEvenWhenItEmptiesItself)
{
    g_r = Renderer{};
    g_r.render = false;
    g_r.format = CF_PRIVATEFIRST;
    HWND owner = promise(CF_PRIVATEFIRST);
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard(); // the promises are dropped unrendered
    CloseClipboard();
    EXPECT_EQ(g_r.destroyed, 1u);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_PRIVATEFIRST));
    DestroyWindow(owner);
    EXPECT_TRUE(g_r.asked.empty());
}

// Another desktop program's copy empties the clipboard as EmptyClipboard
// would: the owner is told and this process's own formats go.
TEST(Clipboard, ACopyElsewhereTellsTheOwner)
{
    g_r = Renderer{};
    g_r.format = CF_PRIVATEFIRST + 1;
    HWND owner = promise(g_r.format);
    ASSERT_TRUE(OpenClipboard(owner));
    SetClipboardData(CF_PRIVATEFIRST, block("kept until elsewhere copies"));
    CloseClipboard();
    QGuiApplication::clipboard()->setText(QStringLiteral("from elsewhere"));
    EXPECT_EQ(g_r.destroyed, 1u);
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_PRIVATEFIRST));
    EXPECT_FALSE(IsClipboardFormatAvailable(g_r.format));
    EXPECT_EQ(get_text(CF_TEXT), "from elsewhere");
    DestroyWindow(owner);
    EXPECT_TRUE(g_r.asked.empty()); // nothing left to render
    EXPECT_EQ(g_r.destroyed, 1u);
}

TEST(Clipboard, RegisteredFormatNames)
{
    UINT a = RegisterClipboardFormat("Plovan Screen");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("plovan screen"), a); // names are case-blind
    EXPECT_NE(RegisterClipboardFormat("Plovan Other"), a);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    char name[8];
    EXPECT_EQ(GetClipboardFormatName(a, name, sizeof name), 7); // cut to the buffer
    EXPECT_STREQ(name, "Plovan ");
    EXPECT_EQ(GetClipboardFormatName(CF_TEXT, name, sizeof name), 0); // standard formats have no name
    EXPECT_EQ(GetClipboardFormatName(a, nullptr, 8), 0);
}

} // namespace
