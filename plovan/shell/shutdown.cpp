// The shut-down sequence, run by the main window's destroy message: the
// connection closed, the settings written back, libraries released.
#include "shell.h"

#include "bars/bars.h"
#include "capture/capture.h"
#include "colours.h"
#include "directory/directory.h"
#include "net/connection.h"
#include "qrxlogo.h"
#include "qrxvideo.h"
#include "qrxvt100.h"
#include "directory/settings.h"

#include <unistd.h>

namespace {

constexpr char kProgramFont[] = "qrxfont1.dll";
constexpr int kKeyStates = 256;
constexpr BYTE kToggled = 0x01;

void remove_fonts(TtyInfo *tty, SettingsBlock *block)
{
    for (int i = 0; i < SETTINGS_USER_FONTS; ++i)
        if (block->userFonts[i][0])
            RemoveFontResource(block->userFonts[i]);
    RemoveFontResource(kProgramFont);
    REMOVEFONT(tty);
}

void restore_num_lock(SettingsBlock *block)
{
    BYTE keys[kKeyStates];
    GetKeyboardState(keys);
    BYTE want = block->numLockAtStart ? kToggled : 0;
    if ((keys[VK_NUMLOCK] & kToggled) == want)
        return;
    keys[VK_NUMLOCK] = BYTE((keys[VK_NUMLOCK] & ~kToggled) | want);
    SetKeyboardState(keys);
}

void free_library(HMODULE *library)
{
    if (*library)
        FreeLibrary(*library);
    *library = nullptr;
}

void destroy_menu(HMENU *menu)
{
    if (*menu)
        DestroyMenu(*menu);
    *menu = nullptr;
}

} // namespace

int shell_shutdown(HWND window, TtyInfo *tty, SettingsBlock *block)
{
    // 1-2: the connection, then the sockets library.
    directory_close_for_exit(window);
    net_release(window);

    // 3-5: [TERM] in its order around the pending print, then the colours;
    // nothing is written when start-up never found the settings file (an
    // empty name would land the keys in win.ini).
    const bool settingsKnown = block->settingsFile[0] != 0;
    if (settingsKnown)
        settings_save_program_first(block);
    capture_shutdown(window);
    if (settingsKnown) {
        settings_save_program_second(block);
        colours_save(block, tty);
    }

    // 6-7: fonts; the script extracted from a connection file.
    remove_fonts(tty, block);
    if (block->connectionFile[0] && block->script[0])
        unlink(block->script);

    // 8-11: capture files went with the print above; Num Lock; the
    // libraries of the dialogs.
    restore_num_lock(block);
    free_library(&block->ctl3dLibrary);
    free_library(&block->tabLibrary);

    // 13: menus and bars.
    SetMenu(window, nullptr);
    destroy_menu(&block->mainMenu);
    block->menuPopup2 = block->windowMenu = nullptr;
    bars_destroy_tool_bar(window);
    bars_destroy_button_bar(window);
    bars_destroy_status_bar(window);
    destroy_menu(&block->mouseMenu);
    block->mousePopup = nullptr;

    // 14: the display state, the background brush, the logo, the history.
    KillTimer(window, TIMER_CLOCK);
    DESTROYTTYINFO(window, tty);
    if (tty->brush_background) {
        SetClassLong(window, GCW_HBRBACKGROUND, LONG_PTR(GetStockObject(LTGRAY_BRUSH)));
        DeleteObject(tty->brush_background);
        tty->brush_background = nullptr;
    }
    CLOSELOGODIB(&block->logoPicture);
    CLOSEEMULATORSCREEN(tty->emulator_state);
    colours_delete_linedraw_fonts(tty);

    // 15-16: the language library goes last: nothing is shown after it.
    free_library(&block->languageLibrary);
    shell_process()->shuttingDown = 1;
    return 1;
}
