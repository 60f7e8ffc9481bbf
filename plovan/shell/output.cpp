// Bytes for the terminal: the transports, local echo and the program's own
// texts all come through here.
#include "shell.h"

#include "capture/capture.h"
#include "qrxvt100.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kShortText = 130;
constexpr int kLongText = 1026;

void print_formatted(HWND window, int size, const char *format, va_list args)
{
    char text[kLongText];
    int n = std::vsnprintf(text, size_t(size), format, args);
    if (n < 0)
        return;
    if (n >= size)
        n = size - 1;
    terminalOutput(window, reinterpret_cast<const BYTE *>(text), n);
}

} // namespace

void terminalOutput(HWND window, const BYTE *data, int length)
{
    TtyInfo *tty = shell_tty(window);
    if (!tty || !data || length <= 0)
        return;
    // New bytes are shown on the live screen, never into a history view.
    shell_view_live(window);
    SETEMULATORDATA(tty, data, length);
    capture_receive(window, data, length);
}

void terminalPrintShort(HWND window, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    print_formatted(window, kShortText, format, args);
    va_end(args);
}

void terminalPrintLong(HWND window, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    print_formatted(window, kLongText, format, args);
    va_end(args);
}
