// The RESOLVE, FINGER and WHO dialogs and the finger client behind them.
#include "net/tools.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "directory/settings.h"
#include "net/connection_internal.h"
#include "shell.h"

namespace {

const char kSection[] = "TERM";
// With indexes 0 to 98 the keys run from Finger00 to Finger98, so the number always has two
// digits.
const char kHistoryKey[] = "Finger%.2d";
const char kResultFace[] = "qrx_oem";
const char kDottedForm[] = "%d.%d.%d.%d";
const char kRequestEnd[] = "\r\n";
enum { kFieldMax = 255 };

// The finger server's port: 79 unless a test runs its own server.
struct FingerPort {
    int port = FINGER_PORT;
};
FingerPort fingerPort;

// What a dialog needs while it runs. The record lives on the stack of runDialog and the window
// holds just a pointer to it, so it must not be used after the dialog has ended. The record owns
// resultFont; null means there is nothing to delete.
struct DialogRecord {
    TtyInfo *tty;
    HFONT resultFont;
};

DialogRecord *recordOf(HWND dialog) { return reinterpret_cast<DialogRecord *>(GetWindowLong(dialog, DWL_USER)); }

// The dialog's own status line, from the language library.
void setStatus(HWND dialog, TtyInfo *tty, int id)
{
    // The text starts empty, so id 0 clears the line, and so does a missing settings block or
    // language library.
    char text[256] = "";
    SettingsBlock *settings = net_settings(tty);
    if (id && settings && settings->languageLibrary)
        LoadString(reinterpret_cast<HINSTANCE>(settings->languageLibrary), (UINT)id, text, sizeof text);
    SetDlgItemText(dialog, IDC_NET_STATUS, text);
}

void formatDotted(const void *address, char *out, int size)
{
    const BYTE *a = static_cast<const BYTE *>(address);
    snprintf(out, (size_t)size, kDottedForm, a[0], a[1], a[2], a[3]);
}

bool isDotted(const char *text)
{
    const SocketTable *t = net_table();
    return t && text && *text && t->inet_addr(text) != INADDR_NONE;
}

void copyText(HWND owner, const char *text)
{
    // An empty text returns before the clipboard is opened, so the former contents stay.
    size_t n = strlen(text);
    if (n == 0 || !OpenClipboard(owner))
        return;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n + 1);
    if (block) {
        memcpy(GlobalLock(block), text, n + 1);
        GlobalUnlock(block);
        // Once SetClipboardData succeeds the system owns the block and it must not be freed here.
        // Only a refused block is still ours.
        if (!SetClipboardData(CF_TEXT, block))
            GlobalFree(block);
    }
    CloseClipboard();
}

bool pasteText(HWND owner, char *out, int size)
{
    out[0] = 0;
    if (!OpenClipboard(owner))
        return false;
    HANDLE block = GetClipboardData(CF_TEXT);
    const char *text = block ? static_cast<const char *>(GlobalLock(block)) : nullptr;
    if (text) {
        // The block belongs to the clipboard, so its text is copied out before the clipboard is
        // closed. Longer text is cut to size - 1 characters, and an empty result counts as nothing
        // pasted.
        snprintf(out, (size_t)size, "%s", text);
        GlobalUnlock(block);
    }
    CloseClipboard();
    return out[0] != 0;
}

// ---- RESOLVE -----------------------------------------------------------

void resolveInit(HWND dialog, TtyInfo *tty)
{
    SettingsBlock *settings = net_settings(tty);
    // The phone text is proposed when it is a host name. When it is empty or already a dotted
    // address, the current entry's name is shown instead. The settings can be used unchecked
    // because runDialog opens no dialog without them.
    const char *name = settings->phone;
    if (!*name || isDotted(name))
        name = settings->currentEntry;
    SetDlgItemText(dialog, IDC_NET_NAME, name);
    SetFocus(GetDlgItem(dialog, IDC_NET_ADDRESS));
}

void resolveLookUp(HWND dialog, TtyInfo *tty)
{
    char address[kFieldMax + 1] = "";
    char name[kFieldMax + 1] = "";
    GetDlgItemText(dialog, IDC_NET_ADDRESS, address, sizeof address);
    GetDlgItemText(dialog, IDC_NET_NAME, name, sizeof name);
    // The dotted input is the host name field when that holds an address,
    // else the address field; the name is what is left.
    char dotted[kFieldMax + 1];
    char lookupName[NET_NAME_MAX];
    if (isDotted(name)) {
        snprintf(dotted, sizeof dotted, "%s", name);
        lookupName[0] = 0;
    } else {
        snprintf(dotted, sizeof dotted, "%s", address);
        snprintf(lookupName, sizeof lookupName, "%s", name);
    }
    // This decides what the name field shows after a successful lookup: with no address given the
    // typed name is put back, otherwise the field takes what resolveHost left in reverse.
    const bool addressWasEmpty = address[0] == 0;
    if (!*dotted && !*lookupName)
        return;
    sockaddr_in found;
    memset(&found, 0, sizeof found);
    char reverse[NET_NAME_MAX] = "";
    if (resolveHost(tty, &found, lookupName, dotted, reverse, 1)) {
        char text[32];
        formatDotted(&found.sin_addr, text, sizeof text);
        SetDlgItemText(dialog, IDC_NET_ADDRESS, text);
        SetDlgItemText(dialog, IDC_NET_NAME, addressWasEmpty ? name : reverse);
    }
    SetFocus(GetDlgItem(dialog, IDC_NET_ADDRESS));
}

BOOL CALLBACK RESOLVEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const int kCleared[] = {IDC_NET_ADDRESS, IDC_NET_NAME, IDC_NET_INFO1, IDC_NET_INFO2, IDC_NET_STATUS};
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLong(dialog, DWL_USER, lParam);
        resolveInit(dialog, recordOf(dialog)->tty);
        // FALSE tells the dialog manager that the focus has been set already; with TRUE it would
        // move it to its own default control.
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            resolveLookUp(dialog, recordOf(dialog)->tty);
            return TRUE;
        case IDC_NET_CLEAR:
            for (int id : kCleared)
                SetDlgItemText(dialog, id, "");
            // The lookup can leave text in the main window's status line too, so clearing covers
            // the parent as well as the five items.
            net_status_clear(GetParent(dialog));
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// ---- WHO ----------------------------------------------------------------

BOOL CALLBACK MYIPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    char text[NET_NAME_MAX];
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLong(dialog, DWL_USER, lParam);
        char name[NET_NAME_MAX] = "";
        char address[NET_NAME_MAX] = "";
        ownNameAndAddress(recordOf(dialog)->tty, name, address);
        SetDlgItemText(dialog, IDC_NET_ADDRESS, address);
        SetDlgItemText(dialog, IDC_NET_NAME, name);
        SetFocus(GetDlgItem(dialog, IDC_NET_ADDRESS));
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_WHO_COPY_NAME:
        case IDC_WHO_COPY_ADDRESS:
            // The text is read back from the item, so the clipboard gets exactly what the dialog
            // shows.
            GetDlgItemText(dialog, LOWORD(wParam) == IDC_WHO_COPY_NAME ? IDC_NET_NAME : IDC_NET_ADDRESS, text,
                           sizeof text);
            copyText(dialog, text);
            return TRUE;
        case IDCANCEL:
        case IDOK:
            // There is nothing to confirm in this dialog, so OK and Cancel end it with the same
            // result.
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// ---- FINGER -------------------------------------------------------------

void fingerInit(HWND dialog, DialogRecord *record)
{
    // The result font takes its height and weight from the dialog's own font and changes only face
    // and pitch. If the dialog reports no font, the zeroed fields let Windows choose a default
    // size.
    HFONT font = reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
    LOGFONT lf;
    memset(&lf, 0, sizeof lf);
    if (font)
        GetObject(font, sizeof lf, &lf);
    snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", kResultFace);
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    record->resultFont = CreateFontIndirect(&lf);
    if (record->resultFont)
        SendDlgItemMessage(dialog, IDC_FINGER_RESULT, WM_SETFONT, reinterpret_cast<WPARAM>(record->resultFont), 0);
    SettingsBlock *settings = net_settings(record->tty);
    for (int i = 0; i < FINGER_HISTORY_MAX; i++) {
        char key[16];
        char value[NET_NAME_MAX];
        snprintf(key, sizeof key, kHistoryKey, i);
        // Loading stops at the first missing key, so the numbers must have no gap: with Finger00,
        // Finger01 and Finger03 present, only the first two reach the list.
        if (!settings_key_present(kSection, key, settings->settingsFile))
            break;
        GetPrivateProfileString(kSection, key, "", value, sizeof value, settings->settingsFile);
        SendDlgItemMessage(dialog, IDC_NET_NAME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value));
    }
    SendDlgItemMessage(dialog, IDC_NET_NAME, CB_SETCURSEL, 0, 0);
    SetFocus(GetDlgItem(dialog, IDC_NET_NAME));
}

// Cancel: the list goes back under the numbered keys; keys past its end
// keep what they had.
void fingerSaveHistory(HWND dialog, DialogRecord *record)
{
    SettingsBlock *settings = net_settings(record->tty);
    int count = (int)SendDlgItemMessage(dialog, IDC_NET_NAME, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count && i < FINGER_HISTORY_MAX; i++) {
        char key[16];
        char value[NET_NAME_MAX] = "";
        snprintf(key, sizeof key, kHistoryKey, i);
        // CB_GETLBTEXT takes no buffer size, so the length has to be checked first. The length
        // leaves out the final zero, hence an item of exactly sizeof value characters is already
        // too long. A skipped item leaves its key as it was.
        if (SendDlgItemMessage(dialog, IDC_NET_NAME, CB_GETLBTEXTLEN, i, 0) >= (LRESULT)sizeof value)
            continue;
        SendDlgItemMessage(dialog, IDC_NET_NAME, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(value));
        settings_write(settings, kSection, key, value, settings->settingsFile);
    }
}

void fingerCopy(HWND dialog)
{
    HWND result = GetDlgItem(dialog, IDC_FINGER_RESULT);
    // EM_GETSEL packs both positions into 16 bits each. That is enough for what finger puts here,
    // which stays below 32000 characters. The end is the position after the last selected
    // character.
    DWORD selection = (DWORD)SendMessage(result, EM_GETSEL, 0, 0);
    int from = LOWORD(selection), to = HIWORD(selection);
    int length = GetWindowTextLength(result);
    if (to <= from || length <= 0)
        return;
    char *text = static_cast<char *>(calloc(1, (size_t)length + 1));
    if (!text)
        return;
    GetWindowText(result, text, length + 1);
    if (to > length)
        to = length;
    // Cutting the copy at the end and starting at the beginning gives the selection: from 3 to 7
    // copies the four characters 3 to 6.
    text[to] = 0;
    copyText(dialog, text + from);
    free(text);
}

void fingerAddText(HWND dialog, const char *text)
{
    if (!*text)
        return;
    // A sorted list may put the text anywhere, so the returned index is the one to select. Errors
    // are negative and leave the selection alone. CB_ADDSTRING doesn't look for duplicates, so the
    // same text can be added twice.
    LRESULT at = SendDlgItemMessage(dialog, IDC_NET_NAME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0)
        SendDlgItemMessage(dialog, IDC_NET_NAME, CB_SETCURSEL, (WPARAM)at, 0);
}

BOOL fingerCommand(HWND dialog, int id)
{
    DialogRecord *record = recordOf(dialog);
    char text[NET_NAME_MAX] = "";
    switch (id) {
    case IDOK:
        // Stop passes 1 to the same function, so it is set back to 0 before a new query begins.
        cancelNetworkWait(0);
        GetDlgItemText(dialog, IDC_NET_NAME, text, sizeof text);
        if (text[0])
            fingerQuery(dialog, record->tty, text);
        return TRUE;
    case IDC_FINGER_STOP:
        cancelNetworkWait(1);
        return TRUE;
    case IDC_FINGER_COPY:
        fingerCopy(dialog);
        return TRUE;
    case IDC_FINGER_PASTE:
        if (pasteText(dialog, text, sizeof text))
            fingerAddText(dialog, text);
        return TRUE;
    case IDC_FINGER_ADD:
        GetDlgItemText(dialog, IDC_NET_NAME, text, sizeof text);
        fingerAddText(dialog, text);
        return TRUE;
    case IDC_FINGER_REMOVE: {
        GetDlgItemText(dialog, IDC_NET_NAME, text, sizeof text);
        // The start index -1 makes the search cover the whole list from its first item.
        LRESULT at = SendDlgItemMessage(dialog, IDC_NET_NAME, CB_FINDSTRINGEXACT, (WPARAM)-1,
                                        reinterpret_cast<LPARAM>(text));
        // FINDSTRINGEXACT ignores case; the item must match exactly.
        char item[NET_NAME_MAX] = "";
        if (at >= 0 && SendDlgItemMessage(dialog, IDC_NET_NAME, CB_GETLBTEXTLEN, (WPARAM)at, 0) < (LRESULT)sizeof item) {
            SendDlgItemMessage(dialog, IDC_NET_NAME, CB_GETLBTEXT, (WPARAM)at, reinterpret_cast<LPARAM>(item));
            if (strcmp(item, text) == 0)
                SendDlgItemMessage(dialog, IDC_NET_NAME, CB_DELETESTRING, (WPARAM)at, 0);
        }
        return TRUE;
    }
    case IDCANCEL:
        // The history must be saved before EndDialog, while the combo box still exists. The font
        // is taken from the control before it is deleted, and the null keeps runDialog from
        // deleting it a second time.
        fingerSaveHistory(dialog, record);
        if (record->resultFont) {
            SendDlgItemMessage(dialog, IDC_FINGER_RESULT, WM_SETFONT, 0, 0);
            DeleteObject(record->resultFont);
            record->resultFont = nullptr;
        }
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CALLBACK FINGERDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLong(dialog, DWL_USER, lParam);
        fingerInit(dialog, recordOf(dialog));
        return FALSE;
    case WM_COMMAND:
        return fingerCommand(dialog, LOWORD(wParam));
    default:
        return FALSE;
    }
}

int runDialog(HWND window, TtyInfo *tty, const char *name, DLGPROC procedure)
{
    SettingsBlock *settings = net_settings(tty);
    if (!settings)
        return 0;
    DialogRecord record = {tty, nullptr};
    // DialogBoxParam returns only after the dialog has ended, so the local record outlives each
    // use through the window. The address passed here arrives as lParam of WM_INITDIALOG.
    int result = DialogBoxParam(reinterpret_cast<HINSTANCE>(settings->languageLibrary), name, window, procedure,
                                reinterpret_cast<LPARAM>(&record));
    // Covers a dialog that ended without passing through the Cancel branch of FINGER; RESOLVE and
    // WHO never set a font.
    if (record.resultFont)
        DeleteObject(record.resultFont);
    return result;
}

// Appends a piece with every LF made CR LF; returns the bytes added.
int appendPiece(char *block, int at, const BYTE *piece, int n)
{
    // An edit control breaks lines only at CR LF, hence the conversion. The block needs room for
    // at + 2 * n + 1 bytes, since each byte may be an LF. "a", LF, "b" adds 4 bytes for 3.
    int added = 0;
    for (int i = 0; i < n; i++) {
        if (piece[i] == '\n')
            block[at + added++] = '\r';
        block[at + added++] = (char)piece[i];
    }
    block[at + added] = 0;
    return added;
}

}  // namespace

// Negative numbers restore the default as well. The port is read when finger connects, so a change
// applies from the next query on.
void net_set_finger_port(int port) { fingerPort.port = port > 0 ? port : FINGER_PORT; }

// This dialog opens even without a socket table, so the history can be edited offline; fingerQuery
// prepares the network when a query is made.
int net_show_finger(HWND window, TtyInfo *tty) { return runDialog(window, tty, "FINGER", FINGERDLGPROC); }

int net_show_resolve(HWND window, TtyInfo *tty)
{
    // The preparation comes before the check for the table, and without a table no dialog appears
    // and the result is 0.
    net_prepare_tty(tty);
    if (!net_table())
        return 0;
    return runDialog(window, tty, "RESOLVE", RESOLVEDLGPROC);
}

int net_show_who(HWND window, TtyInfo *tty)
{
    net_prepare_tty(tty);
    if (!net_table())
        return 0;
    return runDialog(window, tty, "WHO", MYIPDLGPROC);
}

void ownNameAndAddress(TtyInfo *tty, char *name, char *address)
{
    const SocketTable *t = net_table();
    name[0] = 0;
    address[0] = 0;
    if (!t)
        return;
    sockaddr_in own;
    int length = sizeof own;
    memset(&own, 0, sizeof own);
    // On an open connection the socket itself tells which address is in use, which matters on a
    // machine with several. The name then comes from a reverse lookup and may stay empty while the
    // address is set.
    if (net_is_open(tty) && t->getsockname(tty->telnet_socket, reinterpret_cast<sockaddr *>(&own), &length) == 0) {
        formatDotted(&own.sin_addr, address, NET_NAME_MAX);
        const hostent *entry = t->gethostbyaddr(reinterpret_cast<const char *>(&own.sin_addr), 4, AF_INET);
        if (entry && entry->h_name)
            snprintf(name, NET_NAME_MAX, "%s", entry->h_name);
        return;
    }
    if (t->gethostname(name, kFieldMax) != 0) {
        name[0] = 0;
        return;
    }
    // Without a usable connection the machine's own name is looked up and the first address of the
    // list is taken, even if there are more.
    const hostent *entry = t->gethostbyname(name);
    if (entry && entry->h_addr_list[0])
        formatDotted(entry->h_addr_list[0], address, NET_NAME_MAX);
}

int fingerQuery(HWND dialog, TtyInfo *tty, const char *query)
{
    const char *at = strchr(query, '@');
    if (!at) {
        setStatus(dialog, tty, STATUS_FINGER_FORM);
        return 0;
    }
    char user[NET_NAME_MAX];
    char host[NET_NAME_MAX];
    // The first @ divides the query: "bob@alpha" gives user "bob" and host "alpha". "@alpha" is
    // accepted too and sends an empty user, which in the finger protocol asks for the list of
    // users.
    snprintf(user, sizeof user, "%.*s", (int)(at - query), query);
    snprintf(host, sizeof host, "%s", at + 1);
    if (!net_is_open(tty)) {
        net_prepare_tty(tty);
        if (!net_table())
            return 0;
    }
    setStatus(dialog, tty, STATUS_FINGER_QUERYING);
    // The result isn't passed on: 1 means the query was tried, and a failure shows only in the
    // dialog's status line.
    finger(tty, dialog, user, host);
    return 1;
}

int finger(TtyInfo *tty, HWND dialog, const char *user, const char *host)
{
    const SocketTable *t = net_table();
    if (!t)
        return -2;
    sockaddr_in to;
    memset(&to, 0, sizeof to);
    char name[NET_NAME_MAX];
    snprintf(name, sizeof name, "%s", host);
    const bool dotted = isDotted(host);
    if (!resolveHost(tty, &to, dotted ? nullptr : name, dotted ? host : "", nullptr, 0)) {
        setStatus(dialog, tty, STATUS_FINGER_NO_HOST);
        return -1;
    }
    // The query has its own socket, separate from the terminal connection. From here on each way
    // out must close it.
    SOCKET s = t->socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) {
        setStatus(dialog, tty, STATUS_FINGER_NO_SOCKET);
        return -2;
    }
    to.sin_port = net_from_host16(uint16_t(fingerPort.port));
    if (connectWithTimeout(tty, s, &to, sizeof to) != 1) {
        net_status_clear(GetParent(dialog));
        setStatus(dialog, tty, STATUS_FINGER_FAILED);
        t->closesocket(s);
        return -3;
    }
    // A user from fingerQuery has at most NET_NAME_MAX - 1 characters, so with CR LF and the final
    // zero it takes NET_NAME_MAX + 2 bytes and fits.
    char request[NET_NAME_MAX + 3];
    int length = snprintf(request, sizeof request, "%s%s", user, kRequestEnd);
    // The zeroed block is an empty string from the start, which the strlen before the first append
    // relies on.
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, FINGER_RESULT_SIZE);
    char *block = handle ? static_cast<char *>(GlobalLock(handle)) : nullptr;
    if (!block) {
        if (handle)
            GlobalFree(handle);
        setStatus(dialog, tty, MSG_NO_MEMORY);
        t->closesocket(s);
        return -4;
    }
    int total = 0;
    if (netSendAll(s, reinterpret_cast<const BYTE *>(request), length, NET_SEND_SECONDS) < length) {
        setStatus(dialog, tty, STATUS_FINGER_NOT_SENT);
    } else {
        BYTE piece[FINGER_PIECE];
        int n;
        // Zero or a negative count ends the loop, and what has arrived until then is still shown.
        while ((n = netReceive(s, piece, sizeof piece, NET_SEND_SECONDS)) > 0) {
            total += n;
            setStatus(dialog, tty, STATUS_FINGER_RECEIVING);
            int added = appendPiece(block, (int)strlen(block), piece, n);
            // Together with the n added above, total grows by the converted length: 100 bytes with
            // 4 LFs add 100 and then 4, so 104.
            total += added - n;
            // The check comes after the append, so the gap up to the block size must hold one more
            // piece. At worst 31400 + 2 * 254 + 1 = 31909 bytes are used of 32000. Raising the
            // limit or the piece size must keep this sum within the block.
            if (total > FINGER_RESULT_LIMIT) {
                setStatus(dialog, tty, STATUS_FINGER_TOO_LONG);
                break;
            }
        }
        // When nothing arrived, the previous answer stays in the result item.
        if (total != 0)
            SetDlgItemText(dialog, IDC_FINGER_RESULT, block);
        // Id 0 clears the receiving message after a complete answer, while an answer over the
        // limit keeps its "too long" status.
        if (total < FINGER_RESULT_LIMIT)
            setStatus(dialog, tty, 0);
    }
    // The block can go now, because SetDlgItemText has given the control its own copy of the text.
    GlobalUnlock(handle);
    GlobalFree(handle);
    t->closesocket(s);
    return total;
}
