// LISTBOX: single and multiple selection, sorted lists, tab stops, owner
// drawing, the list's scroll bar, keys and mouse, LBN_ notifications (with
// LBS_NOTIFY, and only for what the user did), and LB_DIR.
#include "ctl.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

struct Item {
    std::string text;
    DWORD_PTR data = 0;
    bool selected = false;
};

struct ListBox {
    std::vector<Item> items;
    int cur = -1;          // the focus item (the selection of a single-selection list)
    int anchor = -1;       // where a Shift range of an extended-selection list starts
    int top = 0;
    int item_height = 16;
    HFONT font = nullptr;
    std::vector<int> tabs; // pixels
    bool focused = false;
    bool tracking = false;
    bool redraw = true;
    DWORD style = 0;
};

constexpr int TEXT_MARGIN = 2;

bool multi(const ListBox *l) { return (l->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
// LBS_MULTIPLESEL wins when both are given: every click toggles.
bool extended(const ListBox *l) { return (l->style & LBS_EXTENDEDSEL) && !(l->style & LBS_MULTIPLESEL); }
bool owner_draw(const ListBox *l) { return (l->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool has_strings(const ListBox *l) { return !owner_draw(l) || (l->style & LBS_HASSTRINGS); }
int count(const ListBox *l) { return int(l->items.size()); }
bool valid(const ListBox *l, int i) { return i >= 0 && i < count(l); }

int visible_items(HWND h, const ListBox *l)
{
    RECT r;
    GetClientRect(h, &r);
    return std::max(1, int(r.bottom - r.top) / l->item_height);
}

void invalidate(HWND h, const ListBox *l)
{
    if (l->redraw)
        InvalidateRect(h, nullptr, TRUE);
}

void update_bar(HWND h, ListBox *l)
{
    if (!(l->style & WS_VSCROLL))
        return;
    int last = std::max(0, count(l) - visible_items(h, l));
    if (last == 0 && !(l->style & LBS_DISABLENOSCROLL)) {
        SetScrollRange(h, SB_VERT, 0, 0, TRUE);
        return;
    }
    SetScrollRange(h, SB_VERT, 0, std::max(1, last), FALSE);
    SetScrollPos(h, SB_VERT, l->top, TRUE);
}

void set_top(HWND h, ListBox *l, int top)
{
    top = std::clamp(top, 0, std::max(0, count(l) - visible_items(h, l)));
    if (top != l->top) {
        l->top = top;
        invalidate(h, l);
    }
    update_bar(h, l);
}

void show_item(HWND h, ListBox *l, int i)
{
    if (!valid(l, i))
        return;
    int vis = visible_items(h, l);
    if (i < l->top)
        set_top(h, l, i);
    else if (i >= l->top + vis)
        set_top(h, l, i - vis + 1);
}

void notify(HWND h, const ListBox *l, WORD code)
{
    if (l->style & LBS_NOTIFY)
        ctl_notify(h, code);
}

int compare(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()); }

int insert(HWND h, ListBox *l, int at, const char *s, bool sorted)
{
    Item it;
    if (has_strings(l))
        it.text = s ? s : "";
    else
        it.data = (DWORD_PTR)s;
    if (sorted && has_strings(l)) {
        auto pos = std::upper_bound(l->items.begin(), l->items.end(), it,
                                    [](const Item &a, const Item &b) { return compare(a.text, b.text) < 0; });
        at = int(pos - l->items.begin());
    } else if (at < 0 || at > count(l)) {
        if (at != -1)
            return LB_ERR;
        at = count(l);
    }
    l->items.insert(l->items.begin() + at, it);
    if (l->cur >= at && l->cur >= 0)
        ++l->cur;
    if (l->anchor >= at && l->anchor >= 0)
        ++l->anchor;
    if ((l->style & LBS_OWNERDRAWVARIABLE) && at == 0 && count(l) == 1) {
        MEASUREITEMSTRUCT m{ODT_LISTBOX, UINT(GetDlgCtrlID(h)), UINT(at), 0, UINT(l->item_height), it.data};
        SendMessage(GetParent(h), WM_MEASUREITEM, m.CtlID, (LPARAM)&m);
        if (m.itemHeight > 0)
            l->item_height = int(m.itemHeight);
    }
    update_bar(h, l);
    invalidate(h, l);
    return at;
}

void delete_item_notice(HWND h, const ListBox *l, int i)
{
    if (!owner_draw(l))
        return;
    DELETEITEMSTRUCT d{ODT_LISTBOX, UINT(GetDlgCtrlID(h)), UINT(i), h, l->items[size_t(i)].data};
    SendMessage(GetParent(h), WM_DELETEITEM, d.CtlID, (LPARAM)&d);
}

LRESULT remove(HWND h, ListBox *l, int i)
{
    if (!valid(l, i))
        return LB_ERR;
    delete_item_notice(h, l, i);
    if (!(l = ctl_record<ListBox>(h)) || !valid(l, i))
        return LB_ERR;
    l->items.erase(l->items.begin() + i);
    if (l->cur == i)
        l->cur = multi(l) ? std::min(i, count(l) - 1) : -1;
    else if (l->cur > i)
        --l->cur;
    if (l->anchor == i)
        l->anchor = -1;
    else if (l->anchor > i)
        --l->anchor;
    set_top(h, l, l->top);
    invalidate(h, l);
    return count(l);
}

void reset(HWND h, ListBox *l)
{
    for (int i = count(l) - 1; i >= 0; --i) {
        delete_item_notice(h, l, i);
        if (!(l = ctl_record<ListBox>(h)))
            return;
    }
    l->items.clear();
    l->cur = l->anchor = -1;
    l->top = 0;
    update_bar(h, l);
    invalidate(h, l);
}

// Case-blind search from after start, all the way round.
int find(const ListBox *l, int start, const char *s, bool exact)
{
    int n = count(l);
    if (n == 0 || !s)
        return LB_ERR;
    size_t len = strlen(s);
    int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        const Item &it = l->items[size_t((first + k) % n)];
        if (!has_strings(l)) {
            if (it.data == (DWORD_PTR)s)
                return (first + k) % n;
            continue;
        }
        bool hit = exact ? strcasecmp(it.text.c_str(), s) == 0 : strncasecmp(it.text.c_str(), s, len) == 0;
        if (hit)
            return (first + k) % n;
    }
    return LB_ERR;
}

// A single-selection list's selection is its current item.
void select_single(HWND h, ListBox *l, int i)
{
    if (i == l->cur)
        return;
    l->cur = valid(l, i) ? i : -1;
    show_item(h, l, l->cur);
    invalidate(h, l);
}

void set_sel(HWND h, ListBox *l, bool on, int i)
{
    if (i == -1) {
        for (Item &it : l->items)
            it.selected = on;
    } else if (valid(l, i)) {
        l->items[size_t(i)].selected = on;
    }
    invalidate(h, l);
}

int item_at(HWND h, const ListBox *l, POINT p)
{
    RECT r;
    GetClientRect(h, &r);
    int y = std::clamp(int(p.y), 0, std::max(0, int(r.bottom) - 1));
    int i = l->top + y / l->item_height;
    return std::min(i, count(l) - 1);
}

// ---- painting -----------------------------------------------------------------

void draw_owner_item(HWND h, const ListBox *l, HDC dc, int i, const RECT &rc)
{
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_LISTBOX;
    d.CtlID = UINT(GetDlgCtrlID(h));
    d.itemID = UINT(i);
    d.itemAction = ODA_DRAWENTIRE;
    bool sel = multi(l) ? l->items[size_t(i)].selected : i == l->cur;
    if (sel)
        d.itemState |= ODS_SELECTED;
    if (l->focused && i == l->cur)
        d.itemState |= ODS_FOCUS;
    if (!IsWindowEnabled(h))
        d.itemState |= ODS_DISABLED;
    d.hwndItem = h;
    d.hDC = dc;
    d.rcItem = rc;
    d.itemData = l->items[size_t(i)].data;
    SendMessage(GetParent(h), WM_DRAWITEM, d.CtlID, (LPARAM)&d);
}

void paint(HWND h, ListBox *l, HDC dc)
{
    HFONT old = ctl_select_font(dc, l->font);
    HBRUSH brush = ctl_color(h, dc, CTLCOLOR_LISTBOX);
    RECT client;
    GetClientRect(h, &client);
    FillRect(dc, &client, brush);
    COLORREF text_color = IsWindowEnabled(h) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    SetBkMode(dc, TRANSPARENT);
    int vis = visible_items(h, l) + 1;
    for (int i = l->top; i < count(l) && i < l->top + vis; ++i) {
        RECT rc = {client.left, client.top + (i - l->top) * l->item_height, client.right, 0};
        rc.bottom = rc.top + l->item_height;
        if (owner_draw(l)) {
            draw_owner_item(h, l, dc, i, rc);
            if (!(l = ctl_record<ListBox>(h)))
                return;
            continue;
        }
        bool sel = multi(l) ? l->items[size_t(i)].selected : i == l->cur;
        if (sel) {
            FillRect(dc, &rc, syscolor_brush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(dc, text_color);
        }
        const std::string &t = l->items[size_t(i)].text;
        if (l->style & LBS_USETABSTOPS)
            TabbedTextOut(dc, rc.left + TEXT_MARGIN, rc.top, t.c_str(), int(t.size()), int(l->tabs.size()),
                          l->tabs.empty() ? nullptr : l->tabs.data(), rc.left + TEXT_MARGIN);
        else
            TextOut(dc, rc.left + TEXT_MARGIN, rc.top, t.c_str(), int(t.size()));
        if (l->focused && i == l->cur)
            DrawFocusRect(dc, &rc);
    }
    // An empty list with the focus shows the focus on its first line.
    if (l->focused && count(l) == 0) {
        RECT rc = {client.left, client.top, client.right, client.top + l->item_height};
        DrawFocusRect(dc, &rc);
    }
    SelectObject(dc, old);
}

// ---- input ----------------------------------------------------------------------

void user_select(HWND h, ListBox *l, int i, bool toggle)
{
    if (!valid(l, i))
        return;
    bool changed = false;
    if (multi(l)) {
        if (toggle) {
            l->items[size_t(i)].selected = !l->items[size_t(i)].selected;
            changed = true;
        }
        if (l->cur != i) {
            l->cur = i;
            invalidate(h, l);
        }
        show_item(h, l, i);
    } else {
        changed = i != l->cur;
        select_single(h, l, i);
    }
    invalidate(h, l);
    if (changed)
        notify(h, l, LBN_SELCHANGE);
}

// Extended selection: a plain choice selects one item and anchors there,
// Shift selects from the anchor to the item, Ctrl toggles the item (with
// Shift: adds the range to what is selected).
void extend_to(HWND h, ListBox *l, int i, bool shift, bool ctrl)
{
    if (!valid(l, i))
        return;
    std::vector<bool> before;
    for (const Item &it : l->items)
        before.push_back(it.selected);
    if (shift && valid(l, l->anchor)) {
        int a = std::min(l->anchor, i), b = std::max(l->anchor, i);
        for (int k = 0; k < count(l); ++k)
            if (k >= a && k <= b)
                l->items[size_t(k)].selected = true;
            else if (!ctrl)
                l->items[size_t(k)].selected = false;
    } else {
        if (ctrl) {
            l->items[size_t(i)].selected = !l->items[size_t(i)].selected;
        } else {
            for (int k = 0; k < count(l); ++k)
                l->items[size_t(k)].selected = k == i;
        }
        l->anchor = i;
    }
    bool changed = l->cur != i;
    for (int k = 0; k < count(l); ++k)
        changed = changed || before[size_t(k)] != l->items[size_t(k)].selected;
    l->cur = i;
    show_item(h, l, i);
    invalidate(h, l);
    if (changed)
        notify(h, l, LBN_SELCHANGE);
}

bool key_held(int vk) { return GetKeyState(vk) < 0; }

void key_down(HWND h, ListBox *l, WPARAM vk)
{
    if (l->style & LBS_WANTKEYBOARDINPUT) {
        LRESULT r = SendMessage(GetParent(h), WM_VKEYTOITEM, vk, MAKELPARAM(LOWORD((UINT_PTR)h), l->cur));
        if (!(l = ctl_record<ListBox>(h)) || r == -2)
            return;
        if (r >= 0) {
            user_select(h, l, int(r), false);
            return;
        }
    }
    int n = count(l);
    if (n == 0)
        return;
    int page = std::max(1, visible_items(h, l) - 1);
    int cur = std::max(0, l->cur);
    int next = cur;
    switch (vk) {
    case VK_UP:
    case VK_LEFT: next = l->cur < 0 ? 0 : cur - 1; break;
    case VK_DOWN:
    case VK_RIGHT: next = l->cur < 0 ? 0 : cur + 1; break;
    case VK_PRIOR: next = cur - page; break;
    case VK_NEXT: next = cur + page; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = n - 1; break;
    case VK_SPACE:
        if (extended(l))
            extend_to(h, l, cur, key_held(VK_SHIFT), key_held(VK_CONTROL));
        else if (multi(l))
            user_select(h, l, cur, true);
        return;
    default: return;
    }
    next = std::clamp(next, 0, n - 1);
    if (extended(l) && !(key_held(VK_CONTROL) && !key_held(VK_SHIFT))) {
        extend_to(h, l, next, key_held(VK_SHIFT), false);
        return;
    }
    if (next != l->cur || l->cur < 0)
        user_select(h, l, next, false); // Ctrl and an arrow move only the caret
}

void typed(HWND h, ListBox *l, WPARAM ch)
{
    if (l->style & LBS_WANTKEYBOARDINPUT) {
        LRESULT r = SendMessage(GetParent(h), WM_CHARTOITEM, ch, MAKELPARAM(LOWORD((UINT_PTR)h), l->cur));
        if (!(l = ctl_record<ListBox>(h)) || r == -2)
            return;
        if (r >= 0) {
            user_select(h, l, int(r), false);
            return;
        }
    }
    if (ch < 0x20 || !has_strings(l))
        return;
    char s[2] = {char(ch), 0};
    int i = find(l, l->cur, s, false);
    if (i != LB_ERR)
        user_select(h, l, i, false);
}

POINT point_of(LPARAM lp) { return POINT{short(LOWORD(lp)), short(HIWORD(lp))}; }

// ---- LB_DIR ---------------------------------------------------------------------

LRESULT add_dir(HWND h, ListBox *l, UINT attrs, const char *spec)
{
    std::string path = spec && *spec ? spec : "*";
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string dir = ".", pattern = path;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        pattern = path.substr(slash + 1);
    }
    if (pattern.empty() || pattern == "*.*")
        pattern = "*";
    DIR *d = opendir(dir.c_str());
    if (!d)
        return LB_ERR;
    LRESULT last = LB_ERR;
    std::vector<std::string> names;
    while (dirent *ent = readdir(d)) {
        std::string name = ent->d_name;
        if (name == ".")
            continue;
        struct stat st {};
        if (stat((dir + "/" + name).c_str(), &st) != 0)
            continue;
        bool is_dir = S_ISDIR(st.st_mode);
        if (is_dir) {
            if ((attrs & DDL_DIRECTORY) && (name != ".." || dir != "/"))
                names.push_back("[" + name + "]");
            continue;
        }
        if ((attrs & DDL_EXCLUSIVE) && !(attrs & ~(DDL_EXCLUSIVE | DDL_DIRECTORY | DDL_DRIVES | DDL_POSTMSGS)))
            continue; // only directories (or drives) were asked for
        if (name[0] == '.' && !(attrs & DDL_HIDDEN))
            continue;
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) { return compare(a, b) < 0; });
    for (const std::string &n : names) {
        last = insert(h, l, -1, n.c_str(), (l->style & LBS_SORT) != 0);
        if (!(l = ctl_record<ListBox>(h)))
            break;
    }
    return last;
}

LRESULT set_tabs(HWND h, ListBox *l, WPARAM n, const int *stops)
{
    int avg = 8;
    ctl_font_metrics(h, l->font, nullptr, &avg);
    l->tabs.clear();
    // Dialog units: a quarter of the average character width.
    if (n == 0 || !stops) {
        l->tabs.push_back(32 * avg / 4);
    } else {
        for (WPARAM i = 0; i < n; ++i)
            l->tabs.push_back(stops[i] * avg / 4);
    }
    invalidate(h, l);
    return TRUE;
}

LRESULT list_messages(HWND h, ListBox *l, UINT msg, WPARAM wp, LPARAM lp)
{
    int i = int(short(wp));
    switch (msg) {
    case LB_ADDSTRING: return insert(h, l, -1, (const char *)lp, (l->style & LBS_SORT) != 0);
    case LB_INSERTSTRING: return insert(h, l, i, (const char *)lp, false);
    case LB_DELETESTRING: return remove(h, l, i);
    case LB_RESETCONTENT: reset(h, l); return 0;
    case LB_GETCOUNT: return count(l);
    case LB_GETTEXT: {
        if (!valid(l, i) || !lp)
            return LB_ERR;
        const Item &it = l->items[size_t(i)];
        if (!has_strings(l)) {
            memcpy((void *)lp, &it.data, sizeof it.data);
            return sizeof it.data;
        }
        memcpy((char *)lp, it.text.c_str(), it.text.size() + 1);
        return LRESULT(it.text.size());
    }
    case LB_GETTEXTLEN:
        if (!valid(l, i))
            return LB_ERR;
        return has_strings(l) ? LRESULT(l->items[size_t(i)].text.size()) : LRESULT(sizeof(DWORD_PTR));
    case LB_SETCURSEL:
        if (multi(l))
            return LB_ERR;
        select_single(h, l, i);
        return valid(l, i) ? i : LB_ERR;
    case LB_GETCURSEL:
        if (multi(l))
            return l->cur;
        return valid(l, l->cur) ? l->cur : LB_ERR;
    case LB_SETSEL: {
        int at = int(short(LOWORD(lp)));
        if (!multi(l) || (at != -1 && !valid(l, at)))
            return LB_ERR;
        set_sel(h, l, wp != 0, at);
        if (at != -1) {
            l->cur = l->anchor = at;
            show_item(h, l, at);
        }
        return 0;
    }
    case LB_SELITEMRANGE: {
        if (!multi(l))
            return LB_ERR;
        int a = LOWORD(lp), b = HIWORD(lp);
        if (a > b)
            std::swap(a, b); // either order names the same items
        b = std::min(count(l) - 1, b);
        for (int k = a; k <= b; ++k)
            l->items[size_t(k)].selected = wp != 0;
        invalidate(h, l);
        return 0;
    }
    case LB_GETSEL:
        if (!valid(l, i))
            return LB_ERR;
        return multi(l) ? l->items[size_t(i)].selected : i == l->cur;
    case LB_GETSELCOUNT: {
        if (!multi(l))
            return LB_ERR;
        return std::count_if(l->items.begin(), l->items.end(), [](const Item &it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
        if (!multi(l) || !lp)
            return LB_ERR;
        int *out = (int *)lp, n = 0;
        for (int k = 0; k < count(l) && n < int(wp); ++k)
            if (l->items[size_t(k)].selected)
                out[n++] = k;
        return n;
    }
    case LB_FINDSTRING: return find(l, i, (const char *)lp, false);
    case LB_FINDSTRINGEXACT: return find(l, i, (const char *)lp, true);
    case LB_SELECTSTRING: {
        int at = find(l, i, (const char *)lp, false);
        if (at == LB_ERR)
            return LB_ERR;
        if (multi(l)) {
            set_sel(h, l, true, at);
            l->cur = at;
            show_item(h, l, at);
        } else {
            select_single(h, l, at);
        }
        return at;
    }
    case LB_SETTOPINDEX:
        if (!valid(l, i) && !(i == 0 && count(l) == 0))
            return LB_ERR;
        set_top(h, l, i);
        return 0;
    case LB_GETTOPINDEX: return l->top;
    case LB_SETITEMDATA:
        if (!valid(l, i))
            return LB_ERR;
        l->items[size_t(i)].data = DWORD_PTR(lp);
        return 0;
    case LB_GETITEMDATA: return valid(l, i) ? LRESULT(l->items[size_t(i)].data) : LB_ERR;
    case LB_SETTABSTOPS: return set_tabs(h, l, wp, (const int *)lp);
    case LB_DIR: return add_dir(h, l, UINT(wp), (const char *)lp);
    case LB_GETITEMRECT: {
        if (!valid(l, i) || !lp)
            return LB_ERR;
        RECT r;
        GetClientRect(h, &r);
        r.top = (i - l->top) * l->item_height;
        r.bottom = r.top + l->item_height;
        *(RECT *)lp = r;
        return 0;
    }
    case LB_SETITEMHEIGHT:
        if (LOWORD(lp) == 0 || LOWORD(lp) > 255)
            return LB_ERR;
        l->item_height = LOWORD(lp);
        set_top(h, l, l->top);
        invalidate(h, l);
        return 0;
    case LB_GETITEMHEIGHT: return l->item_height;
    case LB_SETCARETINDEX:
        if (!valid(l, i))
            return LB_ERR;
        if (multi(l))
            l->cur = i;
        else
            select_single(h, l, i);
        show_item(h, l, i);
        invalidate(h, l);
        return 0;
    case LB_GETCARETINDEX: return l->cur;
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

LRESULT proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    ListBox *l = ctl_record<ListBox>(h);
    if (!l && msg != WM_NCCREATE)
        return DefWindowProc(h, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: {
        l = new ListBox;
        l->style = DWORD(GetWindowLong(h, GWL_STYLE));
        SetWindowLong(h, CTL_RECORD, (LONG_PTR)l);
        ctl_font_metrics(h, nullptr, &l->item_height, nullptr);
        if (owner_draw(l)) {
            MEASUREITEMSTRUCT m{ODT_LISTBOX, UINT(GetDlgCtrlID(h)), 0, 0, UINT(l->item_height), 0};
            if (auto *cs = (CREATESTRUCT *)lp)
                SendMessage(cs->hwndParent, WM_MEASUREITEM, m.CtlID, (LPARAM)&m);
            if (m.itemHeight > 0)
                l->item_height = int(m.itemHeight);
        }
        return DefWindowProc(h, msg, wp, lp);
    }
    case WM_CREATE: {
        // Whole items only, as Windows sizes a list unless told otherwise.
        RECT c, w;
        GetClientRect(h, &c);
        GetWindowRect(h, &w);
        int extra = (c.bottom - c.top) % l->item_height;
        if (!(l->style & LBS_NOINTEGRALHEIGHT) && extra && c.bottom - c.top > l->item_height)
            SetWindowPos(h, nullptr, 0, 0, w.right - w.left, w.bottom - w.top - extra,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if ((l = ctl_record<ListBox>(h)))
            update_bar(h, l);
        return 0;
    }
    case WM_NCDESTROY:
        SetWindowLong(h, CTL_RECORD, 0);
        delete l;
        return DefWindowProc(h, msg, wp, lp);
    case WM_DESTROY: reset(h, l); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc)
            paint(h, l, dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SETREDRAW:
        l->redraw = wp != 0;
        if (l->redraw) {
            update_bar(h, l);
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    case WM_SETFONT:
        l->font = (HFONT)wp;
        if (!owner_draw(l))
            ctl_font_metrics(h, l->font, &l->item_height, nullptr);
        set_top(h, l, l->top);
        if (LOWORD(lp))
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return (LRESULT)l->font;
    case WM_SIZE: set_top(h, l, l->top); return 0;
    case WM_ENABLE: invalidate(h, l); return 0;
    case WM_SETFOCUS:
        l->focused = true;
        invalidate(h, l);
        notify(h, l, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        l->focused = false;
        invalidate(h, l);
        notify(h, l, LBN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN: key_down(h, l, wp); return 0;
    case WM_CHAR: typed(h, l, wp); return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != h)
            SetFocus(h);
        if (!(l = ctl_record<ListBox>(h)))
            return 0;
        int at = item_at(h, l, point_of(lp));
        if (extended(l))
            extend_to(h, l, at, (wp & MK_SHIFT) != 0, (wp & MK_CONTROL) != 0);
        else
            user_select(h, l, at, true);
        if ((l = ctl_record<ListBox>(h)) && (!multi(l) || extended(l))) {
            l->tracking = true;
            SetCapture(h);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (l->tracking && GetCapture() == h) {
            POINT p = point_of(lp);
            RECT r;
            GetClientRect(h, &r);
            // Past the top or bottom the list scrolls under the mouse.
            if (p.y < 0)
                set_top(h, l, l->top - 1);
            else if (p.y >= r.bottom)
                set_top(h, l, l->top + 1);
            if (extended(l)) {
                // A drag selects from where it began.
                if (item_at(h, l, p) != l->cur)
                    extend_to(h, l, item_at(h, l, p), true, (wp & MK_CONTROL) != 0);
            } else {
                user_select(h, l, item_at(h, l, p), false);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (l->tracking) {
            l->tracking = false;
            if (GetCapture() == h)
                ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK: {
        int at = item_at(h, l, point_of(lp));
        if (valid(l, at) && !multi(l) && at != l->cur)
            user_select(h, l, at, false);
        if ((l = ctl_record<ListBox>(h)) && valid(l, at))
            notify(h, l, LBN_DBLCLK);
        return 0;
    }
    case WM_VSCROLL: {
        int vis = visible_items(h, l);
        switch (LOWORD(wp)) {
        case SB_LINEUP: set_top(h, l, l->top - 1); break;
        case SB_LINEDOWN: set_top(h, l, l->top + 1); break;
        case SB_PAGEUP: set_top(h, l, l->top - std::max(1, vis - 1)); break;
        case SB_PAGEDOWN: set_top(h, l, l->top + std::max(1, vis - 1)); break;
        case SB_TOP: set_top(h, l, 0); break;
        case SB_BOTTOM: set_top(h, l, count(l)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: set_top(h, l, short(LOWORD(lp))); break;
        default: break;
        }
        return 0;
    }
    default: return list_messages(h, l, msg, wp, lp);
    }
}

} // namespace

void ctl_register_listbox()
{
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = CTL_EXTRA;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "LISTBOX";
    RegisterClass(&wc);
}
