// Menus and accelerators: the objects, resources, and TranslateAccelerator.
#include "windows.h"

#include "res/testres.h" // TEST_DATA_DIR is on the include path

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string text_of(HMENU m, UINT item, UINT flags)
{
    char buf[64];
    int n = GetMenuString(m, item, buf, sizeof buf, flags);
    return std::string(buf, size_t(n > 0 ? n : 0));
}

} // namespace

TEST(Menus, BuildEditAndQuery)
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    ASSERT_TRUE(IsMenu(bar) && IsMenu(file));
    EXPECT_TRUE(AppendMenu(file, MF_STRING, 101, "&Open"));
    EXPECT_TRUE(AppendMenu(file, MF_SEPARATOR, 0, nullptr));
    EXPECT_TRUE(AppendMenu(file, MF_STRING | MF_GRAYED, 102, "E&xit"));
    EXPECT_TRUE(AppendMenu(bar, MF_POPUP, (UINT_PTR)file, "&File"));
    EXPECT_TRUE(AppendMenu(bar, MF_STRING, 200, "&Help"));

    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetSubMenu(bar, 0), file);
    EXPECT_EQ(GetSubMenu(bar, 1), nullptr);
    EXPECT_EQ(GetMenuItemID(bar, 0), (UINT)-1); // a pop-up has no id
    EXPECT_EQ(GetMenuItemID(bar, 1), 200u);
    EXPECT_EQ(GetMenuItemID(file, 1), 0u); // separator
    EXPECT_EQ(GetMenuItemID(file, 9), (UINT)-1);
    EXPECT_EQ(text_of(bar, 0, MF_BYPOSITION), "&File");
    // By command, the pop-ups are searched too.
    EXPECT_EQ(text_of(bar, 102, MF_BYCOMMAND), "E&xit");
    EXPECT_EQ(GetMenuState(bar, 102, MF_BYCOMMAND), (UINT)MF_GRAYED);
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), (UINT)MF_SEPARATOR);
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), (UINT)((3 << 8) | MF_POPUP));
    EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), MENU_NO_ITEM);

    // Check and enable return the state before.
    EXPECT_EQ(CheckMenuItem(bar, 101, MF_BYCOMMAND | MF_CHECKED), (DWORD)MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(bar, 101, MF_BYCOMMAND | MF_UNCHECKED), (DWORD)MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(bar, 102, MF_BYCOMMAND | MF_ENABLED), (BOOL)MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(bar, 102, MF_BYCOMMAND | MF_DISABLED), (BOOL)MF_ENABLED);
    EXPECT_EQ(GetMenuState(bar, 102, MF_BYCOMMAND), (UINT)MF_DISABLED);
    EXPECT_EQ(CheckMenuItem(bar, 999, MF_BYCOMMAND | MF_CHECKED), MENU_NO_ITEM);

    // Relabel as the program does: delete by command, insert by position.
    EXPECT_TRUE(DeleteMenu(bar, 101, MF_BYCOMMAND));
    EXPECT_TRUE(InsertMenu(file, 0, MF_BYPOSITION | MF_STRING, 101, "&Copy\tCtrl+Ins"));
    EXPECT_EQ(text_of(file, 0, MF_BYPOSITION), "&Copy\tCtrl+Ins");
    // By command, the new item goes before the one with that id, wherever it is.
    EXPECT_TRUE(InsertMenu(bar, 102, MF_BYCOMMAND | MF_STRING, 103, "Before exit"));
    EXPECT_EQ(GetMenuItemID(file, 2), 103u);
    EXPECT_EQ(GetMenuItemID(file, 3), 102u);
    EXPECT_TRUE(ModifyMenu(bar, 103, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 104, "Changed"));
    EXPECT_EQ(GetMenuState(bar, 104, MF_BYCOMMAND), (UINT)MF_CHECKED);
    EXPECT_EQ(text_of(bar, 104, MF_BYCOMMAND), "Changed");
    EXPECT_TRUE(InsertMenu(bar, (UINT)-1, MF_BYPOSITION | MF_STRING, 300, "Last"));
    EXPECT_EQ(GetMenuItemID(bar, 2), 300u);

    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(file)); // pop-ups go with their menu
}

TEST(Menus, DeleteDestroysThePopupRemoveKeepsIt)
{
    HMENU bar = CreateMenu();
    HMENU a = CreatePopupMenu();
    HMENU b = CreatePopupMenu();
    AppendMenu(a, MF_STRING, 1, "a");
    AppendMenu(b, MF_STRING, 2, "b");
    AppendMenu(bar, MF_POPUP, (UINT_PTR)a, "A");
    AppendMenu(bar, MF_POPUP, (UINT_PTR)b, "B");
    EXPECT_TRUE(RemoveMenu(bar, 0, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(a));
    EXPECT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(b));
    EXPECT_EQ(GetMenuItemCount(bar), 0);
    EXPECT_FALSE(DeleteMenu(bar, 0, MF_BYPOSITION));
    // A menu cannot become its own pop-up.
    AppendMenu(bar, MF_POPUP, (UINT_PTR)a, "A");
    EXPECT_FALSE(AppendMenu(a, MF_POPUP, (UINT_PTR)bar, "loop"));
    EXPECT_FALSE(AppendMenu(a, MF_POPUP, (UINT_PTR)a, "self"));
    DestroyMenu(bar);
}

TEST(Menus, DestroyedAndMadeUpHandlesFail)
{
    HMENU gone = CreateMenu();
    DestroyMenu(gone);
    for (HMENU h : {gone, (HMENU)0x1234, (HMENU) nullptr}) {
        EXPECT_FALSE(IsMenu(h));
        EXPECT_FALSE(DestroyMenu(h));
        EXPECT_FALSE(AppendMenu(h, MF_STRING, 1, "x"));
        EXPECT_EQ(GetMenuItemCount(h), -1);
        EXPECT_EQ(GetMenuState(h, 0, MF_BYPOSITION), MENU_NO_ITEM);
        EXPECT_EQ(GetSubMenu(h, 0), nullptr);
        EXPECT_EQ(GetMenuString(h, 0, nullptr, 0, MF_BYPOSITION), 0);
    }
    HMENU m = CreateMenu();
    EXPECT_FALSE(AppendMenu(m, MF_POPUP, (UINT_PTR)gone, "dead pop-up"));
    DestroyMenu(m);
}

TEST(Menus, LoadedFromAResourceLibrary)
{
    HINSTANCE lib = LoadLibrary("testres.dll");
    ASSERT_GE((uintptr_t)lib, (uintptr_t)HINSTANCE_ERROR);
    HMENU bar = LoadMenu(lib, MAKEINTRESOURCE(330));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 3);
    HMENU file = GetSubMenu(bar, 0);
    HMENU edit = GetSubMenu(bar, 1);
    ASSERT_TRUE(file && edit);
    EXPECT_EQ(text_of(bar, 0, MF_BYPOSITION), "&File");
    EXPECT_EQ(text_of(file, IDM_OPEN, MF_BYCOMMAND), "&Open...\tCtrl+O");
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), (UINT)MF_SEPARATOR);
    EXPECT_EQ(GetMenuState(bar, IDM_EXIT, MF_BYCOMMAND), (UINT)MF_GRAYED);
    EXPECT_EQ(GetMenuState(bar, IDM_COPY, MF_BYCOMMAND), (UINT)MF_CHECKED);
    EXPECT_EQ(GetMenuState(edit, 1, MF_BYPOSITION), (UINT)((1 << 8) | MF_POPUP | MF_MENUBREAK));
    EXPECT_EQ(GetMenuState(bar, IDM_DEEP, MF_BYCOMMAND), (UINT)MF_DISABLED);
    EXPECT_EQ(GetMenuState(bar, IDM_HELP, MF_BYCOMMAND), (UINT)MF_HELP);
    DestroyMenu(bar);

    HMENU mouse = LoadMenu(lib, "mousemenu");
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(mouse, 0), 0), (UINT)IDM_COPY);
    DestroyMenu(mouse);
    EXPECT_EQ(LoadMenu(lib, "NoSuchMenu"), nullptr);
    FreeLibrary(lib);
}

TEST(Menus, ACutShortTemplateGivesNoMenu)
{
    HINSTANCE lib = LoadLibrary("testres.dll");
    DWORD size = 0;
    auto data = static_cast<const unsigned char *>(LayerFindResourceData(lib, MAKEINTRESOURCE(330), RT_MENU, &size));
    ASSERT_NE(data, nullptr);
    for (DWORD n = 0; n < size; n++) {
        std::vector<unsigned char> copy(data, data + n); // exact size for the sanitizer
        EXPECT_EQ(LayerLoadMenuTemplate(copy.data(), n), nullptr) << n;
    }
    std::vector<unsigned char> whole(data, data + size);
    HMENU m = LoadMenuIndirect(whole.data());
    EXPECT_EQ(GetMenuItemCount(m), 3);
    DestroyMenu(m);
    FreeLibrary(lib);
}

// ---- Accelerators --------------------------------------------------------------

namespace {

std::vector<MSG> g_received;

LRESULT record_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND || msg == WM_INITMENU || msg == WM_INITMENUPOPUP) {
        MSG m{};
        m.hwnd = hwnd;
        m.message = msg;
        m.wParam = wParam;
        m.lParam = lParam;
        g_received.push_back(m);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Accelerators : public ::testing::Test {
protected:
    void SetUp() override
    {
        lib = LoadLibrary("testres.dll");
        ASSERT_GE((uintptr_t)lib, (uintptr_t)HINSTANCE_ERROR);
        WNDCLASS wc{};
        wc.lpfnWndProc = record_proc;
        wc.hInstance = GetModuleHandle(nullptr);
        wc.lpszClassName = "AccelTest";
        RegisterClass(&wc);
        hwnd = CreateWindow("AccelTest", "accel", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                            GetModuleHandle(nullptr), nullptr);
        ASSERT_NE(hwnd, nullptr);
        table = LoadAccelerators(lib, "EditAcc");
        ASSERT_NE(table, nullptr);
        setKeys(false, false, false);
        g_received.clear();
    }
    void TearDown() override
    {
        setKeys(false, false, false);
        DestroyWindow(hwnd);
        FreeLibrary(lib);
    }
    static void setKeys(bool shift, bool ctrl, bool alt)
    {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        keys[VK_CONTROL] = ctrl ? 0x80 : 0;
        keys[VK_MENU] = alt ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    int translate(UINT message, WPARAM wParam, LPARAM lParam = 0)
    {
        MSG m{};
        m.hwnd = hwnd;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        return TranslateAccelerator(hwnd, table, &m);
    }
    std::vector<UINT> commands()
    {
        std::vector<UINT> c;
        for (const MSG &m : g_received)
            if (m.message == WM_COMMAND) {
                EXPECT_EQ(m.lParam, MAKELPARAM(0, 1)); // from an accelerator
                c.push_back(UINT(m.wParam));
            }
        g_received.clear();
        return c;
    }
    HINSTANCE lib = nullptr;
    HWND hwnd = nullptr;
    HACCEL table = nullptr;
};

} // namespace

TEST_F(Accelerators, KeysWithModifiersAndCharacters)
{
    const LPARAM altDown = LPARAM(1) << 29;
    struct Case {
        bool shift, ctrl, alt;
        UINT message;
        WPARAM key;
        LPARAM lParam;
        int command; // 0: not translated
    };
    const Case cases[] = {
        {false, true, false, WM_KEYDOWN, VK_INSERT, 0, 11001},
        {true, false, false, WM_KEYDOWN, VK_INSERT, 0, 11002},
        {false, false, true, WM_SYSKEYDOWN, VK_INSERT, altDown, 11017},
        {false, false, false, WM_KEYDOWN, VK_INSERT, 0, 0},   // no modifier: no entry
        {true, true, false, WM_KEYDOWN, VK_INSERT, 0, 0},     // modifiers must match exactly
        {false, false, false, WM_KEYDOWN, VK_F1, 0, 503},
        {true, true, false, WM_KEYDOWN, 'K', 0, 504},
        {false, true, false, WM_KEYDOWN, 'K', 0, 0},
        {false, false, false, WM_CHAR, 1, 0, 500},             // "^A"
        {false, false, false, WM_CHAR, 'a', 0, 501},
        {false, false, false, WM_CHAR, 'A', 0, 0},             // characters match exactly
        {false, false, true, WM_SYSCHAR, 'x', altDown, 502},   // "x", ALT
        {false, false, false, WM_CHAR, 'x', 0, 0},
        {false, false, false, WM_KEYUP, VK_F1, 0, 0},          // only key downs
        {false, false, false, WM_KEYDOWN, 'A', 0, 0},          // a character entry is no key
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "message " << c.message << " key " << c.key);
        setKeys(c.shift, c.ctrl, c.alt);
        EXPECT_EQ(translate(c.message, c.key, c.lParam) != 0, c.command != 0);
        std::vector<UINT> got = commands();
        if (c.command)
            EXPECT_EQ(got, std::vector<UINT>{UINT(c.command)});
        else
            EXPECT_TRUE(got.empty());
    }
}

TEST_F(Accelerators, AGrayedMenuItemGetsNoCommand)
{
    HMENU bar = CreateMenu();
    HMENU edit = CreatePopupMenu();
    AppendMenu(edit, MF_STRING | MF_GRAYED, 11001, "&Copy");
    AppendMenu(bar, MF_STRING, 1, "First");
    AppendMenu(bar, MF_POPUP, (UINT_PTR)edit, "&Edit");
    ASSERT_TRUE(SetMenu(hwnd, bar));
    setKeys(false, true, false);

    EXPECT_NE(translate(WM_KEYDOWN, VK_INSERT), 0); // taken, but not sent
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[0].message, (UINT)WM_INITMENU);
    EXPECT_EQ(g_received[0].wParam, (WPARAM)bar);
    EXPECT_EQ(g_received[1].message, (UINT)WM_INITMENUPOPUP);
    EXPECT_EQ(g_received[1].wParam, (WPARAM)edit);
    EXPECT_EQ(LOWORD(g_received[1].lParam), 1); // the pop-up's place in the bar
    EXPECT_TRUE(commands().empty());

    EnableMenuItem(bar, 11001, MF_BYCOMMAND | MF_ENABLED);
    EXPECT_NE(translate(WM_KEYDOWN, VK_INSERT), 0);
    EXPECT_EQ(commands(), std::vector<UINT>{11001});
    SetMenu(hwnd, nullptr);
    DestroyMenu(bar);
}

TEST(AcceleratorTables, BadTablesAndHandles)
{
    EXPECT_EQ(LoadAccelerators(GetModuleHandle(nullptr), "NoSuchTable"), nullptr);
    ACCEL a[] = {{FVIRTKEY, VK_F2, 7}};
    HACCEL t = CreateAcceleratorTable(a, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(DestroyAcceleratorTable(t));
    MSG m{};
    m.message = WM_KEYDOWN;
    m.wParam = VK_F2;
    EXPECT_EQ(TranslateAccelerator((HWND)0x10001, t, &m), 0); // destroyed table
    EXPECT_EQ(TranslateAccelerator((HWND)0x10001, (HACCEL)0x1234, &m), 0);
    EXPECT_FALSE(DestroyAcceleratorTable(t));
}
