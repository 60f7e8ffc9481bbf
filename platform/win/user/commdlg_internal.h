// What every common dialog shares: the layer's own templates, a caller's
// template or hook in front of the layer's procedure, the per-process
// extended error, and the registered messages.
//
// A common dialog is a layer dialog run by cd_run_modal (or made modeless by
// cd_create_modeless). Its template is the layer's own unless the caller
// asked for its own; the caller's hook, when given, gets WM_INITDIALOG with
// the caller's record after the layer's procedure has filled the controls,
// and every later message first: a non-zero answer means the hook handled
// it and the layer's procedure does not see it.
#pragma once

#include "windows.h"

// How one common dialog is made.
struct CommonDialogSpec {
    HWND owner = nullptr;
    // The template: the caller's (module and name) when caller_template,
    // else the layer's own of layer_template.
    bool caller_template = false;
    HINSTANCE caller_module = nullptr;
    LPCSTR caller_template_name = nullptr;
    LPCSTR layer_template = nullptr;
    LPOFNHOOKPROC hook = nullptr; // NULL: no hook
    // The layer's procedure. It gets WM_INITDIALOG with lParam = data.
    DLGPROC proc = nullptr;
    void *data = nullptr;  // the dialog's own record (cd_data gives it back)
    LPARAM hook_param = 0; // the hook's WM_INITDIALOG lParam: the caller's record
};

// The layer's own module: where its templates are.
HINSTANCE cd_layer_instance();

// Runs the dialog modally. The dialog's result (EndDialog's value), or -1
// when it could not be made; then the extended error is already set
// (CDERR_FINDRESFAILURE for a template that is not there, CDERR_NOHINSTANCE
// for a caller template without a module, CDERR_DIALOGFAILURE else). Sets
// the extended error to 0 before it starts.
int cd_run_modal(const CommonDialogSpec &spec);

// The same, modeless: the dialog window, or NULL with the extended error set.
HWND cd_create_modeless(const CommonDialogSpec &spec);

// The record of a common dialog (spec.data), NULL for any other window.
void *cd_data(HWND dlg);

// Calls the dialog's hook directly as the common dialogs do for their
// registered messages; 0 when it has none.
UINT cd_call_hook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
bool cd_has_hook(HWND dlg);

// CommDlgExtendedError's value, per process.
void cd_set_error(DWORD code);

// The checks every common dialog makes of its caller's record: templates
// come from resources only (a template handle is refused), and a hook flag
// needs a hook. Sets the extended error of the first that fails.
bool cd_check_template_and_hook(bool template_handle, bool hook_flag, const void *hook);

// The registered messages of the common dialogs, registered on first use.
struct CommonDialogMessages {
    UINT lbselch = 0;  // LBSELCHSTRING
    UINT sharevi = 0;  // SHAREVISTRING
    UINT fileok = 0;   // FILEOKSTRING
    UINT colorok = 0;  // COLOROKSTRING
    UINT setrgb = 0;   // SETRGBSTRING
    UINT findmsg = 0;  // FINDMSGSTRING
    UINT help = 0;     // HELPMSGSTRING
};
const CommonDialogMessages &cd_messages();
