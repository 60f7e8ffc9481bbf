// The dialog manager's records: one per dialog window of this process.
#pragma once

#include "windows.h"

#include <map>

// What a modal loop waits for; EndDialog fills it in.
struct ModalRun {
    bool ended = false;
    int result = 0;
};

struct Dialog {
    HWND hwnd = nullptr;
    HFONT font = nullptr;      // the template's font, NULL for the system font
    bool own_font = false;
    int unit_x = 0;            // average character width of the font, pixels
    int unit_y = 0;            // character height of the font, pixels
    WORD def_id = 0;           // the default push button's id; 0: none (Enter gives IDOK)
    HWND saved_focus = nullptr; // the control that gets the focus back on activation
    ModalRun *modal = nullptr; // set while a modal loop runs for the dialog
    bool ended = false;        // EndDialog was called
    int result = 0;
};

struct DialogRegistry {
    std::map<HWND, Dialog> dialogs;
};

DialogRegistry &dialog_registry();
Dialog *dlg_get(HWND hwnd);           // NULL unless a dialog made by this manager
void dlg_register_class();

// The control that should get the focus first: the first tab stop, else the
// first visible enabled control.
HWND dlg_first_focus(HWND dlg);
// Sets the focus to a control as the keyboard interface does (an edit gets
// all its text selected) and moves the default-button look.
void dlg_set_focus(HWND dlg, HWND ctl);
// Gives the default-button look to the focused push button, else to the
// dialog's default button.
void dlg_fix_default_look(HWND dlg);
UINT dlg_code(HWND ctl, const MSG *msg);
// The id DM_GETDEFID gives, IDOK when the dialog has no default button.
int dlg_default_id(HWND dlg);
// A command from a button as a click on it would send it.
void dlg_send_command(HWND dlg, int id);
