// The settings commands: screen font and colours, the PIN, the window title
// and position.
#include "commands_parts.h"

#include "directory/directory.h"
#include "directory/settings.h"
#include "keyboard/colours.h"
#include "qrxvideo.h"

#include <cstring>

namespace {

constexpr int kScreenFont = 12000, kColours = 12002, kPin = 12006, kTelnetLink = 12007;
constexpr int kTitle = 15003, kPosition = 15004, kAnsiColours = 318, kKeyCodes = 12300;
constexpr int kMappingSwitch = 12301, kAnsiToOemSwitch = 12304, kCharacterMapSwitch = 12306;
constexpr int kPinPrompt = 3351, kTitlePrompt = 3355;
constexpr char kTitleKey[] = "Title";

ColourDialogs dialogs_for(HWND window, const CommandBlocks &b)
{
    ColourDialogs d;
    std::memset(&d, 0, sizeof d);
    d.mainWindow = window;
    d.language = b.block->languageLibrary;
    d.tty = b.tty;
    d.block = b.block;
    return d;
}

void reset_screen(HWND window)
{
    TtyInfo *tty = shell_tty(window);
    if (tty)
        RESETTTYSCREEN(window, tty);
}

// The window takes the size the new font needs; it may outgrow the screen.
void fit_window_to_font(HWND window, const CommandBlocks &b)
{
    ADJUSTFRAME(b.tty);
    DOSIZE(window, b.tty);
    shell_update_scroll_bars(window);
    if (b.tty->window_height_px > GetSystemMetrics(SM_CYSCREEN) ||
        b.tty->window_width_px > GetSystemMetrics(SM_CXSCREEN))
        shell_message(window, MSG_WINDOW_TOO_TALL, nullptr, MB_ICONEXCLAMATION);
}

const char *entry_file(const SettingsBlock *block)
{
    return block->connectionFile[0] ? block->connectionFile : block->settingsFile;
}

void ask_title(HWND window, SettingsBlock *block)
{
    char present[TITLE_MAX + 1];
    std::memcpy(present, block->title, sizeof present);
    if (!directory_reply_prompt_id(window, kTitlePrompt, present))
        return;
    std::strncpy(block->title, block->replyText, TITLE_MAX);
    block->title[TITLE_MAX] = 0;
    settings_write(block, block->currentEntry, kTitleKey, block->title, entry_file(block));
    shell_set_title(window);
}

void ask_pin(HWND window, SettingsBlock *block)
{
    if (!directory_reply_prompt_id(window, kPinPrompt, ""))
        return;
    std::strncpy(block->pin, block->replyText, PIN_MAX);
    block->pin[PIN_MAX] = 0;
}

// A switch of the menu: the setting, its copy in the emulator, the check.
void toggle(const SettingsBlock *block, int command, int *setting, SHORT *emulatorCopy)
{
    *setting = !*setting;
    if (emulatorCopy)
        *emulatorCopy = (SHORT)*setting;
    if (block->mainMenu)
        CheckMenuItem(block->mainMenu, (UINT)command, MF_BYCOMMAND | (*setting ? MF_CHECKED : MF_UNCHECKED));
}

void save_position(HWND window, SettingsBlock *block)
{
    RECT r;
    if (!GetWindowRect(window, &r))
        return;
    block->posX = r.left;
    block->posY = r.top;
    block->posDX = r.right - r.left;
    block->posDY = r.bottom - r.top;
    settings_save_position(block);
}

} // namespace

int commands_settings(HWND window, int command, LPARAM lParam)
{
    CommandBlocks b;
    if (!commands_blocks(window, &b))
        return 0;
    ColourDialogs d = dialogs_for(window, b);
    switch (command) {
    case kScreenFont:
        if (colours_choose_screen_font(&d, window, reset_screen))
            fit_window_to_font(window, b);
        return 1;
    case kColours:
        colours_colour_command(&d, window);
        return 1;
    case kAnsiColours:
        colours_ansi_command(&d, window);
        return 1;
    case kPin:
        ask_pin(window, b.block);
        return 1;
    case kTelnetLink:
        commands_telnet_link(window);
        return 1;
    case kTitle:
        ask_title(window, b.block);
        return 1;
    case kPosition:
        save_position(window, b.block);
        return 1;
    case kKeyCodes:
        toggle(b.block, command, &b.block->showKeyCodes, nullptr);
        return 1;
    case kMappingSwitch:
        toggle(b.block, command, &b.block->mappingOn, b.emu ? &b.emu->mapping_on : nullptr);
        return 1;
    case kAnsiToOemSwitch:
        toggle(b.block, command, &b.block->ansiToOem, b.emu ? &b.emu->ansi_to_oem : nullptr);
        return 1;
    case kCharacterMapSwitch:
        toggle(b.block, command, &b.block->characterMapping, b.emu ? &b.emu->char_map_on : nullptr);
        return 1;
    default:
        return 0;
    }
}

// Shared with the right-click menu: the font presets.
int commands_font_preset(HWND window, int preset, int choose)
{
    CommandBlocks b;
    if (!commands_blocks(window, &b))
        return 0;
    ColourDialogs d = dialogs_for(window, b);
    if (choose)
        return colours_choose_font_preset(&d, window, preset);
    if (!colours_use_font_preset(&d, preset, reset_screen))
        return 0;
    if (b.block->fontTextBad) {
        b.block->fontTextBad = 0;
        shell_message(window, MSG_FONT_TEXT_BAD, nullptr, MB_ICONEXCLAMATION);
    }
    fit_window_to_font(window, b);
    return 1;
}
