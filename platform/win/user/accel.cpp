// Accelerator tables and TranslateAccelerator.
#include "windows.h"

#include "menu_internal.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr uintptr_t ACCEL_BASE = uintptr_t(1) << 49;
constexpr uintptr_t ACCEL_TAG = 0xA;
constexpr size_t ACCEL_ENTRY_SIZE = 5; // BYTE flags, WORD key, WORD command
constexpr LPARAM CONTEXT_BIT = LPARAM(1) << 29; // Alt was down
constexpr LPARAM FROM_ACCELERATOR = MAKELPARAM(0, 1);
constexpr BYTE ENTRY_FLAGS = FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;

struct Table {
    std::vector<ACCEL> entries;
};

struct AccelState {
    std::unordered_map<uintptr_t, std::unique_ptr<Table>> tables;
    uintptr_t serial = 0;
};

AccelState &state()
{
    static AccelState s;
    return s;
}

Table *get(HACCEL h)
{
    auto it = state().tables.find(reinterpret_cast<uintptr_t>(h));
    return it == state().tables.end() ? nullptr : it->second.get();
}

HACCEL add(std::vector<ACCEL> entries)
{
    AccelState &s = state();
    uintptr_t h = ACCEL_BASE | (++s.serial << 4) | ACCEL_TAG;
    auto t = std::make_unique<Table>();
    t->entries = std::move(entries);
    s.tables[h] = std::move(t);
    return reinterpret_cast<HACCEL>(h);
}

bool down(int vk) { return GetKeyState(vk) < 0; }

bool matches(const ACCEL &a, const MSG &m)
{
    bool key = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    if (key) {
        if (!(a.fVirt & FVIRTKEY) || a.key != (WORD)m.wParam)
            return false;
        bool alt = (m.lParam & CONTEXT_BIT) || down(VK_MENU);
        return bool(a.fVirt & FSHIFT) == down(VK_SHIFT) && bool(a.fVirt & FCONTROL) == down(VK_CONTROL) &&
               bool(a.fVirt & FALT) == alt;
    }
    // Characters: the code already says Shift and Ctrl; Alt makes WM_SYSCHAR.
    if ((a.fVirt & FVIRTKEY) || a.key != (WORD)m.wParam)
        return false;
    return bool(a.fVirt & FALT) == (m.message == WM_SYSCHAR);
}

// Windows lets the program bring the menu up to date first, and sends no
// command for an item it shows disabled or for a menu item of a minimized
// window.
bool command_allowed(HWND hwnd, UINT cmd)
{
    HMENU menu = GetMenu(hwnd);
    if (!menu || !IsWindowEnabled(hwnd))
        return true;
    HMENU owner;
    int pos;
    UINT flags;
    if (!menu_find_command(menu, cmd, &owner, &pos, &flags))
        return true;
    if (IsIconic(hwnd))
        return false;
    SendMessage(hwnd, WM_INITMENU, (WPARAM)menu, 0);
    if (owner != menu) {
        int popupPos = 0;
        menu_parent_of(menu, owner, &popupPos);
        SendMessage(hwnd, WM_INITMENUPOPUP, (WPARAM)owner, MAKELPARAM(popupPos, FALSE));
    }
    // The handlers may have changed the item.
    if (!menu_find_command(menu, cmd, &owner, &pos, &flags))
        return true;
    return !(flags & (MF_GRAYED | MF_DISABLED));
}

} // namespace

HACCEL CreateAcceleratorTable(const ACCEL *lpaccl, int cEntries)
{
    if (!lpaccl || cEntries <= 0)
        return nullptr;
    std::vector<ACCEL> v(lpaccl, lpaccl + cEntries);
    for (ACCEL &a : v)
        a.fVirt &= ENTRY_FLAGS;
    return add(std::move(v));
}

BOOL DestroyAcceleratorTable(HACCEL haccel) { return state().tables.erase(reinterpret_cast<uintptr_t>(haccel)) ? TRUE : FALSE; }

HACCEL LoadAccelerators(HINSTANCE hinst, LPCSTR lpszTableName)
{
    DWORD size = 0;
    auto p = static_cast<const BYTE *>(LayerFindResourceData(hinst, lpszTableName, RT_ACCELERATOR, &size));
    if (!p)
        return nullptr;
    std::vector<ACCEL> v;
    for (DWORD off = 0; off + ACCEL_ENTRY_SIZE <= size; off += ACCEL_ENTRY_SIZE) {
        ACCEL a;
        a.fVirt = p[off] & ENTRY_FLAGS;
        a.key = WORD(p[off + 1] | (p[off + 2] << 8));
        a.cmd = WORD(p[off + 3] | (p[off + 4] << 8));
        v.push_back(a);
        if (p[off] & FACCEL_END)
            return add(std::move(v));
    }
    return nullptr; // no end mark: not a table
}

int TranslateAccelerator(HWND hwnd, HACCEL haccl, const MSG *lpmsg)
{
    Table *t = get(haccl);
    if (!t || !lpmsg || !hwnd)
        return 0;
    UINT m = lpmsg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_CHAR && m != WM_SYSCHAR)
        return 0;
    for (const ACCEL &a : t->entries) {
        if (!matches(a, *lpmsg))
            continue;
        if (command_allowed(hwnd, a.cmd))
            SendMessage(hwnd, WM_COMMAND, a.cmd, FROM_ACCELERATOR);
        return 1;
    }
    return 0;
}
