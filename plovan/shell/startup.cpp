// The start-up sequence, run when the main window is created: settings
// file, language library, menus, settings, display, bars, logo, and the
// deferred commands.
#include "shell.h"

#include "bars/bars.h"
#include "capture/capture.h"
#include "cmdline.h"
#include "colours.h"
#include "commands.h"
#include "desktop/copies.h"
#include "net/connection.h"
#include "qrxlogo.h"
#include "qrxstat.h"
#include "qrxvideo.h"
#include "qrxvt100.h"
#include "directory/settings.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr int kEditPopup = 1;
constexpr int kSecondPopup = 2, kWindowPopup = 5;
constexpr char kLanguageSuffix[] = ".dll";
constexpr char kTabLibrary[] = "tabc.dll";
constexpr char kProgramFont[] = "qrxfont1.dll";
constexpr char kDefaultEntry[] = "Modem Test";
constexpr int kLabelText = 128;
constexpr int kFirstEmulation = EMU_VT100_CONTROLS;

// Language values that stand for the English library (Part of the choice
// rule: the Chinese and Unicode names had no library of their own).
const char *const kEnglishAliases[] = {"tchinese", "schinese", "utc", "usc"};

// Windows 3.1: LoadLibrary gives an error code below 32 when it fails.
HMODULE load_library(const char *name)
{
    HMODULE library = LoadLibrary(name);
    return reinterpret_cast<UINT_PTR>(library) < HINSTANCE_ERROR ? nullptr : library;
}

void show_cmdline_message(void *context, int id)
{
    shell_message(static_cast<HWND>(context), id, nullptr, MB_ICONSTOP);
}

HMODULE load_language(SettingsBlock *block)
{
    char name[SETTINGS_TEXT_MAX + sizeof kLanguageSuffix];
    size_t n = 0;
    for (; block->language[n] && n < SETTINGS_TEXT_MAX - 1; ++n)
        name[n] = char(std::tolower(static_cast<unsigned char>(block->language[n])));
    name[n] = 0;
    for (const char *alias : kEnglishAliases)
        if (std::strcmp(name, alias) == 0)
            std::strcpy(name, "english");
    std::strcat(name, kLanguageSuffix);
    HMODULE library = name[0] != '.' ? load_library(name) : nullptr;
    if (!library)
        library = load_library(SHELL_LANGUAGE_DEFAULT);
    return library;
}

void load_menus(HWND window, TtyInfo *tty, SettingsBlock *block)
{
    HINSTANCE language = HINSTANCE(block->languageLibrary);
    block->mainMenu = LoadMenu(language, MAKEINTRESOURCE(SHELL_MAIN_MENU));
    tty->menu_height = SHORT(GetSystemMetrics(SM_CYMENU));
    if (block->mainMenu) {
        block->menuPopup2 = GetSubMenu(block->mainMenu, kSecondPopup);
        block->windowMenu = GetSubMenu(block->mainMenu, kWindowPopup);
        SetMenu(window, block->mainMenu);
    }
    block->mouseMenu = LoadMenu(language, SHELL_MOUSE_MENU);
    if (block->mouseMenu)
        block->mousePopup = GetSubMenu(block->mouseMenu, 0);
}

// Copy and Paste name their keys only when the accelerators are on.
void label_edit_items(HWND window, SettingsBlock *block)
{
    HMENU edit = block->mainMenu ? GetSubMenu(block->mainMenu, kEditPopup) : nullptr;
    if (!edit)
        return;
    const int copyId = block->accelerators ? STR_EDIT_COPY_KEYS : STR_EDIT_COPY;
    const int pasteId = block->accelerators ? STR_EDIT_PASTE_KEYS : STR_EDIT_PASTE;
    char label[kLabelText];
    DeleteMenu(edit, CMD_COPY, MF_BYCOMMAND);
    DeleteMenu(edit, CMD_PASTE, MF_BYCOMMAND);
    shell_string(window, copyId, label, sizeof label);
    InsertMenu(edit, 0, MF_BYPOSITION | MF_STRING, CMD_COPY, label);
    shell_string(window, pasteId, label, sizeof label);
    InsertMenu(edit, 1, MF_BYPOSITION | MF_STRING, CMD_PASTE, label);
}

void add_fonts(TtyInfo *tty, SettingsBlock *block)
{
    AddFontResource(kProgramFont);
    for (int i = 0; i < SETTINGS_USER_FONTS; ++i)
        if (block->userFonts[i][0])
            AddFontResource(block->userFonts[i]);
    // The installed line-drawing files need no hiding here: they live in
    // the private temporary directory the display library chose.
    INSTALLFONT(tty);
}

void read_entry(HWND window, SettingsBlock *block)
{
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    settings_load_entry(block, GetSystemMetrics(SM_CXSCREEN), dpi);
    shell_display_from_entry(window);
}

void show_logo(HWND window, SettingsBlock *block)
{
    if (!block->logo[0])
        return;
    logoRecord *logo = &block->logoPicture;
    logo->backColor = block->bg;
    logo->maskColor = block->mask[0] ? settings_parse_colour(block->mask) : 0;
    logo->x = SHORT(block->logoX);
    logo->y = SHORT(block->logoY);
    lstrcpyn(logo->fileName, block->logo, sizeof logo->fileName);
    DOLOGO(window, logo);
    logo->logoShown = 1;
}

void show_ftp_server(HWND window, SettingsBlock *block)
{
    block->ftpServerWindow = FindWindow(SHELL_FTP_SERVER_CLASS, nullptr);
    bars_set_picture(window, STATUS_PANE_PICTURE2, block->ftpServerWindow ? PICTURE_FTP_RUNNING : PICTURE_IDLE);
}

void initial_values(HWND window, TtyInfo *tty, SettingsBlock *block)
{
    ShellProcess *p = shell_process();
    block->mainWindowCopy = window;
    block->instanceCopy = p->instanceHandle;
    block->ownTask = GetCurrentTask();
    block->hasFocus = tty->has_focus = 1;
    // This system has no telephony line layer: USETAPI can never be used.
    block->tapiUnavailable = 1;
    tty->emulator_state->fast_scroll = 1;
    tty->emulator_state->notify_hwnd = window;
    tty->block_cursor = 1;
    block->screenReSize = 2;
    block->selectionStart = -1;
    block->selectionEnd = -2;
}

} // namespace

void shell_show_emulation(HWND window)
{
    SettingsBlock *block = shell_settings(window);
    if (!block)
        return;
    char name[kLabelText] = "";
    shell_string(window, shell_emulation_string(block->emulation ? block->emulation : kFirstEmulation), name,
                 sizeof name);
    bars_set_text(window, STATUS_PANE_TEXT3, name);
    char kind[kLabelText] = "";
    shell_string(window, block->network == CONNECTION_SERIAL ? STR_STATUS_SERIAL : STR_STATUS_NETWORK, kind,
                 sizeof kind);
    bars_set_text(window, STATUS_PANE_TEXT4, kind);
}

int shell_startup(HWND window, TtyInfo *tty, SettingsBlock *block)
{
    ShellProcess *p = shell_process();
    // 1-3: the blocks are in window long 0; callbacks need no procedure
    // instances here; the run-time state starts.
    initial_values(window, tty, block);

    // 4-5: the settings file, then the language library (which the message
    // of a missing Windows directory needs).
    int found = settings_find_file(block);
    block->languageLibrary = load_language(block);
    if (!block->languageLibrary)
        return STARTUP_NO_LANGUAGE;
    if (found != FIND_SETTINGS_OK) {
        shell_message(window, MSG_NO_WINDOWS_DIRECTORY, nullptr, MB_ICONSTOP);
        return STARTUP_STOPPED;
    }

    // 6-9: menus, the running copies, the first emulation's name, the entry.
    load_menus(window, tty, block);
    block->copyNumber = copies_list(window);
    settings_read_string(SETTINGS_TERM_SECTION, "HOST", kDefaultEntry, block->currentEntry,
                         sizeof block->currentEntry, block->settingsFile);

    // 10: the command line.
    if (p->commandLineText && p->commandLineText[0])
        p->commandLineConnect = cmdline_parse(block, p->commandLineText, show_cmdline_message, window);
    else
        p->commandLineConnect = CMDLINE_NO_CONNECT;

    // 11-15: printer off, the program settings, the Edit labels, fonts.
    if (block->mainMenu)
        CheckMenuItem(block->mainMenu, CMD_PRINTER_OFF, MF_BYCOMMAND | MF_CHECKED);
    settings_read_program(block);
    label_edit_items(window, block);
    add_fonts(tty, block);

    // 16-18: the tool bar's contents, the display state, the entry.
    bars_prepare_tool_bar(window);
    CREATETTYINFO(window, tty);
    if (block->mainMenu) {
        EnableMenuItem(block->mainMenu, CMD_DISCONNECT, MF_BYCOMMAND | MF_GRAYED);
        EnableMenuItem(block->mainMenu, CMD_CONNECT_OR_COPY, MF_BYCOMMAND | MF_ENABLED);
    }
    if (block->toolBar)
        bars_create_tool_bar(window);
    read_entry(window, block);

    // 19-21: the status bar, fonts and the window's place, the panes.
    bars_create_status_bar(window);
    shell_display_show(window);
    if (block->fontTextBad) {
        block->fontTextBad = 0;
        shell_message(window, MSG_FONT_TEXT_BAD, nullptr, MB_ICONEXCLAMATION);
    }
    shell_show_emulation(window);
    bars_set_picture(window, STATUS_PANE_PICTURE1, PICTURE_OFFLINE);
    bars_set_picture(window, STATUS_PANE_PICTURE7, PICTURE_IDLE);
    bars_set_picture(window, STATUS_PANE_LEDS, PICTURE_LEDS);

    // 22-24: the logo; a serial entry without a port asks for one.
    show_logo(window, block);
    if (block->network == CONNECTION_SERIAL && block->port == 0)
        PostMessage(window, WM_COMMAND, CMD_MODEM_LIST, 0);

    // 25-29: Num Lock and the start time, the FTP server, dropped files,
    // the printer mode, the tab control library.
    block->numLockAtStart = GetKeyState(VK_NUMLOCK) & 1;
    block->programStartTime = DWORD(std::time(nullptr));
    show_ftp_server(window, block);
    DragAcceptFiles(window, TRUE);
    if (block->mainMenu)
        EnableMenuItem(block->mainMenu, CMD_SMART_PRINT, MF_BYCOMMAND | MF_GRAYED);
    capture_startup(window);
    block->tabLibrary = load_library(kTabLibrary);

    // 30-32: the sockets layer, the clock, the quick-connect prompt.
    net_prepare(window);
    p->clockFirstTick = 1;
    SetTimer(window, TIMER_CLOCK, CLOCK_FIRST_PERIOD, nullptr);
    if (block->quickWindow && p->commandLineConnect != CMDLINE_CONNECT)
        PostMessage(window, WM_COMMAND, CMD_QUICK_CONNECT, 0);

    // 33-35: too many copies; the command line's connection.
    if (instances_check(block, instances_count()) == INSTANCES_REFUSED)
        return STARTUP_REFUSED;
    if (p->commandLineConnect == CMDLINE_CONNECT)
        PostMessage(window, WM_COMMAND, CMD_CONNECT, 0);
    return STARTUP_OK;
}
