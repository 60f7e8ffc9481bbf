// COMBOBOX driven by clicks and keys: the three kinds, the dropped list,
// selection and edit notifications, the edit's messages, the look.
#include "ctl_harness.h"

namespace {

class Combos : public CtlHarness {
protected:
    HWND combo(DWORD style, int y = 10, int cy = 120, int id = 9)
    {
        HWND c = child("COMBOBOX", "", style | WS_VSCROLL, 10, y, 160, cy, id);
        for (const char *s : {"COM1", "COM2", "COM3", "COM4"})
            SendMessage(c, CB_ADDSTRING, 0, (LPARAM)s);
        heard().clear();
        return c;
    }
};

TEST_F(Combos, ADropDownListDropsPicksAndCloses)
{
    HWND c = combo(CBS_DROPDOWNLIST);
    RECT r;
    GetWindowRect(c, &r);
    int face = r.bottom - r.top;
    EXPECT_LT(face, 40); // the combo box keeps its face's height; the list drops below
    click(160, 20);       // the button
    EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    int item_h = int(SendMessage(c, CB_GETITEMHEIGHT, 0, 0));
    click(60, 10 + face + 1 + item_h * 2 + item_h / 2); // the third item
    EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(text_of(c), "COM3");
    EXPECT_EQ(codes_from(9), (std::vector<WORD>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_CLOSEUP}));
    // Keys: arrows move the selection, a letter finds an item, F4 drops.
    heard().clear();
    key(Qt::Key_Up);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
    key(Qt::Key_F4);
    EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    key(Qt::Key_Escape, "\x1b");
    EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(codes_from(9), (std::vector<WORD>{CBN_SELCHANGE, CBN_DROPDOWN, CBN_CLOSEUP}));
    // The extended interface: Down drops the list rather than moving the selection.
    EXPECT_EQ(SendMessage(c, CB_SETEXTENDEDUI, TRUE, 0), CB_OKAY);
    EXPECT_TRUE(SendMessage(c, CB_GETEXTENDEDUI, 0, 0));
    key(Qt::Key_Down);
    EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
    key(Qt::Key_Escape, "\x1b");
    SendMessage(c, CB_SETEXTENDEDUI, FALSE, 0);
    // Without an edit, the text set picks the item that matches it whole.
    EXPECT_EQ(SendMessage(c, WM_SETTEXT, 0, (LPARAM) "x"), CB_ERR);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(SetWindowText(c, "com4"));
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(text_of(c), "COM4");
}

TEST_F(Combos, ADropDownEditsAndSelects)
{
    HWND c = combo(CBS_DROPDOWN | CBS_AUTOHSCROLL);
    click(40, 20); // into the edit
    type("COM9");
    EXPECT_EQ(text_of(c), "COM9");
    std::vector<WORD> codes = codes_from(9);
    EXPECT_EQ(codes.front(), CBN_SETFOCUS);
    EXPECT_NE(std::find(codes.begin(), codes.end(), WORD(CBN_EDITCHANGE)), codes.end());
    heard().clear();
    key(Qt::Key_Down); // the arrows of the edit work the list
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(text_of(c), "COM1");
    EXPECT_EQ(codes_from(9), std::vector<WORD>{CBN_SELCHANGE});
    // The edit's selection and limit through the combo box.
    SendMessage(c, CB_SETEDITSEL, 0, MAKELPARAM(1, 3));
    EXPECT_EQ(DWORD(SendMessage(c, CB_GETEDITSEL, 0, 0)), DWORD(MAKELONG(1, 3)));
    SendMessage(c, CB_LIMITTEXT, 4, 0);
    SendMessage(c, CB_SETEDITSEL, 0, MAKELPARAM(4, 4));
    type("5");
    EXPECT_EQ(text_of(c), "COM1");
    EXPECT_EQ(SendMessage(c, CB_SELECTSTRING, WPARAM(-1), (LPARAM) "com4"), 3);
    EXPECT_EQ(text_of(c), "COM4");
    EXPECT_EQ(SendMessage(c, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM) "COM2"), 1);
}

TEST_F(Combos, ASimpleComboShowsItsListAndReportsDoubleClicks)
{
    HWND c = combo(CBS_SIMPLE, 10, 120);
    RECT r;
    GetWindowRect(c, &r);
    EXPECT_EQ(r.bottom - r.top, 120);
    int item_h = int(SendMessage(c, CB_GETITEMHEIGHT, 0, 0));
    HWND edit = GetDlgItem(c, 1001);
    ASSERT_TRUE(edit);
    RECT er;
    GetWindowRect(edit, &er);
    int list_top = 10 + (er.bottom - er.top) - 1 + 1;
    click(40, list_top + item_h + item_h / 2);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(text_of(c), "COM2");
    double_click(40, list_top + item_h + item_h / 2);
    std::vector<WORD> codes = codes_from(9);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), CBN_DBLCLK);
    SendMessage(c, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(text_of(c), "");
}

TEST_F(Combos, Look)
{
    HWND a = combo(CBS_DROPDOWNLIST, 10, 120, 1);
    SendMessage(a, CB_SETCURSEL, 1, 0);
    HWND b = combo(CBS_DROPDOWN, 50, 120, 2);
    SendMessage(b, CB_SETCURSEL, 2, 0);
    HWND s = combo(CBS_SIMPLE, 90, 110, 3);
    SendMessage(s, CB_SETCURSEL, 0, 0);
    HWND d = child("COMBOBOX", "", CBS_DROPDOWN, 200, 10, 160, 120, 4);
    for (const char *t : {"300", "1200", "2400", "9600", "19200", "38400"})
        SendMessage(d, CB_ADDSTRING, 0, (LPARAM)t);
    SendMessage(d, CB_SETCURSEL, 3, 0);
    SetFocus(a);
    SendMessage(d, CB_SHOWDROPDOWN, TRUE, 0);
    pump();
    save("ctl_combos.png");
    // The dropped list is a window of its own: photograph it as well.
    HWND list = nullptr;
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            char cls[16];
            GetClassName(w, cls, sizeof cls);
            if (strcmp(cls, "LISTBOX") == 0 && IsWindowVisible(w)) {
                *(HWND *)lp = w;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&list);
    ASSERT_TRUE(list);
    LayerSaveWindowPng(list, test_png_path("ctl_combo_dropped.png").c_str());
    SendMessage(d, CB_SHOWDROPDOWN, FALSE, 0);
}

} // namespace
