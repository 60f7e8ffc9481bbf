// Loading and saving entries and program settings, read-only mode, the
// settings-file search and connection files.
#include "directory/settings.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kFixture = std::string(PLOVAN_SETTINGS_DATA_DIR) + "/entries.ini";

std::unique_ptr<SettingsBlock> make_block(const std::string &settingsFile, const char *entry)
{
    auto block = std::make_unique<SettingsBlock>();
    std::memset(block.get(), 0, sizeof(SettingsBlock));
    std::snprintf(block->settingsFile, sizeof block->settingsFile, "%s", settingsFile.c_str());
    std::snprintf(block->programDirectory, sizeof block->programDirectory, "/opt/plovan/");
    std::snprintf(block->currentEntry, sizeof block->currentEntry, "%s", entry);
    return block;
}

// The keys of a section in file order.
std::vector<std::string> keys_of(const std::string &file, const char *section)
{
    std::vector<char> names(1 << 16);
    GetPrivateProfileString(section, nullptr, "", names.data(), (int)names.size(), file.c_str());
    std::vector<std::string> keys;
    for (const char *name = names.data(); *name; name += std::strlen(name) + 1)
        keys.emplace_back(name);
    return keys;
}

std::string value_of(const std::string &file, const char *section, const char *key)
{
    char text[512];
    GetPrivateProfileString(section, key, "<absent>", text, sizeof text, file.c_str());
    return text;
}

// A copy of the fixture in a fresh directory, so that saving cannot touch it.
std::string fixture_copy(const TempDir &dir)
{
    std::string path = dir.file("entries.ini");
    write_file(path, read_file(kFixture));
    return path;
}

TEST(SettingsEntry, BareEntryTakesEveryDefault)
{
    auto block = make_block(kFixture, "Bare");
    settings_load_entry(block.get(), 1024, 96);
    EXPECT_EQ(block->bg, RGB(0, 0, 255));
    EXPECT_EQ(block->fg, RGB(255, 255, 255));
    EXPECT_EQ(block->boldColor, RGB(255, 255, 0));
    EXPECT_EQ(block->underscoreColor, RGB(255, 0, 0));
    EXPECT_EQ(block->blinkColor, RGB(0, 255, 0));
    EXPECT_EQ(block->revColor, RGB(255, 255, 0));
    EXPECT_EQ(block->revColorBg, RGB(0, 0, 255));
    EXPECT_EQ(block->ldFg, block->fg);
    EXPECT_EQ(block->ldBg, block->bg);
    EXPECT_EQ(block->network, CONNECTION_NETWORK);
    EXPECT_EQ(block->telnetPort, 23);
    EXPECT_EQ(block->maxRows, 24);
    EXPECT_EQ(block->maxCols, 80);
    EXPECT_EQ(block->scrollLines, 1000);
    EXPECT_EQ(block->cursor, 1);
    EXPECT_EQ(block->autoWrap, 1);
    EXPECT_STREQ(block->keyName, "DEFAULT");
    EXPECT_EQ(block->posX, -100);
    EXPECT_EQ(block->posDY, -100);
    EXPECT_EQ(block->baud, 19200);
    EXPECT_EQ(block->byteSize, 8);
    EXPECT_EQ(block->flowControl, 2);
    EXPECT_EQ(block->tone, 1);
    EXPECT_EQ(block->numLockFollowsKeypad, 0);
    EXPECT_STREQ(block->pin, "");
    EXPECT_FALSE(block->fontTextBad);
}

TEST(SettingsEntry, FontFollowsScreenWidthWhenTheEntryHasNone)
{
    struct Case {
        int width;
        const char *face;
        int height;
    } cases[] = {
        {640, "Small Face", 14},
        {800, "qrx_oem", 12}, // no MEDIUMFONT: the built-in font
        {801, "Large Face", 20},
    };
    for (const Case &c : cases) {
        auto block = make_block(kFixture, "Bare");
        settings_load_entry(block.get(), c.width, 96);
        EXPECT_STREQ(block->screenFont.lfFaceName, c.face) << c.width;
        EXPECT_EQ(block->screenFont.lfHeight, c.height) << c.width;
        EXPECT_FALSE(block->fontTextBad) << c.width;
    }
}

TEST(SettingsEntry, ReverseColourKeepsItsOwnAndTakesTheBackground)
{
    auto block = make_block(kFixture, "Reverse");
    settings_load_entry(block.get(), 1024, 96);
    EXPECT_EQ(block->revColor, RGB(10, 20, 30));
    EXPECT_EQ(block->revColorBg, RGB(1, 2, 3));
    EXPECT_EQ(block->ldBg, RGB(1, 2, 3));
    EXPECT_STREQ(block->title, "Reverse video");
    EXPECT_EQ(block->scrollLines, 0);
    EXPECT_EQ(block->numLockFollowsKeypad, 1);
    EXPECT_EQ(block->quick, 2); // one digit
    EXPECT_STREQ(block->screenFont.lfFaceName, "Fixed Face");
    EXPECT_EQ(block->screenFont.lfHeight, 16);
    // No FONT132: the screen font, sized by the screen's resolution.
    EXPECT_FALSE(block->font132Given);
    EXPECT_STREQ(block->font132.lfFaceName, "Fixed Face");
    EXPECT_EQ(block->font132.lfHeight, 15);
    settings_load_entry(block.get(), 1024, 120);
    EXPECT_EQ(block->font132.lfHeight, 13);
}

TEST(SettingsEntry, UnreadableFontFallsBackToTheBuiltInFonts)
{
    auto block = make_block(kFixture, "BadFont");
    settings_load_entry(block.get(), 1024, 96);
    EXPECT_TRUE(block->fontTextBad);
    EXPECT_TRUE(block->font132Given);
    EXPECT_STREQ(block->screenFont.lfFaceName, "qrx_oem");
    EXPECT_STREQ(block->font132.lfFaceName, "qrx_132");
}

TEST(SettingsEntry, SerialEntryOverridesAndModemStrings)
{
    auto block = make_block(kFixture, "Serial");
    block->port = 1;
    block->tapiDevice = 4;
    std::snprintf(block->modemSetup, sizeof block->modemSetup, "program-setup");
    settings_load_entry(block.get(), 1024, 96);
    EXPECT_EQ(block->network, CONNECTION_SERIAL);
    EXPECT_EQ(block->entryPort, 3);
    EXPECT_EQ(block->entryTapiDevice, 4); // absent in the entry: the program value
    EXPECT_EQ(block->baud, 38400);
    EXPECT_STREQ(block->entryModemSetup, "ATZ"); // from [TERM] of the entry's file
    EXPECT_STREQ(block->entryModemHangup, "ATH0");
    EXPECT_STREQ(block->suffix, "P123456789"); // ten characters read
    EXPECT_STREQ(block->script, "~login.scr");
}

TEST(SettingsEntry, PinIsScrambledInTheFileAndClearInMemory)
{
    TempDir dir;
    std::string file = fixture_copy(dir);
    auto block = make_block(file, "Serial");
    settings_load_entry(block.get(), 1024, 96);
    std::snprintf(block->pin, sizeof block->pin, "4711");
    ASSERT_TRUE(settings_save_entry(block.get()));
    std::string stored = value_of(file, "Serial", "PIN");
    EXPECT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored.find("4711"), std::string::npos);
    EXPECT_EQ(read_file(file).find("4711"), std::string::npos);

    auto again = make_block(file, "Serial");
    settings_load_entry(again.get(), 1024, 96);
    EXPECT_STREQ(again->pin, "4711");
}

TEST(SettingsEntry, SaveWritesEveryKeyInItsOrder)
{
    TempDir dir;
    std::string file = dir.file("plovan.ini");
    auto block = make_block(kFixture, "Serial");
    settings_load_entry(block.get(), 1024, 96);
    std::snprintf(block->settingsFile, sizeof block->settingsFile, "%s", file.c_str());
    std::snprintf(block->title, sizeof block->title, "Dial-up");
    std::snprintf(block->buttonTitle[0][2], sizeof block->buttonTitle[0][2], "Mail");
    std::snprintf(block->buttonKey[1][3], sizeof block->buttonKey[1][3], "mail^M");
    ASSERT_TRUE(settings_save_entry(block.get()));

    // ACTIVEBUTTONS is written twice: the second write lands on the first.
    std::vector<std::string> expected = {
        "Title", "FONT", "MAPPING", "ANSWERBACK", "ColorName", "KEYNAME", "RLOGIN_USERID", "ACTIVEBUTTONS",
        "NOAPPMODE", "FSECURE", "TERMID", "BOLDOVERRIDE", "LINEOVERRIDE", "COLOROVERRIDE", "SCANCODES", "TBI",
        "LMC", "QUICK", "FIREWALL", "TIME", "CURSOR", "MAXROWS", "MAXCOLS", "SCRIPT", "Phone", "SUFFIX",
        "BackSpace", "SCROLL_LINES", "NEWLINE", "AUTOWRAP", "Duplex", "network", "emulation", "Deslogin",
        "FORCECR", "FORCELF", "LINEMODE", "bg", "fg", "bold_color", "underscore_color", "blink_color",
        "rev_color", "rev_color_bg", "ldFG", "ldBG", "IGNORECARRIER", "TAPIDEVICE", "USETAPI", "PORT",
        "MODEMSETUP", "MODEMHANGUP", "PIN", "TONE", "FLOWCONTROL", "Baud", "Parity", "ByteSize", "StopBits",
        "PINFLAG", "Direct", "ButtonTitle2", "ButtonKey13"};
    EXPECT_EQ(keys_of(file, "Serial"), expected);
    EXPECT_EQ(keys_of(file, "TERM"), std::vector<std::string>{"PREFIX"});
    // The modem string taken from [TERM] lands in the entry's own section.
    EXPECT_EQ(value_of(file, "Serial", "MODEMSETUP"), "ATZ");
    EXPECT_EQ(value_of(file, "Serial", "bg"), "0,0,255");
    EXPECT_EQ(value_of(file, "Serial", "FONT"), "20,0,0,0,700,0,0,0,0,0,0,0,1[Large Face]");

    // A network entry: TELNETPORT after RLOGIN_USERID, no serial keys, no
    // empty Title.
    auto net = make_block(kFixture, "Reverse");
    settings_load_entry(net.get(), 1024, 96);
    std::snprintf(net->settingsFile, sizeof net->settingsFile, "%s", file.c_str());
    net->title[0] = '\0';
    ASSERT_TRUE(settings_save_entry(net.get()));
    std::vector<std::string> keys = keys_of(file, "Reverse");
    ASSERT_GE(keys.size(), 8u);
    EXPECT_EQ(keys[0], "FONT");
    EXPECT_EQ(keys[6], "TELNETPORT");
    EXPECT_EQ(keys.back(), "ldBG");
}

TEST(SettingsProgram, DefaultsAndDerivedValues)
{
    TempDir dir;
    std::string file = dir.file("plovan.ini");
    write_file(file, "[TERM]\nFTDELAY=50\nFIREWALL_PORT=\nlogging=/var/log/plovan\nDOWNLOAD=x\n"
                     "UPLOAD=/up/\nMAXINSTANCE=0\nColorType=1\n[UserFonts]\nFON2=extra.fon\n");
    write_file(dir.file("color.ini"), "[MAPPING]\n00=3\n01=99\n02=-1\n15=0\n");
    auto block = make_block(file, "Bare");
    std::snprintf(block->colourFile, sizeof block->colourFile, "%s", dir.file("color.ini").c_str());
    settings_read_program(block.get());
    EXPECT_STREQ(block->modemSetup, "ATE1V1X6Q0S0=0S7=255S11=55");
    EXPECT_STREQ(block->host, "Modem Test");
    EXPECT_EQ(block->screenReSize, 2);
    EXPECT_EQ(block->ftnDelay, 200);
    EXPECT_EQ(block->ftDelay, 0); // no FTNDELAY: FTDELAY is ignored
    EXPECT_EQ(block->bellType, 21003);
    EXPECT_EQ(block->baud1, 19200);
    EXPECT_EQ(block->zmodem, 2145);
    EXPECT_EQ(block->toolBar, 1);
    EXPECT_EQ(block->firewallPort, 1080);
    EXPECT_EQ(block->formatPrintLines, 39);
    EXPECT_STREQ(block->formatPrintStart, "y^M");
    EXPECT_STREQ(block->editor, "notepad");
    EXPECT_STREQ(block->ftpServer, "/opt/plovan/ferrix.exe");
    EXPECT_STREQ(block->logging, "/var/log/plovan/");
    EXPECT_STREQ(block->download, "x");
    EXPECT_STREQ(block->upload, "/up/");
    EXPECT_EQ(block->logoX, -1);
    EXPECT_TRUE(block->maxInstancePresent);
    EXPECT_EQ(block->maxInstance, 0);
    EXPECT_STREQ(block->userFonts[0], "");
    EXPECT_STREQ(block->userFonts[1], "extra.fon");
    // The colour index map: present, in-range keys only.
    EXPECT_EQ(block->colourMap[0], 3);
    EXPECT_EQ(block->colourMap[1], 1);
    EXPECT_EQ(block->colourMap[2], 2);
    EXPECT_EQ(block->colourMap[15], 0);

    write_file(file, "[TERM]\nFTDELAY=50\nFTNDELAY=10\n");
    settings_read_program(block.get());
    EXPECT_EQ(block->ftDelay, 50);
    EXPECT_EQ(block->ftnDelay, 10);
    EXPECT_FALSE(block->maxInstancePresent);
    EXPECT_EQ(block->colourMap[0], 0); // ColorType 0: identity
}

TEST(SettingsProgram, SaveWritesTermInItsOrder)
{
    TempDir dir;
    std::string file = dir.file("plovan.ini");
    auto block = make_block(file, "LocalNet");
    settings_read_program(block.get());
    ASSERT_TRUE(settings_save_program(block.get()));
    std::vector<std::string> expected = {
        "PrinterName", "PrinterDriver", "PrinterPort", "OEMFont", "ScreenReSize", "NOACTIVITYTIMER", "PORT1",
        "HOSTKEYS", "IGNORECARRIER1", "FLOWCONTROL1", "Baud1", "Parity1", "ByteSize1", "StopBits1", "belltype",
        "FORMATPRINT_LINES", "FORMATPRINT_START", "TPIFF", "TPCRLF", "APE", "QUICKWINDOW", "Bell", "TAPIDEVICE",
        "USETAPI", "LK450", "FastScroll", "KeyPadSend", "GC", "USERPRINTFILE", "FTDELAY", "FTNDELAY",
        "LOCALPRINT", "USERPRINTFILE_TYPE", "FIREWALL", "FIREWALLSOCKS", "FIREWALL_NAME", "FIREWALL_PORT",
        "FIREWALL_SCRIPT", "FIREWALL_USER", "MAPPING", "ANSITOOEM", "CHARACTERMAPPING", "HSCROLL", "ButtonBar",
        "Accelerators", "KEYPAD", "TOOLBAR", "WAVFILE", "DIALTIME", "TPOPTIONS", "Zmodem", "PORT", "HOST",
        "MODEMSETUP", "MODEMHANGUP", "PREFIX", "FTPSERVER", "FTPPROGRAM", "PRINTER", "BROWSER", "EDITOR"};
    EXPECT_EQ(keys_of(file, "TERM"), expected);
    EXPECT_EQ(value_of(file, "TERM", "HOST"), "LocalNet");
    EXPECT_EQ(value_of(file, "TERM", "FORMATPRINT_START"), "y^M");
    EXPECT_EQ(value_of(file, "TERM", "FIREWALL_PORT"), "1080");

    // With a connection file in use PORT and HOST stay as they were.
    TempDir other;
    std::string second = other.file("plovan.ini");
    std::snprintf(block->settingsFile, sizeof block->settingsFile, "%s", second.c_str());
    std::snprintf(block->connectionFile, sizeof block->connectionFile, "/tmp/site.sh");
    ASSERT_TRUE(settings_save_program(block.get()));
    std::vector<std::string> keys = keys_of(second, "TERM");
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "PORT"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "HOST"), 0);
    EXPECT_EQ(keys.size(), expected.size() - 2);
}

TEST(SettingsReadOnly, EveryWriteFailsAndTheFileStaysAsItWas)
{
    TempDir dir;
    std::string file = fixture_copy(dir);
    std::string before = read_file(file);
    auto block = make_block(file, "Serial");
    settings_load_entry(block.get(), 1024, 96);
    settings_read_program(block.get());
    block->settingsReadOnly = 1;
    std::snprintf(block->pin, sizeof block->pin, "1234");
    EXPECT_EQ(settings_write(block.get(), "TERM", "HOST", "x", file.c_str()), 0);
    EXPECT_EQ(settings_write_number(block.get(), "TERM", "Port", 2, file.c_str()), 0);
    EXPECT_EQ(settings_save_entry(block.get()), 0);
    EXPECT_EQ(settings_save_program(block.get()), 0);
    EXPECT_EQ(settings_save_font(block.get()), 0);
    EXPECT_EQ(settings_save_position(block.get()), 0);
    EXPECT_EQ(read_file(file), before);
}

TEST(SettingsReadOnly, CommandLineHostFallsBackWhenTheEntryHasNoPhone)
{
    auto block = make_block(kFixture, "Bare");
    block->commandLineHostFallback = 1;
    std::snprintf(block->targetHost, sizeof block->targetHost, "fallback.example");
    settings_load_entry(block.get(), 1024, 96);
    EXPECT_STREQ(block->phone, "fallback.example");
    EXPECT_EQ(block->telnetPort, 23);
    EXPECT_EQ(block->commandLineHostFallback, 0);
    // Used once: a second load reads the entry as it is.
    settings_load_entry(block.get(), 1024, 96);
    EXPECT_STREQ(block->phone, "");

    auto withPhone = make_block(kFixture, "Reverse");
    withPhone->commandLineHostFallback = 1;
    std::snprintf(withPhone->targetHost, sizeof withPhone->targetHost, "fallback.example");
    settings_load_entry(withPhone.get(), 1024, 96);
    EXPECT_STREQ(withPhone->phone, "host.example");
}

struct SearchCase {
    const char *name;
    const char *windirIni;  // null: no file in the Windows directory
    const char *programIni; // null: none in the program directory
    const char *chosen;     // "windir", "program" or "redirect"
    const char *language;
    int readOnly;
};

TEST(SettingsSearch, WindowsDirectoryProgramDirectoryAndRedirection)
{
    const SearchCase cases[] = {
        {"windir with ModemSetup", "[TERM]\nModemSetup=ATZ\nLANGUAGE=GERMAN\n", "[TERM]\nLANGUAGE=FRENCH\n",
         "windir", "GERMAN", 0},
        {"windir without ModemSetup", "[TERM]\nLANGUAGE=GERMAN\n", "[TERM]\nLANGUAGE=FRENCH\n", "program",
         "FRENCH", 0},
        {"empty ModemSetup still counts", "[term]\nmodemsetup=\n", nullptr, "windir", "ENGLISH", 0},
        {"no files at all", nullptr, nullptr, "program", "ENGLISH", 0},
        {"redirection keeps the language of the first file",
         "[TERM]\nModemSetup=ATZ\nLANGUAGE=GERMAN\nINIFILE=@REDIRECT@\n", nullptr, "redirect", "GERMAN", 1},
    };
    for (const SearchCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir windir;
        TempDir program;
        std::string redirect = program.file("elsewhere.ini");
        write_file(redirect, "[TERM]\nLANGUAGE=DUTCH\nREADONLYINI=1\n");
        if (c.windirIni) {
            std::string text = c.windirIni;
            size_t at = text.find("@REDIRECT@");
            if (at != std::string::npos)
                text.replace(at, 10, redirect);
            write_file(windir.file("plovan.ini"), text);
        }
        if (c.programIni)
            write_file(program.file("plovan.ini"), c.programIni);
        // TempDir sets $PLOVAN_WINDIR; the later one wins, so set it again.
        setenv("PLOVAN_WINDIR", windir.path().c_str(), 1);

        auto block = make_block("", "Bare");
        std::snprintf(block->programDirectory, sizeof block->programDirectory, "%s/", program.path().c_str());
        ASSERT_EQ(settings_find_file(block.get()), FIND_SETTINGS_OK);
        std::string expected = std::string(c.chosen) == "windir"    ? windir.file("plovan.ini")
                               : std::string(c.chosen) == "program" ? program.file("plovan.ini")
                                                                    : redirect;
        EXPECT_EQ(block->settingsFile, expected);
        EXPECT_STREQ(block->language, c.language);
        EXPECT_EQ(block->colourFile, program.file("color.ini"));
        EXPECT_EQ(block->settingsReadOnly, c.readOnly);
    }
}

TEST(SettingsSearch, ProgramDirectoryOfAPath)
{
    char out[SETTINGS_PATH_MAX];
    ASSERT_TRUE(settings_program_directory("/opt/plovan/bin/plovan", out, sizeof out));
    EXPECT_STREQ(out, "/opt/plovan/bin/");
    ASSERT_TRUE(settings_program_directory("plovan", out, sizeof out));
    EXPECT_EQ(out[std::strlen(out) - 1], '/');
    EXPECT_EQ(out[0], '/');
    char small[8];
    EXPECT_FALSE(settings_program_directory("/opt/plovan/bin/plovan", small, sizeof small));
}

TEST(SettingsConnectionFile, EntryComesFromTheFileAndSavesIntoTheSettingsFile)
{
    TempDir dir;
    std::string settings = dir.file("plovan.ini");
    write_file(settings, "[Telnet Custom]\nFIREWALL=1\nPhone=not-this-one\n");
    std::string connection = dir.file("site.sh");
    write_file(connection, "[Telnet Custom]\nPhone=bbs.example\nTELNETPORT=2323\nSCRIPT=other.scr\n"
                           "FIREWALL=0\n[SCRIPTFILE]\nL1=waitfor \"login:\"\nL2=send \"guest^M\"\nL3=\n");
    auto block = make_block(settings, SETTINGS_CUSTOM_ENTRY);
    std::snprintf(block->connectionFile, sizeof block->connectionFile, "%s", connection.c_str());

    ASSERT_EQ(settings_extract_connection_script(block.get()), EXTRACT_SCRIPT_OK);
    std::string script = block->script;
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(read_file(script), "waitfor \"login:\"\r\nsend \"guest^M\"\r\n\r\n");
    struct stat st;
    ASSERT_EQ(stat(script.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    settings_load_entry(block.get(), 1024, 96);
    EXPECT_STREQ(block->phone, "bbs.example");
    EXPECT_EQ(block->telnetPort, 2323);
    EXPECT_EQ(block->script, script); // the extracted script stays
    EXPECT_EQ(block->entryNoFirewall, 1); // from the settings file

    ASSERT_TRUE(settings_save_entry(block.get()));
    EXPECT_EQ(value_of(settings, SETTINGS_CUSTOM_ENTRY, "Phone"), "bbs.example");
    EXPECT_EQ(value_of(connection, SETTINGS_CUSTOM_ENTRY, "Phone"), "bbs.example");
    EXPECT_EQ(value_of(connection, SETTINGS_CUSTOM_ENTRY, "Duplex"), "<absent>"); // untouched
    unlink(script.c_str());

    // No connection file named: nothing is made.
    auto none = make_block(settings, SETTINGS_CUSTOM_ENTRY);
    EXPECT_EQ(settings_extract_connection_script(none.get()), EXTRACT_SCRIPT_FAILED);
}

} // namespace

namespace {

TEST(SettingsCommandLine, HostNamesAnEntryOrGoesToTelnetDefault)
{
    TempDir dir;
    std::string file = fixture_copy(dir);
    auto block = make_block(file, "Modem Test");

    // An existing entry: only the port is written into it.
    settings_store_command_line_target(block.get(), "Reverse", "2323", nullptr);
    EXPECT_STREQ(block->currentEntry, "Reverse");
    EXPECT_EQ(value_of(file, "Reverse", "TELNETPORT"), "2323");
    EXPECT_EQ(value_of(file, "Reverse", "Phone"), "host.example");
    EXPECT_EQ(value_of(file, "TERM", "HOST"), "Reverse");

    // Any other host: the "Telnet Default" entry, port 23 unless given.
    settings_store_command_line_target(block.get(), "bbs.example", nullptr, "~bbs.scr");
    EXPECT_STREQ(block->currentEntry, "Telnet Default");
    EXPECT_EQ(value_of(file, "Telnet Default", "Phone"), "bbs.example");
    EXPECT_EQ(value_of(file, "Telnet Default", "TELNETPORT"), "23");
    EXPECT_EQ(value_of(file, "Telnet Default", "SCRIPT"), "~bbs.scr");
    EXPECT_EQ(value_of(file, "TERM", "HOST"), "Telnet Default");
    EXPECT_FALSE(block->commandLineHostFallback);
}

TEST(SettingsCommandLine, ReadOnlySettingsKeepTheHostForTheEntryLoad)
{
    TempDir dir;
    std::string file = fixture_copy(dir);
    std::string before = read_file(file);
    auto block = make_block(file, "Modem Test");
    block->settingsReadOnly = 1;
    settings_store_command_line_target(block.get(), "bbs.example", "2323", nullptr);
    EXPECT_EQ(read_file(file), before);
    EXPECT_STREQ(block->currentEntry, "Telnet Default");
    EXPECT_TRUE(block->commandLineHostFallback);
    EXPECT_STREQ(block->targetHost, "bbs.example");

    settings_load_entry(block.get(), 1024, 96);
    EXPECT_STREQ(block->phone, "bbs.example");
    EXPECT_EQ(block->telnetPort, 2323); // the port given, not 23
    EXPECT_FALSE(block->commandLineHostFallback);
}

} // namespace

namespace {

TEST(SettingsEntry, GarbageValuesReadAsZeroOrCutToTheirFieldsWithoutHarm)
{
    TempDir dir;
    std::string file = dir.file("plovan.ini");
    std::string longText(5000, 'x');
    write_file(file, "[Junk]\nPhone=" + longText + "\nTITLE=" + longText + "\nMAXROWS=abc\nMAXCOLS=-\n"
                     "TELNETPORT=99999999999999999999\nbg=garbage\nfg=1,2,3,4,5\nFONT=" + longText +
                     "\nPIN=" + longText + "\nSUFFIX=" + longText + "\nButtonTitle7=" + longText + "\n");
    auto block = make_block(file, "Junk");
    settings_load_entry(block.get(), 1024, 96);
    EXPECT_EQ(std::strlen(block->phone), sizeof block->phone - 1);
    EXPECT_EQ(std::strlen(block->title), (size_t)TITLE_MAX);
    EXPECT_EQ(std::strlen(block->pin), (size_t)PIN_MAX);
    EXPECT_EQ(std::strlen(block->suffix), (size_t)SUFFIX_MAX);
    EXPECT_EQ(block->maxRows, 0);
    EXPECT_EQ(block->maxCols, 0);
    EXPECT_EQ(block->telnetPort, INT_MAX);
    EXPECT_EQ(block->bg, RGB(0, 0, 0));
    EXPECT_EQ(block->fg, RGB(1, 2, 3));
    EXPECT_TRUE(block->fontTextBad);
    EXPECT_STREQ(block->screenFont.lfFaceName, "qrx_oem");
}

} // namespace
