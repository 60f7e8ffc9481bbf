// Check boxes and radio buttons of a dialog by their ids.
#include "dlg_internal.h"

void CheckDlgButton(HWND dlg, int id, UINT check)
{
    SendDlgItemMessage(dlg, id, BM_SETCHECK, WPARAM(check), 0);
}

UINT IsDlgButtonChecked(HWND dlg, int id)
{
    if (!GetDlgItem(dlg, id))
        return 0;
    return UINT(SendDlgItemMessage(dlg, id, BM_GETCHECK, 0, 0));
}

void CheckRadioButton(HWND dlg, int first, int last, int check)
{
    for (int id = first; id <= last; ++id)
        if (HWND b = GetDlgItem(dlg, id))
            SendMessage(b, BM_SETCHECK, id == check ? 1 : 0, 0);
}
