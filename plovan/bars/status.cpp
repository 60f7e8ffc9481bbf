// The status bar of the main window: made with the entry's typing-line
// flag, fed with the pictures of the program's own resources and texts.
#include "bars/bars.h"

#include "qrxstat.h"
#include "shell/shell.h"

namespace {

constexpr int kPanes = 10;

bool picture_pane(int pane)
{
    return pane == STATUS_PANE_PICTURE1 || pane == STATUS_PANE_PICTURE2 || pane == STATUS_PANE_PICTURE7 ||
           pane == STATUS_PANE_PICTURE8 || pane == STATUS_PANE_LEDS;
}

} // namespace

int bars_create_status_bar(HWND window)
{
    TtyInfo *tty = shell_tty(window);
    SettingsBlock *block = shell_settings(window);
    if (!tty || !block)
        return 0;
    block->statusBarCommandBase = STATUS_BAR_COMMAND_BASE;
    WORD withInput = block->tbi == STATUS_WITH_INPUT ? STATUS_WITH_INPUT : 0;
    block->statusBarWindow = CREATESTATBAR(window, STATUS_BAR_ID, STATUS_BAR_STYLE_HIGH, STATUS_BAR_STYLE_LOW,
                                           block->statusBarCommandBase, 0, withInput);
    if (!block->statusBarWindow) {
        tty->status_bar_height = 0;
        return 0;
    }
    tty->status_bar_height = SHORT(STATUSGETSIZE(block->statusBarWindow) + GetSystemMetrics(SM_CYBORDER));
    return 1;
}

void bars_destroy_status_bar(HWND window)
{
    TtyInfo *tty = shell_tty(window);
    SettingsBlock *block = shell_settings(window);
    if (!block)
        return;
    if (block->statusBarWindow)
        DestroyWindow(block->statusBarWindow);
    block->statusBarWindow = nullptr;
    // The bar only showed them; they are ours to delete.
    for (int pane = 0; pane < kPanes; ++pane) {
        if (block->statusPictures[pane])
            DeleteObject(block->statusPictures[pane]);
        block->statusPictures[pane] = nullptr;
        block->statusPictureIds[pane] = 0;
    }
    if (tty)
        tty->status_bar_height = 0;
}

void bars_set_picture(HWND window, int pane, int pictureId)
{
    SettingsBlock *block = shell_settings(window);
    if (!block || !picture_pane(pane))
        return;
    HBITMAP picture = pictureId ? LoadBitmap(block->instanceCopy, MAKEINTRESOURCE(pictureId)) : nullptr;
    if (block->statusBarWindow)
        SendMessage(block->statusBarWindow, STATUS_SETPANE, WPARAM(pane), LPARAM(picture));
    if (block->statusPictures[pane])
        DeleteObject(block->statusPictures[pane]);
    block->statusPictures[pane] = picture;
    block->statusPictureIds[pane] = pictureId;
}

static int connection_picture(const TtyInfo *tty, const SettingsBlock *block)
{
    if (!tty->online)
        return PICTURE_OFFLINE;
    return block->screenHeld ? PICTURE_HELD : PICTURE_ONLINE;
}

void bars_show_connection(HWND window)
{
    TtyInfo *tty = shell_tty(window);
    SettingsBlock *block = shell_settings(window);
    if (tty && block)
        bars_set_picture(window, STATUS_PANE_PICTURE1, connection_picture(tty, block));
}

void bars_remake_status_bar(HWND window)
{
    TtyInfo *tty = shell_tty(window);
    SettingsBlock *block = shell_settings(window);
    if (!tty || !block)
        return;
    // The panes' states outlive the bar: what transfers, capture and the
    // FTP server last showed comes back on the new one.
    int kept[kPanes];
    for (int pane = 0; pane < kPanes; ++pane)
        kept[pane] = block->statusPictureIds[pane];
    bars_destroy_status_bar(window);
    bars_create_status_bar(window);
    kept[STATUS_PANE_PICTURE1] = connection_picture(tty, block);
    if (!kept[STATUS_PANE_PICTURE2])
        kept[STATUS_PANE_PICTURE2] = PICTURE_IDLE;
    if (!kept[STATUS_PANE_PICTURE7])
        kept[STATUS_PANE_PICTURE7] = PICTURE_IDLE;
    kept[STATUS_PANE_LEDS] = PICTURE_LEDS;
    for (int pane = 0; pane < kPanes; ++pane)
        if (picture_pane(pane) && kept[pane])
            bars_set_picture(window, pane, kept[pane]);
    shell_show_emulation(window);
    bars_layout(window);
}

void bars_set_text(HWND window, int pane, const char *text)
{
    SettingsBlock *block = shell_settings(window);
    if (!block || !block->statusBarWindow || picture_pane(pane))
        return;
    SendMessage(block->statusBarWindow, STATUS_SETPANE, WPARAM(pane), LPARAM(text ? text : ""));
}

void bars_set_leds(HWND window, int bits)
{
    SettingsBlock *block = shell_settings(window);
    if (block && block->statusBarWindow)
        SendMessage(block->statusBarWindow, STATUS_SETLEDS, WPARAM(bits & 0x0F), 0);
}

void bars_layout(HWND window)
{
    SettingsBlock *block = shell_settings(window);
    if (!block)
        return;
    RECT client;
    GetClientRect(window, &client);
    LPARAM size = MAKELPARAM(client.right, client.bottom);
    if (block->statusBarWindow)
        SendMessage(block->statusBarWindow, WM_SIZE, SIZE_RESTORED, size);
    if (block->toolBarWindow)
        SendMessage(block->toolBarWindow, WM_SIZE, SIZE_RESTORED, size);
}
