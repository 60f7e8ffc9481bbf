// Menu objects: items, pop-ups, states (drawing menus is not done here).
//
// A menu handle is a serial number above every window handle and every
// 16-bit child id, never reused, so a destroyed or made-up handle fails.
#include "windows.h"

#include "menu_internal.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr uintptr_t MENU_BASE = uintptr_t(1) << 48;
constexpr uintptr_t MENU_TAG = 0x9;
// What is kept of the flags an item is given: the rest says where to put it.
constexpr UINT ITEM_FLAGS = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_BITMAP | MF_POPUP | MF_MENUBARBREAK |
                            MF_MENUBREAK | MF_HILITE | MF_OWNERDRAW | MF_USECHECKBITMAPS | MF_SEPARATOR | MF_HELP;
constexpr UINT STATE_FLAGS = MF_GRAYED | MF_DISABLED;
constexpr int MAX_TEMPLATE_DEPTH = 32;

struct Item {
    UINT flags = 0;
    UINT id = 0;
    HMENU popup = nullptr;
    std::string text;
    const void *data = nullptr; // MF_BITMAP, MF_OWNERDRAW
};

struct Menu {
    std::vector<Item> items;
};

struct MenuState {
    std::unordered_map<uintptr_t, std::unique_ptr<Menu>> menus;
    uintptr_t serial = 0;
};

MenuState &state()
{
    static MenuState s;
    return s;
}

Menu *get(HMENU h)
{
    auto it = state().menus.find(reinterpret_cast<uintptr_t>(h));
    return it == state().menus.end() ? nullptr : it->second.get();
}

HMENU create()
{
    MenuState &s = state();
    uintptr_t h = MENU_BASE | (++s.serial << 4) | MENU_TAG;
    s.menus[h] = std::make_unique<Menu>();
    return reinterpret_cast<HMENU>(h);
}

// Finds the item: by position in this menu, or the first with this command
// in the menu or (depth first) its pop-ups.
bool locate(HMENU h, UINT pos, UINT flags, Menu **owner, size_t *index, HMENU *ownerHandle = nullptr)
{
    Menu *m = get(h);
    if (!m)
        return false;
    if (flags & MF_BYPOSITION) {
        if (pos >= m->items.size())
            return false;
        *owner = m;
        *index = pos;
        if (ownerHandle)
            *ownerHandle = h;
        return true;
    }
    for (size_t i = 0; i < m->items.size(); i++) {
        const Item &it = m->items[i];
        if (it.popup) {
            if (locate(it.popup, pos, flags, owner, index, ownerHandle))
                return true;
        } else if (it.id == pos) {
            *owner = m;
            *index = i;
            if (ownerHandle)
                *ownerHandle = h;
            return true;
        }
    }
    return false;
}

// TRUE when inner is outer or lies somewhere inside it: appending it would
// make a menu its own pop-up.
bool contains(HMENU outer, HMENU inner)
{
    if (outer == inner)
        return true;
    Menu *m = get(outer);
    if (!m)
        return false;
    for (const Item &it : m->items)
        if (it.popup && contains(it.popup, inner))
            return true;
    return false;
}

bool make_item(HMENU into, UINT flags, UINT_PTR idNewItem, LPCSTR lpNewItem, Item &out)
{
    out.flags = flags & ITEM_FLAGS;
    if (flags & MF_POPUP) {
        HMENU popup = reinterpret_cast<HMENU>(idNewItem);
        if (!get(popup) || contains(popup, into))
            return false;
        out.popup = popup;
    } else {
        out.id = UINT(idNewItem) & 0xFFFF;
    }
    if (flags & MF_SEPARATOR) {
        out.flags &= ~(MF_BITMAP | MF_OWNERDRAW);
    } else if (flags & (MF_BITMAP | MF_OWNERDRAW)) {
        out.data = lpNewItem;
    } else {
        out.text = lpNewItem ? lpNewItem : "";
    }
    return true;
}

void destroy(HMENU h)
{
    MenuState &s = state();
    auto it = s.menus.find(reinterpret_cast<uintptr_t>(h));
    if (it == s.menus.end())
        return;
    std::unique_ptr<Menu> m = std::move(it->second);
    s.menus.erase(it);
    for (const Item &item : m->items)
        if (item.popup)
            destroy(item.popup);
}

// ---- Reading a menu template -----------------------------------------------------

struct TemplateReader {
    const unsigned char *p;
    size_t left;
    bool ok = true;

    UINT word()
    {
        if (left < 2) {
            ok = false;
            return 0;
        }
        UINT v = UINT(p[0]) | (UINT(p[1]) << 8);
        p += 2;
        left -= 2;
        return v;
    }
    std::string text()
    {
        size_t n = strnlen(reinterpret_cast<const char *>(p), left);
        if (n == left) {
            ok = false;
            return "";
        }
        std::string s(reinterpret_cast<const char *>(p), n);
        p += n + 1;
        left -= n + 1;
        return s;
    }
};

bool read_level(TemplateReader &r, HMENU into, int depth)
{
    if (depth > MAX_TEMPLATE_DEPTH)
        return false;
    for (;;) {
        UINT flags = r.word();
        bool last = (flags & MF_END) != 0;
        flags &= ~UINT(MF_END);
        UINT_PTR id = 0;
        if (!(flags & MF_POPUP))
            id = r.word();
        std::string text = r.text();
        if (!r.ok)
            return false;
        if (flags & MF_POPUP) {
            HMENU popup = CreatePopupMenu();
            if (!read_level(r, popup, depth + 1)) {
                DestroyMenu(popup);
                return false;
            }
            id = reinterpret_cast<UINT_PTR>(popup);
        } else if (id == 0 && text.empty()) {
            // The resource compiler of Windows writes separators this way.
            flags |= MF_SEPARATOR;
        }
        AppendMenu(into, flags, id, text.c_str());
        if (last)
            return true;
    }
}

} // namespace

// ---- For the accelerators --------------------------------------------------------

bool menu_find_command(HMENU hmenu, UINT id, HMENU *owner, int *pos, UINT *itemFlags)
{
    Menu *m = nullptr;
    size_t index = 0;
    if (!locate(hmenu, id, MF_BYCOMMAND, &m, &index, owner))
        return false;
    *pos = int(index);
    *itemFlags = m->items[index].flags;
    return true;
}

HMENU menu_parent_of(HMENU root, HMENU popup, int *pos)
{
    Menu *m = get(root);
    if (!m)
        return nullptr;
    for (size_t i = 0; i < m->items.size(); i++) {
        HMENU sub = m->items[i].popup;
        if (!sub)
            continue;
        if (sub == popup) {
            *pos = int(i);
            return root;
        }
        if (HMENU found = menu_parent_of(sub, popup, pos))
            return found;
    }
    return nullptr;
}

// ---- Windows calls -------------------------------------------------------------

HMENU CreateMenu(void) { return create(); }
HMENU CreatePopupMenu(void) { return create(); }
BOOL IsMenu(HMENU hmenu) { return get(hmenu) != nullptr; }

BOOL DestroyMenu(HMENU hmenu)
{
    if (!get(hmenu))
        return FALSE;
    destroy(hmenu);
    return TRUE;
}

BOOL AppendMenu(HMENU hmenu, UINT fuFlags, UINT_PTR idNewItem, LPCSTR lpNewItem)
{
    return InsertMenu(hmenu, (UINT)-1, fuFlags | MF_BYPOSITION, idNewItem, lpNewItem);
}

BOOL InsertMenu(HMENU hmenu, UINT uPosition, UINT fuFlags, UINT_PTR idNewItem, LPCSTR lpNewItem)
{
    Menu *m = get(hmenu);
    if (!m)
        return FALSE;
    Menu *owner = m;
    size_t index;
    HMENU ownerHandle = hmenu;
    if ((fuFlags & MF_BYPOSITION) && (uPosition == (UINT)-1 || uPosition >= m->items.size())) {
        // Windows appends for a position past the end.
        index = m->items.size();
    } else if (!locate(hmenu, uPosition, fuFlags, &owner, &index, &ownerHandle)) {
        return FALSE;
    }
    Item item;
    if (!make_item(ownerHandle, fuFlags, idNewItem, lpNewItem, item))
        return FALSE;
    owner->items.insert(owner->items.begin() + std::ptrdiff_t(index), std::move(item));
    return TRUE;
}

BOOL ModifyMenu(HMENU hmenu, UINT uPosition, UINT fuFlags, UINT_PTR idNewItem, LPCSTR lpNewItem)
{
    Menu *owner;
    size_t index;
    HMENU ownerHandle;
    if (!locate(hmenu, uPosition, fuFlags, &owner, &index, &ownerHandle))
        return FALSE;
    Item item;
    if (!make_item(ownerHandle, fuFlags, idNewItem, lpNewItem, item))
        return FALSE;
    HMENU old = owner->items[index].popup;
    owner->items[index] = std::move(item);
    // The pop-up an item opened goes with it, as Windows frees it.
    if (old && old != owner->items[index].popup)
        destroy(old);
    return TRUE;
}

BOOL RemoveMenu(HMENU hmenu, UINT uPosition, UINT fuFlags)
{
    Menu *owner;
    size_t index;
    if (!locate(hmenu, uPosition, fuFlags, &owner, &index))
        return FALSE;
    owner->items.erase(owner->items.begin() + std::ptrdiff_t(index));
    return TRUE;
}

BOOL DeleteMenu(HMENU hmenu, UINT uPosition, UINT fuFlags)
{
    Menu *owner;
    size_t index;
    if (!locate(hmenu, uPosition, fuFlags, &owner, &index))
        return FALSE;
    HMENU popup = owner->items[index].popup;
    owner->items.erase(owner->items.begin() + std::ptrdiff_t(index));
    if (popup)
        destroy(popup);
    return TRUE;
}

HMENU GetSubMenu(HMENU hmenu, int nPos)
{
    Menu *m = get(hmenu);
    if (!m || nPos < 0 || size_t(nPos) >= m->items.size())
        return nullptr;
    return m->items[size_t(nPos)].popup;
}

int GetMenuItemCount(HMENU hmenu)
{
    Menu *m = get(hmenu);
    return m ? int(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU hmenu, int pos)
{
    Menu *m = get(hmenu);
    if (!m || pos < 0 || size_t(pos) >= m->items.size() || m->items[size_t(pos)].popup)
        return (UINT)-1;
    return m->items[size_t(pos)].id;
}

int GetMenuString(HMENU hmenu, UINT idItem, LPSTR lpsz, int cchMax, UINT fuFlags)
{
    Menu *owner;
    size_t index;
    if (!locate(hmenu, idItem, fuFlags, &owner, &index))
        return 0;
    const std::string &t = owner->items[index].text;
    if (!lpsz || cchMax <= 0)
        return int(t.size());
    size_t n = t.size() < size_t(cchMax - 1) ? t.size() : size_t(cchMax - 1);
    memcpy(lpsz, t.data(), n);
    lpsz[n] = '\0';
    return int(n);
}

UINT GetMenuState(HMENU hmenu, UINT idItem, UINT fuFlags)
{
    Menu *owner;
    size_t index;
    if (!locate(hmenu, idItem, fuFlags, &owner, &index))
        return MENU_NO_ITEM;
    const Item &it = owner->items[index];
    if (it.popup) {
        // A pop-up: its item count in the high byte, its flags in the low.
        Menu *sub = get(it.popup);
        UINT count = sub ? UINT(sub->items.size()) : 0;
        return ((count & 0xFF) << 8) | (it.flags & 0xFF);
    }
    return it.flags;
}

DWORD CheckMenuItem(HMENU hmenu, UINT idCheckItem, UINT uCheck)
{
    Menu *owner;
    size_t index;
    if (!locate(hmenu, idCheckItem, uCheck, &owner, &index))
        return MENU_NO_ITEM;
    Item &it = owner->items[index];
    DWORD previous = it.flags & MF_CHECKED;
    it.flags = (it.flags & ~UINT(MF_CHECKED)) | (uCheck & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU hmenu, UINT idEnableItem, UINT uEnable)
{
    Menu *owner;
    size_t index;
    if (!locate(hmenu, idEnableItem, uEnable, &owner, &index))
        return (BOOL)MENU_NO_ITEM;
    Item &it = owner->items[index];
    BOOL previous = BOOL(it.flags & STATE_FLAGS);
    it.flags = (it.flags & ~STATE_FLAGS) | (uEnable & STATE_FLAGS);
    return previous;
}

HMENU LayerLoadMenuTemplate(const void *data, DWORD size)
{
    if (!data)
        return nullptr;
    TemplateReader r{static_cast<const unsigned char *>(data), size};
    r.word(); // version
    UINT offset = r.word();
    if (!r.ok || offset > r.left)
        return nullptr;
    r.p += offset;
    r.left -= offset;
    HMENU menu = CreateMenu();
    if (!read_level(r, menu, 0)) {
        DestroyMenu(menu);
        return nullptr;
    }
    return menu;
}

HMENU LoadMenuIndirect(const void *lpmt)
{
    // Windows gives no size: the template's own end marks are trusted.
    return LayerLoadMenuTemplate(lpmt, 0xFFFFFFFFu);
}

HMENU LoadMenu(HINSTANCE hinst, LPCSTR lpszMenuName)
{
    DWORD size = 0;
    const void *data = LayerFindResourceData(hinst, lpszMenuName, RT_MENU, &size);
    return data ? LayerLoadMenuTemplate(data, size) : nullptr;
}
