// The password dialog: the lines of the password file, edited in memory and
// written whole on OK.
#include "app.h"
#include "passwd.h"

#include <cerrno>
#include <vector>

#include <sys/stat.h>

namespace ferrix {

namespace {

enum { kList = 25020, kName = 25021, kPassword = 25022, kChange = 25023, kAdd = 25024, kRemove = 25025 };
const char kTemplate[] = "FTPDNETPASS";
constexpr int kNameLimit = 8;
// Hashed passwords need not fit the old eight characters.
constexpr int kPasswordLimit = 64;
constexpr int kFieldSize = 80;
const int kTabStops[] = {40};

struct State {
    App *app;
    std::vector<PasswordLine> lines;
    bool changed = false;
};

State *state(HWND dlg) { return reinterpret_cast<State *>(GetWindowLong(dlg, DWL_USER)); }

std::string item_text(HWND dlg, int id)
{
    char buf[kFieldSize];
    GetDlgItemText(dlg, id, buf, sizeof buf);
    return buf;
}

void fill_list(HWND dlg, const State &s)
{
    HWND list = GetDlgItem(dlg, kList);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const PasswordLine &l : s.lines) {
        std::string shown = l.name + "\t\t" + l.stored;
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
}

int selected(HWND dlg)
{
    LRESULT at = SendDlgItemMessage(dlg, kList, LB_GETCURSEL, 0, 0);
    return at == LB_ERR ? -1 : static_cast<int>(at);
}

// Adds the typed name and password; a line of that name is replaced, since
// only the first line of a name is ever checked.
bool add(HWND dlg, State &s)
{
    std::string name = item_text(dlg, kName), password = item_text(dlg, kPassword);
    if (name.empty() || password.empty() || !valid_user_name(name)) {
        message_box(kTxtNameAndPassword, std::string(), MB_ICONEXCLAMATION);
        return false;
    }
    std::string hash = hash_password(password);
    if (hash.empty()) {
        message_box(kTxtPasswordWrite, s.app->settings.passwordFile, MB_ICONEXCLAMATION);
        return false;
    }
    std::vector<PasswordLine> kept;
    for (const PasswordLine &l : s.lines)
        if (!(l.hasColon && l.name == name))
            kept.push_back(l);
    kept.push_back({name, hash, true});
    s.lines = kept;
    s.changed = true;
    SetDlgItemText(dlg, kPassword, "");
    fill_list(dlg, s);
    return true;
}

void remove_selected(HWND dlg, State &s)
{
    int at = selected(dlg);
    if (at < 0 || at >= static_cast<int>(s.lines.size()))
        return;
    s.lines.erase(s.lines.begin() + at);
    s.changed = true;
    fill_list(dlg, s);
}

void on_select(HWND dlg, const State &s)
{
    int at = selected(dlg);
    if (at >= 0 && at < static_cast<int>(s.lines.size()))
        SetDlgItemText(dlg, kName, s.lines[static_cast<size_t>(at)].name.c_str());
}

bool on_ok(State &s)
{
    if (!s.changed)
        return true;
    if (!write_password_file(s.app->settings.passwordFile, s.lines)) {
        message_box(kTxtPasswordWrite, s.app->settings.passwordFile, MB_ICONEXCLAMATION);
        return false; // the dialog stays, nothing typed is lost
    }
    return true;
}

BOOL on_command(HWND dlg, State &s, int id, int code)
{
    switch (id) {
    case kList:
        if (code == LBN_SELCHANGE)
            on_select(dlg, s);
        return TRUE;
    case kAdd:
        add(dlg, s);
        return TRUE;
    case kChange:
        if (selected(dlg) >= 0 && !item_text(dlg, kName).empty() && !item_text(dlg, kPassword).empty()) {
            std::vector<PasswordLine> before = s.lines;
            remove_selected(dlg, s);
            if (!add(dlg, s)) {
                s.lines = before;
                fill_list(dlg, s);
            }
        } else {
            message_box(kTxtNameAndPassword, std::string(), MB_ICONEXCLAMATION);
        }
        return TRUE;
    case kRemove:
        remove_selected(dlg, s);
        return TRUE;
    case IDOK:
        if (on_ok(s))
            EndDialog(dlg, IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CALLBACK passwords_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_INITDIALOG) {
        SetWindowLong(dlg, DWL_USER, lp);
        State &s = *reinterpret_cast<State *>(lp);
        SendDlgItemMessage(dlg, kName, EM_LIMITTEXT, kNameLimit, 0);
        SendDlgItemMessage(dlg, kPassword, EM_LIMITTEXT, kPasswordLimit, 0);
        SendDlgItemMessage(dlg, kList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(kTabStops));
        fill_list(dlg, s);
        return TRUE;
    }
    State *s = state(dlg);
    if (msg == WM_COMMAND && s)
        return on_command(dlg, *s, LOWORD(wp), HIWORD(lp));
    return FALSE;
}

} // namespace

void passwords_dialog(App &a)
{
    const std::string &file = a.settings.passwordFile;
    if (file.empty()) {
        message_box(kTxtNoPasswordFile, std::string(), MB_ICONEXCLAMATION);
        return;
    }
    State s;
    s.app = &a;
    // A file that does not exist yet is an empty one: the dialog makes it.
    struct stat st;
    bool exists = stat(file.c_str(), &st) == 0 || errno != ENOENT;
    if (exists && !read_password_file(file, s.lines)) {
        message_box(kTxtPasswordOpen, file, MB_ICONEXCLAMATION);
        return;
    }
    DialogBoxParam(a.strings, kTemplate, a.window, passwords_proc, reinterpret_cast<LPARAM>(&s));
}

} // namespace ferrix
