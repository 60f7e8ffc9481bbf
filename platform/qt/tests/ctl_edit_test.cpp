// EDIT driven by typing, edit keys and the mouse: notifications, selection,
// limits, undo, line messages, wrapping kept right across edits, the look.
#include "ctl_harness.h"

#include <random>

namespace {

class Edits : public CtlHarness {
protected:
    HWND edit(DWORD style, int cx = 200, int cy = 24, const char *text = "")
    {
        HWND e = child("EDIT", text, WS_BORDER | style, 10, 10, cx, cy, 5);
        SetFocus(e);
        pump();
        heard().clear();
        return e;
    }
    static std::pair<int, int> sel(HWND e)
    {
        DWORD r = DWORD(SendMessage(e, EM_GETSEL, 0, 0));
        return {LOWORD(r), HIWORD(r)};
    }
    static std::vector<int> line_starts(HWND e)
    {
        std::vector<int> out;
        int n = int(SendMessage(e, EM_GETLINECOUNT, 0, 0));
        for (int i = 0; i < n; ++i)
            out.push_back(int(SendMessage(e, EM_LINEINDEX, WPARAM(i), 0)));
        return out;
    }
};

TEST_F(Edits, TypingChangesTheTextAndNotifiesUpdateThenChange)
{
    HWND e = edit(ES_AUTOHSCROLL);
    type("Hi there");
    EXPECT_EQ(text_of(e), "Hi there");
    std::vector<WORD> codes = codes_from(5);
    ASSERT_EQ(codes.size(), 16u);
    EXPECT_EQ(codes[0], EN_UPDATE);
    EXPECT_EQ(codes[1], EN_CHANGE);
    EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
    key(Qt::Key_Backspace, "\b");
    EXPECT_EQ(text_of(e), "Hi ther");
    // Bytes above 127 are characters of the ANSI set, however the byte was widened.
    SendMessage(e, WM_CHAR, 0xE9, 1);
    SendMessage(e, WM_CHAR, WPARAM(char(0xE8)), 1);
    EXPECT_EQ(text_of(e), "Hi ther\xE9\xE8");
    // Focus comes and goes with its notifications.
    heard().clear();
    SetFocus(parent);
    SetFocus(e);
    EXPECT_EQ(codes_from(5), (std::vector<WORD>{EN_KILLFOCUS, EN_SETFOCUS}));
}

TEST_F(Edits, EditKeysMoveAndSelect)
{
    HWND e = edit(ES_AUTOHSCROLL, 200, 24, "one two three");
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        int start, end;
    } steps[] = {
        {Qt::Key_End, Qt::NoModifier, 13, 13},
        {Qt::Key_Left, Qt::ControlModifier, 8, 8},
        {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, 4, 8},
        {Qt::Key_Right, Qt::ShiftModifier, 5, 8},
        {Qt::Key_Home, Qt::ShiftModifier, 0, 8},
        {Qt::Key_Right, Qt::NoModifier, 8, 8},
        {Qt::Key_Right, Qt::ControlModifier, 13, 13},
        {Qt::Key_Home, Qt::NoModifier, 0, 0},
        {Qt::Key_End, Qt::ShiftModifier, 0, 13},
    };
    for (const Step &s : steps) {
        chord(s.key, s.mods);
        EXPECT_EQ(sel(e), std::make_pair(s.start, s.end)) << "key " << s.key;
    }
    type("x");
    EXPECT_EQ(text_of(e), "x");
    chord(Qt::Key_Home, Qt::NoModifier);
    chord(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(text_of(e), "");
}

TEST_F(Edits, TheLimitStopsTypingAndSaysSo)
{
    HWND e = edit(ES_AUTOHSCROLL);
    SendMessage(e, EM_LIMITTEXT, 3, 0);
    type("abcd");
    EXPECT_EQ(text_of(e), "abc");
    std::vector<WORD> codes = codes_from(5);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), EN_MAXTEXT);
    // A replacement that does not fit goes in as far as it fits, and says so.
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(1, 1));
    heard().clear();
    SendMessage(e, EM_LIMITTEXT, 5, 0);
    SendMessage(e, EM_REPLACESEL, 0, (LPARAM) "123");
    EXPECT_EQ(text_of(e), "a12bc");
    EXPECT_EQ(codes_from(5).back(), EN_MAXTEXT);
}

TEST_F(Edits, UndoTakesBackTheLastChangeAndUndoingItRedoes)
{
    HWND e = edit(ES_AUTOHSCROLL, 200, 24, "keep");
    EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
    chord(Qt::Key_End, Qt::NoModifier);
    type(" me");
    EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
    SendMessage(e, EM_UNDO, 0, 0);
    EXPECT_EQ(text_of(e), "keep");
    SendMessage(e, EM_UNDO, 0, 0);
    EXPECT_EQ(text_of(e), "keep me");
    // Ctrl+Z undoes a replaced selection at once.
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 4));
    type("K");
    EXPECT_EQ(text_of(e), "K me");
    chord(Qt::Key_Z, Qt::ControlModifier, "\x1a");
    EXPECT_EQ(text_of(e), "keep me");
}

TEST_F(Edits, ClipboardKeysCopyCutAndPaste)
{
    HWND e = edit(ES_AUTOHSCROLL, 200, 24, "copy me");
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 4));
    chord(Qt::Key_Insert, Qt::ControlModifier); // Ctrl+Ins copies
    chord(Qt::Key_End, Qt::NoModifier);
    chord(Qt::Key_V, Qt::ControlModifier, "\x16");
    EXPECT_EQ(text_of(e), "copy mecopy");
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 5));
    chord(Qt::Key_Delete, Qt::ShiftModifier); // Shift+Del cuts
    EXPECT_EQ(text_of(e), "mecopy");
    chord(Qt::Key_Insert, Qt::ShiftModifier); // Shift+Ins pastes
    EXPECT_EQ(text_of(e), "copy mecopy");
    // A password is never put on the clipboard.
    HWND pw = edit(ES_PASSWORD | ES_AUTOHSCROLL, 200, 24, "secret");
    SendMessage(pw, EM_SETSEL, 0, MAKELPARAM(0, -1));
    SendMessage(pw, WM_COPY, 0, 0);
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, -1));
    SendMessage(e, WM_PASTE, 0, 0);
    EXPECT_EQ(text_of(e), "copy ");
}

TEST_F(Edits, StylesChangeWhatIsTypedAndShown)
{
    HWND up = edit(ES_UPPERCASE | ES_AUTOHSCROLL);
    type("MiXed");
    EXPECT_EQ(text_of(up), "MIXED");
    HWND ro = edit(ES_READONLY | ES_AUTOHSCROLL, 200, 24, "fixed");
    type("zz");
    chord(Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(text_of(ro), "fixed");
    SendMessage(ro, EM_SETREADONLY, FALSE, 0);
    chord(Qt::Key_End, Qt::NoModifier);
    type("!");
    EXPECT_EQ(text_of(ro), "fixed!");
    HWND pw = edit(ES_PASSWORD | ES_AUTOHSCROLL);
    EXPECT_EQ(SendMessage(pw, EM_GETPASSWORDCHAR, 0, 0), '*');
    type("secret");
    EXPECT_EQ(text_of(pw), "secret");
    // A short single-line box without ES_AUTOHSCROLL takes no more than fits.
    HWND narrow = edit(0, 40);
    type("wwwwwwwwwwwwwwwwwwww");
    EXPECT_LT(text_of(narrow).size(), 20u);
    EXPECT_GT(text_of(narrow).size(), 0u);
}

TEST_F(Edits, LineMessagesOfAMultiLineEdit)
{
    HWND e = edit(ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, 200, 100, "first\r\nsecond line\r\n\r\nlast");
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 4);
    EXPECT_EQ(line_starts(e), (std::vector<int>{0, 7, 20, 22}));
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 8, 0), 11);
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 20, 0), 0);
    EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, 21, 0), 2);
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 9, 0), -1);
    char buf[16] = {};
    *(WORD *)buf = 6;
    EXPECT_EQ(SendMessage(e, EM_GETLINE, 1, (LPARAM)buf), 6);
    EXPECT_EQ(std::string(buf, 6), "second");
    // Enter breaks the line; Down keeps the column.
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(2, 2));
    key(Qt::Key_Return, "\r");
    EXPECT_EQ(text_of(e), "fi\r\nrst\r\nsecond line\r\n\r\nlast");
    chord(Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, WPARAM(-1), 0), 2);
    EXPECT_EQ(SendMessage(e, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    HWND wants = edit(ES_MULTILINE | ES_WANTRETURN, 100, 50);
    EXPECT_TRUE(SendMessage(wants, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
}

// Lines wrapped near each change must match a layout of the whole text.
TEST_F(Edits, WrappedLinesStayRightAcrossManyEdits)
{
    HWND e = edit(ES_MULTILINE, 120, 200);
    HWND fresh = edit(ES_MULTILINE, 120, 200);
    std::mt19937 rng(7);
    const char *pieces[] = {"word ", "a ", "longerword", " ", "\r\n", "x", "tiny bits of text "};
    for (int i = 0; i < 300; ++i) {
        int len = int(SendMessage(e, WM_GETTEXTLENGTH, 0, 0));
        int a = len ? int(rng() % (len + 1)) : 0;
        int b = std::min(len, a + int(rng() % 4));
        std::string t = text_of(e);
        // Never split a CR LF.
        if (a > 0 && a < len && t[a - 1] == '\r')
            --a;
        if (b > 0 && b < len && t[b - 1] == '\r')
            ++b;
        SendMessage(e, EM_SETSEL, 0, MAKELPARAM(a, b));
        const char *p = (rng() % 3 == 0) ? "" : pieces[rng() % 7];
        SendMessage(e, EM_REPLACESEL, 0, (LPARAM)p);
        SetWindowText(fresh, text_of(e).c_str());
        ASSERT_EQ(line_starts(e), line_starts(fresh)) << "after edit " << i;
    }
}

TEST_F(Edits, MouseSetsTheCaretDragsSelectAndDoubleClicksTakeAWord)
{
    HWND e = edit(ES_AUTOHSCROLL, 200, 24, "alpha beta gamma");
    SetFocus(parent);
    press(12, 20); // at the very left, dragged past the end
    pump();
    move(300, 20);
    release(300, 20);
    pump();
    EXPECT_EQ(GetFocus(), e);
    EXPECT_EQ(sel(e), std::make_pair(0, 16));
    click(15, 20); // not the place of the last press: no double click
    EXPECT_EQ(sel(e), std::make_pair(0, 0));
    double_click(80, 20);
    std::pair<int, int> word = sel(e);
    EXPECT_EQ(text_of(e).substr(word.first, word.second - word.first), "beta");
}

TEST_F(Edits, ScrollMessagesOfALongText)
{
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    HWND e = edit(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 200, 100, text.c_str());
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessage(e, EM_LINESCROLL, 0, MAKELPARAM(10, 0));
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 10);
    EXPECT_EQ(GetScrollPos(e, SB_VERT), 10);
    SendMessage(e, EM_SCROLL, SB_PAGEUP, 0);
    EXPECT_LT(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 10);
    chord(Qt::Key_End, Qt::ControlModifier);
    EXPECT_GT(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 40);
    // An edit's own bar stays while its text is short.
    SetWindowText(e, "one line");
    EXPECT_TRUE(GetWindowLong(e, GWL_STYLE) & WS_VSCROLL);
}

// Tab stops in dialog units (a quarter of the average character width):
// the caret after a tab stands at the stop.
TEST_F(Edits, TabStopsPlaceTheTextAfterATab)
{
    HWND e = edit(ES_MULTILINE | ES_AUTOHSCROLL, 300, 60, "a\tb\tc\td");
    HDC dc = GetDC(e);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    ReleaseDC(e, dc);
    RECT r;
    SendMessage(e, EM_GETRECT, 0, (LPARAM)&r);
    auto caret_x = [&](int pos) {
        SendMessage(e, EM_SETSEL, 0, MAKELPARAM(pos, pos));
        POINT p;
        GetCaretPos(&p);
        return p.x - r.left;
    };
    int avg = tm.tmAveCharWidth;
    EXPECT_EQ(caret_x(2), 32 * avg / 4); // the default: every 32 units
    const int list[] = {20, 60};
    EXPECT_TRUE(SendMessage(e, EM_SETTABSTOPS, 2, (LPARAM)list));
    EXPECT_EQ(caret_x(2), 20 * avg / 4);
    EXPECT_EQ(caret_x(4), 60 * avg / 4);
    EXPECT_EQ(caret_x(6), 100 * avg / 4); // past the list: the last interval again
    const int every = 12;
    EXPECT_TRUE(SendMessage(e, EM_SETTABSTOPS, 1, (LPARAM)&every));
    EXPECT_EQ(caret_x(4), 24 * avg / 4);
    // Stops that do not grow are refused and the old ones kept; a single-line edit has none.
    const int bad[] = {40, 10};
    EXPECT_FALSE(SendMessage(e, EM_SETTABSTOPS, 2, (LPARAM)bad));
    EXPECT_EQ(caret_x(4), 24 * avg / 4);
    HWND one = edit(ES_AUTOHSCROLL);
    EXPECT_FALSE(SendMessage(one, EM_SETTABSTOPS, 1, (LPARAM)&every));
}

// The formatting rectangle wraps the text; soft breaks read as CR CR LF
// with EM_FMTLINES and come back as the same lines when set again.
TEST_F(Edits, FormattingRectangleAndSoftBreaks)
{
    const char *text = "alpha beta gamma delta\r\nend";
    HWND e = edit(ES_MULTILINE, 300, 120, text);
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 2);
    RECT narrow = {4, 4, 70, 110};
    SendMessage(e, EM_SETRECT, 0, (LPARAM)&narrow);
    RECT got{};
    SendMessage(e, EM_GETRECT, 0, (LPARAM)&got);
    EXPECT_TRUE(EqualRect(&got, &narrow));
    int lines = int(SendMessage(e, EM_GETLINECOUNT, 0, 0));
    EXPECT_GT(lines, 3);
    EXPECT_EQ(text_of(e), text); // wrapping adds nothing to the text
    EXPECT_EQ(SendMessage(e, EM_FMTLINES, TRUE, 0), TRUE);
    std::string soft = text_of(e);
    EXPECT_EQ(soft.find("alpha \r\r\n"), 0u);
    EXPECT_NE(soft.find("\r\nend"), std::string::npos);
    EXPECT_EQ(size_t(GetWindowTextLength(e)), soft.size());
    std::vector<int> starts = line_starts(e);
    SetWindowText(e, soft.c_str());
    EXPECT_EQ(line_starts(e), starts);
    SendMessage(e, EM_FMTLINES, FALSE, 0);
    EXPECT_EQ(text_of(e), text);
    // EM_SETRECTNP sets it as well; NULL gives the client area back.
    SendMessage(e, EM_SETRECTNP, 0, (LPARAM)&narrow);
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), lines);
    SendMessage(e, EM_SETRECT, 0, 0);
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 2);
    // A single-line edit keeps its own.
    HWND one = edit(ES_AUTOHSCROLL);
    SendMessage(one, EM_GETRECT, 0, (LPARAM)&got);
    SendMessage(one, EM_SETRECT, 0, (LPARAM)&narrow);
    RECT after{};
    SendMessage(one, EM_GETRECT, 0, (LPARAM)&after);
    EXPECT_TRUE(EqualRect(&got, &after));
    EXPECT_FALSE(SendMessage(one, EM_FMTLINES, TRUE, 0));
}

TEST_F(Edits, Look)
{
    ctl_brush() = nullptr;
    HWND a = child("EDIT", "Plain text", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 180, 24, 1);
    HWND s = child("EDIT", "selected words", WS_BORDER | ES_AUTOHSCROLL, 10, 44, 180, 24, 2);
    child("EDIT", "password", WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL, 10, 78, 180, 24, 3);
    child("EDIT", "disabled", WS_BORDER | WS_DISABLED | ES_AUTOHSCROLL, 10, 112, 180, 24, 4);
    std::string many;
    for (int i = 0; i < 30; ++i)
        many += "This is line " + std::to_string(i) + " of a wrapped multi-line edit\r\n";
    child("EDIT", many.c_str(), WS_BORDER | ES_MULTILINE | WS_VSCROLL, 200, 10, 190, 160, 6);
    child("EDIT", "Right\r\naligned", WS_BORDER | ES_MULTILINE | ES_RIGHT, 10, 146, 180, 44, 7);
    HWND tabs = child("EDIT", "Name\tSpeed\tPort\r\nbbs\t9600\tCOM2\r\nmud\t38400\tTelnet",
                      WS_BORDER | ES_MULTILINE | ES_AUTOHSCROLL, 10, 200, 380, 54, 8);
    const int stops[] = {60, 120};
    SendMessage(tabs, EM_SETTABSTOPS, 2, (LPARAM)stops);
    SetFocus(s);
    SendMessage(s, EM_SETSEL, 0, MAKELPARAM(0, 8));
    (void)a;
    pump();
    save("ctl_edits.png");
}

} // namespace
