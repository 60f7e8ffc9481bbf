// BUTTON driven by clicks and keys: notifications, the auto kinds' checks,
// radio groups, capture, styles, dialog codes, owner drawing and the look.
#include "ctl_harness.h"

namespace {

class Buttons : public CtlHarness {};

TEST_F(Buttons, AClickNotifiesOnceAndADragOffCancels)
{
    HWND b = child("BUTTON", "OK", BS_PUSHBUTTON, 10, 10, 80, 24, 7);
    click(40, 20);
    EXPECT_EQ(codes_from(7), std::vector<WORD>{BN_CLICKED});
    EXPECT_EQ(GetFocus(), b);
    heard().clear();
    press(40, 20);
    pump();
    EXPECT_EQ(GetCapture(), b);
    EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    move(200, 200);
    pump();
    EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    release(200, 200);
    pump();
    EXPECT_TRUE(codes_from(7).empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Buttons, SpaceClicksTheFocusedButton)
{
    HWND b = child("BUTTON", "Go", BS_PUSHBUTTON, 10, 10, 80, 24, 3);
    SetFocus(b);
    key(Qt::Key_Space, " ");
    EXPECT_EQ(codes_from(3), std::vector<WORD>{BN_CLICKED});
}

TEST_F(Buttons, AutoKindsCheckThemselves)
{
    HWND box = child("BUTTON", "Box", BS_AUTOCHECKBOX, 10, 10, 100, 20, 1);
    HWND tri = child("BUTTON", "Tri", BS_AUTO3STATE, 10, 40, 100, 20, 2);
    HWND plain = child("BUTTON", "Plain", BS_CHECKBOX, 10, 70, 100, 20, 3);
    click(15, 20);
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    click(15, 20);
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    for (LRESULT want : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}) {
        click(15, 50);
        EXPECT_EQ(SendMessage(tri, BM_GETCHECK, 0, 0), want);
    }
    click(15, 80); // the plain kind leaves checking to its parent
    EXPECT_EQ(SendMessage(plain, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(codes_from(3), std::vector<WORD>{BN_CLICKED});
    // Only three-state boxes take the third state.
    SendMessage(plain, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessage(plain, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(Buttons, AutoRadioButtonsClearTheRestOfTheirGroupOnly)
{
    HWND a = child("BUTTON", "A", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 100, 20, 1);
    HWND b = child("BUTTON", "B", BS_AUTORADIOBUTTON, 10, 30, 100, 20, 2);
    HWND c = child("BUTTON", "C", BS_AUTORADIOBUTTON, 10, 50, 100, 20, 3);
    HWND d = child("BUTTON", "D", BS_AUTORADIOBUTTON | WS_GROUP, 10, 80, 100, 20, 4);
    SendMessage(d, BM_SETCHECK, BST_CHECKED, 0);
    click(15, 20);
    click(15, 60);
    EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(d, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Moved to by the keyboard, an auto radio button checks itself.
    SetFocus(b);
    pump();
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(Buttons, DoubleClicksOfRadioButtonsAreReported)
{
    child("BUTTON", "R", BS_RADIOBUTTON, 10, 10, 100, 20, 5);
    child("BUTTON", "P", BS_PUSHBUTTON, 10, 40, 100, 24, 6);
    double_click(15, 20);
    double_click(15, 50);
    EXPECT_EQ(codes_from(5), (std::vector<WORD>{BN_CLICKED, BN_DOUBLECLICKED}));
    // A push button takes the second click as another click.
    EXPECT_EQ(codes_from(6), (std::vector<WORD>{BN_CLICKED, BN_CLICKED}));
}

TEST_F(Buttons, DialogCodesAndDefaultStyle)
{
    struct Case {
        DWORD style;
        LRESULT code;
    } cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_CHECKBOX, DLGC_BUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
    };
    for (const Case &c : cases) {
        HWND b = child("BUTTON", "x", c.style, 0, 0, 50, 20, 9);
        EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), c.code) << c.style;
        DestroyWindow(b);
    }
    HWND b = child("BUTTON", "x", BS_PUSHBUTTON, 0, 0, 50, 20, 9);
    SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(GetWindowLong(b, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
}

UINT g_drawn_state = ~0u;

LRESULT owner_parent(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_DRAWITEM) {
        auto *d = (DRAWITEMSTRUCT *)lp;
        g_drawn_state = d->CtlType == ODT_BUTTON ? d->itemState : ~0u;
        FillRect(d->hDC, &d->rcItem, (HBRUSH)GetStockObject(BLACK_BRUSH));
        return TRUE;
    }
    return CtlHarness::parent_proc(h, m, wp, lp);
}

TEST_F(Buttons, OwnerDrawnButtonsAskTheParentWithTheirState)
{
    SetWindowLong(parent, GWL_WNDPROC, (LONG_PTR)owner_parent);
    HWND b = child("BUTTON", "", BS_OWNERDRAW, 10, 10, 40, 20, 4);
    UpdateWindow(b);
    EXPECT_EQ(g_drawn_state, 0u);
    press(20, 20);
    pump();
    EXPECT_EQ(g_drawn_state, UINT(ODS_SELECTED | ODS_FOCUS));
    release(20, 20);
    pump();
    EXPECT_EQ(codes_from(4), std::vector<WORD>{BN_CLICKED});
}

TEST_F(Buttons, Look)
{
    HWND ok = child("BUTTON", "OK", BS_DEFPUSHBUTTON, 10, 10, 80, 24, 1);
    child("BUTTON", "Cancel", BS_PUSHBUTTON, 100, 10, 80, 24, 2);
    HWND pushed = child("BUTTON", "&Pressed", BS_PUSHBUTTON, 190, 10, 80, 24, 3);
    HWND off = child("BUTTON", "Disabled", BS_PUSHBUTTON | WS_DISABLED, 280, 10, 80, 24, 4);
    child("BUTTON", "Options", BS_GROUPBOX, 10, 50, 180, 120, 5);
    HWND c1 = child("BUTTON", "&Checked box", BS_AUTOCHECKBOX, 20, 70, 160, 20, 6);
    child("BUTTON", "Plain box", BS_AUTOCHECKBOX, 20, 92, 160, 20, 7);
    HWND c3 = child("BUTTON", "Indeterminate", BS_AUTO3STATE, 20, 114, 160, 20, 8);
    HWND c4 = child("BUTTON", "Disabled box", BS_AUTOCHECKBOX | WS_DISABLED, 20, 136, 160, 20, 9);
    child("BUTTON", "Speed", BS_GROUPBOX, 200, 50, 180, 120, 10);
    HWND r1 = child("BUTTON", "&2400", BS_AUTORADIOBUTTON | WS_GROUP, 210, 70, 160, 20, 11);
    child("BUTTON", "9600", BS_AUTORADIOBUTTON, 210, 92, 160, 20, 12);
    child("BUTTON", "Left text", BS_AUTORADIOBUTTON | BS_LEFTTEXT, 210, 114, 100, 20, 13);
    SendMessage(c1, BM_SETCHECK, 1, 0);
    SendMessage(c3, BM_SETCHECK, 2, 0);
    SendMessage(c4, BM_SETCHECK, 1, 0);
    SendMessage(r1, BM_SETCHECK, 1, 0);
    SendMessage(pushed, BM_SETSTATE, 1, 0);
    SetFocus(ok);
    pump();
    EXPECT_FALSE(IsWindowEnabled(off));
    save("ctl_buttons.png");
}

} // namespace
