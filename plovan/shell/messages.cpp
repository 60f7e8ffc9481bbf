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
    int string;          // display name in the language library
    const char *termName; // what the host is told (telnet terminal type)
};
// By emulation code, in the order the directory lists them (15 has no name
// of its own: it is never offered).
const EmulationName kEmulationNames[] = {
    {1, 3211, "vt100"},    {2, 3210, "vt100"},    {3, 3219, "ansi"},     {4, 3213, "vt100"},
    {5, 3212, "ba80-08"},  {6, 3218, "qnx2"},     {10, 3225, "vt52"},    {11, 3221, "vt100"},
    {12, 3222, "vt102"},   {13, 3223, "vt220"},   {14, 3224, "vt320"},   {16, 3214, "ibm3101"},
    {17, 3215, "ibm3151"}, {18, 3216, "ibm3161"}, {19, 3217, "ibm3163"}, {20, 3220, "tvi925"},
    {21, 3226, "wyse50"},
};
const EmulationName kUnlistedVt100 = {15, 0, "vt100"};
const int kEmulationCount = (int)(sizeof kEmulationNames / sizeof kEmulationNames[0]);

const EmulationName *emulation_of(int code)
{
    for (const EmulationName &e : kEmulationNames)
        if (e.code == code)
            return &e;
    return code == kUnlistedVt100.code ? &kUnlistedVt100 : nullptr;
}

} // namespace

int shell_emulation_count(void) { return kEmulationCount; }

int shell_emulation_code(int index)
{
    return index >= 0 && index < kEmulationCount ? kEmulationNames[index].code : 0;
}

int shell_emulation_string(int emulation)
{
    const EmulationName *e = emulation_of(emulation);
    return e ? e->string : 0;
}

const char *shell_emulation_term_name(int emulation)
{
    const EmulationName *e = emulation_of(emulation);
    return e ? e->termName : "";
}

void shell_set_emulation_names(HWND window)
{
    TtyInfo *tty = shell_tty(window);
    if (!tty || !tty->emulator_state)
        return;
    EmulatorState *emu = tty->emulator_state;
    std::snprintf(emu->term_name, sizeof emu->term_name, "%s", shell_emulation_term_name(tty->emulation));
    shell_string(window, shell_emulation_string(tty->emulation), emu->emulation_name, sizeof emu->emulation_name);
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
