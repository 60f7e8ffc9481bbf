// A main window of the directory's tests: the terminal record and the
// settings block in window long 0 as the shell keeps them, the settings file
// in a fresh folder, and the directory's routes to the shell replaced by
// recorders.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "directory/dir_private.h"
#include "directory/directory.h"
#include "dlg_driver.h"
#include "english_support.h"
#include "net/connection.h"
#include "script/script.h"
#include "shell/shell.h"
#include "testsupport.h"

namespace dirtest {

// What the route recorders below have seen, in the order of the calls. A test drives a dialog and
// then reads the lists and counters; SetUp puts a fresh Record in place, so nothing carries over
// between tests.
struct Record {
    std::vector<int> messages;
    std::vector<std::string> messageNames;
    std::vector<int> statuses;
    std::vector<std::string> copies;
    std::vector<std::string> helpTopics;
    std::vector<int> pictures;
    std::vector<std::string> openedHosts;
    // Input rather than a recording: on_open returns it, so a test sets it beforehand to play
    // another outcome of opening a connection.
    int openResult = 1;
    int displays = 0;
    int titles = 0;
};

// The recorders are free functions without a context argument, so they reach the record through
// this function. Being inline, it gives the same object to all sources that include the header.
inline Record &record()
{
    static Record r;
    return r;
}

// Reads back the pointer SetUp stores in window long 0; until then the extra bytes are zero and
// the result is null.
inline TtyInfo *window_tty(HWND window) { return (TtyInfo *)GetWindowLong(window, 0); }

// Answers IDOK at once, so no box waits for a user. The id and the name are pushed together and
// share an index; a null name is kept as "", since a std::string cannot be built from null.
inline int on_message(HWND, int id, const char *name, UINT)
{
    record().messages.push_back(id);
    record().messageNames.push_back(name ? name : "");
    return IDOK;
}
inline void on_status(HWND, int id, const char *) { record().statuses.push_back(id); }
inline void on_display(HWND) { ++record().displays; }
inline void on_title(HWND) { ++record().titles; }
inline int on_copy(HWND, const char *line)
{
    record().copies.push_back(line);
    return 1;
}
inline int on_open(HWND, TtyInfo *, const char *name, const char *address, int port)
{
    // Joined into one string for easy comparison: name "Lab", address "host" and port 23 give
    // "Lab|host|23".
    record().openedHosts.push_back(std::string(name) + "|" + address + "|" + std::to_string(port));
    return record().openResult;
}
inline void on_help(HWND, const char *topic) { record().helpTopics.push_back(topic); }
inline void on_picture(HWND, int connected) { record().pictures.push_back(connected); }

inline LRESULT CALLBACK main_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

class DirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The record is static and outlives the test, so it is cleared before anything can be
        // recorded.
        record() = Record();
        ASSERT_NE(english::library(), nullptr);
        // A window class can be registered once per process under a name. The flag is set after
        // success, so a failed attempt is repeated by the next test.
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc = {};
            wc.lpfnWndProc = main_proc;
            // Window long 0 lives in these extra bytes; without them SetWindowLong at index 0
            // would fail.
            wc.cbWndExtra = SHELL_WINDOW_EXTRA;
            wc.hInstance = GetModuleHandle(nullptr);
            wc.lpszClassName = "DirectoryTestMain";
            wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
            ASSERT_TRUE(RegisterClass(&wc));
            registered = true;
        }
        tty = std::make_unique<TtyInfo>();
        block = std::make_unique<SettingsBlock>();
        script = std::make_unique<ScriptBlock>();
        // The blocks are linked by raw pointers; the fixture's unique_ptr members stay the owners.
        tty->settings = block.get();
        block->scriptBlock = script.get();
        block->languageLibrary = english::library();
        std::snprintf(block->settingsFile, sizeof block->settingsFile, "%s", dir.file("plovan.ini").c_str());
        std::snprintf(block->programDirectory, sizeof block->programDirectory, "%s/", dir.path().c_str());
        block->network = CONNECTION_NETWORK;
        window = CreateWindow("DirectoryTestMain", "Plovan", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                              nullptr, GetModuleHandle(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        SetWindowLong(window, 0, (LONG_PTR)tty.get());
        block->mainWindowCopy = window;

        DirectoryRoutes *r = directory_routes();
        r->tty = window_tty;
        r->message = on_message;
        r->status = on_status;
        r->applyDisplay = on_display;
        r->setTitle = on_title;
        r->startCopy = on_copy;
        r->openNetwork = on_open;
        r->help = on_help;
        r->connectedPicture = on_picture;
    }

    // Runs even when an assertion in SetUp failed, hence the check of window. The connection is
    // released while the handle is still valid, and the blocks are freed after this method
    // returns, so window long 0 points to live memory during DestroyWindow.
    void TearDown() override
    {
        directory_routes_reset();
        if (window) {
            net_release(window); // as the program's shut-down does
            DestroyWindow(window);
        }
        MSG m;
        // Takes leftover messages off the thread's queue without dispatching them, so the next
        // test does not meet them.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    void settings(const std::string &text)
    {
        write_file(block->settingsFile, text);
    }

    std::string value(const char *section, const char *key)
    {
        char out[256] = "";
        GetPrivateProfileString(section, key, "<none>", out, sizeof out, block->settingsFile);
        return out;
    }

    void entry(const char *name)
    {
        // settings_load_entry is given no name, so the entry's name has to be in the block before
        // the call.
        std::snprintf(block->currentEntry, sizeof block->currentEntry, "%s", name);
        settings_load_entry(block.get(), 1024, 96);
    }

    // A command posted to the main window, taken off the queue; 0 for none.
    int posted_command()
    {
        MSG m;
        int found = 0;
        // Empties the queue of commands, so the last one wins: 305 followed by 10002 returns
        // 10002.
        while (PeekMessage(&m, window, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            found = (int)m.wParam;
        return found;
    }

    TempDir dir;
    std::unique_ptr<TtyInfo> tty;
    std::unique_ptr<SettingsBlock> block;
    std::unique_ptr<ScriptBlock> script;
    HWND window = nullptr;
};

// The modal dialog on top: the active window.
inline HWND top_dialog() { return GetActiveWindow(); }

// A control's notification as the control sends it.
inline void notify(HWND dlg, int id, int code)
{
    // The code travels in the high word of lParam beside the low word of the control's handle, as
    // in 16-bit Windows; Win32 itself puts it in the high word of wParam.
    SendMessage(dlg, WM_COMMAND, (WPARAM)id, MAKELPARAM(LOWORD((UINT_PTR)GetDlgItem(dlg, id)), code));
}
inline void press(HWND dlg, int id) { notify(dlg, id, BN_CLICKED); }

inline std::string text_of(HWND dlg, int id)
{
    char out[256] = "";
    GetDlgItemText(dlg, id, out, sizeof out);
    return out;
}

// List boxes and combo boxes use different message numbers, so combo must match the kind of
// control. An error count of -1 gives an empty result.
inline std::vector<std::string> list_items(HWND list, bool combo = false)
{
    std::vector<std::string> items;
    int count = (int)SendMessage(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        char out[256] = "";
        SendMessage(list, combo ? CB_GETLBTEXT : LB_GETTEXT, (WPARAM)i, (LPARAM)out);
        items.push_back(out);
    }
    return items;
}

// Selects a list item by name as a click would.
inline void select_entry(HWND dlg, const char *name)
{
    HWND list = GetDlgItem(dlg, IDC_DIR_LIST);
    // Starting at -1 searches from the top for the whole string, ignoring case. A name not found
    // gives -1, which makes LB_SETCURSEL clear the selection.
    LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
    SendMessage(list, LB_SETCURSEL, (WPARAM)at, 0);
    // LB_SETCURSEL sends no notification of its own, so the dialog has to be told.
    notify(dlg, IDC_DIR_LIST, LBN_SELCHANGE);
}

} // namespace dirtest
