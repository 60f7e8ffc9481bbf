// Messages that must not cross to another process as plain numbers: their
// parameters are pointers, procedures or handles that mean something only in
// the sending process. Forwarded, they would make the receiver read or run
// whatever the numbers point at.
#include "remote_endpoint.h"

#include <strings.h>

namespace remote {

namespace {

// System messages (documented Windows values).
const UINT SYSTEM_POINTER_MESSAGES[] = {
    0x0001, // WM_CREATE: CREATESTRUCT *
    0x000C, // WM_SETTEXT: crosses as text instead
    0x000D, // WM_GETTEXT: crosses as text instead
    0x0014, // WM_ERASEBKGND: HDC
    0x0019, // WM_CTLCOLOR: HDC
    0x0024, // WM_GETMINMAXINFO: MINMAXINFO *
    0x0027, // WM_ICONERASEBKGND: HDC
    0x002B, // WM_DRAWITEM: DRAWITEMSTRUCT *
    0x002C, // WM_MEASUREITEM
    0x002D, // WM_DELETEITEM
    0x0030, // WM_SETFONT: HFONT
    0x0039, // WM_COMPAREITEM
    0x0046, // WM_WINDOWPOSCHANGING: WINDOWPOS *
    0x0047, // WM_WINDOWPOSCHANGED
    0x004A, // WM_COPYDATA
    0x004E, // WM_NOTIFY
    0x0081, // WM_NCCREATE: CREATESTRUCT *
    0x0083, // WM_NCCALCSIZE: RECT * / NCCALCSIZE_PARAMS *
    0x0085, // WM_NCPAINT: HRGN
    0x0110, // WM_INITDIALOG: caller's data
    0x0113, // WM_TIMER: lParam is a procedure that DispatchMessage calls
    0x0118, // WM_SYSTIMER
    0x0220, // WM_MDICREATE: MDICREATESTRUCT *
    0x0233, // WM_DROPFILES: HDROP
};

// Standard controls: indexes of their pointer-carrying messages. Windows 3.1
// numbers them from WM_USER; later Windows moved them below WM_USER (edit
// from 0x00B0, list box from 0x0180 for index 1, combo box from 0x0140), so
// both numberings are checked.
struct ControlTable {
    const char *class_name;
    UINT low_base; // Win32 number of index 0
    int pointer_indexes[12];
};

const ControlTable CONTROL_TABLES[] = {
    // EM_GETRECT, EM_SETRECT, EM_SETRECTNP, EM_SETHANDLE, EM_REPLACESEL,
    // EM_GETLINE, EM_SETTABSTOPS, EM_SETWORDBREAKPROC
    {"edit", 0x00B0, {2, 3, 4, 12, 18, 20, 27, 32, -1}},
    // LB_ADDSTRING, LB_INSERTSTRING, LB_GETTEXT, LB_SELECTSTRING, LB_DIR,
    // LB_FINDSTRING, LB_GETSELITEMS, LB_SETTABSTOPS, LB_GETITEMRECT,
    // LB_FINDSTRINGEXACT
    {"listbox", 0x017F, {1, 2, 10, 13, 14, 16, 18, 19, 25, 35, -1}},
    // CB_ADDSTRING, CB_DIR, CB_GETLBTEXT, CB_INSERTSTRING, CB_FINDSTRING,
    // CB_SELECTSTRING, CB_GETDROPPEDCONTROLRECT, CB_FINDSTRINGEXACT
    {"combobox", 0x0140, {3, 5, 8, 10, 12, 13, 18, 24, -1}},
    // STM_SETICON (HICON)
    {"static", 0x0170, {0, -1}},
};

const UINT CONTROL_INDEX_LIMIT = 64;
const UINT USER_BASE = 0x0400; // WM_USER

bool control_refuses(const ControlTable &t, UINT msg)
{
    for (UINT base : {USER_BASE, t.low_base}) {
        if (msg < base || msg - base >= CONTROL_INDEX_LIMIT)
            continue;
        int index = int(msg - base);
        for (int p : t.pointer_indexes) {
            if (p < 0)
                break;
            if (p == index)
                return true;
        }
    }
    return false;
}

} // namespace

bool message_may_cross(const char *class_name, UINT msg)
{
    for (UINT m : SYSTEM_POINTER_MESSAGES)
        if (m == msg)
            return false;
    if (!class_name)
        return true;
    for (const ControlTable &t : CONTROL_TABLES)
        if (strcasecmp(class_name, t.class_name) == 0 && control_refuses(t, msg))
            return false;
    return true;
}

} // namespace remote
