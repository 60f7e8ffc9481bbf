// ChooseFont: a layer dialog (cmb1 face, cmb2 style, cmb3 size, chx1
// strikeout, chx2 underline, cmb4 colour, stc5 the sample's place) that
// fills the caller's LOGFONT, point size, colour and font type.
#include "commdlg_font_internal.h"
#include "commdlg_internal.h"

#include "win/dlgs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

const char *const kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
enum { STYLE_REGULAR, STYLE_ITALIC, STYLE_BOLD, STYLE_BOLD_ITALIC };

struct FontDialog {
    CHOOSEFONT *cf = nullptr;
    HDC dc = nullptr;     // whose fonts are listed and whose resolution counts
    bool own_dc = false;  // the screen's, made here
    bool printer = false; // the list is the printer's
    int ppi = 96;
    std::vector<FontFace> faces;
    HFONT sample = nullptr;
    COLORREF colour = 0;
};

std::string item_text(HWND dlg, int id)
{
    char buf[256] = "";
    GetDlgItemText(dlg, id, buf, sizeof buf);
    return buf;
}

const FontFace *face_named(const FontDialog *d, const std::string &name)
{
    for (const FontFace &f : d->faces)
        if (strcasecmp(f.lf.lfFaceName, name.c_str()) == 0)
            return &f;
    return nullptr;
}

void fill_sizes(HWND dlg, FontDialog *d)
{
    HWND sizes = GetDlgItem(dlg, cmb3);
    if (!sizes)
        return;
    std::string keep = item_text(dlg, cmb3);
    SendMessage(sizes, CB_RESETCONTENT, 0, 0);
    const FontFace *f = face_named(d, item_text(dlg, cmb1));
    const CHOOSEFONT *cf = d->cf;
    for (int pt : f ? font_sizes(d->dc, *f, d->ppi) : std::vector<int>{}) {
        if ((cf->Flags & CF_LIMITSIZE) && (pt < cf->nSizeMin || pt > cf->nSizeMax))
            continue;
        SendMessage(sizes, CB_ADDSTRING, 0, (LPARAM)std::to_string(pt).c_str());
    }
    LRESULT at = SendMessage(sizes, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)keep.c_str());
    if (at >= 0)
        SendMessage(sizes, CB_SETCURSEL, WPARAM(at), 0);
    else
        SetDlgItemText(dlg, cmb3, keep.c_str());
}

void describe(HWND dlg, FontDialog *d)
{
    const FontFace *f = face_named(d, item_text(dlg, cmb1));
    const char *text = "";
    if (f && f->truetype)
        text = "A TrueType font: the same on the screen and on the printer.";
    else if (f && d->printer)
        text = "A printer font: the screen shows the closest match.";
    else if (f)
        text = "A screen font: printing uses the closest printer font.";
    SetDlgItemText(dlg, stc6, text);
}

// The typed style when it names one, else the list's selection.
int current_style(HWND dlg)
{
    std::string typed = item_text(dlg, cmb2);
    for (int i = 0; i < 4; ++i)
        if (strcasecmp(typed.c_str(), kStyles[i]) == 0)
            return i;
    LRESULT sel = SendDlgItemMessage(dlg, cmb2, CB_GETCURSEL, 0, 0);
    return sel >= 0 && sel < 4 ? int(sel) : STYLE_REGULAR;
}

COLORREF current_colour(HWND dlg, const FontDialog *d)
{
    LRESULT sel = SendDlgItemMessage(dlg, cmb4, CB_GETCURSEL, 0, 0);
    if (sel < 0)
        return d->colour;
    return COLORREF(SendDlgItemMessage(dlg, cmb4, CB_GETITEMDATA, WPARAM(sel), 0));
}

// The font the controls describe; what a caller's template has no control
// for stays as the caller's LOGFONT gave it. Tenths is 0 when the size box
// does not hold a size.
void current_font(HWND dlg, const FontDialog *d, LOGFONT *lf, int *tenths)
{
    const CHOOSEFONT *cf = d->cf;
    LOGFONT out{};
    if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) && cf->lpLogFont)
        out = *cf->lpLogFont;
    if (GetDlgItem(dlg, cmb1)) {
        std::string name = item_text(dlg, cmb1);
        if (const FontFace *f = face_named(d, name)) {
            out.lfCharSet = f->lf.lfCharSet;
            out.lfOutPrecision = f->lf.lfOutPrecision;
            out.lfClipPrecision = f->lf.lfClipPrecision;
            out.lfQuality = f->lf.lfQuality;
            out.lfPitchAndFamily = f->lf.lfPitchAndFamily;
            name = f->lf.lfFaceName;
        } else {
            out.lfCharSet = DEFAULT_CHARSET;
        }
        memset(out.lfFaceName, 0, LF_FACESIZE);
        strncpy(out.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    }
    int t = 0;
    if (!font_parse_tenths(item_text(dlg, cmb3).c_str(), &t))
        t = 0;
    *tenths = t;
    out.lfHeight = font_height_of_tenths(t, d->ppi);
    out.lfWidth = 0;
    out.lfEscapement = 0;
    out.lfOrientation = 0;
    if (GetDlgItem(dlg, cmb2)) {
        int style = current_style(dlg);
        out.lfWeight = style >= STYLE_BOLD ? FW_BOLD : FW_NORMAL;
        out.lfItalic = (style == STYLE_ITALIC || style == STYLE_BOLD_ITALIC) ? 1 : 0;
    }
    if (!(cf->Flags & CF_EFFECTS)) {
        out.lfUnderline = 0;
        out.lfStrikeOut = 0;
    } else {
        if (GetDlgItem(dlg, chx2))
            out.lfUnderline = IsDlgButtonChecked(dlg, chx2) ? 1 : 0;
        if (GetDlgItem(dlg, chx1))
            out.lfStrikeOut = IsDlgButtonChecked(dlg, chx1) ? 1 : 0;
    }
    *lf = out;
}

bool sample_rect(HWND dlg, RECT *r)
{
    HWND s = GetDlgItem(dlg, stc5);
    if (!s)
        return false;
    GetWindowRect(s, r);
    POINT a = {r->left, r->top}, b = {r->right, r->bottom};
    ScreenToClient(dlg, &a);
    ScreenToClient(dlg, &b);
    *r = {a.x, a.y, b.x, b.y};
    return true;
}

void update_sample(HWND dlg, FontDialog *d)
{
    LOGFONT lf;
    int tenths;
    current_font(dlg, d, &lf, &tenths);
    // The sample is on the screen: the height at the screen's resolution.
    HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    int screen_ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        DeleteDC(screen);
    lf.lfHeight = font_height_of_tenths(tenths ? tenths : 100, screen_ppi);
    if (d->sample)
        DeleteObject(d->sample);
    d->sample = CreateFontIndirect(&lf);
    d->colour = current_colour(dlg, d);
    RECT r;
    if (sample_rect(dlg, &r))
        InvalidateRect(dlg, &r, TRUE);
    describe(dlg, d);
}

void paint_sample(HWND dlg, FontDialog *d)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dlg, &ps);
    RECT r;
    if (d->sample && sample_rect(dlg, &r)) {
        HRGN clip = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        SelectClipRgn(dc, clip);
        // The sample's background, asked of the dialog as a static control
        // asks its parent, so that a hook can show the colour on the
        // background it is meant for (light text for a dark screen).
        HWND box = GetDlgItem(dlg, stc5);
        auto back = (HBRUSH)SendMessage(dlg, WM_CTLCOLOR, (WPARAM)dc, MAKELPARAM(LOWORD((UINT_PTR)box), CTLCOLOR_STATIC));
        if (back)
            FillRect(dc, &r, back);
        HGDIOBJ old = SelectObject(dc, d->sample);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, (d->cf->Flags & CF_EFFECTS) ? d->colour : GetSysColor(COLOR_WINDOWTEXT));
        DrawText(dc, "AaBbYyZz", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    }
    EndPaint(dlg, &ps);
}

void show(HWND dlg, int id, bool visible)
{
    if (HWND h = GetDlgItem(dlg, id))
        ShowWindow(h, visible ? SW_SHOW : SW_HIDE);
}

void init(HWND dlg, FontDialog *d)
{
    CHOOSEFONT *cf = d->cf;
    DWORD f = cf->Flags;
    for (const FontFace &face : d->faces)
        SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0, (LPARAM)face.lf.lfFaceName);
    for (const char *s : kStyles)
        SendDlgItemMessage(dlg, cmb2, CB_ADDSTRING, 0, (LPARAM)s);
    for (const FontColour &c : kFontColours) {
        LRESULT at = SendDlgItemMessage(dlg, cmb4, CB_ADDSTRING, 0, (LPARAM)c.name);
        if (at >= 0)
            SendDlgItemMessage(dlg, cmb4, CB_SETITEMDATA, WPARAM(at), LPARAM(c.rgb));
    }
    d->colour = cf->rgbColors;
    for (int i = 0; i < 16; ++i)
        if (kFontColours[i].rgb == cf->rgbColors)
            SendDlgItemMessage(dlg, cmb4, CB_SETCURSEL, WPARAM(i), 0);

    const LOGFONT *in = (f & CF_INITTOLOGFONTSTRUCT) ? cf->lpLogFont : nullptr;
    if (in && !(f & CF_NOFACESEL) && in->lfFaceName[0]) {
        const FontFace *known = face_named(d, in->lfFaceName);
        // A face this device lacks stays in the box as the caller named it.
        SetDlgItemText(dlg, cmb1, known ? known->lf.lfFaceName : in->lfFaceName);
        if (known)
            SendDlgItemMessage(dlg, cmb1, CB_SELECTSTRING, WPARAM(-1), (LPARAM)known->lf.lfFaceName);
    }
    int style = -1;
    if ((f & CF_USESTYLE) && cf->lpszStyle) {
        for (int i = 0; i < 4; ++i)
            if (strcasecmp(cf->lpszStyle, kStyles[i]) == 0)
                style = i;
    } else if (in) {
        style = (in->lfWeight >= FW_SEMIBOLD ? STYLE_BOLD : STYLE_REGULAR) + (in->lfItalic ? 1 : 0);
    }
    if (style >= 0 && !(f & CF_NOSTYLESEL))
        SendDlgItemMessage(dlg, cmb2, CB_SETCURSEL, WPARAM(style), 0);
    if (in && !(f & CF_NOSIZESEL)) {
        int tenths = font_tenths_of_height(d->dc, *in, d->ppi);
        if (tenths > 0) {
            char text[16];
            if (tenths % 10)
                snprintf(text, sizeof text, "%d.%d", tenths / 10, tenths % 10);
            else
                snprintf(text, sizeof text, "%d", tenths / 10);
            SetDlgItemText(dlg, cmb3, text);
        }
    }
    fill_sizes(dlg, d);
    if (in) {
        CheckDlgButton(dlg, chx1, in->lfStrikeOut ? 1 : 0);
        CheckDlgButton(dlg, chx2, in->lfUnderline ? 1 : 0);
    }
    bool effects = (f & CF_EFFECTS) != 0;
    for (int id : {grp1, chx1, chx2, stc4, cmb4})
        show(dlg, id, effects);
    show(dlg, psh3, (f & CF_APPLY) != 0);
    show(dlg, pshHelp, (f & CF_SHOWHELP) != 0);
    show(dlg, stc5, false); // its place holds the sample, drawn by the dialog
    update_sample(dlg, d);
}

// Back to the box the user has to correct, its text selected to be typed over.
void refocus(HWND dlg, int id)
{
    if (HWND h = GetDlgItem(dlg, id)) {
        SetFocus(h);
        SendMessage(h, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    }
}

// The choice into the caller's record, or false (with the user told) when
// the size or the face will not do.
bool accept(HWND dlg, FontDialog *d)
{
    CHOOSEFONT *cf = d->cf;
    LOGFONT lf;
    int tenths;
    current_font(dlg, d, &lf, &tenths);
    char msg[128];
    if (!tenths && GetDlgItem(dlg, cmb3)) {
        MessageBox(dlg, "Size must be a number.", "Font", MB_OK | MB_ICONEXCLAMATION);
        refocus(dlg, cmb3);
        return false;
    }
    if ((cf->Flags & CF_LIMITSIZE) && (tenths < cf->nSizeMin * 10 || tenths > cf->nSizeMax * 10)) {
        snprintf(msg, sizeof msg, "Size must be between %d and %d points.", cf->nSizeMin, cf->nSizeMax);
        MessageBox(dlg, msg, "Font", MB_OK | MB_ICONEXCLAMATION);
        refocus(dlg, cmb3);
        return false;
    }
    if ((cf->Flags & CF_FORCEFONTEXIST) && !face_named(d, lf.lfFaceName)) {
        MessageBox(dlg, "There is no font with that name.\nChoose a font from the list of fonts.", "Font",
                   MB_OK | MB_ICONEXCLAMATION);
        refocus(dlg, cmb1);
        return false;
    }
    if (!tenths) // a caller's template without a size box keeps the size
        tenths = font_tenths_of_height(d->dc, *cf->lpLogFont, d->ppi);
    lf.lfHeight = font_height_of_tenths(tenths, d->ppi);
    *cf->lpLogFont = lf;
    cf->iPointSize = tenths;
    if (cf->Flags & CF_EFFECTS)
        cf->rgbColors = current_colour(dlg, d);
    int style = (lf.lfWeight >= FW_SEMIBOLD ? STYLE_BOLD : STYLE_REGULAR) + (lf.lfItalic ? 1 : 0);
    UINT type = d->printer ? PRINTER_FONTTYPE : SCREEN_FONTTYPE;
    if (style >= STYLE_BOLD)
        type |= BOLD_FONTTYPE;
    if (style == STYLE_ITALIC || style == STYLE_BOLD_ITALIC)
        type |= ITALIC_FONTTYPE;
    if (style == STYLE_REGULAR)
        type |= REGULAR_FONTTYPE;
    cf->nFontType = type;
    if ((cf->Flags & CF_USESTYLE) && cf->lpszStyle) {
        strncpy(cf->lpszStyle, kStyles[style], LF_FACESIZE - 1);
        cf->lpszStyle[LF_FACESIZE - 1] = 0;
    }
    return true;
}

// While the user types into a box, its list follows: the item that begins
// with the text is selected in the list alone, the typed text left as it is.
void follow_typing(HWND dlg, int id)
{
    HWND combo = GetDlgItem(dlg, id);
    std::string typed = item_text(dlg, id);
    if (!combo || typed.empty())
        return;
    LRESULT at = SendMessage(combo, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)typed.c_str());
    if (at < 0)
        at = SendMessage(combo, CB_FINDSTRING, WPARAM(-1), (LPARAM)typed.c_str());
    if (at < 0)
        return;
    for (HWND child = GetWindow(combo, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[16] = "";
        GetClassName(child, cls, sizeof cls);
        if (lstrcmpi(cls, "LISTBOX") == 0) {
            SendMessage(child, LB_SETCURSEL, WPARAM(at), 0);
            return;
        }
    }
}

BOOL on_command(HWND dlg, FontDialog *d, WPARAM wp, LPARAM lp)
{
    int id = LOWORD(wp), code = HIWORD(lp);
    switch (id) {
    case IDOK:
        if (accept(dlg, d))
            EndDialog(dlg, IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    case pshHelp:
        SendMessage(d->cf->hwndOwner, cd_messages().help, (WPARAM)dlg, (LPARAM)d->cf);
        return TRUE;
    case cmb1:
        if (code == CBN_SELCHANGE) {
            // The edit shows the selection only after this notification.
            LRESULT sel = SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0);
            char name[LF_FACESIZE] = "";
            if (sel >= 0 && SendDlgItemMessage(dlg, cmb1, CB_GETLBTEXTLEN, WPARAM(sel), 0) < LF_FACESIZE)
                SendDlgItemMessage(dlg, cmb1, CB_GETLBTEXT, WPARAM(sel), (LPARAM)name);
            SetDlgItemText(dlg, cmb1, name);
        }
        if (code == CBN_EDITCHANGE)
            follow_typing(dlg, cmb1);
        if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) {
            fill_sizes(dlg, d);
            update_sample(dlg, d);
        }
        return TRUE;
    case cmb3:
        if (code == CBN_SELCHANGE) {
            LRESULT sel = SendDlgItemMessage(dlg, cmb3, CB_GETCURSEL, 0, 0);
            char size[16] = "";
            if (sel >= 0 && SendDlgItemMessage(dlg, cmb3, CB_GETLBTEXTLEN, WPARAM(sel), 0) < 16)
                SendDlgItemMessage(dlg, cmb3, CB_GETLBTEXT, WPARAM(sel), (LPARAM)size);
            SetDlgItemText(dlg, cmb3, size);
        }
        if (code == CBN_EDITCHANGE)
            follow_typing(dlg, cmb3);
        if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)
            update_sample(dlg, d);
        return TRUE;
    case cmb2:
    case cmb4:
        if (code == CBN_EDITCHANGE)
            follow_typing(dlg, id);
        if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)
            update_sample(dlg, d);
        return TRUE;
    case chx1:
    case chx2:
        update_sample(dlg, d);
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL CALLBACK font_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto *d = static_cast<FontDialog *>(cd_data(dlg));
    if (!d)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        init(dlg, d);
        return TRUE;
    case WM_COMMAND:
        return on_command(dlg, d, wp, lp);
    case WM_PAINT:
        paint_sample(dlg, d);
        return TRUE;
    case WM_CHOOSEFONT_GETLOGFONT: {
        auto *out = (LOGFONT *)lp;
        if (!out)
            return FALSE;
        int tenths;
        current_font(dlg, d, out, &tenths);
        SetWindowLong(dlg, DWL_MSGRESULT, TRUE);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Which device's fonts and resolution: the caller's printer DC with
// CF_PRINTERFONTS alone, else the screen's.
bool open_device(FontDialog *d)
{
    CHOOSEFONT *cf = d->cf;
    if ((cf->Flags & CF_PRINTERFONTS) && cf->hDC) {
        d->dc = cf->hDC;
        d->printer = !(cf->Flags & CF_SCREENFONTS);
    } else {
        d->dc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        d->own_dc = true;
    }
    if (!d->dc)
        return false;
    int ppi = GetDeviceCaps(d->dc, LOGPIXELSY);
    d->ppi = ppi > 0 ? ppi : 96;
    return true;
}

} // namespace

BOOL ChooseFont(CHOOSEFONT *cf)
{
    cd_set_error(0);
    if (!cf || cf->lStructSize != sizeof(CHOOSEFONT)) {
        cd_set_error(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (!cf->lpLogFont) {
        cd_set_error(CDERR_INITIALIZATION);
        return FALSE;
    }
    if (!cd_check_template_and_hook(cf->Flags & CF_ENABLETEMPLATEHANDLE, cf->Flags & CF_ENABLEHOOK,
                                    reinterpret_cast<const void *>(cf->lpfnHook)))
        return FALSE;
    if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax < cf->nSizeMin) {
        cd_set_error(CFERR_MAXLESSTHANMIN);
        return FALSE;
    }
    if (!(cf->Flags & CF_BOTH)) {
        cd_set_error(CFERR_NOFONTS);
        return FALSE;
    }
    FontDialog d;
    d.cf = cf;
    if (!open_device(&d)) {
        cd_set_error(CDERR_INITIALIZATION);
        return FALSE;
    }
    d.faces = font_faces(d.dc, cf->Flags);
    int result = -1;
    if (d.faces.empty()) {
        cd_set_error(CFERR_NOFONTS);
    } else {
        CommonDialogSpec spec;
        spec.owner = cf->hwndOwner;
        spec.caller_template = (cf->Flags & CF_ENABLETEMPLATE) != 0;
        spec.caller_module = cf->hInstance;
        spec.caller_template_name = cf->lpTemplateName;
        spec.layer_template = "CHOOSEFONT";
        spec.hook = (cf->Flags & CF_ENABLEHOOK) ? cf->lpfnHook : nullptr;
        spec.proc = font_proc;
        spec.data = &d;
        spec.hook_param = (LPARAM)cf;
        result = cd_run_modal(spec);
    }
    if (d.sample)
        DeleteObject(d.sample);
    if (d.own_dc)
        DeleteDC(d.dc);
    return result == IDOK;
}
