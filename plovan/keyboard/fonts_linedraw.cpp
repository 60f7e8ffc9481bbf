// The line-drawing and double-size fonts made from the screen font.
#include <cstring>

#include "colours.h"
#include "emustate.h"

namespace {

const int kLinedrawWeight = 400;

// Cells of the raster OEM sizes that have a matching line-drawing face.
struct Cell {
    int height, width;
};
const Cell kOemLinedrawCells[] = {{16, 9}, {18, 9}, {23, 12}, {30, 15}};
const Cell kCellTallerLinedraw = {13, 6};
const int kTallerLinedrawHeight = 14;
const Cell kCellWiderLinedraw = {16, 8};
const int kWiderLinedrawWidth = 9;

void set_face(LOGFONT *lf, const char *face)
{
    std::strncpy(lf->lfFaceName, face, LF_FACESIZE - 1);
    lf->lfFaceName[LF_FACESIZE - 1] = 0;
}

bool face_is(const LOGFONT *lf, const char *face) { return std::strcmp(lf->lfFaceName, face) == 0; }

bool cell_is(int h, int w, Cell c) { return h == c.height && w == c.width; }

HFONT remake(HFONT *slot, const LOGFONT *lf)
{
    *slot = CreateFontIndirect(lf);
    return *slot;
}

void drop(HFONT *slot)
{
    if (*slot)
        DeleteObject((HGDIOBJ)*slot);
    *slot = nullptr;
}

} // namespace

void colours_plan_linedraw(const LOGFONT *screen, int trueType, int cellHeight, int cellWidth,
                           int font132Given, int oemFont, LinedrawPlan *plan)
{
    plan->linedraw_type = LINEDRAW_TYPE_FONT;
    LOGFONT ld = *screen;
    ld.lfCharSet = SYMBOL_CHARSET;
    ld.lfWeight = kLinedrawWeight;
    set_face(&ld, FACE_LINEDRAW);
    if (face_is(screen, FACE_VGA))
        plan->linedraw_type = LINEDRAW_TYPE_VGA;
    else if (face_is(screen, FACE_ANSI))
        plan->linedraw_type = LINEDRAW_TYPE_FONT;

    if (!trueType) {
        for (Cell c : kOemLinedrawCells)
            if (cell_is(cellHeight, cellWidth, c))
                set_face(&ld, FACE_OEM_LINEDRAW);
        if (cell_is(cellHeight, cellWidth, kCellTallerLinedraw))
            ld.lfHeight = kTallerLinedrawHeight;
        if (cell_is(cellHeight, cellWidth, kCellWiderLinedraw))
            ld.lfWidth = kWiderLinedrawWidth;
        if (face_is(&ld, FACE_OEM_LINEDRAW))
            ld.lfCharSet = OEM_CHARSET;
    }
    ld.lfUnderline = 0;
    plan->linedraw = ld;
    plan->linedraw_alt = ld;
    if (face_is(&ld, FACE_LINEDRAW))
        set_face(&plan->linedraw_alt, FACE_LINEDRAW_ALT);

    LOGFONT plain = *screen;
    plain.lfUnderline = 0;
    plan->double_width = plain;
    plan->double_width.lfWidth = plain.lfWidth * 2;
    plan->double_size = plan->double_width;
    plan->double_size.lfHeight = plain.lfHeight * 2;

    plan->pound_ansi = (screen->lfCharSet == ANSI_CHARSET || !font132Given) ? 1 : 0;
    if (face_is(screen, FACE_OEM))
        plan->pound_ansi = 0;
    if (oemFont)
        plan->linedraw_type = oemFont;
}

void colours_delete_linedraw_fonts(TtyInfo *tty)
{
    drop(&tty->font_linedraw);
    drop(&tty->font_linedraw_underline);
    drop(&tty->font_linedraw_alt);
    drop(&tty->font_double_width);
    drop(&tty->font_double_size);
}

int colours_build_linedraw_fonts(HWND window, TtyInfo *tty, EmulatorState *emu, const SettingsBlock *block,
                                 int reset, void (*resetScreen)(HWND))
{
    if (tty->screen_logfont.lfHeight < 0)
        tty->screen_logfont.lfHeight = -tty->screen_logfont.lfHeight;
    if (reset && resetScreen)
        resetScreen(window);
    colours_delete_linedraw_fonts(tty);

    // Measure the screen font as it is made, not as it was asked for.
    TEXTMETRIC tm;
    std::memset(&tm, 0, sizeof tm);
    HDC dc = GetDC(window);
    HFONT measured = CreateFontIndirect(&tty->screen_logfont);
    if (dc && measured) {
        HGDIOBJ old = SelectObject(dc, (HGDIOBJ)measured);
        GetTextMetrics(dc, &tm);
        SelectObject(dc, old);
    }
    if (measured)
        DeleteObject((HGDIOBJ)measured);
    if (dc)
        ReleaseDC(window, dc);

    LinedrawPlan plan;
    colours_plan_linedraw(&tty->screen_logfont, (tm.tmPitchAndFamily & TMPF_TRUETYPE) != 0, tm.tmHeight,
                          tm.tmAveCharWidth, block->font132Given, block->oemFont, &plan);

    int ok = remake(&tty->font_linedraw, &plan.linedraw) != nullptr;
    LOGFONT under = plan.linedraw;
    under.lfUnderline = 1;
    ok &= remake(&tty->font_linedraw_underline, &under) != nullptr;
    ok &= remake(&tty->font_linedraw_alt, &plan.linedraw_alt) != nullptr;
    ok &= remake(&tty->font_double_width, &plan.double_width) != nullptr;
    ok &= remake(&tty->font_double_size, &plan.double_size) != nullptr;

    if (emu) {
        emu->linedraw_type = (SHORT)plan.linedraw_type;
        emu->pound_ansi = (SHORT)plan.pound_ansi;
    }
    tty->font_height_setting = (SHORT)tty->screen_logfont.lfHeight;
    return ok;
}
