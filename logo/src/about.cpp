// The about box: a dialog template of the caller's module with the version
// text, the about text and the picture drawn over the picture control.
//
// The parameter record of each open box is kept in that dialog's DWL_USER,
// so the library holds no state of its own and two boxes could be open.
#include "logo_internal.h"

namespace {

aboutParams *params_of(HWND dialog) { return reinterpret_cast<aboutParams *>(GetWindowLong(dialog, DWL_USER)); }

// The picture is centred across the dialog's whole width, its top edge at the
// picture control's top edge. It is drawn through the dialog's own DC, which
// shows the same pixels as drawing on the screen would and stays inside it.
void paint_picture(HWND dialog, aboutParams *p)
{
    PAINTSTRUCT ps;
    BeginPaint(dialog, &ps);
    EndPaint(dialog, &ps);
    HWND control = GetDlgItem(dialog, p->pictureControl);
    if (control) {
        InvalidateRect(control, nullptr, TRUE);
        UpdateWindow(control);
    }
    if (!p->logo.pictureBlock)
        return;
    RECT box = {0, 0, 0, 0}, place = {0, 0, 0, 0};
    GetWindowRect(dialog, &box);
    if (control) {
        GetWindowRect(control, &place);
    } else {
        POINT origin = {0, 0};
        ClientToScreen(dialog, &origin);
        place.top = origin.y;
    }
    POINT at = {box.left + (box.right - box.left - int(p->logo.width)) / 2, place.top};
    ScreenToClient(dialog, &at);
    HDC hdc = GetDC(dialog);
    logo_draw(hdc, p->logo.pictureBlock, p->logo.logoPalette, at.x, at.y, false, 0, 0);
    ReleaseDC(dialog, hdc);
}

} // namespace

extern "C" {

EXPORT BOOL ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto *p = reinterpret_cast<aboutParams *>(lParam);
        SetWindowLong(dialog, DWL_USER, lParam);
        if (!p)
            return TRUE;
        DOLOGO(dialog, &p->logo);
        // The texts are the caller's fixed fields: never read past them.
        p->versionText[ABOUT_TEXT_SIZE - 1] = 0;
        p->aboutText[ABOUT_TEXT_SIZE - 1] = 0;
        SetDlgItemText(dialog, p->versionControl, p->versionText);
        SetDlgItemText(dialog, p->aboutControl, p->aboutText);
        return TRUE;
    }
    case WM_PAINT: {
        aboutParams *p = params_of(dialog);
        if (!p)
            return FALSE;
        paint_picture(dialog, p);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            if (aboutParams *p = params_of(dialog))
                CLOSELOGODIB(&p->logo);
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        // Closed some other way (its owner went): the picture goes too.
        if (aboutParams *p = params_of(dialog))
            CLOSELOGODIB(&p->logo);
        return FALSE;
    default:
        return FALSE;
    }
}

EXPORT int SHOWABOUT(aboutParams *params, LPCSTR templateName)
{
    if (!params || !templateName)
        return -1;
    return DialogBoxParam(params->instance, templateName, params->parent, ABOUT, reinterpret_cast<LPARAM>(params));
}

} // extern "C"
