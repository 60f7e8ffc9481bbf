// The clipboard: CF_TEXT round trips through the system clipboard with CR LF
// and bytes above 127, text from other desktop programs arrives as Windows
// 1252, and the calls fail as Windows does when the clipboard is not open.
#include "qtapp.h"
#include "windows.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

} // namespace
