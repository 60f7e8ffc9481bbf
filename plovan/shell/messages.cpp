// Texts of the language library by number: message boxes and the status
// bar's message pane.
#include "shell.h"

#include "bars/bars.h"
#include "qrxstat.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Longest status text a language string gives (the pane keeps 80).
constexpr int kStatusText = 256;
constexpr int kMessageText = 1024;
constexpr char kNameSeparator[] = " ";

HINSTANCE language_of(HWND window)
{
    SettingsBlock *block = shell_settings(window);
    return block ? HINSTANCE(block->languageLibrary) : nullptr;
}

struct EmulationName {
    int code;
    int string;
};
// By emulation code (15 has no name of its own: it is never offered).
const EmulationName kEmulationNames[] = {
    {1, 3211},  {2, 3210},  {3, 3219},  {4, 3213},  {5, 3212},  {6, 3218},
    {10, 3225}, {11, 3221}, {12, 3222}, {13, 3223}, {14, 3224}, {16, 3214},
    {17, 3215}, {18, 3216}, {19, 3217}, {20, 3220}, {21, 3226},
};

} // namespace

int shell_emulation_string(int emulation)
{
    for (const EmulationName &e : kEmulationNames)
        if (e.code == emulation)
            return e.string;
    return 0;
}

int shell_string(HWND window, int id, char *out, int size)
{
    if (!out || size <= 0)
        return 0;
    out[0] = 0;
    HINSTANCE language = language_of(window);
    if (!language)
        return 0;
    int n = LoadString(language, UINT(id), out, size);
    if (n <= 0) {
        out[0] = 0;
        return 0;
    }
    return n;
}

int shell_message(HWND window, int id, const char *name, UINT icon)
{
    char caption[kStatusText], text[kMessageText];
    shell_string(window, STR_CAPTION, caption, sizeof caption);
    int n = shell_string(window, id, text, sizeof text);
    if (name)
        std::snprintf(text + n, sizeof text - size_t(n), "\n%s", name);
    return MessageBox(window, text, caption, icon);
}

void showStatusText(HWND window, int id)
{
    char text[kStatusText] = "";
    // 3300 is the empty text: no string has that number.
    if (id != STR_STATUS_CLEAR)
        shell_string(window, id, text, sizeof text);
    bars_set_text(window, STATUS_PANE_MESSAGE, text);
}

void showStatusTextWithName(HWND window, int id, const char *name)
{
    char text[kStatusText * 2];
    int n = shell_string(window, id, text, kStatusText);
    std::snprintf(text + n, sizeof text - size_t(n), "%s%s", n ? kNameSeparator : "", name ? name : "");
    bars_set_text(window, STATUS_PANE_MESSAGE, text);
}

void showStatusFormatted(HWND window, const char *format, ...)
{
    char text[kStatusText];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    bars_set_text(window, STATUS_PANE_MESSAGE, text);
}
