// The two small prompts many commands use: a reply (which can be a
// password) and the quick-connect host with its "no script" box. The answer
// goes to the settings block's replyText.
#include "directory/dir_private.h"
#include "directory/directory.h"

#include <cstdio>
#include <cstring>

namespace {

SettingsBlock *dialog_block(HWND dlg) { return (SettingsBlock *)GetWindowLong(dlg, DWL_USER); }

// Up to 255 characters of the edit into replyText.
void take_reply(HWND dlg, int edit, SettingsBlock *block)
{
    block->replyText[0] = '\0';
    GetDlgItemText(dlg, edit, block->replyText, sizeof block->replyText);
}

// WM_INITDIALOG of both prompts: the block kept, the prompt as the title,
// the edit limited to what replyText holds.
SettingsBlock *start_prompt(HWND dlg, LPARAM lParam, int edit)
{
    SettingsBlock *block = (SettingsBlock *)lParam;
    SetWindowLong(dlg, DWL_USER, (LONG_PTR)block);
    SetWindowText(dlg, block->replyPrompt);
    SendDlgItemMessage(dlg, edit, EM_LIMITTEXT, REPLY_TEXT_MAX, 0);
    return block;
}

// OK and Cancel of both prompts; take runs before OK ends the dialog.
BOOL end_prompt(HWND dlg, WPARAM wParam, void (*take)(HWND dlg, SettingsBlock *block))
{
    switch (LOWORD(wParam)) {
    case IDOK:
        take(dlg, dialog_block(dlg));
        EndDialog(dlg, IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

void take_reply_answer(HWND dlg, SettingsBlock *block) { take_reply(dlg, IDC_REPLY_EDIT, block); }

void take_quick_login_answer(HWND dlg, SettingsBlock *block)
{
    take_reply(dlg, IDC_QLOGIN_EDIT, block);
    block->noScript = IsDlgButtonChecked(dlg, IDC_QLOGIN_NO_SCRIPT) ? 1 : 0;
}

int run_prompt(HWND window, const char *name, DLGPROC proc, const char *prompt)
{
    SettingsBlock *block = nullptr;
    if (!dir_blocks(window, nullptr, &block))
        return 0;
    if (prompt != block->replyPrompt)
        std::snprintf(block->replyPrompt, sizeof block->replyPrompt, "%s", prompt ? prompt : "");
    int result = DialogBoxParam((HINSTANCE)block->languageLibrary, name, window, proc, (LPARAM)block);
    return result == IDOK ? 1 : 0;
}

} // namespace

BOOL CALLBACK REPLYDLG(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        SettingsBlock *block = start_prompt(dlg, lParam, IDC_REPLY_EDIT);
        if (std::strcmp(block->replyDefault, REPLY_PASSWORD_MARK) == 0) {
            SendDlgItemMessage(dlg, IDC_REPLY_EDIT, EM_SETPASSWORDCHAR, '*', 0);
            SetDlgItemText(dlg, IDC_REPLY_EDIT, "");
        } else {
            SetDlgItemText(dlg, IDC_REPLY_EDIT, block->replyDefault);
        }
        return TRUE;
    }
    case WM_COMMAND:
        return end_prompt(dlg, wParam, take_reply_answer);
    default:
        return FALSE;
    }
}

BOOL CALLBACK REPLYDLG1(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        start_prompt(dlg, lParam, IDC_QLOGIN_EDIT);
        SetDlgItemText(dlg, IDC_QLOGIN_EDIT, "");
        SetFocus(GetDlgItem(dlg, IDC_QLOGIN_EDIT));
        return FALSE; // the focus is set
    case WM_COMMAND:
        return end_prompt(dlg, wParam, take_quick_login_answer);
    default:
        return FALSE;
    }
}

int directory_reply_prompt(HWND window, const char *prompt, const char *initial)
{
    SettingsBlock *block = nullptr;
    if (!dir_blocks(window, nullptr, &block))
        return 0;
    if (initial != block->replyDefault)
        std::snprintf(block->replyDefault, sizeof block->replyDefault, "%s", initial ? initial : "");
    return run_prompt(window, REPLY_TEMPLATE, REPLYDLG, prompt);
}

int directory_quick_login_prompt(HWND window, const char *prompt)
{
    return run_prompt(window, QLOGIN_TEMPLATE, REPLYDLG1, prompt);
}

int directory_reply_prompt_id(HWND window, int promptId, const char *initial)
{
    SettingsBlock *block = nullptr;
    if (!dir_blocks(window, nullptr, &block))
        return 0;
    char prompt[SETTINGS_TEXT_MAX];
    dir_string(block, promptId, prompt, sizeof prompt);
    return directory_reply_prompt(window, prompt, initial);
}
