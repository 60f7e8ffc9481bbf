// The command lines a user or a telnet link gives the program.
#include "e2e_fixture.h"

#include <fstream>
#include <sstream>

using e2e::Ini;
using e2e::Plovan;

namespace {

// String ids handed to e2e::lang_string, so the tests compare with the looked-up text instead of
// repeating its wording.
const int STR_BAD_OPTION = 3145;
const int STR_CAPTION = 3016;

// Binary mode keeps line endings as they are, so two results can be compared byte for byte. A file
// that cannot be opened gives an empty string.
std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

// Follows the link from the command line to three results: a connection on the listener's port,
// the entry's name in the title, and the host and port stored in [Telnet Default].
TEST_F(E2E, TelnetLinkWithPortConnectsTelnetDefaultThere)
{
    // The listener is up before the program starts, so the connection finds it, and its port
    // number goes into the link.
    e2e::Listener host;
    ASSERT_TRUE(host.ok());
    e2e::write_settings(ini());
    std::string port = std::to_string(host.port());
    Plovan p;
    HWND m = start(p, {"telnet://127.0.0.1:" + port + "/"});
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(host.accept_one()) << "no connection on port " << port << "\n" << p.log();
    EXPECT_TRUE(title_becomes(p, m, "Telnet Default")) << "title: " << p.text(m);
    Ini now = saved();
    EXPECT_EQ(now.get("Telnet Default", "Phone"), "127.0.0.1");
    // The bare digits are expected: the slash that ends the link is not part of the port.
    EXPECT_EQ(now.get("Telnet Default", "TELNETPORT"), port);
    EXPECT_EQ(now.get("TERM", "HOST"), "Telnet Default");
    EXPECT_EQ(p.quit(), 0) << p.log();
    // Read again after the program has ended, as shutting down could have changed HOST.
    EXPECT_EQ(saved().get("TERM", "HOST"), "Telnet Default");
}

// The counterpart of the link with a numeric port: "ab" is no number, so the colon does not split
// the text. The whole "host:ab" becomes the host and the port is 23.
TEST_F(E2E, PortWithLettersStaysPartOfTheHost)
{
    e2e::write_settings(ini());
    Plovan p;
    HWND m = start(p, {"telnet://host:ab"});
    ASSERT_NE(m, nullptr);
    // Another process writes the file, so it is loaded afresh on each try until the value appears.
    EXPECT_TRUE(e2e::wait_until([&] { return saved().get("Telnet Default", "Phone") == "host:ab"; }))
        << "Phone: " << saved().get("Telnet Default", "Phone");
    EXPECT_EQ(saved().get("Telnet Default", "TELNETPORT"), "23");
    p.kill_all(); // the lookup of host:ab fails with a message box; the file is what counts
}

// The first argument matches a section of the settings file and is therefore used as an entry, not
// as a host name. The port after it replaces the stored 23, and the new value is saved.
TEST_F(E2E, ExistingEntryKeepsItsSettingsButTakesThePort)
{
    e2e::Listener host;
    ASSERT_TRUE(host.ok());
    e2e::write_settings(ini(), {{"Lab Box", "network", "2"},
                                {"Lab Box", "emulation", "13"},
                                {"Lab Box", "Phone", "127.0.0.1"},
                                {"Lab Box", "TELNETPORT", "23"},
                                {"Lab Box", "fg", "1,2,3"},
                                {"Lab Box", "SCRIPT", ""}});
    // Taken before the program starts, as the measure for the comparison below.
    Ini before = saved();
    std::string port = std::to_string(host.port());
    Plovan p;
    HWND m = start(p, {"Lab Box", port});
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(host.accept_one()) << "no connection on port " << port << "\n" << p.log();
    EXPECT_TRUE(title_becomes(p, m, "Lab Box")) << "title: " << p.text(m);
    Ini now = saved();
    EXPECT_EQ(now.get("Lab Box", "TELNETPORT"), port);
    // Goes through the keys the entry had at the start; keys the program may add are not looked
    // at.
    for (const std::string &k : before.keys("Lab Box")) {
        if (k != "TELNETPORT") {
            EXPECT_EQ(now.get("Lab Box", k), before.get("Lab Box", k)) << k;
        }
    }
    EXPECT_FALSE(now.has("Telnet Default", "Phone")) << "the fixed entry took the host";
    EXPECT_EQ(now.get("TERM", "HOST"), "Lab Box");
    EXPECT_EQ(p.quit(), 0) << p.log();
}

// The path is a single argument that holds spaces and an option-like part. The program must read
// it as one file name, connect with the settings in it and leave the file unchanged.
TEST_F(E2E, ConnectionFileIsNeverSplitIntoOptionsAndLeavesHostAlone)
{
    e2e::Listener host;
    ASSERT_TRUE(host.ok());
    e2e::write_settings(ini());
    // The name holds ".sh" and a " -i" that must not be taken as an option.
    std::string conn = dir.file("lab -i x.sh");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back and before the program opens it.
    std::ofstream(conn) << "[Telnet Custom]\nnetwork=2\nemulation=12\nPhone=127.0.0.1\nTELNETPORT="
                        << host.port() << "\n[SCRIPTFILE]\nline1=\n";
    std::string connBefore = file_bytes(conn);
    Plovan p;
    HWND m = start(p, {conn});
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(host.accept_one()) << "no connection from the connection file\n" << p.log();
    EXPECT_TRUE(title_becomes(p, m, "Telnet Custom")) << "title: " << p.text(m);
    EXPECT_EQ(p.quit(), 0) << p.log();
    EXPECT_EQ(saved().get("TERM", "HOST"), "LocalNet") << "HOST is not written while a connection file is in use";
    // Compared after the program has ended, so a write during shut-down would show as well.
    EXPECT_EQ(file_bytes(conn), connBefore);
}

// Adds a parameter to the scenario fixture: the argument list the program is started with.
class RefusedCommandLine : public E2E, public ::testing::WithParamInterface<std::vector<std::string>> {};

// An unknown option, or a host longer than its field: refused with the
// message, nothing written or cut, the program runs on without connecting.
TEST_P(RefusedCommandLine, ShowsTheErrorAndStartsWithoutConnecting)
{
    e2e::write_settings(ini());
    Plovan p;
    // Starts the program directly instead of through the fixture's start(), which would go
    // straight on to wait for the main window; here the message box is answered first.
    ASSERT_TRUE(p.start(GetParam()));
    // "#32770" is the class Windows gives to dialogs and message boxes alike, so the caption is
    // needed to pick out the message.
    HWND box = p.wait_window("#32770", e2e::lang_string(STR_CAPTION));
    ASSERT_NE(box, nullptr) << "no message box\n" << p.log();
    EXPECT_EQ(e2e::dialog_texts(p, box), e2e::lang_string(STR_BAD_OPTION));
    EXPECT_TRUE(p.click(box, IDOK));
    HWND m = p.main();
    ASSERT_NE(m, nullptr);
    // The checks below expect that something did not happen, so the program first gets time to
    // finish its pending work.
    EXPECT_TRUE(p.settle(m));
    EXPECT_FALSE(saved().has("Telnet Default", "Phone")) << "nothing is written for a refused command line";
    EXPECT_EQ(saved().get("TERM", "HOST"), "LocalNet");
    EXPECT_EQ(p.quit(), 0) << p.log();
}

// The 300-letter host is tried inside a telnet link and as a plain argument followed by a port, so
// both ways of naming a host are covered.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedCommandLine,
                         ::testing::Values(std::vector<std::string>{"-z", "value", "somehost"},
                                           std::vector<std::string>{"telnet://" + std::string(300, 'h') + ":23/"},
                                           std::vector<std::string>{std::string(300, 'h'), "23"}));

// The script named after -s is stored in the entry although the file does not exist; the message
// about it comes on top of that and does not stop the program.
TEST_F(E2E, DashSNamesTheLoginScriptAndAMissingOneIsReported)
{
    e2e::write_settings(ini());
    std::string script = dir.file("missing.scr");
    Plovan p;
    ASSERT_TRUE(p.start({"-s", script, "LocalNet"}));
    HWND box = p.wait_window("#32770", e2e::lang_string(STR_CAPTION));
    ASSERT_NE(box, nullptr) << "the missing script was not reported\n" << p.log();
    std::string text = e2e::dialog_texts(p, box);
    // rfind with start 0 can match at the beginning and nowhere else, so this tests for a prefix.
    // The path is looked for separately in the whole text.
    EXPECT_EQ(text.rfind(e2e::lang_string(3136), 0), 0u) << text;
    EXPECT_NE(text.find(script), std::string::npos) << text;
    EXPECT_TRUE(p.click(box, IDOK));
    EXPECT_EQ(saved().get("LocalNet", "SCRIPT"), script);
    EXPECT_EQ(saved().get("TERM", "HOST"), "LocalNet");
    EXPECT_EQ(p.quit(), 0) << p.log();
}

// The entry names a script that does not exist, which would be reported with a box if it were
// used, as the -s test shows. No box therefore means that the script was skipped. The word after
// -q is its value; the entry's name follows.
TEST_F(E2E, DashQConnectsWithoutTheEntrysScript)
{
    e2e::write_settings(ini(), {{"LocalNet", "SCRIPT", "/nonexistent/login.scr"}});
    Plovan p;
    HWND m = start(p, {"-q", "x", "LocalNet"});
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(title_becomes(p, m, "LocalNet"));
    // The connect command ran (posted at start-up) and asked nothing.
    EXPECT_TRUE(p.settle(m));
    // A second round, for messages that were posted while the first was being handled.
    EXPECT_TRUE(p.settle(m));
    EXPECT_EQ(p.window("#32770"), nullptr) << "a box: " << e2e::dialog_texts(p, p.window("#32770"));
    EXPECT_EQ(saved().get("LocalNet", "SCRIPT"), "/nonexistent/login.scr") << "-q changes no setting";
    EXPECT_EQ(p.quit(), 0) << p.log();
}
