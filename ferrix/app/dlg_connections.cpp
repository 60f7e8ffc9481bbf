// The connections dialog: the clients now connected, and disconnecting one.
#include "app.h"

#include <winsock.h>

namespace ferrix {

namespace {

enum { kHostName = 25030, kList = 25031, kSocketLabel = 25032, kSocket = 25033 };
const char kTemplate[] = "FTPDCONNECTIONS";

std::string dotted(uint32_t a)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    return buf;
}

void fill(HWND dlg, const App &a)
{
    HWND list = GetDlgItem(dlg, kList);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const NetClientInfo &c : net_clients(a.server)) {
        std::string shown = dotted(c.address);
        LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        if (at != LB_ERR && at != LB_ERRSPACE) {
            SendMessage(list, LB_SETITEMDATA, at, static_cast<LPARAM>(c.socket));
        }
    }
    SendMessage(list, LB_SETCURSEL, 0, 0);
}

void show(HWND dlg, const App &a)
{
    LRESULT at = SendDlgItemMessage(dlg, kList, LB_GETCURSEL, 0, 0);
    if (at == LB_ERR) {
        SetDlgItemText(dlg, kHostName, "");
        SetDlgItemText(dlg, kSocketLabel, "");
        SetDlgItemText(dlg, kSocket, "");
        return;
    }
    uintptr_t sock = static_cast<uintptr_t>(SendDlgItemMessage(dlg, kList, LB_GETITEMDATA, at, 0));
    std::string name;
    for (const NetClientInfo &c : net_clients(a.server)) {
        if (c.socket != sock)
            continue;
        in_addr addr;
        addr.s_addr = htonl(c.address);
        hostent *h = gethostbyaddr(reinterpret_cast<const char *>(&addr), sizeof addr, AF_INET);
        name = h && h->h_name ? h->h_name : dotted(c.address);
    }
    SetDlgItemText(dlg, kHostName, name.c_str());
    SetDlgItemText(dlg, kSocketLabel, text(kTxtSocket).c_str());
    SetDlgItemInt(dlg, kSocket, static_cast<UINT>(sock), FALSE);
}

void disconnect(HWND dlg, App &a)
{
    BOOL number = FALSE;
    UINT sock = GetDlgItemInt(dlg, kSocket, &number, FALSE);
    if (number)
        net_disconnect(a.server, sock);
    fill(dlg, a);
    show(dlg, a);
}

BOOL CALLBACK connections_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    App &a = app();
    switch (msg) {
    case WM_INITDIALOG:
        fill(dlg, a);
        show(dlg, a);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case kList:
            if (HIWORD(lp) == LBN_SELCHANGE)
                show(dlg, a);
            return TRUE;
        case IDOK:
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL:
            // Button 2 is "Disconnect"; Escape and the close box send the
            // same id without a control, and only close the dialog.
            if (LOWORD(lp) != 0)
                disconnect(dlg, a);
            else
                EndDialog(dlg, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

} // namespace

void connections_dialog(App &a) { DialogBox(a.strings, kTemplate, a.window, connections_proc); }

} // namespace ferrix
