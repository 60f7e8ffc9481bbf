// LISTBOX driven by clicks and keys: selection and its notifications, sorted
// insertion, searches, multiple selection, tab stops, the scroll bar, LB_DIR,
// and the look (with statics beside it).
#include "ctl_harness.h"

#include <sys/stat.h>

namespace {

class Lists : public CtlHarness {
protected:
    HWND list(DWORD style, int cy = 100)
    {
        HWND l = child("LISTBOX", "", WS_BORDER | WS_VSCROLL | style, 10, 10, 150, cy, 8);
        heard().clear();
        return l;
    }
    static void add(HWND l, std::initializer_list<const char *> items)
    {
        for (const char *s : items)
            SendMessage(l, LB_ADDSTRING, 0, (LPARAM)s);
    }
    static std::string item(HWND l, int i)
    {
        char buf[256] = {};
        SendMessage(l, LB_GETTEXT, WPARAM(i), (LPARAM)buf);
        return buf;
    }
    int item_y(HWND l, int i)
    {
        int h = int(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
        return 11 + i * h + h / 2; // the list's client area starts inside its border
    }
};

TEST_F(Lists, SortedListsInsertInOrderAndSearchCaseBlind)
{
    HWND l = list(LBS_SORT | LBS_NOTIFY);
    add(l, {"pear", "Apple", "banana", "apricot"});
    EXPECT_EQ(item(l, 0), "Apple");
    EXPECT_EQ(item(l, 1), "apricot");
    EXPECT_EQ(item(l, 3), "pear");
    EXPECT_EQ(SendMessage(l, LB_FINDSTRING, WPARAM(-1), (LPARAM) "AP"), 0);
    EXPECT_EQ(SendMessage(l, LB_FINDSTRING, 0, (LPARAM) "ap"), 1);   // after the start, round the end
    EXPECT_EQ(SendMessage(l, LB_FINDSTRING, 1, (LPARAM) "ap"), 0);
    EXPECT_EQ(SendMessage(l, LB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM) "APPLE"), 0);
    EXPECT_EQ(SendMessage(l, LB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM) "app"), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_SELECTSTRING, WPARAM(-1), (LPARAM) "ban"), 2);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 2);
    // Messages change the selection without telling the parent.
    EXPECT_TRUE(codes_from(8).empty());
    // Unsorted insertion and deletion; the item data follows its item.
    EXPECT_EQ(SendMessage(l, LB_INSERTSTRING, 1, (LPARAM) "zz"), 1);
    SendMessage(l, LB_SETITEMDATA, 1, 1234);
    EXPECT_EQ(SendMessage(l, LB_DELETESTRING, 0, 0), 4);
    EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 0, 0), 1234);
    EXPECT_EQ(SendMessage(l, LB_GETTEXTLEN, 0, 0), 2);
    EXPECT_EQ(SendMessage(l, LB_GETTEXTLEN, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_DELETESTRING, 9, 0), LB_ERR);
    SendMessage(l, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(l, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(Lists, ClicksAndKeysSelectAndNotify)
{
    HWND l = list(LBS_NOTIFY);
    add(l, {"one", "two", "three", "four"});
    click(40, item_y(l, 1));
    EXPECT_EQ(GetFocus(), l);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
    key(Qt::Key_Down);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 2);
    key(Qt::Key_End);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 3);
    key(Qt::Key_T, "t"); // the next item starting with the letter
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
    std::vector<WORD> codes = codes_from(8);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), WORD(LBN_SELCHANGE)), 4);
    heard().clear();
    // A double click selects and reports it.
    double_click(40, item_y(l, 0));
    codes = codes_from(8);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), LBN_DBLCLK);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 0);
}

TEST_F(Lists, MultipleSelectionTogglesItems)
{
    HWND l = list(LBS_MULTIPLESEL | LBS_NOTIFY);
    add(l, {"a", "b", "c", "d"});
    click(40, item_y(l, 0));
    click(60, item_y(l, 2));
    EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), 2);
    int got[4] = {};
    EXPECT_EQ(SendMessage(l, LB_GETSELITEMS, 4, (LPARAM)got), 2);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 2);
    click(40, item_y(l, 0) + 1); // again: off
    EXPECT_EQ(SendMessage(l, LB_GETSEL, 0, 0), 0);
    key(Qt::Key_Down);
    key(Qt::Key_Space, " ");
    EXPECT_EQ(SendMessage(l, LB_GETSEL, 1, 0), 1);
    SendMessage(l, LB_SETSEL, TRUE, -1);
    EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessage(l, LB_SETCURSEL, 0, 0), LB_ERR); // single selection only
}

// Extended selection: Shift makes ranges from the anchor, Ctrl toggles and
// keeps, plain clicks and arrows select one item; a drag selects a range.
TEST_F(Lists, ExtendedSelectionRangesAndToggles)
{
    HWND l = list(LBS_EXTENDEDSEL | LBS_NOTIFY, 120);
    add(l, {"a", "b", "c", "d", "e"});
    auto selected = [&] {
        int got[8] = {};
        int n = int(SendMessage(l, LB_GETSELITEMS, 8, (LPARAM)got));
        EXPECT_EQ(n, SendMessage(l, LB_GETSELCOUNT, 0, 0));
        return std::vector<int>(got, got + std::max(0, n));
    };
    using V = std::vector<int>;
    click(40, item_y(l, 0));
    click(40, item_y(l, 3), Qt::ShiftModifier);
    EXPECT_EQ(selected(), (V{0, 1, 2, 3}));
    click(40, item_y(l, 1), Qt::ControlModifier);
    EXPECT_EQ(selected(), (V{0, 2, 3}));
    click(40, item_y(l, 4), Qt::ShiftModifier | Qt::ControlModifier); // from the new anchor, added
    EXPECT_EQ(selected(), (V{0, 1, 2, 3, 4}));
    click(40, item_y(l, 2));
    EXPECT_EQ(selected(), V{2});
    EXPECT_EQ(SendMessage(l, LB_GETCARETINDEX, 0, 0), 2);
    chord(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (V{2, 3}));
    chord(Qt::Key_Up, Qt::ShiftModifier);
    chord(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (V{1, 2}));
    key(Qt::Key_Down);
    EXPECT_EQ(selected(), V{2});
    chord(Qt::Key_Down, Qt::ControlModifier); // the caret alone moves
    EXPECT_EQ(SendMessage(l, LB_GETCARETINDEX, 0, 0), 3);
    EXPECT_EQ(selected(), V{2});
    chord(Qt::Key_Space, Qt::ControlModifier, " ");
    EXPECT_EQ(selected(), (V{2, 3}));
    std::vector<WORD> codes = codes_from(8);
    EXPECT_FALSE(codes.empty());
    for (WORD c : codes)
        EXPECT_TRUE(c == LBN_SELCHANGE || c == LBN_SETFOCUS) << c;
    // A drag from an item selects down to where the mouse is let go.
    press(40, item_y(l, 0));
    move(40, item_y(l, 1));
    move(40, item_y(l, 2));
    release(40, item_y(l, 2));
    pump();
    EXPECT_EQ(selected(), (V{0, 1, 2}));
    // Ranges by message, in either order; the caret by message moves nothing else.
    SendMessage(l, LB_SELITEMRANGE, FALSE, MAKELPARAM(4, 0));
    EXPECT_EQ(selected(), V{});
    SendMessage(l, LB_SELITEMRANGE, TRUE, MAKELPARAM(1, 9));
    EXPECT_EQ(selected(), (V{1, 2, 3, 4}));
    EXPECT_EQ(SendMessage(l, LB_SETCARETINDEX, 0, 0), 0);
    EXPECT_EQ(SendMessage(l, LB_GETCARETINDEX, 0, 0), 0);
    EXPECT_EQ(selected(), (V{1, 2, 3, 4}));
    EXPECT_EQ(SendMessage(l, LB_SETCARETINDEX, 7, 0), LB_ERR);
    int one = -1;
    EXPECT_EQ(SendMessage(l, LB_GETSELITEMS, 1, (LPARAM)&one), 1); // no more than the buffer holds
    EXPECT_EQ(one, 1);
}

TEST_F(Lists, TheScrollBarFollowsTheListAndScrollsIt)
{
    HWND l = list(LBS_NOTIFY, 80);
    add(l, {"x"});
    EXPECT_FALSE(GetWindowLong(l, GWL_STYLE) & WS_VSCROLL); // not needed: hidden
    for (int i = 0; i < 30; ++i)
        SendMessage(l, LB_ADDSTRING, 0, (LPARAM)("item " + std::to_string(i)).c_str());
    EXPECT_TRUE(GetWindowLong(l, GWL_STYLE) & WS_VSCROLL);
    int min = -1, max = -1;
    GetScrollRange(l, SB_VERT, &min, &max);
    EXPECT_EQ(min, 0);
    EXPECT_GT(max, 20);
    // A click on the bar's down arrow scrolls one line.
    RECT wr;
    GetWindowRect(l, &wr);
    int arrow_x = 10 + (wr.right - wr.left) - 8, arrow_y = 10 + (wr.bottom - wr.top) - 8;
    click(arrow_x, arrow_y);
    EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 1);
    EXPECT_EQ(GetScrollPos(l, SB_VERT), 1);
    SendMessage(l, LB_SETCURSEL, 25, 0); // the selection is brought into view
    EXPECT_GT(SendMessage(l, LB_GETTOPINDEX, 0, 0), 15);
}

TEST_F(Lists, DirectoryListings)
{
    TempDir dir;
    for (const char *n : {"b.txt", "a.TXT", "c.log"})
        write_file(dir.file(n), "x");
    mkdir(dir.file("sub").c_str(), 0700);
    HWND l = list(LBS_SORT);
    EXPECT_EQ(SendMessage(l, LB_DIR, DDL_READWRITE, (LPARAM)(dir.path() + "/*.txt").c_str()), 1);
    EXPECT_EQ(SendMessage(l, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(item(l, 0), "a.TXT");
    SendMessage(l, LB_RESETCONTENT, 0, 0);
    SendMessage(l, LB_DIR, DDL_DIRECTORY | DDL_EXCLUSIVE, (LPARAM)(dir.path() + "/*.*").c_str());
    std::vector<std::string> got;
    for (int i = 0; i < SendMessage(l, LB_GETCOUNT, 0, 0); ++i)
        got.push_back(item(l, i));
    EXPECT_EQ(got, (std::vector<std::string>{"[..]", "[sub]"}));
    EXPECT_EQ(SendMessage(l, LB_DIR, 0, (LPARAM) "/no/such/dir/*"), LB_ERR);
}

TEST_F(Lists, Look)
{
    ctl_brush() = nullptr;
    HWND l = child("LISTBOX", "", WS_BORDER | WS_VSCROLL | LBS_USETABSTOPS | LBS_NOTIFY, 10, 10, 200, 120, 1);
    int tabs[] = {28};
    SendMessage(l, LB_SETTABSTOPS, 1, (LPARAM)tabs);
    for (const char *s : {"alice\t\tqXr9", "bob\t\tzz81", "carol\t\tmm2k", "dave\t\tp0o9", "eve\t\t7yt6",
                          "frank\t\tk2k2", "grace\t\tw3w3", "heidi\t\tq1q1", "ivan\t\tz9z9"})
        SendMessage(l, LB_ADDSTRING, 0, (LPARAM)s);
    SendMessage(l, LB_SETCURSEL, 2, 0);
    SetFocus(l);
    HWND m = child("LISTBOX", "", WS_BORDER | LBS_MULTIPLESEL, 220, 10, 170, 80, 2);
    for (const char *s : {"COM1", "COM2", "COM3", "COM4"})
        SendMessage(m, LB_ADDSTRING, 0, (LPARAM)s);
    SendMessage(m, LB_SETSEL, TRUE, 0);
    SendMessage(m, LB_SETSEL, TRUE, 2);
    child("STATIC", "Left text that wraps onto a second line", SS_LEFT, 10, 140, 120, 48, 3);
    child("STATIC", "Centred", SS_CENTER, 140, 140, 120, 20, 4);
    child("STATIC", "Right", SS_RIGHT, 270, 140, 120, 20, 5);
    child("STATIC", "&Underlined", SS_LEFT, 140, 160, 120, 20, 6);
    child("STATIC", "&No prefix", SS_LEFT | SS_NOPREFIX, 270, 160, 120, 20, 7);
    child("STATIC", "", SS_BLACKFRAME, 10, 190, 60, 40, 8);
    child("STATIC", "", SS_GRAYRECT, 80, 190, 60, 40, 9);
    child("STATIC", "", SS_BLACKRECT, 150, 190, 60, 40, 10);
    HWND icon = child("STATIC", "", SS_ICON, 220, 190, 32, 32, 11);
    SendMessage(icon, STM_SETICON, (WPARAM)LoadIcon(nullptr, IDI_EXCLAMATION), 0);
    child("STATIC", "Disabled", SS_LEFT | WS_DISABLED, 270, 190, 120, 20, 12);
    pump();
    save("ctl_lists_statics.png");
    EXPECT_EQ(SendMessage(icon, STM_GETICON, 0, 0), (LRESULT)LoadIcon(nullptr, IDI_EXCLAMATION));
}

} // namespace
