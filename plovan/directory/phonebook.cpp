// The electronic phone book: a text file of hosts, each line a display
// text of 54 characters and the host after it. A double click connects to
// the host as quick connect in a new copy would.
#include "directory/dir_private.h"
#include "directory/directory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/programs.h"

namespace {

// Lives on the stack of directory_phone_book for as long as the modal dialog runs, and file points
// into that same frame. The brush belongs to the dialog procedure, which creates and deletes it.
struct PhoneBook {
    HWND window;
    SettingsBlock *block;
    const char *file;
    HBRUSH listBrush;
    char chosenHost[BOOK_LINE_MAX + 1]; /* empty: none chosen */
};

PhoneBook *book_state(HWND dlg) { return (PhoneBook *)GetWindowLong(dlg, DWL_USER); }

void fill_book(HWND dlg, FILE *f)
{
    // Room for 255 characters, the line end and the terminator, so a full-length line still
    // arrives with its '\n'.
    char line[BOOK_LINE_MAX + 2];
    while (std::fgets(line, sizeof line, f)) {
        size_t n = std::strlen(line);
        // The rest of a line longer than 255 characters is dropped, not
        // taken for the next line.
        if (n && line[n - 1] != '\n') {
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
        char text[BOOK_TEXT_WIDTH + 1], host[BOOK_LINE_MAX + 1];
        directory_book_line(line, text, sizeof text, host, sizeof host);
        if (!text[0] && !host[0])
            continue;
        // The two lists are tied by index alone: choose() looks up the host at the position
        // selected in the visible list. Both must get an item for each line, even an empty one,
        // and keep the same order.
        SendDlgItemMessage(dlg, IDC_BOOK_LIST, LB_ADDSTRING, 0, (LPARAM)text);
        SendDlgItemMessage(dlg, IDC_BOOK_HOSTS, LB_ADDSTRING, 0, (LPARAM)host);
    }
}

void choose(HWND dlg, PhoneBook *p)
{
    LRESULT at = SendDlgItemMessage(dlg, IDC_BOOK_LIST, LB_GETCURSEL, 0, 0);
    if (at < 0)
        return;
    // A host too long for the buffer leaves this empty. The dialog still ends with IDOK, and
    // directory_phone_book then connects to nothing.
    p->chosenHost[0] = '\0';
    if (SendDlgItemMessage(dlg, IDC_BOOK_HOSTS, LB_GETTEXTLEN, (WPARAM)at, 0) < (LRESULT)sizeof p->chosenHost)
        SendDlgItemMessage(dlg, IDC_BOOK_HOSTS, LB_GETTEXT, (WPARAM)at, (LPARAM)p->chosenHost);
    EndDialog(dlg, IDOK);
}

BOOL book_command(HWND dlg, PhoneBook *p, int id, int code)
{
    switch (id) {
    case IDC_BOOK_LIST:
        if (code == LBN_DBLCLK)
            choose(dlg, p);
        return TRUE;
    case IDC_BOOK_EDIT: programs_edit(p->window, p->file); return TRUE;
    // OK closes without connecting; only a double click, through choose(), ends the dialog with
    // IDOK.
    case IDOK:
    case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
    default: return FALSE;
    }
}

} // namespace

BOOL CALLBACK BBSDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer, and a dialog can get messages before that,
    // hence the tests of p below.
    PhoneBook *p = book_state(dlg);
    switch (msg) {
    case WM_INITDIALOG: {
        p = (PhoneBook *)lParam;
        SetWindowLong(dlg, DWL_USER, (LONG_PTR)p);
        dir_read_list_colours(p->block);
        p->listBrush = CreateSolidBrush(p->block->directoryListBackground);
        FILE *f = std::fopen(p->file, "r");
        if (f) {
            fill_book(dlg, f);
            std::fclose(f);
        }
        return TRUE;
    }
    case WM_CTLCOLOR: {
        // Here lParam packs the control's handle in the low word and its type in the high word.
        HWND ctl = LayerWindowFromWord(LOWORD(lParam));
        if (!p || HIWORD(lParam) != CTLCOLOR_LISTBOX || GetDlgCtrlID(ctl) != IDC_BOOK_LIST)
            return FALSE;
        SetTextColor((HDC)wParam, p->block->directoryListForeground);
        SetBkColor((HDC)wParam, p->block->directoryListBackground);
        // Windows paints with this brush after the return, so it has to last until WM_DESTROY. It
        // has the same colour as the text background set above.
        return (BOOL)(LONG_PTR)p->listBrush;
    }
    case WM_COMMAND: return p ? book_command(dlg, p, LOWORD(wParam), HIWORD(lParam)) : FALSE;
    case WM_DESTROY:
        if (p && p->listBrush) {
            DeleteObject(p->listBrush);
            p->listBrush = nullptr;
        }
        return FALSE;
    default: return FALSE;
    }
}

void directory_phone_book(HWND window)
{
    SettingsBlock *b = nullptr;
    if (!dir_blocks(window, nullptr, &b))
        return;
    char name[SETTINGS_TEXT_MAX] = BOOK_HOST_FILE;
    if (b->protectPhoneBook != PROTECT_BOOK_ONLY)
        dir_string(b, STR_PHONE_BOOK_FILE, name, sizeof name);
    char file[SETTINGS_PATH_MAX + SETTINGS_TEXT_MAX];
    // No separator is put between the two, so programDirectory has to end with its own.
    std::snprintf(file, sizeof file, "%s%s", b->programDirectory, name);
    // Opened only to report a failure before any dialog appears; the dialog opens the file again
    // to read it.
    FILE *f = std::fopen(file, "r");
    if (!f) {
        dir_error(window, MSG_FILE_NOT_OPENED, file);
        return;
    }
    std::fclose(f);
    PhoneBook p = {window, b, file, nullptr, ""};
    // Returns after the dialog is gone, so connecting starts with no book window open. A failure
    // to create it gives -1, which the IDOK test turns away.
    int result = DialogBoxParam((HINSTANCE)b->languageLibrary, BOOK_TEMPLATE, window, BBSDLGPROC, (LPARAM)&p);
    if (result == IDOK && p.chosenHost[0])
        directory_quick_connect_text(window, p.chosenHost, b->noScript, 1);
}
