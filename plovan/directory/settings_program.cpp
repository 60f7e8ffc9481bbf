// The program settings: [TERM] and [UserFonts] of the settings file, and the
// colour index map of the colour file.
#include "settings_fields.h"

#include <cstdio>
#include <cstring>

namespace {

#define TERM_FIELD_COUNT(table) (sizeof(table) / sizeof((table)[0]))

// Read in the order of the settings file's vocabulary. INIFILE, LANGUAGE
// and READONLYINI are read while the file is found.
const SettingsField kReadFields[] = {
    SETTINGS_TEXT("MODEMSETUP", modemSetup, "ATE1V1X6Q0S0=0S7=255S11=55"),
    SETTINGS_TEXT("HOST", host, "Modem Test"),
    SETTINGS_TEXT("PrinterName", printerName, ""),
    SETTINGS_TEXT("PrinterDriver", printerDriver, ""),
    SETTINGS_TEXT("PrinterPort", printerPort, ""),
    SETTINGS_INT("Accelerators", accelerators, "0"),
    SETTINGS_INT("LogoOnDisconnect", logoOnDisconnect, ""),
    SETTINGS_INT("NOBLINK", noBlink, ""),
    SETTINGS_INT("OEMtoDEC", oemToDec, ""),
    SETTINGS_INT("OEMFont", oemFont, ""),
    SETTINGS_INT("ProtectPhoneBook", protectPhoneBook, ""),
    SETTINGS_INT("PDS", pds, ""),
    SETTINGS_INT("LocalPort", localPort, ""),
    SETTINGS_INT("ColorType", colorType, ""),
    SETTINGS_INT("ScreenReSize", screenReSize, "2"),
    SETTINGS_INT("FTDELAY", ftDelay, "0"),
    SETTINGS_INT("FTNDELAY", ftnDelay, "200"),
    SETTINGS_INT("belltype", bellType, "21003"),
    SETTINGS_INT("HOSTKEYS", hostKeys, "0"),
    SETTINGS_INT("Port1", port1, ""),
    SETTINGS_LONG("Baud1", baud1, "19200"),
    SETTINGS_INT("Parity1", parity1, "0"),
    SETTINGS_INT("StopBits1", stopBits1, "0"),
    SETTINGS_INT("ByteSize1", byteSize1, "8"),
    SETTINGS_INT("FLOWCONTROL1", flowControl1, "2"),
    SETTINGS_INT("IGNORECARRIER1", ignoreCarrier1, "0"),
    SETTINGS_INT("NOACTIVITYTIMER", noActivityTimer, "0"),
    SETTINGS_INT("LK450", lk450, "0"),
    SETTINGS_INT("TPIFF", tpIff, "0"),
    SETTINGS_INT("TPCRLF", tpCrLf, "0"),
    SETTINGS_INT("HSCROLL", hScroll, "0"),
    SETTINGS_INT("MAPPING", mappingOn, "0"),
    SETTINGS_INT("CHARACTERMAPPING", characterMapping, "0"),
    SETTINGS_INT("ANSITOOEM", ansiToOem, "0"),
    SETTINGS_INT("TOOLBAR", toolBar, "1"),
    SETTINGS_INT("ButtonBar", buttonBar, "1"),
    SETTINGS_INT("KEYPAD", keypad, "0"),
    SETTINGS_TEXT("WAVFILE", wavFile, ""),
    SETTINGS_TEXT("BBScript", bbScript, ""),
    SETTINGS_INT("Zmodem", zmodem, "2145"),
    SETTINGS_INT("GC", gc, "1"),
    SETTINGS_INT("Bell", bell, "0"),
    SETTINGS_INT("Port", port, ""),
    SETTINGS_INT("TPOPTIONS", tpOptions, "4"),
    SETTINGS_INT("DIALTIME", dialTime, "60"),
    SETTINGS_INT("KeyPadSend", keyPadSend, "1"),
    SETTINGS_INT("APE", ape, "0"),
    SETTINGS_TEXT("EDITOR", editor, "notepad"),
    SETTINGS_TEXT("PRINTER", printer, ""),
    SETTINGS_TEXT("BROWSER", browser, ""),
    SETTINGS_TEXT("PREFIX", prefix, ""),
    SETTINGS_TEXT("FTPSERVER", ftpServer, ""),
    SETTINGS_TEXT("FTPPROGRAM", ftpProgram, ""),
    SETTINGS_TEXT("USERPRINTFILE", userPrintFile, ""),
    SETTINGS_INT("USERPRINTFILE_TYPE", userPrintFileType, "0"),
    SETTINGS_INT("FIREWALL", firewall, "0"),
    SETTINGS_INT("FIREWALLSOCKS", firewallSocks, "0"),
    SETTINGS_TEXT("FIREWALL_NAME", firewallName, ""),
    SETTINGS_TEXT("FIREWALL_SCRIPT", firewallScript, ""),
    SETTINGS_TEXT("FIREWALL_USER", firewallUser, ""),
    SETTINGS_INT("FIREWALL_PORT", firewallPort, ""),
    SETTINGS_INT("FastScroll", fastScroll, "1"),
    SETTINGS_INT("TAPIDEVICE", tapiDevice, "0"),
    SETTINGS_INT("USETAPI", useTapi, "0"),
    SETTINGS_TEXT("MODEMHANGUP", modemHangup, ""),
    SETTINGS_TEXT("logging", logging, ""),
    SETTINGS_TEXT("FORMATPRINT_START", formatPrintStart, ""),
    SETTINGS_INT("FORMATPRINT_LINES", formatPrintLines, "39"),
    SETTINGS_TEXT("LOGO", logo, ""),
    SETTINGS_INT("Logox", logoX, "-1"),
    SETTINGS_INT("Logoy", logoY, "-1"),
    SETTINGS_TEXT("MASK", mask, ""),
    SETTINGS_TEXT("DOWNLOAD", download, ""),
    SETTINGS_TEXT("UPLOAD", upload, ""),
    SETTINGS_INT("LOCALPRINT", localPrint, "0"),
    SETTINGS_INT("QUICKWINDOW", quickWindow, "0"),
    SETTINGS_TEXT("SMALLFONT", smallFont, ""),
    SETTINGS_TEXT("MEDIUMFONT", mediumFont, ""),
    SETTINGS_TEXT("LARGEFONT", largeFont, ""),
};

const SettingsField kSaveFirst[] = {
    SETTINGS_TEXT("PrinterName", printerName, ""),
    SETTINGS_TEXT("PrinterDriver", printerDriver, ""),
    SETTINGS_TEXT("PrinterPort", printerPort, ""),
    SETTINGS_INT("OEMFont", oemFont, ""),
    SETTINGS_INT("ScreenReSize", screenReSize, ""),
    SETTINGS_INT("NOACTIVITYTIMER", noActivityTimer, ""),
    SETTINGS_INT("PORT1", port1, ""),
    SETTINGS_INT("HOSTKEYS", hostKeys, ""),
    SETTINGS_INT("IGNORECARRIER1", ignoreCarrier1, ""),
    SETTINGS_INT("FLOWCONTROL1", flowControl1, ""),
    SETTINGS_LONG("Baud1", baud1, ""),
    SETTINGS_INT("Parity1", parity1, ""),
    SETTINGS_INT("ByteSize1", byteSize1, ""),
    SETTINGS_INT("StopBits1", stopBits1, ""),
    SETTINGS_INT("belltype", bellType, ""),
    SETTINGS_INT("FORMATPRINT_LINES", formatPrintLines, ""),
    SETTINGS_TEXT("FORMATPRINT_START", formatPrintStart, ""),
    SETTINGS_INT("TPIFF", tpIff, ""),
    SETTINGS_INT("TPCRLF", tpCrLf, ""),
    SETTINGS_INT("APE", ape, ""),
    SETTINGS_INT("QUICKWINDOW", quickWindow, ""),
    SETTINGS_INT("Bell", bell, ""),
    SETTINGS_INT("TAPIDEVICE", tapiDevice, ""),
    SETTINGS_INT("USETAPI", useTapi, ""),
};

const SettingsField kSaveSecond[] = {
    SETTINGS_INT("LK450", lk450, ""),
    SETTINGS_INT("FastScroll", fastScroll, ""),
    SETTINGS_INT("KeyPadSend", keyPadSend, ""),
    SETTINGS_INT("GC", gc, ""),
    SETTINGS_TEXT("USERPRINTFILE", userPrintFile, ""),
    SETTINGS_INT("FTDELAY", ftDelay, ""),
    SETTINGS_INT("FTNDELAY", ftnDelay, ""),
    SETTINGS_INT("LOCALPRINT", localPrint, ""),
    SETTINGS_INT("USERPRINTFILE_TYPE", userPrintFileType, ""),
    SETTINGS_INT("FIREWALL", firewall, ""),
    SETTINGS_INT("FIREWALLSOCKS", firewallSocks, ""),
    SETTINGS_TEXT("FIREWALL_NAME", firewallName, ""),
    SETTINGS_INT("FIREWALL_PORT", firewallPort, ""),
    SETTINGS_TEXT("FIREWALL_SCRIPT", firewallScript, ""),
    SETTINGS_TEXT("FIREWALL_USER", firewallUser, ""),
    SETTINGS_INT("MAPPING", mappingOn, ""),
    SETTINGS_INT("ANSITOOEM", ansiToOem, ""),
    SETTINGS_INT("CHARACTERMAPPING", characterMapping, ""),
    SETTINGS_INT("HSCROLL", hScroll, ""),
    SETTINGS_INT("ButtonBar", buttonBar, ""),
    SETTINGS_INT("Accelerators", accelerators, ""),
    SETTINGS_INT("KEYPAD", keypad, ""),
    SETTINGS_INT("TOOLBAR", toolBar, ""),
    SETTINGS_TEXT("WAVFILE", wavFile, ""),
    SETTINGS_INT("DIALTIME", dialTime, ""),
    SETTINGS_INT("TPOPTIONS", tpOptions, ""),
    SETTINGS_INT("Zmodem", zmodem, ""),
};

// Written only when no connection file is in use.
const SettingsField kSavePortHost[] = {
    SETTINGS_INT("PORT", port, ""),
    SETTINGS_TEXT("HOST", currentEntry, ""), // the entry current at exit
};

const SettingsField kSaveLast[] = {
    SETTINGS_TEXT("MODEMSETUP", modemSetup, ""),
    SETTINGS_TEXT("MODEMHANGUP", modemHangup, ""),
    SETTINGS_TEXT("PREFIX", prefix, ""),
    SETTINGS_TEXT("FTPSERVER", ftpServer, ""),
    SETTINGS_TEXT("FTPPROGRAM", ftpProgram, ""),
    SETTINGS_TEXT("PRINTER", printer, ""),
    SETTINGS_TEXT("BROWSER", browser, ""),
    SETTINGS_TEXT("EDITOR", editor, ""),
};

// A directory value gets a "/" unless it is a single character or already
// ends in one. A value that leaves no room for it is left as it was.
void end_directory(char *dir, size_t size)
{
    size_t len = std::strlen(dir);
    if (len > 1 && dir[len - 1] != '/' && len + 1 < size) {
        dir[len] = '/';
        dir[len + 1] = '\0';
    }
}

void read_colour_map(SettingsBlock *block)
{
    for (int i = 0; i < SETTINGS_ANSI_MAP; ++i) {
        block->colourMap[i] = i;
        if (!block->colorType)
            continue;
        char key[8];
        std::snprintf(key, sizeof key, "%.2d", i);
        if (!settings_key_present(SETTINGS_MAPPING_SECTION, key, block->colourFile))
            continue;
        // An index outside the palette would address past it: keep identity.
        int v = settings_read_number(SETTINGS_MAPPING_SECTION, key, "", block->colourFile);
        if (v >= 0 && v < SETTINGS_ANSI_MAP)
            block->colourMap[i] = v;
    }
}

} // namespace

void settings_read_program(SettingsBlock *block)
{
    const char *file = block->settingsFile;
    for (const SettingsField &field : kReadFields)
        settings_field_read(block, field, SETTINGS_TERM_SECTION, file);

    // Without FTNDELAY the text send runs at 0 ms a character whatever
    // FTDELAY says.
    if (!settings_key_present(SETTINGS_TERM_SECTION, "FTNDELAY", file))
        block->ftDelay = 0;
    if (!block->ftpServer[0]) {
        // Left empty when the program directory leaves no room: starting
        // the server then fails visibly instead of running a cut-off path.
        char path[sizeof block->programDirectory + 16];
        std::snprintf(path, sizeof path, "%sferrix.exe", block->programDirectory);
        if (std::strlen(path) < sizeof block->ftpServer)
            std::memcpy(block->ftpServer, path, std::strlen(path) + 1);
    }
    char firewallPort[16];
    settings_read_string(SETTINGS_TERM_SECTION, "FIREWALL_PORT", "", firewallPort, sizeof firewallPort, file);
    if (!firewallPort[0])
        block->firewallPort = 1080;
    if (!block->formatPrintStart[0])
        std::snprintf(block->formatPrintStart, sizeof block->formatPrintStart, "%s", "y^M");
    end_directory(block->logging, sizeof block->logging);
    end_directory(block->download, sizeof block->download);
    end_directory(block->upload, sizeof block->upload);

    block->maxInstancePresent = settings_key_present(SETTINGS_TERM_SECTION, "MAXINSTANCE", file);
    block->maxInstance = settings_read_number(SETTINGS_TERM_SECTION, "MAXINSTANCE", "", file);

    for (int i = 0; i < SETTINGS_USER_FONTS; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "FON%d", i + 1);
        settings_read_string(SETTINGS_USERFONTS_SECTION, key, "", block->userFonts[i], sizeof block->userFonts[i],
                             file);
    }
    read_colour_map(block);
}

int settings_save_program_first(const SettingsBlock *block)
{
    return settings_fields_write(block, kSaveFirst, TERM_FIELD_COUNT(kSaveFirst), SETTINGS_TERM_SECTION,
                                 block->settingsFile);
}

int settings_save_program_second(const SettingsBlock *block)
{
    const char *file = block->settingsFile;
    int all = settings_fields_write(block, kSaveSecond, TERM_FIELD_COUNT(kSaveSecond), SETTINGS_TERM_SECTION, file);
    if (!block->connectionFile[0] &&
        !settings_fields_write(block, kSavePortHost, TERM_FIELD_COUNT(kSavePortHost), SETTINGS_TERM_SECTION, file))
        all = 0;
    if (!settings_fields_write(block, kSaveLast, TERM_FIELD_COUNT(kSaveLast), SETTINGS_TERM_SECTION, file))
        all = 0;
    return all;
}

int settings_save_program(const SettingsBlock *block)
{
    int first = settings_save_program_first(block);
    int second = settings_save_program_second(block);
    return first && second;
}
