// The Open and Save As dialogs' procedure: the controls filled from the
// caller's record, the user's moves between directories and file types, and
// what OK accepts.
#include "commdlg_file_internal.h"
#include "commdlg_internal.h"

#include <climits>
#include <cstring>

namespace {

constexpr int RESULT_CANCEL = 0;
constexpr int RESULT_OK = 1;
// What a hook's own command carries to end the dialog with success
// (Windows: a hook posts IDOK, or IDABORT with the result in lParam).
constexpr LPARAM HOOK_END_SUCCESS = 1;
constexpr size_t NAME_LIMIT = NAME_MAX;
constexpr int TEXT_LIMIT = PATH_MAX;

FileDialog *fd_of(HWND dlg) { return static_cast<FileDialog *>(cd_data(dlg)); }

std::string dlg_text(HWND dlg, int id)
{
    HWND c = GetDlgItem(dlg, id);
    if (!c)
        return "";
    int n = GetWindowTextLength(c);
    std::string s(size_t(n) + 1, '\0');
    GetWindowText(c, s.data(), n + 1);
    s.resize(strlen(s.c_str()));
    return s;
}

std::string list_text(HWND list, int i)
{
    LRESULT n = SendMessage(list, LB_GETTEXTLEN, WPARAM(i), 0);
    if (n < 0)
        return "";
    std::string s(size_t(n) + 1, '\0');
    SendMessage(list, LB_GETTEXT, WPARAM(i), (LPARAM)s.data());
    s.resize(strlen(s.c_str()));
    return s;
}

int say(HWND dlg, const std::string &text, UINT type)
{
    char title[256] = "";
    GetWindowText(dlg, title, sizeof title);
    return MessageBox(dlg, text.c_str(), title, type);
}

void focus_name(HWND dlg)
{
    if (HWND e = GetDlgItem(dlg, edt1))
        SendMessage(dlg, WM_NEXTDLGCTL, (WPARAM)e, TRUE);
}

bool change_dir(HWND dlg, FileDialog *d, const std::string &path)
{
    std::vector<std::string> files, subdirs;
    if (!fd_is_directory(path) || !fd_list(path, d->pattern, &files, &subdirs)) {
        say(dlg, path + "\nThis folder cannot be opened.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    d->dir = path;
    fd_fill_lists(dlg, d);
    return true;
}

// ---- Start ------------------------------------------------------------------

std::string bounded(LPCSTR s, DWORD max)
{
    if (!s)
        return "";
    return std::string(s, strnlen(s, max));
}

void init_filters(HWND dlg, FileDialog *d)
{
    OPENFILENAME *o = d->ofn;
    d->filters = fd_parse_filters(o->lpstrFilter);
    FileFilter custom;
    if (o->lpstrCustomFilter && o->nMaxCustFilter > 0) {
        std::vector<FileFilter> c = fd_parse_filters(o->lpstrCustomFilter);
        if (!c.empty())
            custom = c.front();
    }
    HWND types = GetDlgItem(dlg, cmb1);
    for (const FileFilter &f : d->filters)
        SendMessage(types, CB_ADDSTRING, 0, (LPARAM)f.description.c_str());
    size_t index = o->nFilterIndex;
    if (index == 0 && !custom.patterns.empty()) {
        d->pattern = custom.patterns;
    } else if (!d->filters.empty()) {
        if (index < 1 || index > d->filters.size())
            index = 1;
        d->pattern = d->filters[index - 1].patterns;
        SendMessage(types, CB_SETCURSEL, index - 1, 0);
    } else {
        d->pattern = "*.*";
    }
}

// The directory and name the dialog starts with: a directory in the name
// wins over the initial directory, as in Windows.
void init_place(FileDialog *d, std::string *name)
{
    OPENFILENAME *o = d->ofn;
    std::string cwd = fd_current_directory();
    std::string initial = bounded(o->lpstrInitialDir, PATH_MAX);
    d->dir = cwd;
    if (!initial.empty()) {
        std::string dir = fd_resolve(cwd, initial);
        if (fd_is_directory(dir))
            d->dir = dir;
    }
    std::string file = fd_trimmed(bounded(o->lpstrFile, o->nMaxFile));
    if (file.find('/') != std::string::npos) {
        std::string whole = fd_resolve(d->dir, file);
        std::string dir = fd_is_directory(whole) ? whole : fd_dir_part(whole);
        if (dir == whole) {
            d->dir = dir;
            file.clear();
        } else if (fd_is_directory(dir)) {
            d->dir = dir;
            file = fd_name_part(file);
        }
    }
    if (!file.empty() && fd_has_wildcard(file) && file.find('/') == std::string::npos)
        d->pattern = file;
    *name = file.empty() ? d->pattern : file;
}

void init_places(HWND dlg, FileDialog *d)
{
    d->places.push_back("/");
    if (const char *home = getenv("HOME"); home && home[0] == '/' && strcmp(home, "/") != 0 &&
                                           fd_is_directory(home))
        d->places.push_back(fd_resolve("/", home));
    HWND box = GetDlgItem(dlg, cmb2);
    for (size_t i = 0; i < d->places.size(); ++i) {
        int at = int(SendMessage(box, CB_ADDSTRING, 0, (LPARAM)d->places[i].c_str()));
        if (at >= 0)
            SendMessage(box, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
    }
}

BOOL init_dialog(HWND dlg, FileDialog *d)
{
    OPENFILENAME *o = d->ofn;
    if (o->lpstrTitle && *o->lpstrTitle)
        SetWindowText(dlg, o->lpstrTitle);
    else if (!(o->Flags & OFN_ENABLETEMPLATE))
        SetWindowText(dlg, d->save ? "Save As" : "Open");
    init_filters(dlg, d);
    std::string name;
    init_place(d, &name);
    if (HWND e = GetDlgItem(dlg, edt1)) {
        SendMessage(e, EM_LIMITTEXT, TEXT_LIMIT, 0);
        SetWindowText(e, name.c_str());
    }
    if (HWND ro = GetDlgItem(dlg, chx1)) {
        CheckDlgButton(dlg, chx1, (o->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
        if (o->Flags & OFN_HIDEREADONLY)
            ShowWindow(ro, SW_HIDE);
    }
    if (HWND help = GetDlgItem(dlg, pshHelp); help && !(o->Flags & OFN_SHOWHELP))
        ShowWindow(help, SW_HIDE);
    init_places(dlg, d);
    fd_fill_lists(dlg, d);
    return TRUE;
}

// ---- OK -----------------------------------------------------------------------

bool name_valid(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.size() <= NAME_LIMIT &&
           name.find('/') == std::string::npos;
}

std::string with_default_ext(const FileDialog *d, const std::string &name)
{
    LPCSTR ext = d->ofn->lpstrDefExt;
    if (!ext || !*ext || name.find('.') != std::string::npos)
        return name;
    return name + "." + ext;
}

// Whether one chosen path may be the answer; asks or refuses as the flags
// say.
bool accept_path(HWND dlg, FileDialog *d, const std::string &path)
{
    DWORD f = d->ofn->Flags;
    std::string name = fd_name_part(path);
    if (!(f & OFN_NOVALIDATE) && !name_valid(name)) {
        say(dlg, name + "\nThe file name is not valid.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    bool must_path = f & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
    if (must_path && !fd_is_directory(fd_dir_part(path))) {
        say(dlg, path + "\nThe folder does not exist.\nCheck the path and try again.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    bool exists = fd_exists(path);
    if (exists && fd_is_directory(path)) {
        say(dlg, path + "\nThis is a folder, not a file.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (exists && (f & OFN_NOREADONLYRETURN) && fd_write_protected(path)) {
        say(dlg, path + "\nThis file is write-protected.\nChoose another name.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!exists && (f & OFN_FILEMUSTEXIST)) {
        say(dlg, path + "\nThis file does not exist.\nCheck the name and try again.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!exists && (f & OFN_CREATEPROMPT) &&
        say(dlg, path + "\nThis file does not exist.\nDo you want to create it?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    if (exists && d->save && (f & OFN_OVERWRITEPROMPT) &&
        say(dlg, path + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return false;
    return true;
}

void finish(HWND dlg, FileDialog *d, const std::string &dir, std::vector<std::string> names)
{
    for (std::string &n : names) {
        n = with_default_ext(d, n);
        if (!accept_path(dlg, d, fd_join(dir, n))) {
            focus_name(dlg);
            return;
        }
    }
    OPENFILENAME *o = d->ofn;
    int type = int(SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0));
    if (type >= 0 && size_t(type) < d->filters.size())
        o->nFilterIndex = DWORD(type + 1);
    if (GetDlgItem(dlg, chx1)) {
        if (IsDlgButtonChecked(dlg, chx1))
            o->Flags |= OFN_READONLY;
        else
            o->Flags &= ~DWORD(OFN_READONLY);
    }
    if (!fd_write_result(d, dir, names)) {
        d->too_small = true;
        EndDialog(dlg, RESULT_CANCEL);
        return;
    }
    // The hook may still refuse the name it is shown.
    if (cd_call_hook(dlg, cd_messages().fileok, 0, (LPARAM)o)) {
        focus_name(dlg);
        return;
    }
    d->dir = dir;
    EndDialog(dlg, RESULT_OK);
}

std::vector<std::string> split_blanks(const std::string &s)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        size_t b = s.find_first_not_of(' ', i);
        if (b == std::string::npos)
            break;
        size_t e = s.find(' ', b);
        if (e == std::string::npos)
            e = s.size();
        out.push_back(s.substr(b, e - b));
        i = e;
    }
    return out;
}

std::vector<std::string> selected_files(HWND dlg)
{
    std::vector<std::string> out;
    HWND list = GetDlgItem(dlg, lst1);
    int n = list ? int(SendMessage(list, LB_GETCOUNT, 0, 0)) : 0;
    for (int i = 0; i < n; ++i)
        if (SendMessage(list, LB_GETSEL, WPARAM(i), 0) > 0)
            out.push_back(list_text(list, i));
    return out;
}

// A name with a pattern: the file list shows what matches, in the named
// directory when the text names one.
void apply_pattern(HWND dlg, FileDialog *d, const std::string &text)
{
    std::string dir = text.find('/') == std::string::npos ? d->dir : fd_dir_part(fd_resolve(d->dir, text));
    std::string old = d->pattern;
    d->pattern = fd_name_part(text);
    if (dir == d->dir) {
        fd_fill_lists(dlg, d);
    } else if (!change_dir(dlg, d, dir)) {
        d->pattern = old;
        return;
    }
    SetDlgItemText(dlg, edt1, d->pattern.c_str());
    focus_name(dlg);
}

void press_ok(HWND dlg, FileDialog *d)
{
    HWND focus = GetFocus();
    HWND dirs = GetDlgItem(dlg, lst2);
    if (dirs && focus == dirs) {
        int i = int(SendMessage(dirs, LB_GETCURSEL, 0, 0));
        if (i >= 0 && i != d->dir_item) {
            change_dir(dlg, d, fd_dir_of_item(d, dirs, i));
            return;
        }
    }
    std::string text = fd_trimmed(dlg_text(dlg, edt1));
    if (text.empty())
        return;
    if (d->multi) {
        std::vector<std::string> chosen = selected_files(dlg);
        if (!d->listed_selection.empty() && text == d->listed_selection && !chosen.empty()) {
            finish(dlg, d, d->dir, chosen);
            return;
        }
        std::vector<std::string> names = split_blanks(text);
        if (names.size() > 1) {
            for (const std::string &n : names)
                if (n.find('/') != std::string::npos || fd_has_wildcard(n)) {
                    say(dlg, n + "\nThe file name is not valid.", MB_OK | MB_ICONEXCLAMATION);
                    return;
                }
            finish(dlg, d, d->dir, names);
            return;
        }
    }
    if (fd_has_wildcard(fd_name_part(text))) {
        apply_pattern(dlg, d, text);
        return;
    }
    std::string path = fd_resolve(d->dir, text);
    if (fd_is_directory(path)) {
        if (change_dir(dlg, d, path)) {
            SetDlgItemText(dlg, edt1, d->pattern.c_str());
            focus_name(dlg);
        }
        return;
    }
    if (text.back() == '/') {
        say(dlg, path + "\nThe folder does not exist.\nCheck the path and try again.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    finish(dlg, d, fd_dir_part(path), {fd_name_part(path)});
}

// ---- Lists ----------------------------------------------------------------------

void files_selected(HWND dlg, FileDialog *d)
{
    HWND list = GetDlgItem(dlg, lst1);
    std::string text;
    if (d->multi) {
        for (const std::string &n : selected_files(dlg))
            text += (text.empty() ? "" : " ") + n;
    } else {
        int i = int(SendMessage(list, LB_GETCURSEL, 0, 0));
        if (i >= 0)
            text = list_text(list, i);
    }
    if (!text.empty()) {
        SetDlgItemText(dlg, edt1, text.c_str());
        d->listed_selection = text;
    }
    int cur = int(SendMessage(list, LB_GETCURSEL, 0, 0));
    cd_call_hook(dlg, cd_messages().lbselch, lst1, MAKELPARAM(cur, text.empty() ? CD_LBSELNOITEMS : CD_LBSELCHANGE));
}

void type_chosen(HWND dlg, FileDialog *d)
{
    int i = int(SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0));
    if (i < 0 || size_t(i) >= d->filters.size())
        return;
    d->pattern = d->filters[size_t(i)].patterns;
    std::string text = fd_trimmed(dlg_text(dlg, edt1));
    if (text.empty() || fd_has_wildcard(text))
        SetDlgItemText(dlg, edt1, d->pattern.c_str());
    fd_fill_lists(dlg, d);
}

void place_chosen(HWND dlg, FileDialog *d)
{
    HWND box = GetDlgItem(dlg, cmb2);
    int i = int(SendMessage(box, CB_GETCURSEL, 0, 0));
    if (i < 0)
        return;
    size_t place = size_t(SendMessage(box, CB_GETITEMDATA, WPARAM(i), 0));
    if (place < d->places.size() && d->places[place] != d->dir && !change_dir(dlg, d, d->places[place]))
        fd_fill_lists(dlg, d); // the box shows the directory that stays
}

BOOL command(HWND dlg, FileDialog *d, WPARAM wp, LPARAM lp)
{
    int id = LOWORD(wp);
    int code = HIWORD(lp);
    HWND from = LOWORD(lp) ? LayerWindowFromWord(LOWORD(lp)) : nullptr;
    switch (id) {
    case IDOK:
        if (lp == HOOK_END_SUCCESS && from != GetDlgItem(dlg, IDOK))
            EndDialog(dlg, RESULT_OK);
        else
            press_ok(dlg, d);
        return TRUE;
    case IDCANCEL: EndDialog(dlg, RESULT_CANCEL); return TRUE;
    case IDABORT: EndDialog(dlg, LOWORD(lp) ? RESULT_OK : RESULT_CANCEL); return TRUE;
    case pshHelp:
        if (d->ofn->hwndOwner)
            SendMessage(d->ofn->hwndOwner, cd_messages().help, (WPARAM)dlg, 0);
        return TRUE;
    case lst1:
        if (code == LBN_SELCHANGE)
            files_selected(dlg, d);
        else if (code == LBN_DBLCLK)
            press_ok(dlg, d);
        return TRUE;
    case lst2:
        if (code == LBN_DBLCLK) {
            HWND dirs = GetDlgItem(dlg, lst2);
            int i = int(SendMessage(dirs, LB_GETCURSEL, 0, 0));
            if (i >= 0)
                change_dir(dlg, d, fd_dir_of_item(d, dirs, i));
        }
        return TRUE;
    case cmb1:
        if (code == CBN_SELCHANGE)
            type_chosen(dlg, d);
        return TRUE;
    case cmb2:
        if (code == CBN_SELCHANGE)
            place_chosen(dlg, d);
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

BOOL CALLBACK fd_dialog_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    FileDialog *d = fd_of(dlg);
    if (!d)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: return init_dialog(dlg, d);
    case WM_COMMAND: return command(dlg, d, wp, lp);
    case WM_DRAWITEM: {
        auto *di = (const DRAWITEMSTRUCT *)lp;
        if (!di || (di->CtlID != lst2 && di->CtlID != cmb2))
            return FALSE;
        fd_draw_item(dlg, d, di);
        return TRUE;
    }
    default: return FALSE;
    }
}
