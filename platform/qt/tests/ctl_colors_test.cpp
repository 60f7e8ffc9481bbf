// WM_CTLCOLOR: every control asks its parent with its own type, and paints
// with the brush and colours the parent gives.
#include "ctl_harness.h"

namespace {

class Colours : public CtlHarness {};

TEST_F(Colours, ControlsPaintWithTheParentsBrush)
{
    const COLORREF yellow = RGB(255, 255, 192);
    ctl_brush() = CreateSolidBrush(yellow);
    struct Case {
        const char *cls;
        DWORD style;
        WORD type;
    } cases[] = {
        {"STATIC", SS_LEFT, CTLCOLOR_STATIC},
        {"EDIT", ES_AUTOHSCROLL, CTLCOLOR_EDIT},
        {"LISTBOX", LBS_NOINTEGRALHEIGHT, CTLCOLOR_LISTBOX},
        {"BUTTON", BS_AUTOCHECKBOX, CTLCOLOR_BTN},
        {"SCROLLBAR", SBS_HORZ, CTLCOLOR_SCROLLBAR},
    };
    int y = 10;
    for (const Case &c : cases) {
        heard().clear();
        HWND h = child(c.cls, "Ab", c.style, 10, y, 150, 24, 1);
        UpdateWindow(h);
        bool asked = false;
        for (const Heard &e : heard())
            if (e.msg == WM_CTLCOLOR && LayerWindowFromWord(e.low) == h)
                asked = asked || e.code == c.type;
        EXPECT_TRUE(asked) << c.cls;
        if (c.type != CTLCOLOR_SCROLLBAR) {
            // A spot the text does not cover shows the brush.
            HDC dc = GetDC(h);
            EXPECT_EQ(GetPixel(dc, 140, 12), yellow) << c.cls;
            ReleaseDC(h, dc);
        }
        y += 30;
    }
    save("ctl_colours.png");
    DeleteObject(ctl_brush());
    ctl_brush() = nullptr;
}

} // namespace
