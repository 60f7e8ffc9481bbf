// The directory dialog: the entries listed from the settings file, one
// entry shown, stored (change, connect, add) or deleted, and the buttons
// that open the per-entry dialogs.
#include "directory/dir_private.h"
#include "directory/directory.h"
#include "shell/shell.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bars/bars.h"
#include "keyboard/colours.h"
#include "qrxvideo.h"

namespace {

#define BUTTON_BAR_RELOAD 1

struct PhoneDir {
    HWND window;
    TtyInfo *tty;
    SettingsBlock *block;
    HBRUSH listBrush;
    HBRUSH greyBrush;
};

PhoneDir *dir_state(HWND dlg) { return (PhoneDir *)GetWindowLong(dlg, DWL_USER); }

// Controls that ProtectPhoneBook keeps from being used.
const int kProtected[] = {IDC_DIR_PORT_SUFFIX, IDC_DIR_PINFLAG,   IDC_DIR_MAPPING,         IDC_DIR_EMULATION,
                          IDC_DIR_NETWORK,     IDC_DIR_SERIAL,    IDC_DIR_SCRIPT,          IDC_DIR_GROUP_KIND,
                          IDC_DIR_LABEL_PIN,   IDC_DIR_DISPLAY,   IDC_DIR_LABEL_EMULATION, IDC_DIR_GROUP_KINDS};

const char kParityLetters[] = "NOEMS"; // 0 none, 1 odd, 2 even, 3 mark, 4 space
const char *const kStopBits[] = {"1.0", "1.5", "2.0"};

void enable(HWND dlg, int id, BOOL on) { EnableWindow(GetDlgItem(dlg, id), on); }

// ---- Filling the controls -------------------------------------------------

void add_list_name(void *context, const char *name)
{
    SendMessage((HWND)context, LB_ADDSTRING, 0, (LPARAM)name);
}

void add_combo_name(void *context, const char *name)
{
    HWND combo = (HWND)context;
    if (SendMessage(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name) == CB_ERR)
        SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)name);
}

// The entries and the key sets, both from the settings file's text.
void fill_lists(HWND dlg, PhoneDir *d)
{
    HWND keys = GetDlgItem(dlg, IDC_DIR_KEYS);
    SendMessage(keys, CB_ADDSTRING, 0, (LPARAM)DIR_KEYS_DEFAULT);
    char *text = dir_read_text(d->block->settingsFile);
    if (!text) {
        dir_error(d->window, MSG_FILE_NOT_OPENED, d->block->settingsFile);
        return;
    }
    directory_list_names(text, add_list_name, GetDlgItem(dlg, IDC_DIR_LIST));
    directory_list_key_sets(text, add_combo_name, keys);
    std::free(text);
}

void fill_emulations(HWND dlg, const SettingsBlock *block)
{
    HWND combo = GetDlgItem(dlg, IDC_DIR_EMULATION);
    for (int i = 0; i < shell_emulation_count(); ++i) {
        int code = shell_emulation_code(i);
        char name[SETTINGS_TEXT_MAX];
        if (!dir_string(block, shell_emulation_string(code), name, sizeof name))
            std::snprintf(name, sizeof name, "%d", code);
        LRESULT at = SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)name);
        if (at >= 0)
            SendMessage(combo, CB_SETITEMDATA, (WPARAM)at, code);
    }
}

void select_emulation(HWND dlg, int code)
{
    HWND combo = GetDlgItem(dlg, IDC_DIR_EMULATION);
    int count = (int)SendMessage(combo, CB_GETCOUNT, 0, 0);
    int chosen = -1;
    for (int i = 0; i < count; ++i)
        if ((int)SendMessage(combo, CB_GETITEMDATA, (WPARAM)i, 0) == code)
            chosen = i;
    SendMessage(combo, CB_SETCURSEL, (WPARAM)chosen, 0);
}

// Labels and enabling by kind; ProtectPhoneBook last, over the kind's own
// enabling.
void set_kind(HWND dlg, const PhoneDir *d, int kind)
{
    int first = kind == CONNECTION_SERIAL ? STR_LABEL_SERIAL_FIRST : STR_LABEL_NETWORK_FIRST;
    const int labels[] = {IDC_DIR_LABEL_PHONE, IDC_DIR_LABEL_PORT, IDC_DIR_GROUP_KIND};
    for (int i = 0; i < 3; ++i) {
        char text[SETTINGS_TEXT_MAX];
        dir_string(d->block, first + i, text, sizeof text);
        SetDlgItemText(dlg, labels[i], text);
    }
    BOOL serial = kind == CONNECTION_SERIAL;
    // The edit takes no more than its field keeps, so nothing is cut unseen.
    SendDlgItemMessage(dlg, IDC_DIR_PORT_SUFFIX, EM_LIMITTEXT, serial ? SUFFIX_MAX : DIR_PORT_DIGITS, 0);
    enable(dlg, IDC_DIR_LABEL_PIN, serial);
    enable(dlg, IDC_DIR_PINFLAG, serial);
    enable(dlg, IDC_DIR_PORT_SETTINGS, serial);
    if (d->block->protectPhoneBook)
        for (int id : kProtected)
            enable(dlg, id, FALSE);
}

// ---- Showing an entry --------------------------------------------------------

void show_entry(HWND dlg, PhoneDir *d)
{
    HWND list = GetDlgItem(dlg, IDC_DIR_LIST);
    LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (at < 0)
        return;
    char name[SETTINGS_TEXT_MAX] = "";
    if (SendMessage(list, LB_GETTEXTLEN, (WPARAM)at, 0) >= (LRESULT)sizeof name)
        return;
    SendMessage(list, LB_GETTEXT, (WPARAM)at, (LPARAM)name);
    SetDlgItemText(dlg, IDC_DIR_NAME, name);

    SettingsBlock *b = d->block;
    if (!dir_connected(d->tty) && std::strcmp(name, b->currentEntry) != 0) {
        std::snprintf(b->currentEntry, sizeof b->currentEntry, "%s", name);
        settings_load_entry(b, GetSystemMetrics(SM_CXSCREEN), d->tty->dpi_y > 0 ? d->tty->dpi_y : 96);
    }

    const char *file = b->settingsFile;
    char text[SETTINGS_TEXT_MAX];
    settings_read_string(name, "KEYNAME", DIR_KEYS_DEFAULT, text, sizeof text, file);
    HWND keys = GetDlgItem(dlg, IDC_DIR_KEYS);
    LRESULT key = SendMessage(keys, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
    SendMessage(keys, CB_SETCURSEL, (WPARAM)key, 0);
    settings_read_string(name, "Phone", "", text, sizeof text, file);
    SetDlgItemText(dlg, IDC_DIR_PHONE, text);
    int kind = settings_read_number(name, "network", "2", file) == CONNECTION_SERIAL ? CONNECTION_SERIAL
                                                                                     : CONNECTION_NETWORK;
    CheckRadioButton(dlg, IDC_DIR_NETWORK, IDC_DIR_SERIAL,
                     kind == CONNECTION_SERIAL ? IDC_DIR_SERIAL : IDC_DIR_NETWORK);
    select_emulation(dlg, settings_read_number(name, "emulation", "0", file));
    for (int id = IDC_DIR_BAUD; id <= IDC_DIR_PINFLAG; ++id)
        SetDlgItemText(dlg, id, "");

    if (kind == CONNECTION_SERIAL) {
        settings_read_string(name, "SUFFIX", "", text, SUFFIX_MAX + 1, file);
        SetDlgItemText(dlg, IDC_DIR_PORT_SUFFIX, text);
        if (settings_read_number(name, "PINFLAG", "0", file))
            SetDlgItemText(dlg, IDC_DIR_PINFLAG, "1");
        settings_read_string(name, "Baud", "", text, sizeof text, file);
        SetDlgItemText(dlg, IDC_DIR_BAUD, text);
        int stop = settings_read_number(name, "StopBits", "0", file);
        SetDlgItemText(dlg, IDC_DIR_STOPBITS, stop >= 0 && stop <= 2 ? kStopBits[stop] : "");
        settings_read_string(name, "ByteSize", "", text, sizeof text, file);
        SetDlgItemText(dlg, IDC_DIR_DATABITS, text);
        int parity = settings_read_number(name, "Parity", "0", file);
        char letter[2] = {parity >= 0 && parity <= 4 ? kParityLetters[parity] : '\0', '\0'};
        SetDlgItemText(dlg, IDC_DIR_PARITY, letter);
    } else {
        settings_read_string(name, "TELNETPORT", "23", text, sizeof text, file);
        SetDlgItemText(dlg, IDC_DIR_PORT_SUFFIX, text);
    }
    set_kind(dlg, d, kind);
}

// The list item named like the current entry ("Modem Test" when it is not
// listed), scrolled into view by selecting five items further down first.
void select_current(HWND dlg, PhoneDir *d)
{
    HWND list = GetDlgItem(dlg, IDC_DIR_LIST);
    LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)d->block->currentEntry);
    if (at < 0)
        at = SendMessage(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)DIRECTORY_MODEM_TEST);
    if (at < 0)
        return;
    int count = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
    int ahead = (int)at + DIR_SCROLL_AHEAD < count ? (int)at + DIR_SCROLL_AHEAD : count - 1;
    SendMessage(list, LB_SETCURSEL, (WPARAM)ahead, 0);
    SendMessage(list, LB_SETCURSEL, (WPARAM)at, 0);
    show_entry(dlg, d);
}

// ---- Storing the fields -------------------------------------------------------

// What a store came to (beside DIRECTORY_CLOSED and DIRECTORY_CONNECT).
#define STORE_REFUSED 0
#define STORE_NOTHING (-1)

// The serial fields as typed: parity by its first letter, stop bits by
// their first three characters.
void take_serial_fields(HWND dlg, SettingsBlock *b)
{
    char text[SETTINGS_TEXT_MAX];
    GetDlgItemText(dlg, IDC_DIR_BAUD, text, sizeof text);
    if (text[0])
        b->baud = settings_parse_number(text);
    GetDlgItemText(dlg, IDC_DIR_PARITY, text, sizeof text);
    const char *p = text[0] ? std::strchr(kParityLetters, std::toupper((unsigned char)text[0])) : nullptr;
    if (p)
        b->parity = (int)(p - kParityLetters);
    GetDlgItemText(dlg, IDC_DIR_DATABITS, text, sizeof text);
    if (text[0])
        b->byteSize = settings_parse_number(text);
    GetDlgItemText(dlg, IDC_DIR_STOPBITS, text, sizeof text);
    for (int i = 0; i < 3; ++i)
        if (std::strncmp(text, kStopBits[i], 3) == 0)
            b->stopBits = i;
}

void set_emulation(PhoneDir *d, int code)
{
    if (code <= 0)
        return;
    SettingsBlock *b = d->block;
    b->emulation = code;
    b->numLockFollowsKeypad = (code == 3 || code == 5 || code > 9) ? 1 : 0;
    d->tty->emulation = (SHORT)code;
    shell_set_emulation_names(d->tty->hwnd_terminal);
}

int store_fields(HWND dlg, PhoneDir *d, int mode)
{
    SettingsBlock *b = d->block;
    char name[SETTINGS_TEXT_MAX] = "";
    GetDlgItemText(dlg, IDC_DIR_NAME, name, sizeof name);
    if (!name[0])
        return STORE_NOTHING;
    if (name[0] == ' ') {
        dir_error(d->window, MSG_NAME_LEADING_SPACE, nullptr);
        return STORE_REFUSED;
    }
    int kind = IsDlgButtonChecked(dlg, IDC_DIR_SERIAL) ? CONNECTION_SERIAL : CONNECTION_NETWORK;
    char phone[SETTINGS_TEXT_MAX] = "";
    GetDlgItemText(dlg, IDC_DIR_PHONE, phone, sizeof phone);
    d->tty->dialString[0] = '\0';

    if (dir_connected(d->tty)) {
        if (mode != STORE_CONNECT) {
            dir_error(d->window, MSG_CHANGE_WHILE_CONNECTED, nullptr);
            return STORE_REFUSED;
        }
        char line[SETTINGS_TEXT_MAX + 2];
        std::snprintf(line, sizeof line, std::strchr(name, ' ') ? "\"%s\"" : "%s", name);
        directory_start_copy(d->window, line);
        return DIRECTORY_CLOSED;
    }

    settings_write(b, SETTINGS_TERM_SECTION, "HOST", name, b->settingsFile);
    std::snprintf(b->host, sizeof b->host, "%s", name);
    std::snprintf(b->currentEntry, sizeof b->currentEntry, "%s", name);
    std::snprintf(b->phone, sizeof b->phone, "%s", phone);
    if (mode == STORE_ADD) {
        SetWindowText(d->window, name);
        b->title[0] = '\0';
    }
    char text[SETTINGS_TEXT_MAX] = "";
    GetDlgItemText(dlg, IDC_DIR_PINFLAG, text, sizeof text);
    b->pinFlag = text[0] == '1' ? 1 : 0;
    HWND keys = GetDlgItem(dlg, IDC_DIR_KEYS);
    LRESULT key = SendMessage(keys, CB_GETCURSEL, 0, 0);
    if (key < 0 || SendMessage(keys, CB_GETLBTEXTLEN, (WPARAM)key, 0) >= (LRESULT)sizeof b->keyName)
        std::snprintf(b->keyName, sizeof b->keyName, "%s", DIR_KEYS_DEFAULT);
    else
        SendMessage(keys, CB_GETLBTEXT, (WPARAM)key, (LPARAM)b->keyName);
    b->network = kind;
    LRESULT emu = SendDlgItemMessage(dlg, IDC_DIR_EMULATION, CB_GETCURSEL, 0, 0);
    if (emu >= 0)
        set_emulation(d, (int)SendDlgItemMessage(dlg, IDC_DIR_EMULATION, CB_GETITEMDATA, (WPARAM)emu, 0));
    GetDlgItemText(dlg, IDC_DIR_PORT_SUFFIX, text, sizeof text);
    if (kind == CONNECTION_NETWORK) {
        int port = settings_parse_number(text);
        b->telnetPort = port > 0 ? port : DIR_DEFAULT_TELNET_PORT;
    } else {
        std::snprintf(b->suffix, sizeof b->suffix, "%s", text); // the edit holds no more
        take_serial_fields(dlg, b);
    }
    directory_routes()->setTitle(d->window);
    directory_routes()->applyDisplay(d->window);
    settings_save_entry(b);
    // A changed name is a new section at the end of the file: listed at
    // once, as the next opening would list it.
    HWND list = GetDlgItem(dlg, IDC_DIR_LIST);
    if (SendMessage(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name) < 0)
        SendMessage(list, LB_SETCURSEL, (WPARAM)SendMessage(list, LB_ADDSTRING, 0, (LPARAM)name), 0);
    return DIRECTORY_CONNECT;
}

// ---- Buttons ----------------------------------------------------------------------

void add_entry(HWND dlg, PhoneDir *d)
{
    char name[SETTINGS_TEXT_MAX] = "";
    GetDlgItemText(dlg, IDC_DIR_NAME, name, sizeof name);
    if (!name[0] || dir_connected(d->tty))
        return;
    if (name[0] == ' ') {
        dir_error(d->window, MSG_NAME_LEADING_SPACE, nullptr);
        return;
    }
    // The block holds the current entry's button sets: saved under the new
    // name, the new entry takes them over.
    std::snprintf(d->block->currentEntry, sizeof d->block->currentEntry, "%s", name);
    HWND list = GetDlgItem(dlg, IDC_DIR_LIST);
    LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
    if (at < 0)
        at = SendMessage(list, LB_ADDSTRING, 0, (LPARAM)name);
    SendMessage(list, LB_SETCURSEL, (WPARAM)at, 0);
    store_fields(dlg, d, STORE_ADD);
}

int protected_name(const char *name)
{
    return std::strcmp(name, SETTINGS_DEFAULT_TELNET_ENTRY) == 0 || std::strcmp(name, DIRECTORY_MODEM_TEST) == 0;
}

void delete_entry(HWND dlg, PhoneDir *d)
{
    if (dir_connected(d->tty))
        return;
    HWND list = GetDlgItem(dlg, IDC_DIR_LIST);
    LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (at < 0)
        return;
    char name[SETTINGS_TEXT_MAX] = "";
    if (SendMessage(list, LB_GETTEXTLEN, (WPARAM)at, 0) >= (LRESULT)sizeof name)
        return;
    SendMessage(list, LB_GETTEXT, (WPARAM)at, (LPARAM)name);
    if (protected_name(name)) {
        dir_error(d->window, MSG_ENTRY_PROTECTED, name);
        return;
    }
    if (!settings_write(d->block, name, nullptr, nullptr, d->block->settingsFile))
        return;
    SendMessage(list, LB_SETCURSEL, (WPARAM)(at > 0 ? at - 1 : 0), 0);
    SendMessage(list, LB_DELETESTRING, (WPARAM)at, 0);
    if (SendMessage(list, LB_GETCURSEL, 0, 0) < 0 && SendMessage(list, LB_GETCOUNT, 0, 0) > 0)
        SendMessage(list, LB_SETCURSEL, 0, 0);
    show_entry(dlg, d);
}

void reset_screen(HWND window)
{
    TtyInfo *tty = nullptr;
    if (dir_blocks(window, &tty, nullptr))
        RESETTTYSCREEN(window, tty);
}

void colour_dialogs(PhoneDir *d, ColourDialogs *c)
{
    std::memset(c, 0, sizeof *c);
    c->mainWindow = d->window;
    c->language = (HINSTANCE)d->block->languageLibrary;
    c->tty = d->tty;
    c->block = d->block;
}

// The connect button and OK: a refused store keeps the dialog open, so
// that what was typed is not lost.
void close_with_store(HWND dlg, PhoneDir *d, int mode, int closeWith)
{
    int result = store_fields(dlg, d, mode);
    if (result == STORE_REFUSED)
        return;
    if (mode == STORE_CONNECT) {
        if (result != STORE_NOTHING)
            EndDialog(dlg, result);
        return;
    }
    EndDialog(dlg, closeWith);
}

void on_command(HWND dlg, PhoneDir *d, int id, int code)
{
    switch (id) {
    case IDC_DIR_LIST:
        if (code == LBN_SELCHANGE)
            show_entry(dlg, d);
        else if (code == LBN_DBLCLK) {
            show_entry(dlg, d);
            close_with_store(dlg, d, STORE_CONNECT, DIRECTORY_CONNECT);
        }
        break;
    case IDC_DIR_NETWORK:
    case IDC_DIR_SERIAL:
        if (code == BN_CLICKED)
            set_kind(dlg, d, id == IDC_DIR_SERIAL ? CONNECTION_SERIAL : CONNECTION_NETWORK);
        break;
    case IDC_DIR_ADD: add_entry(dlg, d); break;
    case IDC_DIR_CHANGE: store_fields(dlg, d, STORE_CHANGE); break;
    case IDC_DIR_DELETE: delete_entry(dlg, d); break;
    case IDC_DIR_CONNECT: close_with_store(dlg, d, STORE_CONNECT, DIRECTORY_CONNECT); break;
    case IDOK:
        if (!dir_connected(d->tty))
            close_with_store(dlg, d, STORE_CHANGE, DIRECTORY_CLOSED);
        break;
    case IDCANCEL: EndDialog(dlg, DIRECTORY_CANCELLED); break;
    case IDC_DIR_HELP: directory_routes()->help(d->window, STR_HELP_DIRECTORY); break;
    case IDC_DIR_FONT: {
        ColourDialogs c;
        colour_dialogs(d, &c);
        colours_choose_screen_font(&c, dlg, reset_screen);
        break;
    }
    case IDC_DIR_COLOURS: {
        ColourDialogs c;
        colour_dialogs(d, &c);
        colours_colour_command(&c, dlg);
        break;
    }
    // The port settings, mapping file, login script and display dialogs
    // come with the settings dialogs; until then these buttons do nothing.
    case IDC_DIR_PORT_SETTINGS:
    case IDC_DIR_MAPPING:
    case IDC_DIR_SCRIPT:
    case IDC_DIR_DISPLAY:
    default: break;
    }
}

void centre_over(HWND dlg, HWND owner)
{
    RECT o, r;
    if (!owner || !GetWindowRect(owner, &o) || !GetWindowRect(dlg, &r))
        return;
    int w = r.right - r.left, h = r.bottom - r.top;
    int x = o.left + ((o.right - o.left) - w) / 2;
    int y = o.top + ((o.bottom - o.top) - h) / 2;
    SetWindowPos(dlg, nullptr, x > 0 ? x : 0, y > 0 ? y : 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void init_dialog(HWND dlg, PhoneDir *d)
{
    SetWindowLong(dlg, DWL_USER, (LONG_PTR)d);
    dir_read_list_colours(d->block);
    d->listBrush = CreateSolidBrush(d->block->directoryListBackground);
    d->greyBrush = CreateSolidBrush(DIR_CONTROL_GREY);
    // The edits take no more than the entry's fields keep.
    SendDlgItemMessage(dlg, IDC_DIR_NAME, EM_LIMITTEXT, sizeof d->block->currentEntry - 1, 0);
    SendDlgItemMessage(dlg, IDC_DIR_PHONE, EM_LIMITTEXT, sizeof d->block->phone - 1, 0);
    fill_emulations(dlg, d->block);
    fill_lists(dlg, d);
    CheckRadioButton(dlg, IDC_DIR_NETWORK, IDC_DIR_SERIAL,
                     d->block->network == CONNECTION_SERIAL ? IDC_DIR_SERIAL : IDC_DIR_NETWORK);
    set_kind(dlg, d, d->block->network == CONNECTION_SERIAL ? CONNECTION_SERIAL : CONNECTION_NETWORK);
    select_current(dlg, d);
    if (dir_connected(d->tty)) {
        const int locked[] = {IDC_DIR_ADD, IDC_DIR_CHANGE, IDC_DIR_DELETE, IDOK};
        for (int id : locked)
            enable(dlg, id, FALSE);
    }
    centre_over(dlg, d->window);
}

// The list in the directory's colours; the dialog, labels and buttons on
// light grey. Edits and other lists keep the system's colours.
HBRUSH control_colour(PhoneDir *d, HDC dc, LPARAM lParam)
{
    HWND ctl = LayerWindowFromWord(LOWORD(lParam));
    switch (HIWORD(lParam)) {
    case CTLCOLOR_LISTBOX:
        if (GetDlgCtrlID(ctl) != IDC_DIR_LIST)
            return nullptr;
        SetTextColor(dc, d->block->directoryListForeground);
        SetBkColor(dc, d->block->directoryListBackground);
        return d->listBrush;
    case CTLCOLOR_DLG:
    case CTLCOLOR_STATIC:
    case CTLCOLOR_BTN:
        SetBkColor(dc, DIR_CONTROL_GREY);
        return d->greyBrush;
    default: return nullptr;
    }
}

} // namespace

BOOL CALLBACK PHONEDIRDLG(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    PhoneDir *d = dir_state(dlg);
    switch (msg) {
    case WM_INITDIALOG: init_dialog(dlg, (PhoneDir *)lParam); return TRUE;
    case WM_CTLCOLOR: return d ? (BOOL)(LONG_PTR)control_colour(d, (HDC)wParam, lParam) : FALSE;
    case WM_ERASEBKGND: {
        // The dialog's own face on light grey, like its controls.
        if (!d)
            return FALSE;
        RECT r;
        GetClientRect(dlg, &r);
        FillRect((HDC)wParam, &r, d->greyBrush);
        SetWindowLong(dlg, DWL_MSGRESULT, 1);
        return TRUE;
    }
    case WM_COMMAND:
        if (d)
            on_command(dlg, d, LOWORD(wParam), HIWORD(lParam));
        return TRUE;
    case WM_DESTROY:
        if (d) {
            DeleteObject(d->listBrush);
            DeleteObject(d->greyBrush);
            d->listBrush = d->greyBrush = nullptr;
        }
        return FALSE;
    default: return FALSE;
    }
}

namespace {

// The window's own size handling places the bars and fits the screen to
// the text area the new bars leave.
void relayout(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    SendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}

} // namespace

int directory_open(HWND window)
{
    TtyInfo *tty = nullptr;
    SettingsBlock *block = nullptr;
    if (!dir_blocks(window, &tty, &block))
        return DIRECTORY_CANCELLED;
    if (block->protectPhoneBook == PROTECT_BOOK_ONLY) {
        directory_phone_book(window);
        return DIRECTORY_CANCELLED;
    }
    char before[SETTINGS_TEXT_MAX];
    std::snprintf(before, sizeof before, "%s", block->currentEntry);
    PhoneDir d = {window, tty, block, nullptr, nullptr};
    int result = DialogBoxParam((HINSTANCE)block->languageLibrary, DIR_TEMPLATE, window, PHONEDIRDLG, (LPARAM)&d);
    if (result < 0)
        return DIRECTORY_CANCELLED;
    if (std::strcmp(before, block->currentEntry) != 0) {
        directory_routes()->applyDisplay(window);
        loadButtonBar(window, BUTTON_BAR_RELOAD);
        // The new entry may want the typing line, and pane 4 its kind.
        bars_remake_status_bar(window);
        relayout(window);
    } else if (result != DIRECTORY_CANCELLED) {
        settings_load_entry(block, GetSystemMetrics(SM_CXSCREEN), tty->dpi_y > 0 ? tty->dpi_y : 96);
        directory_routes()->applyDisplay(window);
    }
    if (!dir_connected(tty))
        directory_routes()->setTitle(window);
    return result;
}
