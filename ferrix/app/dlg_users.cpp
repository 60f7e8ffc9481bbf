// The users dialog: the entries of [FTP Users], each a read and a write root.
#include "app.h"
#include "users.h"

#include <vector>

namespace ferrix {

namespace {

enum { kList = 25040, kRead = 25041, kWrite = 25042, kName = 25043, kSave = 25044, kDelete = 25045 };
const char kTemplate[] = "FTPDSECURITY";
const char kSection[] = "FTP Users";
const char kNotFound[] = "not found";
constexpr int kNamesSize = 8196;
constexpr int kValueSize = 1040;

std::vector<std::string> user_names(const std::string &file)
{
    std::vector<char> buf(kNamesSize);
    int n = GetPrivateProfileString(kSection, nullptr, "", buf.data(), kNamesSize, file.c_str());
    std::vector<std::string> names;
    for (int i = 0; i < n;) {
        std::string name(buf.data() + i);
        if (name.empty())
            break;
        names.push_back(name);
        i += static_cast<int>(name.size()) + 1;
    }
    return names;
}

std::string item_text(HWND dlg, int id)
{
    char buf[kValueSize];
    GetDlgItemText(dlg, id, buf, sizeof buf);
    std::string s = buf;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(0, 1);
    return s;
}

void fill_list(HWND dlg, const App &a, const std::string &select)
{
    HWND list = GetDlgItem(dlg, kList);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const std::string &n : user_names(a.settings.iniFile))
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
    LRESULT at = select.empty() ? 0
                                : SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(select.c_str()));
    SendMessage(list, LB_SETCURSEL, at == LB_ERR ? 0 : at, 0);
}

void show_selected(HWND dlg, App &a)
{
    HWND list = GetDlgItem(dlg, kList);
    LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (at == LB_ERR)
        return;
    char name[kValueSize];
    if (SendMessage(list, LB_GETTEXTLEN, at, 0) >= kValueSize)
        return;
    SendMessage(list, LB_GETTEXT, at, reinterpret_cast<LPARAM>(name));
    char value[kValueSize];
    GetPrivateProfileString(kSection, name, kNotFound, value, sizeof value, a.settings.iniFile.c_str());
    std::string v = value, read, write;
    if (v == kNotFound) {
        read = write = download_directory(a.engine);
    } else {
        size_t comma = v.find(',');
        read = v.substr(0, comma);
        write = comma == std::string::npos ? std::string() : v.substr(comma + 1);
    }
    SetDlgItemText(dlg, kName, name);
    SetDlgItemText(dlg, kRead, read.c_str());
    SetDlgItemText(dlg, kWrite, write.c_str());
}

// A name or a read root the entry could not hold whole is refused: a comma
// in the read root would move the split, a name with "=" or a line break
// would make another key.
bool fits(const std::string &name, const std::string &read, const std::string &write)
{
    if (name.empty() || name.find_first_of("=[]\r\n") != std::string::npos)
        return false;
    return read.find_first_of(",\r\n") == std::string::npos && write.find_first_of("\r\n") == std::string::npos;
}

void save(HWND dlg, App &a)
{
    std::string name = item_text(dlg, kName);
    std::string read = item_text(dlg, kRead), write = item_text(dlg, kWrite);
    std::string download = download_directory(a.engine);
    if (read.empty())
        read = download;
    if (write.empty())
        write = download;
    std::string entry = read + "," + write;
    if (!fits(name, read, write) ||
        !WritePrivateProfileString(kSection, name.c_str(), entry.c_str(), a.settings.iniFile.c_str())) {
        message_box(kTxtUserWrite, name, MB_ICONEXCLAMATION);
        return;
    }
    fill_list(dlg, a, name);
}

void remove_entry(HWND dlg, App &a)
{
    std::string name = item_text(dlg, kName);
    if (name.empty())
        return;
    if (!WritePrivateProfileString(kSection, name.c_str(), nullptr, a.settings.iniFile.c_str())) {
        message_box(kTxtUserWrite, name, MB_ICONEXCLAMATION);
        return;
    }
    fill_list(dlg, a, std::string());
    show_selected(dlg, a);
}

BOOL CALLBACK users_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    App &a = app();
    switch (msg) {
    case WM_INITDIALOG:
        fill_list(dlg, a, std::string());
        show_selected(dlg, a);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case kList:
            if (HIWORD(lp) == LBN_SELCHANGE)
                show_selected(dlg, a);
            return TRUE;
        case kSave:
            save(dlg, a);
            return TRUE;
        case kDelete:
            remove_entry(dlg, a);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            EndDialog(dlg, LOWORD(wp)); // changes are written already
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

} // namespace

void users_dialog(App &a) { DialogBox(a.strings, kTemplate, a.window, users_proc); }

} // namespace ferrix
