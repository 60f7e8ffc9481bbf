// The command dispatcher: ranges first, then single numbers, each row to the
// handler of its group.
#include "commands.h"

#include "commands_parts.h"

#include <cstring>

namespace {

struct CommandRange {
    int first, last;
    CommandHandler handler;
};

// Ranges come first: a request of the emulator or the transfer menu never
// reaches a single-number row.
const CommandRange kRanges[] = {
    {CMD_EMULATOR_FIRST, CMD_EMULATOR_LAST, commands_emulator},
    {CMD_TRANSFER_FIRST, CMD_TRANSFER_LAST, commands_transfer},
    {CMD_WINDOW_FIRST, CMD_WINDOW_LAST, commands_window},
};

const CommandRange kSingles[] = {
    {301, 301, commands_window},
    {305, 305, commands_file},
    {308, 309, commands_window},
    {310, 310, commands_delegated},
    {311, 311, commands_help},
    {318, 318, commands_settings},
    {347, 347, commands_file},
    {348, 348, commands_window},
    {349, 349, commands_help},
    {362, 362, commands_window},
    {3026, 3026, commands_delegated},
    {10000, 10003, commands_file},
    {10005, 10015, commands_delegated},
    {10017, 10017, commands_file},
    {11001, 11017, commands_edit},
    {12000, 12002, commands_settings},
    {12006, 12007, commands_settings},
    {12300, 12301, commands_settings},
    {12304, 12304, commands_settings},
    {12306, 12306, commands_settings},
    {12400, 12402, commands_delegated},
    {12403, 12403, commands_window},
    {12404, 12404, commands_delegated},
    {12405, 12405, commands_window},
    {12501, 12502, commands_delegated},
    {15000, 15001, commands_file},
    {15002, 15002, commands_help},
    {15003, 15004, commands_settings},
    {16000, 16006, commands_help},
    {17000, 17029, commands_mouse},
};

// Commands whose long parameter is a pointer of this process: from another
// process (wctl, another copy) the number means nothing here and is not read.
const int kPointerCommands[] = {
    349, // the help topic's text
    921, // the emulator's reply to send
};

bool pointer_from_other_process(int command)
{
    if (!LayerMessageFromOtherProcess())
        return false;
    for (int c : kPointerCommands)
        if (c == command)
            return true;
    return false;
}

int run(const CommandRange *rows, int count, HWND window, int command, LPARAM lParam, int *handled)
{
    for (int i = 0; i < count; i++) {
        if (command >= rows[i].first && command <= rows[i].last) {
            *handled = rows[i].handler(window, command, lParam);
            return 1;
        }
    }
    return 0;
}

} // namespace

int commands_blocks(HWND window, CommandBlocks *out)
{
    std::memset(out, 0, sizeof *out);
    out->tty = shell_tty(window);
    if (!out->tty || !out->tty->settings)
        return 0;
    out->block = static_cast<SettingsBlock *>(out->tty->settings);
    out->emu = out->tty->emulator_state;
    return 1;
}

int commands_online(HWND window)
{
    const TtyInfo *tty = shell_tty(window);
    return tty && tty->online;
}

int shell_dispatch(HWND window, int command, LPARAM lParam)
{
    int handled = 0;
    if (pointer_from_other_process(command))
        return 1; // taken, and ignored
    if (run(kRanges, (int)(sizeof kRanges / sizeof kRanges[0]), window, command, lParam, &handled))
        return handled;
    run(kSingles, (int)(sizeof kSingles / sizeof kSingles[0]), window, command, lParam, &handled);
    return handled;
}
