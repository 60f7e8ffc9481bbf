// The one write routine and the read helpers every settings file goes through.
#include "settings.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

int settings_write(const SettingsBlock *block, LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file)
{
    if (!block || block->settingsReadOnly || !file || !file[0])
        return 0;
    return WritePrivateProfileString(section, key, value, file) ? 1 : 0;
}

int settings_write_number(const SettingsBlock *block, LPCSTR section, LPCSTR key, long value, LPCSTR file)
{
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    return settings_write(block, section, key, text, file);
}

int settings_write_colour(const SettingsBlock *block, LPCSTR section, LPCSTR key, COLORREF colour, LPCSTR file)
{
    char text[16];
    settings_format_colour(colour, text, sizeof text);
    return settings_write(block, section, key, text, file);
}

int settings_read_string(LPCSTR section, LPCSTR key, LPCSTR def, char *out, int size, LPCSTR file)
{
    if (!out || size <= 0)
        return 0;
    out[0] = '\0';
    return GetPrivateProfileString(section, key, def ? def : "", out, size, file);
}

int settings_read_number(LPCSTR section, LPCSTR key, LPCSTR def, LPCSTR file)
{
    char text[64];
    settings_read_string(section, key, def, text, sizeof text, file);
    return settings_parse_number(text);
}

int settings_key_present(LPCSTR section, LPCSTR key, LPCSTR file)
{
    // The key list of the section; grown until it fits (the result is
    // size - 2 while it does not).
    std::vector<char> names(1024);
    for (;;) {
        int got = GetPrivateProfileString(section, nullptr, "", names.data(), (int)names.size(), file);
        if (got < (int)names.size() - 2)
            break;
        if (names.size() >= (1u << 24))
            break;
        names.resize(names.size() * 4);
    }
    for (const char *name = names.data(); *name; name += std::strlen(name) + 1)
        if (strcasecmp(name, key) == 0)
            return 1;
    return 0;
}
