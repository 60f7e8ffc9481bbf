// Where the host, port and script named on the command line are kept.
#include "settings.h"

#include <cstdio>
#include <cstring>

namespace {

bool given(const char *text) { return text && text[0]; }

void set_text(char *field, size_t size, const char *text) { std::snprintf(field, size, "%s", text ? text : ""); }

} // namespace

void settings_store_command_line_target(SettingsBlock *block, const char *host, const char *port,
                                        const char *script)
{
    const char *file = block->settingsFile;
    if (given(host) && settings_key_present(host, "emulation", file)) {
        set_text(block->currentEntry, sizeof block->currentEntry, host);
        if (given(port))
            settings_write(block, host, "TELNETPORT", port, file);
    } else if (given(host)) {
        const char *entry = SETTINGS_DEFAULT_TELNET_ENTRY;
        set_text(block->currentEntry, sizeof block->currentEntry, entry);
        int stored = settings_write(block, entry, "Phone", host, file);
        stored = settings_write(block, entry, "TELNETPORT", given(port) ? port : "23", file) && stored;
        if (!stored) {
            block->commandLineHostFallback = 1;
            set_text(block->targetHost, sizeof block->targetHost, host);
            // Kept too: falling back to 23 would connect a telnet://host:2323
            // link to the wrong service.
            block->targetPort = given(port) ? settings_parse_number(port) : 0;
        }
    }
    if (given(script))
        settings_write(block, block->currentEntry, "SCRIPT", script, file);
    settings_write(block, SETTINGS_TERM_SECTION, "HOST", block->currentEntry, file);
}
