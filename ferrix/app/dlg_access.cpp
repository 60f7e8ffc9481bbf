// The access dialog: login mode, anonymous logins, password file, send size.
#include "app.h"

namespace ferrix {

namespace {

enum {
    kClosed = 25000, kOpen = 25001, kLogin = 25002, kAnonymous = 25003, kPasswordFile = 25004, kSendSize = 25005,
};
const char kTemplate[] = "FTPDACCESS";

int mode_button(int access)
{
    switch (access & kModeMask) {
    case kModeOpen:
        return kOpen;
    case kModeClosed:
        return kClosed;
    default:
        return kLogin;
    }
}

void init(HWND dlg, const App &a)
{
    CheckRadioButton(dlg, kClosed, kLogin, mode_button(a.settings.access));
    CheckDlgButton(dlg, kAnonymous, (a.settings.access & kRefuseAnonymous) ? 0 : 1);
    SetDlgItemText(dlg, kPasswordFile, a.settings.passwordFile.c_str());
    SetDlgItemInt(dlg, kSendSize, static_cast<UINT>(a.settings.sendPacket), FALSE);
}

std::string item_text(HWND dlg, int id)
{
    char buf[kPathSize];
    GetDlgItemText(dlg, id, buf, sizeof buf);
    return buf;
}

void save(HWND dlg, App &a)
{
    const char *f = a.settings.iniFile.c_str();
    std::string password = item_text(dlg, kPasswordFile);
    BOOL number = FALSE;
    int packet = static_cast<int>(GetDlgItemInt(dlg, kSendSize, &number, TRUE));
    if (!number || packet < 0 || packet > kMaxSendPacket)
        packet = kMaxSendPacket;
    int access = 0;
    if (IsDlgButtonChecked(dlg, kClosed))
        access = kModeClosed;
    else if (IsDlgButtonChecked(dlg, kLogin))
        access = kModeLogin;
    if (!IsDlgButtonChecked(dlg, kAnonymous))
        access |= kRefuseAnonymous;
    WritePrivateProfileString("FTP", "password file", password.c_str(), f);
    WritePrivateProfileString("FTP", "SendPacket", std::to_string(packet).c_str(), f);
    WritePrivateProfileString("FTP", "access", std::to_string(access).c_str(), f);
    set_pane(STATUS_PANE_TEXT3, "S=" + std::to_string(packet));
    // Read back as the server reads them (a send size of 0 means the default).
    StartSettings fresh = read_settings(a.settings.iniFile, a.programDir);
    a.settings.access = fresh.access;
    a.settings.sendPacket = fresh.sendPacket;
    a.settings.passwordFile = fresh.passwordFile;
    fill_engine_settings(a);
    bool closed = (a.settings.access & kModeMask) == kModeClosed;
    if (a.server && closed)
        server_stop(a);
    else if (a.server)
        net_set_settings(a.server, a.engine);
    else if (!closed)
        server_start(a);
    set_pane(STATUS_PANE_TEXT3, "S=" + std::to_string(packet));
}

BOOL CALLBACK access_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    App &a = app();
    switch (msg) {
    case WM_INITDIALOG:
        init(dlg, a);
        // An auto radio button that takes the focus is checked, as in
        // Windows: the focus goes to the one that is checked already.
        SetFocus(GetDlgItem(dlg, mode_button(a.settings.access)));
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            save(dlg, a);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

void access_dialog(App &a)
{
    DialogBox(a.strings, kTemplate, a.window, access_proc);
}

} // namespace ferrix
