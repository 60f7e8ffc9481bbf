// The file dialogs' lists: the files, the directories as a path with its
// subdirectories below (drawn as folders when the list is owner-drawn), the
// places box and the current directory's text.
#include "commdlg_file_internal.h"

#include <algorithm>

namespace {

// Item data of the directories list: the depth in the low word, in the high
// word whether the folder is open (on the path) or closed (below it).
constexpr WORD FOLDER_CLOSED = 0;
constexpr WORD FOLDER_OPEN = 1;
constexpr int INDENT = 8;     // pixels per level
constexpr int ICON_W = 16;    // the folder picture's cell
constexpr int TEXT_GAP = 4;

void refill(HWND list, const std::vector<std::string> &items)
{
    if (!list)
        return;
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const std::string &s : items)
        SendMessage(list, LB_ADDSTRING, 0, (LPARAM)s.c_str());
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void fill_dirs(HWND list, FileDialog *d, const std::vector<std::string> &subdirs)
{
    if (!list)
        return;
    std::vector<std::string> path = fd_components(d->dir);
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    // Inserted at the end, never sorted: the order is the tree's.
    int depth = 0;
    for (const std::string &part : path) {
        int at = int(SendMessage(list, LB_INSERTSTRING, WPARAM(-1), (LPARAM)part.c_str()));
        SendMessage(list, LB_SETITEMDATA, WPARAM(at), MAKELONG(depth, FOLDER_OPEN));
        ++depth;
    }
    d->dir_item = int(path.size()) - 1;
    for (const std::string &sub : subdirs) {
        int at = int(SendMessage(list, LB_INSERTSTRING, WPARAM(-1), (LPARAM)sub.c_str()));
        SendMessage(list, LB_SETITEMDATA, WPARAM(at), MAKELONG(depth, FOLDER_CLOSED));
    }
    SendMessage(list, LB_SETCURSEL, WPARAM(d->dir_item), 0);
    SendMessage(list, LB_SETTOPINDEX, WPARAM(std::max(0, d->dir_item - 1)), 0);
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// The place the current directory lies in: the longest one that starts it.
void select_place(HWND box, const FileDialog *d)
{
    if (!box)
        return;
    int best = -1;
    size_t best_len = 0;
    int n = int(SendMessage(box, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        size_t p = size_t(SendMessage(box, CB_GETITEMDATA, WPARAM(i), 0));
        if (p >= d->places.size())
            continue;
        const std::string &place = d->places[p];
        bool inside = place == "/" || d->dir == place ||
                      (d->dir.size() > place.size() && d->dir.compare(0, place.size(), place) == 0 &&
                       d->dir[place.size()] == '/');
        if (inside && place.size() >= best_len) {
            best = i;
            best_len = place.size();
        }
    }
    SendMessage(box, CB_SETCURSEL, WPARAM(best), 0);
}

void draw_folder(HDC dc, int x, int y, bool open)
{
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(128, 128, 0));
    HBRUSH fill = CreateSolidBrush(open ? RGB(255, 255, 192) : RGB(255, 224, 128));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, fill);
    // A tab on the back, then the body.
    Rectangle(dc, x + 1, y + 1, x + 7, y + 4);
    Rectangle(dc, x + 1, y + 3, x + 15, y + 12);
    if (open) {
        POINT flap[] = {{x + 1, y + 12}, {x + 4, y + 6}, {x + 16, y + 6}, {x + 14, y + 12}};
        Polygon(dc, flap, 4);
    }
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(pen);
    DeleteObject(fill);
}

} // namespace

void fd_fill_lists(HWND dlg, FileDialog *d)
{
    std::vector<std::string> files, subdirs;
    fd_list(d->dir, d->pattern, &files, &subdirs);
    SetDlgItemText(dlg, stc1, d->dir.c_str());
    refill(GetDlgItem(dlg, lst1), files);
    d->listed_selection.clear();
    fill_dirs(GetDlgItem(dlg, lst2), d, subdirs);
    select_place(GetDlgItem(dlg, cmb2), d);
}

std::string fd_dir_of_item(FileDialog *d, HWND list, int item)
{
    std::vector<std::string> path = fd_components(d->dir);
    if (item <= d->dir_item && size_t(item) < path.size()) {
        std::string out = "/";
        for (int i = 1; i <= item; ++i)
            out = fd_join(out, path[size_t(i)]);
        return out;
    }
    LRESULT n = SendMessage(list, LB_GETTEXTLEN, WPARAM(item), 0);
    if (n <= 0)
        return d->dir;
    std::string name(size_t(n) + 1, '\0');
    SendMessage(list, LB_GETTEXT, WPARAM(item), (LPARAM)name.data());
    name.resize(size_t(n));
    return fd_join(d->dir, name);
}

void fd_draw_item(HWND, FileDialog *, const DRAWITEMSTRUCT *di)
{
    if (int(di->itemID) < 0)
        return;
    HDC dc = di->hDC;
    RECT r = di->rcItem;
    bool selected = di->itemState & ODS_SELECTED;
    HBRUSH back = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    FillRect(dc, &r, back);
    DeleteObject(back);
    bool in_dirs = di->CtlType == ODT_LISTBOX;
    int depth = in_dirs ? LOWORD(di->itemData) : 0;
    bool open = in_dirs ? HIWORD(di->itemData) == FOLDER_OPEN : true;
    int x = r.left + 2 + depth * INDENT;
    int h = r.bottom - r.top;
    draw_folder(dc, x, r.top + std::max(0, (h - 13) / 2), open);
    char text[512] = "";
    SendMessage(di->hwndItem, in_dirs ? LB_GETTEXT : CB_GETLBTEXT, di->itemID, (LPARAM)text);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT tr = r;
    tr.left = x + ICON_W + TEXT_GAP;
    DrawText(dc, text, -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (di->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &r);
}
