// The phone directory as a user works it: adding, changing and deleting
// entries, and the two entries that cannot be deleted.
#include "e2e_fixture.h"

#include <fstream>
#include <sstream>

using e2e::Ini;
using e2e::Plovan;

namespace {

// Command id that opens the directory when sent to the main window.
const int CMD_DIRECTORY = 10002;
const int STR_CAPTION = 3016;
const int STR_NOT_DELETABLE = 3161;

// Ids of the directory dialog's controls, used to reach them from outside the program's process.
enum Control {
    LIST = 501,
    NAME = 502,
    PHONE = 503,
    PORT = 509,
    ADD = 511,
    CHANGE = 512,
    DELETE_ENTRY = 513,
    NETWORK = 519,
};

// Brings the program up on LocalNet with the directory already open. The dialog stays open when
// SetUp ends, so a test closes it before it quits the program.
class Directory : public E2E {
protected:
    void SetUp() override
    {
        // The file has to be in place before the start, because the program takes its first entry
        // from it.
        e2e::write_settings(ini());
        m = start(p);
        ASSERT_NE(m, nullptr);
        // The title shows that the entry is loaded; the command is sent after that.
        ASSERT_TRUE(title_becomes(p, m, "LocalNet")) << p.text(m);
        ASSERT_TRUE(p.command(CMD_DIRECTORY));
        dlg = p.wait_window("#32770");
        ASSERT_NE(dlg, nullptr) << "the directory did not open\n" << p.log();
        list = p.control(dlg, LIST);
        ASSERT_NE(list, nullptr);
    }

    int count() { return int(p.send(list, LB_GETCOUNT, 0, 0)); }

    // Selects the list item named name as a click would (the list gives no
    // text across processes: the name edit shows what was picked).
    bool select(const std::string &name)
    {
        int n = count();
        for (int i = 0; i < n; ++i) {
            // Setting the selection from outside notifies nobody, so the message on the next line
            // plays the click. With three items the indexes 0, 1 and 2 are tried in turn, and a
            // search that fails leaves the last one selected.
            p.send(list, LB_SETCURSEL, WPARAM(i), 0);
            p.send(dlg, WM_COMMAND, LIST, MAKELONG(LOWORD((uintptr_t)list), LBN_SELCHANGE));
            if (p.text(dlg, NAME) == name)
                return true;
        }
        return false;
    }

    // An ASSERT that fails here leaves this helper but not the test that called it; the test is
    // marked as failed and runs on.
    void fill(const std::string &name, const std::string &host, const std::string &port)
    {
        ASSERT_TRUE(p.set_text(dlg, NAME, name));
        // Makes the entry a network one, which the add test later finds saved as network=2.
        ASSERT_TRUE(p.click(dlg, NETWORK));
        ASSERT_TRUE(p.set_text(dlg, PHONE, host));
        ASSERT_TRUE(p.set_text(dlg, PORT, port));
        ASSERT_TRUE(p.settle(dlg));
    }

    // The message box the program shows over the dialog, clicked away.
    std::string box_text()
    {
        // The directory has the same window class, so the caption tells the message box from it.
        HWND box = p.wait_window("#32770", e2e::lang_string(STR_CAPTION));
        if (!box)
            return "(no message box)";
        std::string text = e2e::dialog_texts(p, box);
        p.click(box, IDOK);
        // Without this wait, a following search for a box could find the one that is just closing.
        p.wait_until_gone(box);
        return text;
    }

    // A member of the derived class, so it is destroyed before the folder object held by E2E.
    Plovan p;
    HWND m = nullptr, dlg = nullptr, list = nullptr;
};

} // namespace

// Takes one entry through its whole life, checking the dialog's list and the settings file after
// each step. The steps build on each other: the change relies on the name left in the dialog by
// the add, and the delete on the entry both have made.
TEST_F(Directory, AddChangeAndDeleteAnEntryShowInTheSettingsFile)
{
    int before = count();
    EXPECT_EQ(before, 3) << "the first-run directory lists LocalNet, Telnet Default and Modem Test";
    EXPECT_TRUE(e2e::test_png_saved(p, dlg, "e2e-directory.png"));

    fill("Build Server", "127.0.0.1", "2300");
    ASSERT_TRUE(p.click(dlg, ADD));
    // The entry is written key by key: wait for the whole of it.
    EXPECT_TRUE(e2e::wait_until([&] {
        // One load serves the three conditions, so they are judged on the same state of the file.
        Ini now = saved();
        return now.get("Build Server", "TELNETPORT") == "2300" && now.has("Build Server", "ldBG") &&
               now.get("TERM", "HOST") == "Build Server";
    })) << "no whole [Build Server]";
    Ini added = saved();
    EXPECT_EQ(added.get("Build Server", "Phone"), "127.0.0.1");
    EXPECT_EQ(added.get("Build Server", "network"), "2");
    EXPECT_EQ(added.get("TERM", "HOST"), "Build Server");
    EXPECT_EQ(added.section_names().back(), "Build Server") << "a new entry goes to the end of the file";
    EXPECT_EQ(count(), before + 1);

    ASSERT_TRUE(p.set_text(dlg, PHONE, "127.0.0.2"));
    ASSERT_TRUE(p.click(dlg, CHANGE));
    EXPECT_TRUE(e2e::wait_until([&] { return saved().get("Build Server", "Phone") == "127.0.0.2"; }))
        << "Phone: " << saved().get("Build Server", "Phone");
    EXPECT_EQ(count(), before + 1) << "change adds no item";

    // Picks the entry explicitly, so that the delete does not depend on what the change left
    // selected.
    ASSERT_TRUE(select("Build Server"));
    ASSERT_TRUE(p.click(dlg, DELETE_ENTRY));
    // The section's disappearance is waited for first; the item count is compared after it.
    EXPECT_TRUE(e2e::wait_until([&] { return !saved().has_section("Build Server"); })) << "the section is still there";
    EXPECT_EQ(count(), before);
    EXPECT_TRUE(saved().has_section("LocalNet"));

    ASSERT_TRUE(p.click(dlg, IDCANCEL));
    EXPECT_TRUE(p.wait_gone("#32770"));
    EXPECT_EQ(p.quit(), 0) << p.log();
}

TEST_F(Directory, FixedEntriesCannotBeDeleted)
{
    for (const char *name : {"Telnet Default", "Modem Test"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(select(name));
        ASSERT_TRUE(p.click(dlg, DELETE_ENTRY));
        // Also closes the box, which has to be gone before the next name can be selected and
        // tried.
        std::string text = box_text();
        // The message has to begin with the fixed text; the entry's name is then looked for
        // anywhere in it.
        EXPECT_EQ(text.rfind(e2e::lang_string(STR_NOT_DELETABLE), 0), 0u) << text;
        EXPECT_NE(text.find(name), std::string::npos) << text;
        EXPECT_TRUE(saved().has_section(name));
    }
    // Both refusals are over by now, so the list must still hold the three first-run entries.
    EXPECT_EQ(count(), 3);
    ASSERT_TRUE(p.click(dlg, IDCANCEL));
    EXPECT_EQ(p.quit(), 0) << p.log();
}

TEST_F(Directory, ANameStartingWithASpaceIsRefused)
{
    fill(" Leading", "127.0.0.1", "23");
    ASSERT_TRUE(p.click(dlg, ADD));
    std::string text = box_text();
    EXPECT_EQ(text, e2e::lang_string(3121));
    // Both spellings are checked: the name must be neither stored with its space nor trimmed and
    // stored without it.
    EXPECT_FALSE(saved().has_section(" Leading"));
    EXPECT_FALSE(saved().has_section("Leading"));
    ASSERT_TRUE(p.click(dlg, IDCANCEL));
    EXPECT_EQ(p.quit(), 0) << p.log();
}

// While online the directory is only browsed: add, change and delete do
// nothing (their buttons are disabled) and the entries stay as they are.
TEST_F(E2E, WhileOnlineTheDirectoryChangesNothing)
{
    e2e::write_settings(ini());
    Plovan p;
    HWND m = start(p);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(title_becomes(p, m, "LocalNet"));
    // The connect command. LocalNet gives a local session, so no listener is needed to be online.
    ASSERT_TRUE(p.command(305));
    ASSERT_TRUE(p.settle(m));
    ASSERT_TRUE(p.command(CMD_DIRECTORY));
    // Asked for by caption, as other dialogs share the class.
    HWND dlg = p.wait_window("#32770", "Phone Directory");
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(p.set_text(dlg, NAME, "Offline Only"));
    ASSERT_TRUE(p.set_text(dlg, PHONE, "127.0.0.1"));
    for (int button : {ADD, CHANGE, DELETE_ENTRY})
        ASSERT_TRUE(p.click(dlg, button));
    ASSERT_TRUE(p.settle(dlg));
    // Either outcome is accepted: no box at all, or a box with exactly this text. If there is one
    // it must be closed, or the dialog below it could not be cancelled.
    if (HWND box = p.window("#32770", e2e::lang_string(STR_CAPTION))) {
        EXPECT_EQ(e2e::dialog_texts(p, box), e2e::lang_string(3339));
        p.click(box, IDOK);
    }
    EXPECT_FALSE(saved().has_section("Offline Only"));
    EXPECT_TRUE(saved().has_section("LocalNet"));
    EXPECT_EQ(saved().get("TERM", "HOST"), "LocalNet");
    EXPECT_TRUE(p.click(dlg, IDCANCEL));
    EXPECT_EQ(p.quit(), 0) << p.log();
}

// Tries to add and delete with READONLYINI set to 1, then compares the whole file, so even a
// change in order or spacing would be noticed.
TEST_F(E2E, ReadOnlySettingsAreLeftByteForByteByTheDirectory)
{
    e2e::write_settings(ini(), {{"TERM", "READONLYINI", "1"}});
    std::ostringstream before;
    // Read before the program starts, so a write during start-up counts as a difference too.
    before << std::ifstream(ini(), std::ios::binary).rdbuf();
    Plovan p;
    HWND m = start(p);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(title_becomes(p, m, "LocalNet"));
    ASSERT_TRUE(p.command(CMD_DIRECTORY));
    HWND dlg = p.wait_window("#32770", "Phone Directory");
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(p.set_text(dlg, NAME, "Not Kept"));
    ASSERT_TRUE(p.set_text(dlg, PHONE, "127.0.0.1"));
    ASSERT_TRUE(p.click(dlg, ADD));
    ASSERT_TRUE(p.click(dlg, DELETE_ENTRY));
    ASSERT_TRUE(p.settle(dlg));
    // The number of messages is left open, and may be zero. Waiting for each box to go keeps the
    // loop from finding the same one twice.
    while (HWND box = p.window("#32770", e2e::lang_string(STR_CAPTION))) {
        p.click(box, IDOK);
        p.wait_until_gone(box);
    }
    // Leaves with OK where the other tests cancel, so that accepting the dialog is also shown to
    // write nothing.
    ASSERT_TRUE(p.click(dlg, IDOK));
    EXPECT_EQ(p.quit(), 0) << p.log();
    // Read after the program has ended, which includes anything written at shut-down.
    std::ifstream in(ini(), std::ios::binary);
    std::ostringstream after;
    after << in.rdbuf();
    EXPECT_EQ(after.str(), before.str());
}

// "Telnet Default" without a host has nothing to connect to: connecting
// opens the directory instead.
TEST_F(E2E, ConnectingTelnetDefaultWithoutHostOpensTheDirectory)
{
    // HOST names the entry the program starts with; the title check below confirms that it was
    // taken.
    e2e::write_settings(ini(), {{"TERM", "HOST", "Telnet Default"}});
    Plovan p;
    HWND m = start(p);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(title_becomes(p, m, "Telnet Default"));
    ASSERT_TRUE(p.command(305));
    HWND dlg = p.wait_window("#32770", "Phone Directory");
    ASSERT_NE(dlg, nullptr) << "the directory did not open";
    // The directory comes up with the entry that could not be connected, ready for its host to be
    // filled in.
    EXPECT_EQ(p.text(dlg, NAME), "Telnet Default");
    EXPECT_TRUE(p.click(dlg, IDCANCEL));
    EXPECT_TRUE(p.wait_until_gone(dlg));
    EXPECT_EQ(p.quit(), 0) << p.log();
}
