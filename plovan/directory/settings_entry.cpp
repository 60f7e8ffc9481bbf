// A directory entry's settings: loading into the settings block and saving
// back, in the fixed key order.
#include "settings_fields.h"

#include <cstdio>
#include <cstring>

namespace {

#define FIELD_COUNT(table) (sizeof(table) / sizeof((table)[0]))

#define SCREEN_SMALL_MAX 640
#define SCREEN_MEDIUM_MAX 800
#define DPI_LARGE 120
#define FONT132_HEIGHT_LARGE_DPI 13
#define FONT132_HEIGHT 15
#define DEFAULT_TELNET_PORT 23

// Entry keys read in the order of the vocabulary, up to the fonts.
const SettingsField kLoadHead[] = {
    SETTINGS_INT("network", network, "2"),
    SETTINGS_INT("emulation", emulation, "2"),
    SETTINGS_INT("TELNETPORT", telnetPort, "23"),
};

const SettingsField kLoadScreen[] = {
    SETTINGS_TEXT("TITLE", title, ""),
    SETTINGS_INT("MAXROWS", maxRows, "24"),
    SETTINGS_INT("MAXCOLS", maxCols, "80"),
    SETTINGS_INT("SCROLL_LINES", scrollLines, "1000"),
    SETTINGS_INT("CURSOR", cursor, "1"),
    SETTINGS_INT("AUTOWRAP", autoWrap, "1"),
    SETTINGS_INT("NEWLINE", newLine, "0"),
    SETTINGS_INT("BackSpace", backSpace, "0"),
    SETTINGS_INT("Duplex", duplex, "0"),
    SETTINGS_INT("FORCECR", forceCr, "0"),
    SETTINGS_INT("FORCELF", forceLf, "0"),
    SETTINGS_INT("LINEMODE", lineMode, "0"),
    SETTINGS_TEXT("ANSWERBACK", answerback, ""),
    SETTINGS_TEXT("TERMID", termId, ""),
    SETTINGS_INT("BOLDOVERRIDE", boldOverride, "0"),
    SETTINGS_INT("LINEOVERRIDE", lineOverride, "0"),
    SETTINGS_INT("COLOROVERRIDE", colourOverride, "0"),
    SETTINGS_TEXT("KEYNAME", keyName, "DEFAULT"),
    SETTINGS_TEXT("MAPPING", mapping, ""),
    SETTINGS_TEXT("ColorName", colorName, ""),
};

const SettingsField kLoadColours[] = {
    SETTINGS_COLOUR("bg", bg, "0,0,255"),
    SETTINGS_COLOUR("fg", fg, "255,255,255"),
    SETTINGS_COLOUR("bold_color", boldColor, "255,255,0"),
    SETTINGS_COLOUR("underscore_color", underscoreColor, "255,0,0"),
    SETTINGS_COLOUR("blink_color", blinkColor, "0,255,0"),
    SETTINGS_COLOUR("rev_color", revColor, "255,255,0"),
};

const SettingsField kLoadBehaviour[] = {
    SETTINGS_INT("SCANCODES", scanCodes, "0"),
    SETTINGS_INT("NOAPPMODE", noAppMode, "0"),
    SETTINGS_INT("LMC", lmc, "0"),
    SETTINGS_INT("TBI", tbi, "0"),
    SETTINGS_INT("TIME", time, "0"),
    SETTINGS_INT("ACTIVEBUTTONS", activeButtons, "0"),
};

const SettingsField kLoadTail[] = {
    SETTINGS_TEXT("FTPCOMMAND", ftpCommand, ""),
    SETTINGS_TEXT("User", user, ""),
    SETTINGS_TEXT("RLOGIN_USERID", rloginUserId, ""),
    SETTINGS_INT("FSECURE", fSecure, "0"),
    SETTINGS_INT("Deslogin", desLogin, "0"),
};

const SettingsField kLoadPosition[] = {
    SETTINGS_INT("PosX", posX, "-100"),
    SETTINGS_INT("PosY", posY, "-100"),
    SETTINGS_INT("PosdX", posDX, "-100"),
    SETTINGS_INT("PosdY", posDY, "-100"),
};

const SettingsField kLoadSerial[] = {
    SETTINGS_LONG("Baud", baud, "19200"),
    SETTINGS_INT("Parity", parity, "0"),
    SETTINGS_INT("StopBits", stopBits, "0"),
    SETTINGS_INT("ByteSize", byteSize, "8"),
    SETTINGS_INT("FLOWCONTROL", flowControl, "2"),
    SETTINGS_INT("IGNORECARRIER", ignoreCarrier, "0"),
    SETTINGS_INT("TONE", tone, "1"),
    SETTINGS_INT("Direct", direct, "0"),
};

// Save an entry, up to PREFIX (which goes into [TERM]).
const SettingsField kSaveHead[] = {
    SETTINGS_TEXT("MAPPING", mapping, ""),
    SETTINGS_TEXT("ANSWERBACK", answerback, ""),
    SETTINGS_TEXT("ColorName", colorName, ""),
    SETTINGS_TEXT("KEYNAME", keyName, ""),
    SETTINGS_TEXT("RLOGIN_USERID", rloginUserId, ""),
};

const SettingsField kSaveTelnetPort[] = {
    SETTINGS_INT("TELNETPORT", telnetPort, ""),
};

const SettingsField kSaveMiddle[] = {
    SETTINGS_INT("ACTIVEBUTTONS", activeButtons, ""),
    SETTINGS_INT("NOAPPMODE", noAppMode, ""),
    SETTINGS_INT("FSECURE", fSecure, ""),
};

const SettingsField kSavePrefix[] = {
    SETTINGS_TEXT("PREFIX", prefix, ""),
};

const SettingsField kSaveBody[] = {
    SETTINGS_TEXT("TERMID", termId, ""),
    SETTINGS_INT("BOLDOVERRIDE", boldOverride, ""),
    SETTINGS_INT("LINEOVERRIDE", lineOverride, ""),
    SETTINGS_INT("COLOROVERRIDE", colourOverride, ""),
    SETTINGS_INT("SCANCODES", scanCodes, ""),
    SETTINGS_INT("TBI", tbi, ""),
    SETTINGS_INT("LMC", lmc, ""),
    SETTINGS_INT("QUICK", quick, ""),
    SETTINGS_INT("FIREWALL", entryNoFirewall, ""),
    SETTINGS_INT("TIME", time, ""),
    SETTINGS_INT("CURSOR", cursor, ""),
    SETTINGS_INT("MAXROWS", maxRows, ""),
    SETTINGS_INT("MAXCOLS", maxCols, ""),
    SETTINGS_TEXT("SCRIPT", script, ""),
    SETTINGS_TEXT("Phone", phone, ""),
    SETTINGS_TEXT("SUFFIX", suffix, ""),
    SETTINGS_INT("BackSpace", backSpace, ""),
    SETTINGS_INT("SCROLL_LINES", scrollLines, ""),
    SETTINGS_INT("NEWLINE", newLine, ""),
    SETTINGS_INT("AUTOWRAP", autoWrap, ""),
    SETTINGS_INT("Duplex", duplex, ""),
    SETTINGS_INT("network", network, ""),
    SETTINGS_INT("emulation", emulation, ""),
    SETTINGS_INT("Deslogin", desLogin, ""),
    SETTINGS_INT("FORCECR", forceCr, ""),
    SETTINGS_INT("FORCELF", forceLf, ""),
    SETTINGS_INT("LINEMODE", lineMode, ""),
    SETTINGS_COLOUR("bg", bg, ""),
    SETTINGS_COLOUR("fg", fg, ""),
    SETTINGS_COLOUR("bold_color", boldColor, ""),
    SETTINGS_COLOUR("underscore_color", underscoreColor, ""),
    SETTINGS_COLOUR("blink_color", blinkColor, ""),
    SETTINGS_COLOUR("rev_color", revColor, ""),
    SETTINGS_COLOUR("rev_color_bg", revColorBg, ""),
    SETTINGS_COLOUR("ldFG", ldFg, ""),
    SETTINGS_COLOUR("ldBG", ldBg, ""),
};

const SettingsField kSaveSerialHead[] = {
    SETTINGS_INT("IGNORECARRIER", ignoreCarrier, ""),
    SETTINGS_INT("TAPIDEVICE", entryTapiDevice, ""),
    SETTINGS_INT("USETAPI", entryUseTapi, ""),
    SETTINGS_INT("PORT", entryPort, ""),
    SETTINGS_TEXT("MODEMSETUP", entryModemSetup, ""),
    SETTINGS_TEXT("MODEMHANGUP", entryModemHangup, ""),
};

const SettingsField kSaveSerialTail[] = {
    SETTINGS_INT("TONE", tone, ""),
    SETTINGS_INT("FLOWCONTROL", flowControl, ""),
    SETTINGS_LONG("Baud", baud, ""),
    SETTINGS_INT("Parity", parity, ""),
    SETTINGS_INT("ByteSize", byteSize, ""),
    SETTINGS_INT("StopBits", stopBits, ""),
    SETTINGS_INT("PINFLAG", pinFlag, ""),
    SETTINGS_INT("Direct", direct, ""),
};

const SettingsField kSaveActiveButtons[] = {
    SETTINGS_INT("ACTIVEBUTTONS", activeButtons, ""),
};

const char *entry_file(const SettingsBlock *block)
{
    return block->connectionFile[0] ? block->connectionFile : block->settingsFile;
}

void read_fields(SettingsBlock *block, const SettingsField *fields, size_t count, const char *file)
{
    for (size_t i = 0; i < count; ++i)
        settings_field_read(block, fields[i], block->currentEntry, file);
}

void button_key_names(int set, int button, char *title, char *key, size_t size)
{
    if (set == 0) {
        std::snprintf(title, size, "ButtonTitle%d", button);
        std::snprintf(key, size, "ButtonKey%d", button);
    } else {
        std::snprintf(title, size, "ButtonTitle%d%d", set, button);
        std::snprintf(key, size, "ButtonKey%d%d", set, button);
    }
}

void load_buttons(SettingsBlock *block, const char *file)
{
    for (int set = 0; set < SETTINGS_BUTTON_SETS; ++set)
        for (int button = 0; button < SETTINGS_BUTTONS; ++button) {
            char title[32], key[32];
            button_key_names(set, button, title, key, sizeof title);
            settings_read_string(block->currentEntry, title, "", block->buttonTitle[set][button],
                                 sizeof block->buttonTitle[set][button], file);
            settings_read_string(block->currentEntry, key, "", block->buttonKey[set][button],
                                 sizeof block->buttonKey[set][button], file);
        }
}

// A colour key that is absent takes the given colour.
void load_colour_or(SettingsBlock *block, const char *key, COLORREF def, COLORREF *out, const char *file)
{
    if (!settings_key_present(block->currentEntry, key, file)) {
        *out = def;
        return;
    }
    char text[64];
    settings_read_string(block->currentEntry, key, "", text, sizeof text, file);
    *out = settings_parse_colour(text);
}

// FONT132 before FONT; FONT falls back to the [TERM] preset for the screen
// width and then to the built-in font.
void load_fonts(SettingsBlock *block, const char *file, int screenWidth, int verticalDpi)
{
    char text[SETTINGS_TEXT_MAX];
    block->fontTextBad = 0;
    block->font132Given = settings_key_present(block->currentEntry, "FONT132", file);
    settings_default_font132(&block->font132);
    if (block->font132Given) {
        settings_read_string(block->currentEntry, "FONT132", "", text, sizeof text, file);
        if (!settings_parse_font(text, &block->font132)) {
            settings_default_font132(&block->font132);
            block->fontTextBad = 1;
        }
    }

    settings_default_font(&block->screenFont);
    text[0] = '\0';
    if (settings_key_present(block->currentEntry, "FONT", file)) {
        settings_read_string(block->currentEntry, "FONT", "", text, sizeof text, file);
    } else {
        const char *preset = screenWidth <= SCREEN_SMALL_MAX    ? "SMALLFONT"
                             : screenWidth <= SCREEN_MEDIUM_MAX ? "MEDIUMFONT"
                                                                : "LARGEFONT";
        settings_read_string(SETTINGS_TERM_SECTION, preset, "", text, sizeof text, block->settingsFile);
    }
    if (!text[0])
        return;
    if (!settings_parse_font(text, &block->screenFont)) {
        settings_default_font(&block->screenFont);
        settings_default_font132(&block->font132);
        block->fontTextBad = 1;
        return;
    }
    if (!block->font132Given) {
        block->font132 = block->screenFont;
        block->font132.lfHeight = verticalDpi >= DPI_LARGE ? FONT132_HEIGHT_LARGE_DPI : FONT132_HEIGHT;
    }
}

void load_serial(SettingsBlock *block, const char *file)
{
    const char *entry = block->currentEntry;
    block->entryPort = block->port;
    block->entryTapiDevice = block->tapiDevice;
    block->entryUseTapi = block->useTapi;
    std::snprintf(block->entryModemSetup, sizeof block->entryModemSetup, "%s", block->modemSetup);
    std::snprintf(block->entryModemHangup, sizeof block->entryModemHangup, "%s", block->modemHangup);
    if (block->network != CONNECTION_SERIAL)
        return;
    if (settings_key_present(entry, "TAPIDEVICE", file))
        block->entryTapiDevice = settings_read_number(entry, "TAPIDEVICE", "", file);
    if (settings_key_present(entry, "USETAPI", file))
        block->entryUseTapi = settings_read_number(entry, "USETAPI", "", file);
    if (settings_key_present(entry, "Port", file))
        block->entryPort = settings_read_number(entry, "Port", "", file);
    if (settings_key_present(SETTINGS_TERM_SECTION, "MODEMSETUP", file))
        settings_read_string(SETTINGS_TERM_SECTION, "MODEMSETUP", "", block->entryModemSetup,
                             sizeof block->entryModemSetup, file);
    if (settings_key_present(SETTINGS_TERM_SECTION, "MODEMHANGUP", file))
        settings_read_string(SETTINGS_TERM_SECTION, "MODEMHANGUP", "", block->entryModemHangup,
                             sizeof block->entryModemHangup, file);
}

int save_buttons(const SettingsBlock *block)
{
    int all = 1;
    for (int set = 0; set < SETTINGS_BUTTON_SETS; ++set)
        for (int button = 0; button < SETTINGS_BUTTONS; ++button) {
            char title[32], key[32];
            button_key_names(set, button, title, key, sizeof title);
            const char *t = block->buttonTitle[set][button];
            const char *k = block->buttonKey[set][button];
            if (t[0] && !settings_write(block, block->currentEntry, title, t, block->settingsFile))
                all = 0;
            if (k[0] && !settings_write(block, block->currentEntry, key, k, block->settingsFile))
                all = 0;
        }
    return all;
}

} // namespace

void settings_load_entry(SettingsBlock *block, int screenWidth, int verticalDpi)
{
    const char *file = entry_file(block);
    const char *entry = block->currentEntry;

    int hasPhone = settings_key_present(entry, "Phone", file);
    settings_read_string(entry, "Phone", "", block->phone, sizeof block->phone, file);
    read_fields(block, kLoadHead, FIELD_COUNT(kLoadHead), file);
    // The extracted script of a connection file stays.
    if (!block->connectionFile[0])
        settings_read_string(entry, "SCRIPT", "", block->script, sizeof block->script, file);
    if (!hasPhone && block->commandLineHostFallback) {
        block->commandLineHostFallback = 0;
        std::snprintf(block->phone, sizeof block->phone, "%s", block->targetHost);
        block->telnetPort = block->targetPort > 0 ? block->targetPort : DEFAULT_TELNET_PORT;
    }
    int e = block->emulation;
    block->numLockFollowsKeypad = (e == 3 || e == 5 || e > 9) ? 1 : 0;

    read_fields(block, kLoadScreen, FIELD_COUNT(kLoadScreen), file);
    load_fonts(block, file, screenWidth, verticalDpi);

    read_fields(block, kLoadColours, FIELD_COUNT(kLoadColours), file);
    load_colour_or(block, "rev_color_bg", block->bg, &block->revColorBg, file);
    load_colour_or(block, "ldFG", block->fg, &block->ldFg, file);
    load_colour_or(block, "ldBG", block->bg, &block->ldBg, file);

    read_fields(block, kLoadBehaviour, FIELD_COUNT(kLoadBehaviour), file);
    // QUICK is a single digit: only the first character counts.
    char quick[2];
    settings_read_string(entry, "QUICK", "0", quick, sizeof quick, file);
    block->quick = settings_parse_number(quick);
    load_buttons(block, file);
    read_fields(block, kLoadTail, FIELD_COUNT(kLoadTail), file);
    block->entryNoFirewall = settings_read_number(entry, "FIREWALL", "0", block->settingsFile);
    read_fields(block, kLoadPosition, FIELD_COUNT(kLoadPosition), file);
    read_fields(block, kLoadSerial, FIELD_COUNT(kLoadSerial), file);
    load_serial(block, file);

    char stored[PIN_MAX + 1];
    settings_read_string(entry, "PIN", "", stored, sizeof stored, file);
    settings_unscramble_pin(stored, block->pin, sizeof block->pin);
    block->pinFlag = settings_read_number(entry, "PINFLAG", "0", file);
    settings_read_string(entry, "SUFFIX", "", block->suffix, sizeof block->suffix, file);
}

int settings_save_font(const SettingsBlock *block)
{
    char text[FONT_TEXT_MAX];
    if (!settings_format_font(&block->screenFont, text, sizeof text))
        return 0;
    return settings_write(block, block->currentEntry, "FONT", text, block->settingsFile);
}

int settings_save_position(const SettingsBlock *block)
{
    const SettingsField fields[] = {
        SETTINGS_INT("PosX", posX, ""),
        SETTINGS_INT("PosY", posY, ""),
        SETTINGS_INT("PosdX", posDX, ""),
        SETTINGS_INT("PosdY", posDY, ""),
    };
    return settings_fields_write(block, fields, FIELD_COUNT(fields), block->currentEntry, block->settingsFile);
}

int settings_save_entry(const SettingsBlock *block)
{
    const char *file = block->settingsFile;
    const char *entry = block->currentEntry;
    int all = 1;
    if (block->title[0] && !settings_write(block, entry, "Title", block->title, file))
        all = 0;
    if (!settings_save_font(block))
        all = 0;
    all &= settings_fields_write(block, kSaveHead, FIELD_COUNT(kSaveHead), entry, file);
    if (block->network == CONNECTION_NETWORK)
        all &= settings_fields_write(block, kSaveTelnetPort, FIELD_COUNT(kSaveTelnetPort), entry, file);
    all &= settings_fields_write(block, kSaveMiddle, FIELD_COUNT(kSaveMiddle), entry, file);
    all &= settings_fields_write(block, kSavePrefix, FIELD_COUNT(kSavePrefix), SETTINGS_TERM_SECTION, file);
    all &= settings_fields_write(block, kSaveBody, FIELD_COUNT(kSaveBody), entry, file);
    if (block->network == CONNECTION_SERIAL) {
        all &= settings_fields_write(block, kSaveSerialHead, FIELD_COUNT(kSaveSerialHead), entry, file);
        // A PIN the file could not give back unchanged is not written at all.
        char stored[PIN_MAX + 1];
        if (!settings_scramble_pin(block->pin, stored, sizeof stored) ||
            !settings_write(block, entry, "PIN", stored, file))
            all = 0;
        all &= settings_fields_write(block, kSaveSerialTail, FIELD_COUNT(kSaveSerialTail), entry, file);
    }
    all &= save_buttons(block);
    all &= settings_fields_write(block, kSaveActiveButtons, FIELD_COUNT(kSaveActiveButtons), entry, file);
    return all;
}
