// Start-up and shut-down of the real program: the settings file it picks,
// what it writes back on the way out, the limit on copies and read-only
// settings.
#include "e2e_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using e2e::Ini;
using e2e::Plovan;

namespace {

// The program keys in the order shut-down writes them, then the colours
// (ModemSetup and HOST stand first in the file already and keep their place).
const std::vector<std::string> TERM_SAVE_ORDER = {
    "PrinterName", "PrinterDriver", "PrinterPort", "OEMFont", "ScreenReSize", "NOACTIVITYTIMER", "PORT1",
    "HOSTKEYS", "IGNORECARRIER1", "FLOWCONTROL1", "Baud1", "Parity1", "ByteSize1", "StopBits1", "belltype",
    "FORMATPRINT_LINES", "FORMATPRINT_START", "TPIFF", "TPCRLF", "APE", "QUICKWINDOW", "Bell", "TAPIDEVICE",
    "USETAPI", "LK450", "FastScroll", "KeyPadSend", "GC", "USERPRINTFILE", "FTDELAY", "FTNDELAY", "LOCALPRINT",
    "USERPRINTFILE_TYPE", "FIREWALL", "FIREWALLSOCKS", "FIREWALL_NAME", "FIREWALL_PORT", "FIREWALL_SCRIPT",
    "FIREWALL_USER", "MAPPING", "ANSITOOEM", "CHARACTERMAPPING", "HSCROLL", "ButtonBar", "Accelerators", "KEYPAD",
    "TOOLBAR", "WAVFILE", "DIALTIME", "TPOPTIONS", "Zmodem", "PORT", "MODEMHANGUP", "PREFIX",
    "FTPSERVER", "FTPPROGRAM", "PRINTER", "BROWSER", "EDITOR", "AnsiColor0", "AnsiColor7", "AnsiColor8",
    "AnsiColor15"};

// Returns the file byte for byte, so two calls can be compared to prove that a file was not
// touched. A file that can't be opened gives an empty string, the same as an empty file.
std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A settings file whose [TERM] holds only the key that selects it, so that
// every key shut-down writes lands in the order it is written.
void write_bare_term(const std::string &path)
{
    std::istringstream first(file_bytes(e2e::first_run_ini()));
    std::string out = "[TERM]\nModemSetup=ATE1V1X6Q0S0=0S7=255S11=55\nHOST=LocalNet\n", line;
    bool inTerm = false;
    while (std::getline(first, line)) {
        // The flag changes on the header line itself, before the test below, so the old "[TERM]"
        // line is left out with its keys and only the one put in front remains. The header has to
        // match exactly.
        if (!line.empty() && line[0] == '[')
            inTerm = line == "[TERM]";
        if (!inTerm)
            out += line + "\n";
    }
    std::ofstream(path, std::ios::binary) << out;
}

// Counts main windows in the whole list, whichever process they belong to. A copy left running by
// something else would therefore be counted as well.
int plovan_windows()
{
    int n = 0;
    for (const e2e::Found &f : e2e::windows())
        n += f.class_name == "PlovanClass";
    return n;
}

} // namespace

TEST_F(E2E, StartsOnTheSettingsOfTheWindowsDirectoryAndWritesTermInOrderOnExit)
{
    write_bare_term(ini());
    Plovan p;
    HWND m = start(p);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(title_becomes(p, m, "LocalNet")) << "title: " << p.text(m);
    // The settings are written during shut-down, so the program must have ended before saved()
    // reads them.
    EXPECT_EQ(p.quit(), 0) << p.log();

    Ini after = saved();
    std::string why;
    // Further keys may stand between the expected ones; only a missing key or a changed order
    // fails, and why then names the key.
    EXPECT_TRUE(e2e::in_order(after.keys("TERM"), TERM_SAVE_ORDER, &why)) << why;
    EXPECT_EQ(after.get("TERM", "HOST"), "LocalNet");
    EXPECT_EQ(after.get("TERM", "ModemSetup"), "ATE1V1X6Q0S0=0S7=255S11=55");
    // write_bare_term() left this key and the next out of [TERM], so their values can only come
    // from what shut-down wrote.
    EXPECT_EQ(after.get("TERM", "FIREWALL_PORT"), "1080");
    EXPECT_EQ(after.get("TERM", "FORMATPRINT_START"), "y^M");
    // The entries are the user's: shut-down leaves them as they were.
    EXPECT_TRUE(after.has_section("Telnet Default"));
    EXPECT_TRUE(after.has_section("Modem Test"));
}

TEST_F(E2E, WithoutModemSetupTheFileGiveWithDashIIsUsedAndTheWindowsDirectoryLeftAlone)
{
    // The Windows directory's file lacks ModemSetup, so it is not chosen;
    // the file named with -i is.
    std::ofstream(ini()) << "[TERM]\nHOST=Nowhere\n";
    std::string own = dir.file("own.ini");
    // HOST selects the entry and TITLE names its window. The other file says HOST=Nowhere, so the
    // title "Own settings" proves which file was read.
    e2e::write_settings(own, {{"TERM", "HOST", "LocalNet"}, {"LocalNet", "TITLE", "Own settings"}});
    // Taken before the program starts and compared after it has ended, so a write at start-up or
    // at shut-down would both show.
    std::string before = file_bytes(ini());
    Plovan p;
    HWND m = start(p, {"-i", own});
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(title_becomes(p, m, "Own settings")) << "title: " << p.text(m);
    EXPECT_EQ(p.quit(), 0) << p.log();
    EXPECT_EQ(file_bytes(ini()), before);
    EXPECT_TRUE(Ini::load(own).has("TERM", "TOOLBAR"));
}

TEST_F(E2E, SecondCopyIsRefusedWithMaxInstanceOne)
{
    e2e::write_settings(ini(), {{"TERM", "MAXINSTANCE", "1"}});
    Plovan first, second;
    ASSERT_NE(start(first), nullptr);
    // Only the launch is checked here, as this copy is expected to end without a main window to
    // wait for.
    ASSERT_TRUE(second.start());
    // wait_exit() gives -1 if the copy is still running when the time is up, so 0 means that it
    // ended, and without an error.
    EXPECT_EQ(second.wait_exit(), 0) << "the second copy did not end by itself\n" << second.log();
    EXPECT_TRUE(first.running());
    EXPECT_EQ(plovan_windows(), 1);
    EXPECT_TRUE(first.settle(first.main()));
    EXPECT_EQ(first.quit(), 0);
}

TEST_F(E2E, WithoutMaxInstanceCopiesRunSideBySide)
{
    e2e::write_settings(ini());
    Plovan first, second;
    ASSERT_NE(start(first), nullptr);
    ASSERT_NE(start(second), nullptr);
    // Polled, since the list of windows is built from other processes and may lag behind their
    // start.
    EXPECT_TRUE(e2e::wait_until([] { return plovan_windows() == 2; }));
    EXPECT_EQ(second.quit(), 0);
    EXPECT_EQ(first.quit(), 0);
}

TEST_F(E2E, ReadOnlySettingsAreNeverWrittenAndTheCommandLineHostStillConnects)
{
    e2e::Listener host;
    ASSERT_TRUE(host.ok());
    e2e::write_settings(ini(), {{"TERM", "READONLYINI", "1"}});
    // Read after write_settings(), so that the READONLYINI line belongs to the content that must
    // stay the same.
    std::string before = file_bytes(ini());
    Plovan p;
    HWND m = start(p, {"telnet://127.0.0.1:" + std::to_string(host.port()) + "/"});
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(host.accept_one()) << "no connection to the command line's host\n" << p.log();
    // The address on the command line names no entry of its own; the title shows that the session
    // runs under "Telnet Default".
    EXPECT_TRUE(title_becomes(p, m, "Telnet Default")) << "title: " << p.text(m);
    EXPECT_EQ(p.quit(), 0) << p.log();
    EXPECT_EQ(file_bytes(ini()), before) << "a read-only settings file changed";
}

TEST_F(E2E, CloseCommandAsksWhileOnlineAndNoKeepsItRunning)
{
    const int CMD_CONNECT = 305, CMD_CLOSE = 10017;
    e2e::write_settings(ini());
    Plovan p;
    HWND m = start(p);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(title_becomes(p, m, "LocalNet"));
    ASSERT_TRUE(p.command(CMD_CONNECT)); // LocalNet goes online at once
    ASSERT_TRUE(p.settle(m));
    // No has to come first: Yes ends the program, and there would be nothing left to ask a second
    // time.
    for (int answer : {IDNO, IDYES}) {
        ASSERT_TRUE(p.command(CMD_CLOSE));
        HWND box = p.wait_window("#32770", e2e::lang_string(3016));
        ASSERT_NE(box, nullptr) << "closing while online was not confirmed";
        std::string text = e2e::dialog_texts(p, box);
        EXPECT_NE(text.find(e2e::lang_string(3122)), std::string::npos) << text;
        EXPECT_NE(text.find(e2e::lang_string(3123)), std::string::npos) << text;
        ASSERT_TRUE(p.click(box, answer));
        // The box must be gone before the next round, or wait_window() could find the old one
        // again instead of the new.
        ASSERT_TRUE(p.wait_until_gone(box));
        if (answer == IDNO) {
            EXPECT_TRUE(p.settle(m));
            EXPECT_TRUE(p.running());
        }
    }
    // quit() is not used, because it posts WM_CLOSE and answers the box itself. Here the Yes given
    // above has to be what ends the program.
    EXPECT_EQ(p.wait_exit(), 0) << p.log();
}

// A fresh installation: nothing in the Windows directory, so the settings
// file shipped beside the program is the one used and written back.
TEST_F(E2E, FirstRunSettingsBesideTheProgramGiveAUsableDirectory)
{
    namespace fs = std::filesystem;
    TempDir install;
    fs::path bin = e2e::bin_dir();
    fs::copy_file(bin / "plovan", fs::path(install.path()) / "plovan");
    // Only names that end in ".so" are linked: the extension of "libx.so.1" is ".1", so such a
    // file would be passed over.
    for (const auto &f : fs::directory_iterator(bin))
        if (f.path().extension() == ".so")
            fs::create_symlink(f.path(), fs::path(install.path()) / f.path().filename());
    fs::copy_file(e2e::first_run_ini(), install.file("plovan.ini"));
    fs::copy_file(bin / "plovan-logo.bmp", install.file("plovan-logo.bmp"));
    // The install folder made itself the Windows directory; the test's own,
    // empty one is wanted.
    setenv("PLOVAN_WINDIR", dir.path().c_str(), 1);

    // Declared after install, so it is destroyed first and the program is stopped before its
    // folder goes.
    Plovan p;
    // start() would run the program in bin_dir(); the copy in the install folder is the one meant
    // here.
    ASSERT_TRUE(p.start_program(install.file("plovan")));
    HWND m = p.main();
    ASSERT_NE(m, nullptr) << p.log();
    EXPECT_TRUE(title_becomes(p, m, "LocalNet")) << "title: " << p.text(m);
    ASSERT_TRUE(p.command(10002));
    HWND dlg = p.wait_window("#32770", "Phone Directory");
    ASSERT_NE(dlg, nullptr);
    // LB_GETCOUNT goes to the list box itself, so control() first turns its id into a window.
    EXPECT_EQ(p.send(p.control(dlg, 501), LB_GETCOUNT, 0, 0), 3);
    EXPECT_TRUE(p.click(dlg, IDCANCEL));
    EXPECT_TRUE(p.wait_until_gone(dlg));
    EXPECT_EQ(p.quit(), 0) << p.log();
    // Looked at after quit(), when both the start and the shut-down have had their chance to
    // write.
    EXPECT_FALSE(fs::exists(ini())) << "nothing is written into the Windows directory";
    EXPECT_TRUE(Ini::load(install.file("plovan.ini")).has("TERM", "FIREWALL_PORT"));
}

TEST_F(E2E, NewCopyCommandStartsACopyOnTheSameSettings)
{
    const int CMD_NEW_COPY = 15000;
    std::string own = dir.file("elsewhere.ini");
    // Only this file holds the title "Second settings", so a copy that shows it must have been
    // given the same file as the first.
    e2e::write_settings(own, {{"LocalNet", "TITLE", "Second settings"}});
    std::ofstream(ini()) << "[TERM]\nHOST=Nowhere\n"; // not chosen: no ModemSetup
    Plovan first;
    HWND m = start(first, {"-i", own});
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(title_becomes(first, m, "Second settings"));
    ASSERT_TRUE(first.command(CMD_NEW_COPY));
    e2e::Found other;
    ASSERT_TRUE(e2e::wait_until([&] {
        // Both copies have the same window class, so the process id is what tells the new one from
        // the first.
        for (const e2e::Found &f : e2e::windows())
            if (f.class_name == "PlovanClass" && f.pid != first.pid())
                other = f;
        return other.hwnd != nullptr;
    })) << "no second copy";
    // The program started this copy, not the test, so it is taken over by its process id. From
    // then on the Plovan object also stops it if the test ends early.
    Plovan second;
    second.attach(other.pid);
    EXPECT_TRUE(title_becomes(second, other.hwnd, "Second settings")) << "the copy uses other settings: "
                                                                        << second.text(other.hwnd);
    // For an attached copy 0 says only that it has ended, as its real exit status goes to its
    // parent.
    EXPECT_EQ(second.quit(), 0);
    // Closing the new copy must leave the one that started it running.
    EXPECT_TRUE(first.running());
    EXPECT_EQ(first.quit(), 0) << first.log();
}
