// A local session ("LocalNet" echoes what is typed): typing, scrolling back
// and returning, selecting and copying, pasting with each NEWLINE value.
// The screen is read as a user reads it from outside: selected with the
// mouse, copied, and taken from the clipboard, so this runs on an X server.
#include "e2e_fixture.h"

#include <sstream>

using e2e::Plovan;

namespace {

const int CMD_CONNECT = 305;
const int CMD_PASTE = 11002;

// Holds one copy of the program, p, and its main window, m. screen() and shows() work on m, so a
// test first calls open() or sets m from start(p) itself; the tests that need other settings or
// another host do the latter.
class Session : public E2E {
protected:
    void open(const std::string &newline = "0")
    {
        e2e::write_settings(ini(), {{"LocalNet", "NEWLINE", newline}});
        m = start(p);
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(title_becomes(p, m, "LocalNet")) << p.text(m);
        ASSERT_TRUE(p.command(CMD_CONNECT));
        // command() only posts WM_COMMAND. settle() comes back once the program has worked through
        // its queue, so the tests begin with the connect command handled.
        ASSERT_TRUE(p.settle(m));
    }

    std::string screen() { return e2e::copy_screen(p, m); }

    // Copies the screen again and again for up to 5 seconds, because output arrives some time
    // after the input that caused it. Each try goes through copy_screen(), so the selection and
    // the clipboard are replaced. A failure is reported here with the last screen seen, and false
    // lets the caller stop as well.
    bool shows(const std::string &part)
    {
        std::string last;
        bool ok = e2e::wait_until([&] { return (last = screen()).find(part) != std::string::npos; }, 5000);
        if (!ok)
            ADD_FAILURE() << "not on screen: \"" << part << "\"; screen:\n" << last;
        return ok;
    }

    Plovan p;
    HWND m = nullptr;
};

// Splits at LF and takes one CR off the end, so "ab\r\ncd\r\n" gives "ab" and "cd", with no empty
// line after the last one. Blank lines inside the text are kept.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

bool has_line_starting(const std::string &text, const std::string &start)
{
    // rfind() with position 0 can match only at the very start of the line, so "  cd" does not
    // count as starting with "cd". The paste test relies on that to tell the columns apart.
    for (const std::string &l : lines_of(text))
        if (l.rfind(start, 0) == 0)
            return true;
    return false;
}

} // namespace

TEST_F(Session, TypedTextIsShownAndCopied)
{
    open();
    ASSERT_TRUE(p.type("hello from the keyboard"));
    EXPECT_TRUE(shows("hello from the keyboard"));
    EXPECT_TRUE(e2e::test_png_saved(p, m, "e2e-session-typed.png"));
    EXPECT_EQ(p.quit(), 0) << p.log();
}

TEST_F(Session, ScrollingBackShowsTheHistoryAndReturnsToTheLiveScreen)
{
    open();
    const int LINES = 40; // more than the 24 rows: the first ones go to the history
    for (int i = 1; i <= LINES; ++i) {
        char line[32];
        snprintf(line, sizeof line, "line %02d", i);
        ASSERT_TRUE(p.type(line));
        ASSERT_TRUE(p.key(VK_RETURN));
    }
    ASSERT_TRUE(shows("line 40"));
    EXPECT_EQ(screen().find("line 05"), std::string::npos) << "line 05 should have left the screen";

    // Posted messages keep their order, so the pages are turned before the mouse messages with
    // which shows() copies the screen.
    for (int i = 0; i < 3; ++i)
        p.post(m, WM_VSCROLL, SB_PAGEUP, 0);
    EXPECT_TRUE(shows("line 05"));
    EXPECT_TRUE(e2e::test_png_saved(p, m, "e2e-session-scrolled-back.png"));

    for (int i = 0; i < 3; ++i)
        p.post(m, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_TRUE(shows("line 40"));
    EXPECT_EQ(screen().find("line 05"), std::string::npos) << "the view did not return to the live screen";
    EXPECT_EQ(p.quit(), 0) << p.log();
}

TEST_F(Session, ConnectButtonOfTheDirectoryGoesOnlineAndDisconnectStopsTheEcho)
{
    const int CMD_DIRECTORY = 10002, CMD_DISCONNECT = 10001, CONNECT_BUTTON = 534;
    // open() is not used here, since it would connect by command and leave nothing for the button
    // to do.
    e2e::write_settings(ini());
    m = start(p);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(title_becomes(p, m, "LocalNet"));
    ASSERT_TRUE(p.command(CMD_DIRECTORY));
    HWND dlg = p.wait_window("#32770", "Phone Directory");
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(p.text(dlg, 502), "LocalNet") << "the current entry is selected when the directory opens";
    ASSERT_TRUE(p.click(dlg, CONNECT_BUTTON));
    ASSERT_TRUE(p.wait_until_gone(dlg));
    ASSERT_TRUE(p.settle(m));
    ASSERT_TRUE(p.type("online now"));
    EXPECT_TRUE(shows("online now"));

    ASSERT_TRUE(p.command(CMD_DISCONNECT));
    ASSERT_TRUE(p.settle(m));
    ASSERT_TRUE(p.type("after the end"));
    // There is no new text to wait for, so the program is given time to handle the keys and the
    // screen is then copied once.
    ASSERT_TRUE(p.settle(m));
    std::string s = screen();
    // The older text must still be there. This shows that the copy worked, so the missing "after
    // the end" below is not just the result of an empty copy.
    EXPECT_NE(s.find("online now"), std::string::npos) << s;
    EXPECT_EQ(s.find("after the end"), std::string::npos) << "typed text was shown while disconnected:\n" << s;
    EXPECT_EQ(p.quit(), 0) << p.log();
}

// What a host sends while the view is scrolled back waits, and shows once
// the view is live again.
TEST_F(Session, HostOutputIsHeldWhileScrolledBackAndShownOnReturn)
{
    // Made before the program starts: its port goes into the command line, and it must be
    // listening when the program connects.
    e2e::Listener host;
    ASSERT_TRUE(host.ok());
    e2e::write_settings(ini());
    m = start(p, {"telnet://127.0.0.1:" + std::to_string(host.port()) + "/"});
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(host.accept_one()) << p.log();
    std::string lines;
    for (int i = 1; i <= 40; ++i)
        lines += "host line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
    ASSERT_TRUE(host.send_to_client(lines));
    ASSERT_TRUE(shows("host line 40"));

    for (int i = 0; i < 3; ++i)
        p.post(m, WM_VSCROLL, SB_PAGEUP, 0);
    ASSERT_TRUE(shows("host line 05"));
    ASSERT_TRUE(host.send_to_client("sent while scrolled back\r\n"));
    ASSERT_TRUE(p.settle(m));
    std::string held = screen();
    // Checked first, so that the absence of the new text below is known to come from a view that
    // still stands in the history.
    EXPECT_NE(held.find("host line 05"), std::string::npos) << "the view left the history:\n" << held;
    EXPECT_EQ(held.find("sent while scrolled back"), std::string::npos) << held;

    for (int i = 0; i < 3; ++i)
        p.post(m, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_TRUE(shows("sent while scrolled back"));
    EXPECT_TRUE(shows("host line 40"));
    EXPECT_EQ(p.quit(), 0) << p.log();
}

// newline is the value written to the settings, and also ends the test's name and its picture's
// name. what is only for the printed description.
struct PasteCase {
    const char *newline;
    const char *what;
};

// googletest finds this by the argument's type when it prints a parameter, so it has to stay in
// the same namespace as PasteCase.
void PrintTo(const PasteCase &c, std::ostream *os) { *os << "NEWLINE " << c.newline << " (" << c.what << ")"; }

class Paste : public Session, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(Paste, LineEndsAreSentByTheEntrysNewlineSetting)
{
    open(GetParam().newline);
    ASSERT_TRUE(e2e::set_clipboard_text("ab\r\ncd\r\n"));
    ASSERT_TRUE(p.command(CMD_PASTE));
    // This process owns the clipboard the program is reading, so it has to go on answering
    // requests while it waits; a plain settle() would block it.
    ASSERT_TRUE(p.settle_pumping(m));
    ASSERT_TRUE(shows("cd"));
    std::string s = screen();
    EXPECT_TRUE(e2e::test_png_saved(p, m, std::string("e2e-paste-newline") + GetParam().newline + ".png"));
    // The values are single digits, so the first character decides. With "2" the cursor stays in
    // column 2 after "ab", which puts "cd" at "  cd"; with "0" the CR takes it back to column 0.
    switch (GetParam().newline[0]) {
    case '0': // LF dropped: each line starts over at the left
        EXPECT_TRUE(has_line_starting(s, "cd")) << s;
        EXPECT_FALSE(has_line_starting(s, "  cd")) << s;
        break;
    case '2': // CR dropped: a line feed alone goes down, not back
        // (The two cells before "cd" were never written; the copy gives
        // them as blanks.)
        EXPECT_TRUE(has_line_starting(s, "ab")) << s;
        EXPECT_TRUE(has_line_starting(s, "  cd")) << s;
        break;
    default: // both sent
        EXPECT_TRUE(has_line_starting(s, "ab")) << s;
        EXPECT_TRUE(has_line_starting(s, "cd")) << s;
        break;
    }
    EXPECT_EQ(p.quit(), 0) << p.log();
}

INSTANTIATE_TEST_SUITE_P(Newline, Paste,
                         ::testing::Values(PasteCase{"0", "CR only"}, PasteCase{"1", "CR LF"},
                                           PasteCase{"2", "LF only"}),
                         [](const ::testing::TestParamInfo<PasteCase> &i) {
                             // Gives NEWLINE0, NEWLINE1 and NEWLINE2. Test names must be unique
                             // and may hold no spaces, so the value is used and not the
                             // description.
                             return std::string("NEWLINE") + i.param.newline;
                         });
