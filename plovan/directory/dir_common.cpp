// The directory's routes to the shell, its string and message helpers, and
// starting another copy of the program.
#include "directory/dir_private.h"
#include "directory/directory.h"

#include <cstdio>
#include <cstring>

#include "shell/commands.h"
#include "shell/shell.h"
#include "net/connection.h"
#include "bars/bars.h"

#define STATUS_PANE_CONNECTION 1

namespace {

void real_status(HWND window, int id, const char *name)
{
    if (name)
        showStatusTextWithName(window, id, name);
    else
        showStatusText(window, id);
}

void real_help(HWND window, const char *topic)
{
    SendMessage(window, WM_COMMAND, CMD_HELP_TOPIC, (LPARAM)topic);
}

void real_picture(HWND window, int connected)
{
    // A hold (command 309) ends with the connection it paused.
    SettingsBlock *block = nullptr;
    // Without both blocks there is no hold to clear, but the picture is still set.
    if (dir_blocks(window, nullptr, &block))
        block->screenHeld = 0;
    bars_set_picture(window, STATUS_PANE_CONNECTION, connected ? PICTURE_ONLINE : PICTURE_OFFLINE);
}

int start_copy(HWND window, const char *commandLine)
{
    char program[SETTINGS_PATH_MAX];
    if (GetModuleFileName(nullptr, program, sizeof program) <= 0)
        return 0;
    SettingsBlock *block = nullptr;
    dir_blocks(window, nullptr, &block);
    // The loader's counted command line holds at most 255 bytes; a longer
    // one is refused rather than cut into another entry's name.
    char counted[COPY_LINE_MAX + 2];
    // The text starts one byte in, leaving counted[0] for its length. A size of 256 admits 255
    // characters and the terminator, so the length still fits that one byte; "Home" with no
    // settings file gives 4 and then the text.
    int length = directory_copy_line(block ? block->settingsFile : nullptr, commandLine, counted + 1,
                                     COPY_LINE_MAX + 1);
    if (length < 0)
        return 0;
    counted[0] = (char)length;
    // LoadModule takes the show command as a pair of words, the first of them 2; the zero
    // environment in parms lets the copy inherit this program's own.
    WORD show[2] = {2, SW_SHOWNORMAL};
    LOADPARMS parms = {0, counted, show, nullptr};
    HINSTANCE started = LoadModule(program, &parms);
    // LoadModule reports failure as a value of 31 or less, so a nonzero result alone is not
    // success.
    return (UINT_PTR)started > 31 ? 1 : 0;
}

const DirectoryRoutes kRealRoutes = {
    shell_tty, shell_message, real_status, shell_apply_display, shell_set_title, start_copy,
    openTelnetConnection, real_help, real_picture,
};

// The helpers below call through this writable copy, so a member replaced through
// directory_routes() takes effect at the next call, and the reset restores them all at once.
DirectoryRoutes g_routes = kRealRoutes;

} // namespace

DirectoryRoutes *directory_routes(void) { return &g_routes; }
void directory_routes_reset(void) { g_routes = kRealRoutes; }

// Both outputs are written even when 0 is returned, so the caller's block can be null afterwards.
// Either output pointer may be null when it is not wanted, and a null window never reaches the tty
// route.
int dir_blocks(HWND window, TtyInfo **tty, SettingsBlock **block)
{
    TtyInfo *t = window ? g_routes.tty(window) : nullptr;
    SettingsBlock *b = t ? (SettingsBlock *)t->settings : nullptr;
    if (tty)
        *tty = t;
    if (block)
        *block = b;
    return t && b ? 1 : 0;
}

int dir_string(const SettingsBlock *block, int id, char *out, int size)
{
    if (!out || size <= 0)
        return 0;
    // Emptied first, so out is a valid string even when there is no library to load from.
    out[0] = '\0';
    if (!block || !block->languageLibrary)
        return 0;
    return LoadString((HINSTANCE)block->languageLibrary, id, out, size);
}

int dir_error(HWND window, int id, const char *name)
{
    return g_routes.message(window, id, name, MB_ICONSTOP);
}

void dir_status(HWND window, int id, const char *name) { g_routes.status(window, id, name); }

int dir_connected(const TtyInfo *tty) { return tty && tty->online ? 1 : 0; }

int directory_start_copy(HWND window, const char *commandLine)
{
    return g_routes.startCopy(window, commandLine);
}

void dir_read_list_colours(SettingsBlock *block)
{
    char text[SETTINGS_TEXT_MAX];
    const char *file = block->settingsFile;
    // Each colour falls back on its own: a zero result here picks the default foreground and
    // leaves the background to its own reading.
    block->directoryListForeground = settings_read_string(DIRECTORY_SECTION, "ForegroundColor", "", text, sizeof text, file)
                                         ? settings_parse_colour(text)
                                         : DIR_LIST_FG_DEFAULT;
    block->directoryListBackground = settings_read_string(DIRECTORY_SECTION, "BackgroundColor", "", text, sizeof text, file)
                                         ? settings_parse_colour(text)
                                         : DIR_LIST_BG_DEFAULT;
}
