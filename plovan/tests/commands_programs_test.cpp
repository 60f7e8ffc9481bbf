// Other programs: the loader's result rules, the telnet-link handler's
// desktop entry, and the window list of copies.
#include "commands_fixture.h"

#include "desktop/copies.h"
#include "desktop/programs.h"
#include "shell/commands_parts.h"

#include <cstdlib>
#include <csignal>
#include <sys/stat.h>

using cmdtest::CommandsTest;
using cmdtest::sink;

namespace {

// Reads from the same library that SetUp gives the block as its language, so expected texts follow
// the resource instead of being repeated in the tests.
std::string message_text(int id)
{
    char text[256] = "";
    LoadString(english::library(), (UINT)id, text, sizeof text);
    return text;
}

// An environment variable for the length of a test.
class ScopedEnv {
public:
    // Keeps the pointer to the name and does not copy it, so the name has to outlive the object;
    // the tests pass literals.
    ScopedEnv(const char *name, const std::string &value) : name_(name)
    {
        const char *old = std::getenv(name);
        had_ = old != nullptr;
        // Copied before setenv, which may overwrite or release the string getenv returned.
        if (old)
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // A variable that did not exist is removed again instead of being left empty, since programs
    // can tell the two apart. Objects in one scope are undone in reverse order.
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char *name_;
    std::string old_;
    bool had_ = false;
};

} // namespace

TEST_F(CommandsTest, LoaderResultsSayWhetherAProgramStarted)
{
    TempDir dir;
    RunningProgram p;
    // Not there: warning 3134 with the command line, and "not found".
    EXPECT_EQ(programs_run(window, dir.file("missing").c_str(), "x", 0, SW_SHOWNORMAL, &p), 0);
    EXPECT_EQ(p.startResult, PROGRAM_NOT_FOUND);
    ASSERT_EQ(sink().boxes.size(), 1u);
    EXPECT_EQ(sink().boxes[0], message_text(MSG_PROGRAM_NOT_STARTED) + "\n" + dir.file("missing") + " x");
    // There but not a program: another failure.
    write_file(dir.file("plain.txt"), "text\n");
    // Without execute permission the file is found but cannot be run, which must be told apart
    // from a missing one.
    chmod(dir.file("plain.txt").c_str(), 0600);
    EXPECT_EQ(programs_run(window, dir.file("plain.txt").c_str(), "", 0, SW_SHOWNORMAL, &p), 0);
    EXPECT_EQ(p.startResult, PROGRAM_FAILED);
    // Nothing to run at all: no warning.
    sink().boxes.clear();
    EXPECT_EQ(programs_run(window, "", "", 0, SW_SHOWNORMAL, &p), 0);
    EXPECT_EQ(p.startResult, PROGRAM_NOT_FOUND);
    EXPECT_TRUE(sink().boxes.empty());
    // A program that runs a moment: started, then no longer running.
    ASSERT_EQ(programs_run(window, "sleep", "0.2", 0, SW_SHOWNORMAL, &p), 1);
    EXPECT_EQ(p.startResult, PROGRAM_STARTED);
    // Follows the old Windows rule for started programs: results below 32 are error codes, so a
    // real instance has to be at least 32.
    EXPECT_GE((UINT_PTR)p.instance, 32u);
    EXPECT_TRUE(programs_running(&p));
    // The program ends on its own after 0.2 seconds; the limit of 5000 ms only keeps a failure
    // from hanging the test.
    EXPECT_TRUE(eventually([&] { return !programs_running(&p); }, 5000));
    // Only the instance kept: still watched by its task.
    ASSERT_EQ(programs_run(window, "sleep", "0.2", 0, SW_SHOWNORMAL, &p), 1);
    // Apart from the instance every field is null or 0, so programs_running has to find the
    // process by the instance alone.
    const RunningProgram instanceOnly = {p.instance, nullptr, nullptr, 0};
    EXPECT_TRUE(programs_running(&instanceOnly));
    EXPECT_TRUE(eventually([&] { return !programs_running(&instanceOnly); }, 5000));
}

TEST_F(CommandsTest, ProgramPathsWithBlanksAreQuotedForTheLoader)
{
    TempDir dir;
    const std::string folder = dir.file("a folder");
    mkdir(folder.c_str(), 0700);
    const std::string script = folder + "/tool";
    // The script writes its first argument into the file named by its second, so the result shows
    // how the command line was split.
    write_file(script, "#!/bin/sh\necho \"$1\" > \"$2\"\n");
    chmod(script.c_str(), 0700);
    // The folder has a blank in its name and ends in a slash, because the program's name is put
    // directly behind it.
    std::strcpy(block->programDirectory, (folder + "/").c_str());
    const std::string out = dir.file("out");
    char quoted[512];
    ASSERT_TRUE(programs_quote(out.c_str(), quoted, sizeof quoted));
    RunningProgram p;
    // "tool" is given without a folder and with 1 as the fourth argument, unlike the runs above,
    // and is found in programDirectory. The output path is quoted too, as the temporary folder's
    // name is not under the test's control.
    ASSERT_EQ(programs_run(window, "tool", (std::string("\"two words\" ") + quoted).c_str(), 1, SW_SHOWNORMAL, &p), 1);
    // The program runs beside the test, so the file may still be missing or empty at first.
    EXPECT_TRUE(eventually([&] { return read_file(out) == "two words\n"; }, 5000));
}

TEST(ProgramQuote, FollowsTheSplittingRules)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"plain", "plain"}, {"two words", "\"two words\""}, {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"end\\", "end\\"}, {"a b\\", "\"a b\\\\\""}, {"", "\"\""},
    };
    char out[64];
    for (const auto &c : cases) {
        ASSERT_TRUE(programs_quote(c.in, out, sizeof out)) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
    // Four characters cannot hold the text and its NUL; the call has to report that instead of
    // cutting the argument short.
    char tiny[4];
    EXPECT_FALSE(programs_quote("longer text", tiny, sizeof tiny));
}

// ---- The telnet-link handler ------------------------------------------------

TEST_F(CommandsTest, TelnetLinkHandlerWritesItsDesktopEntry)
{
    TempDir dir;
    // Both folders are moved into the temporary one, so the test leaves the real link associations
    // of the user alone.
    ScopedEnv data("XDG_DATA_HOME", dir.file("data"));
    ScopedEnv config("XDG_CONFIG_HOME", dir.file("config"));
    // A blank, quotes and a percent sign in one path: each needs its own treatment in the Exec
    // line checked below.
    std::strcpy(block->programDirectory, "/opt/odd \"dir\" 100%/");
    EXPECT_EQ(shell_dispatch(window, 12007, 0), 1);
    const std::string entry = read_file(dir.file("data/applications/plovan-telnet.desktop"));
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos) << entry;
    // Quoted, the quote escaped, the escape's backslash doubled, % doubled;
    // the link comes as one argument.
    EXPECT_NE(entry.find("\nExec=\"/opt/odd \\\\\"dir\\\\\" 100%%/plovan\" %u\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/telnet;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nName=Plovan\n"), std::string::npos) << entry;
    // The streamed text is evaluated only when the check fails, so boxes[0] is not touched while
    // the list is empty.
    EXPECT_TRUE(sink().boxes.empty()) << sink().boxes[0];
    const std::string associations = read_file(dir.file("config/mimeapps.list"));
    EXPECT_NE(associations.find("x-scheme-handler/telnet=plovan-telnet.desktop"), std::string::npos) << associations;
}

TEST_F(CommandsTest, TelnetLinkHandlerFailuresAreShown)
{
    TempDir dir;
    ScopedEnv config("XDG_CONFIG_HOME", dir.file("config"));
    {
        // No xdg-mime to be found: the association cannot be set.
        ScopedEnv data("XDG_DATA_HOME", dir.file("data"));
        // This folder is not created, so no program can be found through PATH. The inner scope
        // puts PATH back before the next case.
        ScopedEnv path("PATH", dir.file("empty"));
        shell_dispatch(window, 12007, 0);
        ASSERT_EQ(sink().boxes.size(), 1u);
        EXPECT_EQ(sink().boxes[0], message_text(3170));
    }
    {
        // No folder for the entry: nothing is written.
        write_file(dir.file("file"), "");
        // The data folder is a plain file here, so no folder for the entry can be made below it.
        // Message 3171 tells this case from 3170 above.
        ScopedEnv data("XDG_DATA_HOME", dir.file("file"));
        sink().boxes.clear();
        shell_dispatch(window, 12007, 0);
        ASSERT_EQ(sink().boxes.size(), 1u);
        EXPECT_EQ(sink().boxes[0], message_text(3171));
    }
    // A line break in the path cannot be written as a desktop entry.
    ScopedEnv data("XDG_DATA_HOME", dir.file("data2"));
    EXPECT_EQ(commands_register_telnet_link("/opt/a\nb/", "Plovan"), TELNET_LINK_NOT_SET);
}

namespace {

// The program's own class name, for windows that stand for copies.
bool register_copy_class()
{
    // A class name can be registered only once in a process, and several tests need it. The result
    // is kept, and only a failed attempt is repeated by the next call.
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc = {};
        wc.lpfnWndProc = cmdtest::main_proc;
        wc.cbWndExtra = SHELL_WINDOW_EXTRA;
        wc.hInstance = GetModuleHandle(nullptr);
        wc.lpszClassName = COPIES_CLASS;
        registered = RegisterClass(&wc) != 0;
    }
    return registered;
}

} // namespace

// ---- Copies ------------------------------------------------------------------

// Windows of other test programs running at the same time stay out of the list.
static ::testing::Environment *const kPrivateRuntime =
    ::testing::AddGlobalTestEnvironment(new PrivateRuntimeDir("commands-programs"));

TEST_F(CommandsTest, WindowListShowsTheCopiesWithThisOneChecked)
{
    // Two windows of the class stand for two copies; the first has our blocks.
    ASSERT_TRUE(register_copy_class());
    HWND self = CreateWindow(COPIES_CLASS, "Plovan - host.example", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                             nullptr, GetModuleHandle(nullptr), nullptr);
    HWND other = CreateWindow(COPIES_CLASS, "Plain title", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              GetModuleHandle(nullptr), nullptr);
    ASSERT_TRUE(self && other);
    // Only this window gets the blocks; the other one has none and must still be listed by its
    // title.
    SetWindowLong(self, 0, (LONG_PTR)tty);
    HMENU menu = CreatePopupMenu();
    block->windowMenu = menu;
    block->ownTask = nullptr;
    ASSERT_EQ(copies_relist(self, 1), 2);
    std::vector<std::string> items;
    for (int i = 0; i < 2; i++) {
        char text[64] = "";
        const UINT command = (UINT)(COPIES_COMMAND_BASE + i);
        EXPECT_EQ(block->copyCommands[i], (int)command);
        GetMenuString(menu, command, text, sizeof text, MF_BYCOMMAND);
        items.push_back(text);
        const bool checked = (GetMenuState(menu, command, MF_BYCOMMAND) & MF_CHECKED) != 0;
        // The order in which the windows are listed is not fixed, so each entry is compared by its
        // handle and not by its place.
        EXPECT_EQ(checked, block->copyWindows[i] == self) << text;
    }
    // "&n " and the part behind the first "-", its blank kept; or the title.
    const int selfAt = block->copyWindows[0] == self ? 0 : 1;
    // With this window first the items read "&1  host.example" and "&2 Plain title". The blank
    // behind the hyphen is kept, which gives two in a row.
    EXPECT_EQ(items[(size_t)selfAt], "&" + std::to_string(selfAt + 1) + "  host.example");
    EXPECT_EQ(items[(size_t)(1 - selfAt)], "&" + std::to_string(2 - selfAt) + " Plain title");
    EXPECT_EQ(block->copyNumber, selfAt + 1);
    // Listing again replaces the items.
    copies_relist(self, 1);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    // Choosing an item restores an iconic copy.
    ShowWindow(other, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(other));
    // 1 - selfAt is the place of the other window, since there are just two.
    shell_dispatch(self, block->copyCommands[1 - selfAt], 0);
    EXPECT_FALSE(IsIconic(other));
    // The host may ask for copies 1 to 12, and every copy is told.
    cmdtest::pump();
    MSG msg;
    // 13 is just above the range, so no message may be posted. The queue was emptied before, so
    // anything found now comes from this request.
    shell_dispatch(self, 936, 13);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_SHELL_ACTIVATE_COPY, WM_SHELL_ACTIVATE_COPY, PM_REMOVE));
    shell_dispatch(self, 936, 2);
    int told = 0;
    // A null window takes the message from any window of this thread, so both copies are counted.
    while (PeekMessage(&msg, nullptr, WM_SHELL_ACTIVATE_COPY, WM_SHELL_ACTIVATE_COPY, PM_REMOVE)) {
        EXPECT_EQ(msg.wParam, 2u);
        told++;
    }
    EXPECT_EQ(told, 2);
    block->windowMenu = nullptr;
    // The blocks belong to the fixture, which frees them in TearDown. They are detached first so
    // that messages sent while the window is destroyed do not find them.
    SetWindowLong(self, 0, 0);
    DestroyMenu(menu);
    DestroyWindow(self);
    DestroyWindow(other);
}

// ---- The FTP server ------------------------------------------------------------

TEST_F(CommandsTest, FtpServerTogglesAndEveryCopyIsTold)
{
    TempDir dir;
    ASSERT_TRUE(register_copy_class());
    HWND copy = CreateWindow(COPIES_CLASS, "Plovan", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                             GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(copy, nullptr);
    // The copy shares the blocks of the test window, so what it stores on being told can be read
    // from block.
    SetWindowLong(copy, 0, (LONG_PTR)tty);
    const std::string server = dir.file("server");
    // exec replaces the shell by sleep in the same process, so stopping the started task also ends
    // the sleep and leaves no child behind.
    write_file(server, "#!/bin/sh\necho \"$1\" > \"$0.arg\"\nexec sleep 30\n");
    chmod(server.c_str(), 0700);
    std::strcpy(block->ftpServer, server.c_str());
    std::strcpy(block->settingsFile, dir.file("my settings.ini").c_str());
    shell_dispatch(window, CMD_FTP_SERVER, 0);
    ASSERT_NE(block->ftpServerInstance, nullptr);
    EXPECT_EQ(block->ftpServerRunning, 1) << "command 301 reached the copy";
    // The settings file has a blank in its name and must still arrive whole as the first argument.
    EXPECT_TRUE(eventually([&] { return read_file(server + ".arg") == dir.file("my settings.ini") + "\n"; }, 5000));
    // Kept here because stopping the server clears its fields in the block, and the end of the
    // process is checked after that.
    const HTASK task = block->ftpServerTask;
    ASSERT_TRUE(IsTask(task));
    // Again: it is stopped, and the copies hear of it.
    shell_dispatch(window, CMD_FTP_SERVER, 0);
    EXPECT_EQ(block->ftpServerRunning, 0);
    EXPECT_EQ(block->ftpServerInstance, nullptr);
    EXPECT_TRUE(eventually([&] { return !IsTask(task); }, 5000));
    SetWindowLong(copy, 0, 0);
    DestroyWindow(copy);
}

// ---- Help, texts and the about box -------------------------------------------

TEST_F(CommandsTest, TextFilesOpenInTheUsersEditorAndHelpInTheBrowser)
{
    TempDir dir;
    const std::string editor = dir.file("editor");
    // Appends to its log, because two editors are started and both lines have to survive.
    write_file(editor, "#!/bin/sh\necho \"$@\" >> \"$0.log\"\n");
    chmod(editor.c_str(), 0700);
    ScopedEnv visual("VISUAL", editor);
    std::strcpy(block->programDirectory, "/opt/plovan/");
    std::strcpy(block->editor, "notepad.exe"); // stands for the user's editor
    shell_dispatch(window, 16002, 0);
    shell_dispatch(window, 311, 0);
    // The two editors run at once: their lines may come in either order.
    const std::string first = "/opt/plovan/" + message_text(3690) + "\n";
    const std::string second = "/opt/plovan/" + message_text(3692) + "\n";
    EXPECT_TRUE(eventually([&] {
        const std::string log = read_file(editor + ".log");
        return log == first + second || log == second + first;
    }, 5000)) << read_file(editor + ".log");
    // Help: the browser of the settings, given a file address with the topic.
    const std::string browser = dir.file("browser");
    // Overwrites its log, as one start is expected; the line shows the address exactly as the
    // browser receives it.
    write_file(browser, "#!/bin/sh\necho \"$@\" > \"$0.log\"\n");
    chmod(browser.c_str(), 0700);
    std::strcpy(block->browser, browser.c_str());
    static const char topic[] = "Key sets";
    shell_dispatch(window, CMD_HELP_TOPIC, (LPARAM)topic);
    EXPECT_TRUE(eventually([&] {
        return read_file(browser + ".log") == "file:///opt/plovan/" + message_text(3693) + "#Key%20sets\n";
    }, 5000)) << read_file(browser + ".log");
}

TEST_F(CommandsTest, AboutBoxComesFromTheLanguageLibrary)
{
    // The box is modal, so this call returns only because the fixture's timer finds the dialog and
    // answers it with OK.
    EXPECT_EQ(shell_dispatch(window, 16006, 0), 1);
    EXPECT_EQ(sink().boxes.size(), 1u) << "the box was shown and answered";
}

TEST_F(CommandsTest, WindowListHoldsTheCopiesOfOtherProcesses)
{
    TempDir dir;
    // The title has no hyphen, so the list shows it whole, and it is also how the test recognizes
    // the other window.
    write_file(dir.file("plovan.ini"), "[TERM]\nModemSetup=ATZ\nHOST=LocalNet\nTOOLBAR=0\n\n[LocalNet]\nnetwork=2\n"
                                       "emulation=11\nTitle=Other copy\nMAXROWS=24\nMAXCOLS=80\n");
    const pid_t other = spawn_program(program_dir() + "/plovan", {"-i", dir.file("plovan.ini")});
    ASSERT_GT(other, 0);
    // The other process needs time to open its window; listing the copies earlier would find only
    // one.
    ASSERT_TRUE(eventually([] { return FindWindow(COPIES_CLASS, "Other copy") != nullptr; }, 10000));
    ASSERT_TRUE(register_copy_class());
    HWND self = CreateWindow(COPIES_CLASS, "Plovan - here", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                             GetModuleHandle(nullptr), nullptr);
    SetWindowLong(self, 0, (LONG_PTR)tty);
    HMENU menu = CreatePopupMenu();
    block->windowMenu = menu;
    block->ownTask = GetCurrentTask();
    ASSERT_EQ(copies_relist(self, 1), 2);
    int checked = 0;
    for (int i = 0; i < 2; i++) {
        char text[64] = "";
        GetMenuString(menu, (UINT)(COPIES_COMMAND_BASE + i), text, sizeof text, MF_BYCOMMAND);
        const bool isSelf = block->copyWindows[i] == self;
        // For the first place the text is "&1  here" or "&1 Other copy", depending on which window
        // is listed first.
        EXPECT_EQ(std::string(text), "&" + std::to_string(i + 1) + (isSelf ? "  here" : " Other copy"));
        checked += (GetMenuState(menu, (UINT)(COPIES_COMMAND_BASE + i), MF_BYCOMMAND) & MF_CHECKED) != 0;
        EXPECT_EQ((GetMenuState(menu, (UINT)(COPIES_COMMAND_BASE + i), MF_BYCOMMAND) & MF_CHECKED) != 0, isSelf);
    }
    EXPECT_EQ(checked, 1);
    block->windowMenu = nullptr;
    DestroyMenu(menu);
    SetWindowLong(self, 0, 0);
    DestroyWindow(self);
    // Waits until the window is really gone; a copy still closing would turn up in the lists of
    // later tests.
    kill(other, SIGTERM);
    EXPECT_TRUE(eventually([] { return FindWindow(COPIES_CLASS, "Other copy") == nullptr; }, 10000));
}

TEST_F(CommandsTest, HostAddressesOpenOnlyWhenTheyAreWebAddresses)
{
    TempDir dir;
    const std::string browser = dir.file("browser");
    write_file(browser, "#!/bin/sh\necho \"$@\" >> \"$0.log\"\n");
    chmod(browser.c_str(), 0700);
    std::strcpy(block->browser, browser.c_str());
    // Stands for a host that sends an address: the text goes where the emulator keeps it, without
    // a NUL, and code 0 asks to open it.
    const auto host_asks = [&](const std::string &address) {
        std::memcpy(emu->osc_text, address.data(), address.size());
        emu->osc_len = (SHORT)address.size();
        shell_dispatch(window, 932, 0);
    };
    // The two refused addresses come first and the browser's log is appended to, so a start for
    // either would leave an additional line and the comparison would fail.
    host_asks("file:///etc/passwd");
    host_asks("/usr/bin/xterm");
    host_asks("https://example.org/a b");
    EXPECT_TRUE(eventually([&] { return read_file(browser + ".log") == "https://example.org/a b\n"; }, 5000))
        << read_file(browser + ".log");
}
