// The emulator's requests (920-949): replies for the host, the bell, the
// keypad mode, screen sizes, the keyboard lights, host commands, the title
// and the copies.
#include "commands_parts.h"
#include "net/connection.h"

#include "bars/bars.h"
#include "capture/capture.h"
#include "desktop/copies.h"
#include "desktop/programs.h"
#include "keyboard/colours.h"
#include "keyboard/keys.h"
#include "qrxvideo.h"
#include "qrxvt100.h"
#include "transfer/transfer.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

// Carries out the requests the emulator sends to the main window as a command number with one
// value in lParam. commands_emulator looks up the terminal, settings and emulator blocks once and
// hands them to small helpers. Replies arrive as a pointer into the emulator's state, while host
// commands and titles are read from its counted buffers. Requests to run programs, press buttons,
// set folders or upload pass only when the ape setting is on. Size requests all go through resize,
// which keeps font, frame, scroll bars and the host's idea of the size in step.
constexpr int kSend = 921, kBell = 922, kKeypad = 923, kRows = 924, kPrinter = 925, kPrintFull = 926;
constexpr int kRowsCols = 927, kColumns = 928, kKeyboard = 929, kHostColumns = 930, kLeds = 931;
constexpr int kHostCommand = 932, kText = 933, kLocator = 935, kCopies = 936;
constexpr int kLocatorRequest = 1;
// These are bits, added up in one report: left and right held together give 5.
constexpr int kButtonLeft = 4, kButtonMiddle = 2, kButtonRight = 1;
constexpr int kHostBlocked = 3159, kUploadMissing = 3152;
constexpr int kTitleText = 6;
constexpr int kPrinterRunFile = -6; // the host asks to open the received file
constexpr int kBellBeep = 21002, kBellFlash = 21003, kBellExclamation = 21004, kBellDefault = 21005;
constexpr UINT kFlashMs = 50;
constexpr int kWaitStepMs = 200;
constexpr int kCols80 = 80;
constexpr char kOwnKeypadSet[] = "OVID";

// The values arrive as the lParam of command 932, so they must keep their numbers. Codes 2 to 4
// are accepted and do nothing.
enum HostCommand {
    HOST_OPEN_ADDRESS = 0,
    HOST_RUN = 1,
    HOST_MAPPING = 2,
    HOST_KEY_SET = 3,
    HOST_LOCAL_PORT = 4,
    HOST_BUTTON = 5,
    HOST_DOWNLOAD_DIR = 6,
    HOST_UPLOAD_DIR = 7,
    HOST_UPLOAD = 8,
    HOST_RUN_AND_WAIT = 9
};

// A reply is the emulator's own buffer; anything else is not read.
const char *emulator_text(const CommandBlocks &b, LPARAM lParam, size_t *length)
{
    // lParam is a bare number until it proves to lie inside the emulator's block; nothing is read
    // through it before that test.
    const char *p = reinterpret_cast<const char *>(lParam);
    const char *first = reinterpret_cast<const char *>(b.emu);
    if (!b.emu || p < first || p >= first + sizeof(EmulatorState))
        return nullptr;
    // The search for the NUL stops at the end of the block. With 10 bytes left and none of them
    // NUL, the length comes out as 10, equal to the room, and the text is refused as unterminated.
    const size_t room = (size_t)(first + sizeof(EmulatorState) - p);
    *length = strnlen(p, room);
    return *length < room ? p : nullptr;
}

// Num Lock shows the keypad's mode on VT keyboards, unless the user's own
// keypad (KEYPAD, or the key set "OVID") decides it.
void keypad_light(const SettingsBlock *block)
{
    if (!block->numLockFollowsKeypad || block->keypad || strcasecmp(block->keyName, kOwnKeypadSet) == 0)
        return;
    BYTE keys[256];
    GetKeyboardState(keys);
    // Bit 0 is the toggle state and the high bit tells that the key is down, so only bit 0 is
    // replaced. In application mode 0x81 becomes 0x80: light off, key still held. The whole table
    // is read and written back so that the other keys keep their state.
    keys[VK_NUMLOCK] = (BYTE)((keys[VK_NUMLOCK] & ~1) | (block->keypadApplication ? 0 : 1));
    SetKeyboardState(keys);
}

void bell(HWND window, const SettingsBlock *block)
{
    if (!block->bell)
        return;
    // A bell type of 0 means none was chosen and flashes the window; an unknown number stays
    // silent.
    switch (block->bellType ? block->bellType : kBellFlash) {
    case kBellBeep:
        MessageBeep((UINT)-1);
        break;
    case kBellFlash:
        // The second call puts the title bar back, so the two must stay paired around the pause.
        FlashWindow(window, TRUE);
        WSLEEP(kFlashMs, 0);
        FlashWindow(window, FALSE);
        break;
    case kBellExclamation:
        MessageBeep(MB_ICONEXCLAMATION);
        break;
    case kBellDefault:
        MessageBeep(0);
        break;
    default:
        break;
    }
}

// Handed to colours_build_linedraw_fonts as its callback, which has only the window to offer, so
// the terminal is looked up again here.
void reset_screen(HWND window)
{
    if (TtyInfo *tty = shell_tty(window))
        RESETTTYSCREEN(window, tty);
}

// A new screen size from the host: the 132-column font when it is wider
// than 80, the window to fit, the scroll bars.
void resize(HWND window, const CommandBlocks &b, int rows, int cols)
{
    TtyInfo *tty = b.tty;
    // A dimension of 0 or beyond the maximum leaves that dimension as it is, which lets callers
    // pass 0 for the one they do not mean to change.
    if (rows > 0 && rows <= SCREEN_MAX_ROWS)
        tty->rows = (SHORT)rows;
    if (cols > 0 && cols <= SCREEN_MAX_COLS && cols != tty->cols) {
        // Both flags must be taken before tty->cols is overwritten. Going from 80 to 132 saves the
        // current font in logfont_80 and takes the 132 one; going back restores the saved font.
        // From 132 to 100 both flags are set and the font stays.
        const int wide = cols > kCols80, wasWide = tty->cols > kCols80;
        if (wide && !wasWide && tty->logfont_132.lfHeight) {
            tty->logfont_80 = tty->screen_logfont;
            tty->screen_logfont = tty->logfont_132;
        } else if (!wide && wasWide && tty->logfont_80.lfHeight) {
            tty->screen_logfont = tty->logfont_80;
        }
        tty->cols = (SHORT)cols;
    }
    // From here on the work is done even if neither dimension changed, because command 924 uses it
    // just to refit the window. The fonts come before the frame and the window size, and the
    // scroll limits and bars follow the final size.
    colours_build_linedraw_fonts(window, tty, b.emu, b.block, 1, reset_screen);
    ADJUSTFRAME(tty);
    DOSIZE(window, tty);
    if (b.emu)
        SETSCROLLLIMITS(b.emu, tty);
    shell_update_scroll_bars(window);
    InvalidateRect(window, nullptr, TRUE);
    // The host is told every new size (telnet NAWS, the rlogin size).
    if (tty->online && b.block->network == CONNECTION_NETWORK)
        net_window_resized(tty);
}

// Only web and file-transfer addresses: a host must not make the desktop
// open a local file or program.
int is_web_address(const char *text)
{
    static const char *const schemes[] = {"http://", "https://", "ftp://"};
    for (const char *s : schemes)
        if (strncasecmp(text, s, std::strlen(s)) == 0)
            return 1;
    return 0;
}

void open_address(HWND window, const SettingsBlock *block, const char *address)
{
    if (!is_web_address(address))
        return;
    char browser[SETTINGS_PATH_MAX * 4], argument[EMU_OSC_TEXT * 4];
    // Program and address are quoted separately so that each remains one word of the command line.
    // The browser setting is therefore taken as a program name without arguments. If either does
    // not fit its buffer, nothing is started.
    if (!programs_quote(block->browser[0] ? block->browser : "xdg-open", browser, (int)sizeof browser) ||
        !programs_quote(address, argument, (int)sizeof argument))
        return;
    const std::string line = std::string(browser) + " " + argument;
    programs_run_line(window, line.c_str(), SW_SHOWNORMAL, nullptr);
}

// Code 8: "file" rest, or file alone; the file is queued, the rest typed.
void queue_upload(HWND window, const char *text)
{
    std::string name, rest;
    if (text[0] == '"') {
        const char *end = std::strchr(text + 1, '"');
        // Without a closing quote everything after the opening one is the name. For "my file"rz
        // the name is my file and the rest is rz, taken exactly as it follows the quote.
        name.assign(text + 1, end ? (size_t)(end - text - 1) : std::strlen(text + 1));
        rest = end ? end + 1 : "";
    } else {
        name = text;
    }
    // The file is tested before anything is queued, so for a missing or unreadable one the rest is
    // not typed to the host either.
    if (name.empty() || access(name.c_str(), R_OK) != 0) {
        showStatusText(window, kUploadMissing);
        return;
    }
    // Queued before the rest is sent, since that text may be what makes the host start receiving.
    transfer_queue_upload(window, name.c_str());
    if (!rest.empty())
        sendToHost(window, reinterpret_cast<const BYTE *>(rest.data()), (int)rest.size());
}

void run_and_wait(HWND window, const char *text)
{
    RunningProgram p{};
    if (!programs_run_line(window, text, SW_SHOWNORMAL, &p))
        return;
    // Looks every 200 ms whether the program has ended. A zero from WSLEEP or a nonzero from
    // pumpMessages ends the wait early; the program itself is not stopped by that.
    while (programs_running(&p)) {
        programs_find_window(&p);
        if (!WSLEEP(kWaitStepMs, 0) || pumpMessages())
            break;
    }
}

// A folder too long for the setting is refused rather than cut short.
void set_directory(char *field, const char *text)
{
    // The field must hold SETTINGS_PATH_MAX bytes. The longest folder taken is one character
    // shorter, as the copy includes the NUL; an empty text clears the setting.
    const size_t n = std::strlen(text);
    if (n >= SETTINGS_PATH_MAX)
        return;
    std::memcpy(field, text, n + 1);
}

void host_command(HWND window, const CommandBlocks &b, int code)
{
    if (!b.emu)
        return;
    char text[EMU_OSC_TEXT + 1];
    // osc_text is counted, not terminated, so it is copied and closed here. A length outside 1 to
    // EMU_OSC_TEXT counts as empty text, which keeps the copy within both buffers.
    const int n = b.emu->osc_len > 0 && b.emu->osc_len <= EMU_OSC_TEXT ? b.emu->osc_len : 0;
    std::memcpy(text, b.emu->osc_text, (size_t)n);
    text[n] = 0;
    // Codes 1 and 5 to 9 need the ape setting. Code 0 does not, because open_address applies its
    // own test. A new code above 9 falls outside this range and would run ungated unless the test
    // is widened.
    const int gated = code == HOST_RUN || (code >= HOST_BUTTON && code <= HOST_RUN_AND_WAIT);
    if (gated && !b.block->ape) {
        shell_message(window, kHostBlocked, nullptr, MB_ICONSTOP);
        return;
    }
    switch (code) {
    case HOST_OPEN_ADDRESS:
        open_address(window, b.block, text);
        break;
    case HOST_RUN:
        programs_run_line(window, text, SW_SHOWNORMAL, nullptr);
        break;
    case HOST_BUTTON:
        runButtonKey(window, text);
        break;
    case HOST_DOWNLOAD_DIR:
        set_directory(b.block->download, text);
        break;
    case HOST_UPLOAD_DIR:
        set_directory(b.block->upload, text);
        break;
    case HOST_UPLOAD:
        queue_upload(window, text);
        break;
    case HOST_RUN_AND_WAIT:
        run_and_wait(window, text);
        break;
    default:
        // Mapping files, key sets and the local port belong to parts still
        // to come.
        break;
    }
}

// The host asked where the pointer is (DECRQLP).
void report_locator(HWND window)
{
    POINT at;
    GetCursorPos(&at);
    ScreenToClient(window, &at);
    // GetKeyState returns a negative value while a button is down. The position goes out in pixels
    // of the client area; any conversion to cells is left to shell_locator_report.
    const int buttons = (GetKeyState(VK_LBUTTON) < 0 ? kButtonLeft : 0) |
                        (GetKeyState(VK_MBUTTON) < 0 ? kButtonMiddle : 0) |
                        (GetKeyState(VK_RBUTTON) < 0 ? kButtonRight : 0);
    shell_locator_report(window, kLocatorRequest, buttons, at.x, at.y);
}

void set_title(HWND window, const EmulatorState *emu)
{
    char title[EMU_TEXT + 1];
    // status_text is counted like osc_text; a length out of range gives an empty title.
    const int n = emu->status_len > 0 && emu->status_len <= EMU_TEXT ? emu->status_len : 0;
    std::memcpy(title, emu->status_text, (size_t)n);
    title[n] = 0;
    SetWindowText(window, title);
}

} // namespace

// Returns 1 for each request it knows, even if the helper refused it or had nothing to do, so that
// no default handling follows. The two printer requests return what capture_command returns.
int commands_emulator(HWND window, int command, LPARAM lParam)
{
    CommandBlocks b;
    if (!commands_blocks(window, &b))
        return 0;
    switch (command) {
    case kSend: {
        size_t length = 0;
        const char *text = emulator_text(b, lParam, &length);
        if (text && length > 0)
            sendToHost(window, reinterpret_cast<const BYTE *>(text), (int)length);
        return 1;
    }
    case kBell:
        bell(window, b.block);
        return 1;
    case kKeypad:
        // A low word of 0 turns application mode on, any other value turns it off. The setting
        // must be stored before keypad_light, which reads it.
        b.block->keypadApplication = LOWORD(lParam) == 0;
        keypad_light(b.block);
        return 1;
    case kRows:
        // Passes the present rows and no columns: the size stays and only the refit in resize
        // happens.
        resize(window, b, (int)b.tty->rows, 0);
        return 1;
    case kRowsCols:
        // Rows are in the low word and columns in the high word: 24 by 80 arrives as 80 * 65536 +
        // 24 = 5242904.
        resize(window, b, (int)LOWORD(lParam), (int)HIWORD(lParam));
        return 1;
    case kColumns:
        // Skips the refit when the width is already right, unlike command 930 below, which refits
        // in any case.
        if ((int)lParam != b.tty->cols)
            resize(window, b, 0, (int)lParam);
        return 1;
    case kHostColumns:
        resize(window, b, 0, (int)lParam);
        return 1;
    case kPrinter:
        // Opening a received file is held to the same ape setting as the host commands; other
        // printer requests go straight on.
        if ((int)lParam == kPrinterRunFile && !b.block->ape) {
            shell_message(window, kHostBlocked, nullptr, MB_ICONSTOP);
            return 1;
        }
        return capture_command(window, command, lParam);
    case kPrintFull:
        return capture_command(window, command, lParam);
    case kKeyboard:
        // The emulator keeps the lock itself; keys ask it (keyboard_locked).
        return 1;
    case kLeds:
        if (b.emu)
            bars_set_leds(window, b.emu->leds);
        return 1;
    case kHostCommand:
        host_command(window, b, (int)lParam);
        return 1;
    case kText:
        // Only number 6 with an emulator present sets the title; any other value is passed on as
        // the number of a button bar.
        if ((int)lParam == kTitleText && b.emu)
            set_title(window, b.emu);
        else
            loadButtonBar(window, (int)lParam);
        return 1;
    case kLocator:
        report_locator(window);
        return 1;
    case kCopies:
        copies_activate_number(window, (int)lParam);
        return 1;
    default:
        return 0;
    }
}
