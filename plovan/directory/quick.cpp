// Quick connect: a host typed into the quick-login prompt, taken as a
// command line and connected, or handed to a new copy while this one is
// connected.
#include "directory/dir_private.h"
#include "directory/directory.h"

#include <cstdio>

#include "shell/cmdline.h"
#include "shell/commands.h"

namespace {

void show_parse_message(void *context, int stringId) { dir_error((HWND)context, stringId, nullptr); }

} // namespace

void directory_quick_connect_text(HWND window, const char *text, int noScript, int newCopy)
{
    TtyInfo *tty = nullptr;
    SettingsBlock *b = nullptr;
    if (!text || !text[0] || !dir_blocks(window, &tty, &b))
        return;
    if (newCopy && dir_connected(tty)) {
        char line[REPLY_TEXT_MAX + 8];
        std::snprintf(line, sizeof line, "%s%s", text, noScript ? " -q" : "");
        directory_start_copy(window, line);
        return;
    }
    if (cmdline_parse(b, text, show_parse_message, window) != CMDLINE_CONNECT)
        return;
    settings_load_entry(b, GetSystemMetrics(SM_CXSCREEN), tty->dpi_y > 0 ? tty->dpi_y : 96);
    directory_routes()->applyDisplay(window);
    PostMessage(window, WM_COMMAND, CMD_CONNECT_OR_COPY, 0);
}

void directory_quick_connect(HWND window, int newCopy)
{
    SettingsBlock *b = nullptr;
    if (!dir_blocks(window, nullptr, &b))
        return;
    char prompt[SETTINGS_TEXT_MAX];
    dir_string(b, STR_QUICK_CONNECT_PROMPT, prompt, sizeof prompt);
    if (!directory_quick_login_prompt(window, prompt))
        return;
    char text[REPLY_TEXT_MAX + 1];
    std::snprintf(text, sizeof text, "%s", b->replyText);
    directory_quick_connect_text(window, text, b->noScript, newCopy);
}
