// The real ferrix program against real clients in active mode: python3
// ftplib scenarios, curl and lftp; its log and trace files; its dialogs
// driven through wctl.
#include "program.h"

#include "passwd.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <sstream>

using namespace ferrix_test;

namespace {

// Registered while the statics are initialised, before the tests run. GoogleTest owns the object
// and deletes it.
const auto *const runtime_env = ::testing::AddGlobalTestEnvironment(new PrivateRuntimeDir("ferrix-program"));

// Values of the "access" setting, combined as bits: kModeLogin | kNoAnonymous is 4 + 16 = 20, the
// number the access dialog test reads back.
constexpr int kModeLogin = 4, kModeOpen = 0, kNoAnonymous = 0x10;
// 32 MiB, that is 33554432 bytes.
constexpr size_t kBigFile = 32u << 20;

// The tree's extras: a file in pub/sub, a large file (only star reads it),
// and a link inside the write root that leads outside.
void add_extras(const Program &p)
{
    write_file(p.tree.root + "/pub/sub/inner.txt", "inner");
    write_file(p.tree.root + "/big.bin", std::string(kBigFile, 'b'));
    // A relative target counts from the directory of the link, so incoming/out leads to the
    // "outside" directory of the tree's root.
    symlink("../outside", (p.tree.root + "/incoming/out").c_str());
}

void expect_scenario(const Program &p, const std::string &scenario, int seconds = 60)
{
    std::string out = python_scenario(p, scenario, seconds);
    // Both checks are needed: a script that crashes or runs out of time may print no FAIL, and
    // then the missing "done" line gives it away.
    EXPECT_EQ(out.find("FAIL"), std::string::npos) << scenario << ":\n" << out;
    EXPECT_NE(out.find("done\n"), std::string::npos) << scenario << ":\n" << out;
}

TEST(Program, LoginsByMode)
{
    struct Case {
        int access;
        const char *scenario;
    } cases[] = {{kModeLogin, "logins"}, {kModeLogin | kNoAnonymous, "anonymous_refused"}, {kModeOpen, "open_mode"}};
    for (const Case &c : cases) {
        // Made inside the loop, so every mode has a tree, a port and a process of its own, and the
        // destructor ends the process even when an ASSERT leaves the test early.
        Program p(c.access);
        ASSERT_TRUE(p.start()) << c.scenario;
        expect_scenario(p, c.scenario);
        EXPECT_EQ(p.stop(), 0) << c.scenario;
    }
}

TEST(Program, ListingsDirectoriesAndTransfers)
{
    Program p;
    add_extras(p);
    ASSERT_TRUE(p.start());
    for (const char *s : {"listing", "directories", "transfers", "port", "abort", "downloads_at_once"})
        expect_scenario(p, s);
    // Read before stop(), so the line has to reach the file while the server is still running.
    EXPECT_NE(p.log().find("Transfer aborted"), std::string::npos);
    EXPECT_EQ(p.stop(), 0);
}

TEST(Program, AttacksAndDroppedUpload)
{
    Program p;
    add_extras(p);
    ASSERT_TRUE(p.start());
    for (const char *s : {"attacks", "drop"})
        expect_scenario(p, s);
    // The dropped upload is closed with what arrived, and logged.
    EXPECT_EQ(read_file(p.tree.root + "/incoming/cut.bin"), std::string(5000, 'x'));
    EXPECT_NE(p.log().find("Transfer complete, bytes: 5000\n"), std::string::npos);
    // This file lies in the directory that the incoming/out link points to, so a write that
    // followed the link could change it.
    EXPECT_EQ(read_file(p.tree.root + "/outside/secret.txt"), "secret");
    EXPECT_EQ(p.stop(), 0);
}

TEST(Program, SlowClientAndCrowd)
{
    Program p;
    ASSERT_TRUE(p.start());
    for (const char *s : {"slow", "crowd"})
        expect_scenario(p, s);
    EXPECT_EQ(p.stop(), 0);
}

TEST(Program, CurlAndLftp)
{
    Program p;
    ASSERT_TRUE(p.start());
    std::string blob;
    // The 4096 bytes run 16 times through the values 0 to 255. NUL, CR and LF are among them, so a
    // line end conversion in a binary transfer would show.
    for (int i = 0; i < 4096; ++i)
        blob += static_cast<char>(i & 0xFF);
    std::string src = p.tree.root + "/src.bin", got = p.tree.root + "/got.bin";
    write_file(src, blob);
    // %2F is an escaped slash and makes curl use an absolute path. A root of /tmp/x gives
    // /%2Ftmp/x; substr(1) drops the slash that %2F already stands for.
    std::string base = "ftp://127.0.0.1:" + std::to_string(p.port) + "/%2F" + p.tree.root.substr(1);
    std::string out;
    // With -P the server connects back to curl (active mode), and --disable-eprt makes curl ask
    // for that with PORT instead of EPRT.
    std::vector<std::string> curl = {"curl", "-sS", "-P", "127.0.0.1", "--disable-eprt", "-u", "star:st4r"};
    // Works on a copy of the common options, so the arguments of one call do not leak into the
    // next.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> v = curl;
        v.insert(v.end(), extra.begin(), extra.end());
        return v;
    };
    EXPECT_EQ(run_tool(with({"-T", src, base + "/incoming/up.bin"}), &out), 0) << out;
    EXPECT_EQ(read_file(p.tree.root + "/incoming/up.bin"), blob);
    EXPECT_EQ(run_tool(with({"-o", got, base + "/incoming/up.bin"}), &out), 0) << out;
    EXPECT_EQ(read_file(got), blob);
    // -B asks for an ASCII transfer, whose byte count can differ from the size of the file, so
    // curl is told not to go by the size. Without -o the text itself arrives in out.
    EXPECT_EQ(run_tool(with({"-B", "--ignore-content-length", base + "/pub/readme.txt"}), &out), 0);
    EXPECT_EQ(out, "hello\nworld\n");

    // lftp in active mode: a listing, a download, an upload and a removal.
    std::string script = "set ftp:passive-mode off; set ftp:prefer-epsv no; set net:max-retries 1; "
                         "set net:timeout 10; set ftp:use-feat no; set ftp:use-site-utime no; "
                         "set ftp:use-mdtm no; set ftp:use-size no; "
                         "open -u star,st4r -p " +
                         std::to_string(p.port) + " 127.0.0.1; cd " + p.tree.root +
                         "/pub; cls -1; get -a readme.txt -o " + p.tree.root + "/lftp.txt; cd " + p.tree.root +
                         "/incoming; put " + src + " -o lftp.bin; rm lftp.bin; cls -1; quit";
    // The script is a single argument and no shell is involved, so its semicolons reach lftp
    // unchanged.
    EXPECT_EQ(run_tool({"lftp", "-c", script}, &out), 0) << out;
    EXPECT_NE(out.find("readme.txt"), std::string::npos) << out;
    EXPECT_EQ(read_file(p.tree.root + "/lftp.txt"), "hello\nworld\n");
    struct stat st;
    EXPECT_NE(stat((p.tree.root + "/incoming/lftp.bin").c_str(), &st), 0) << "removed";
    // The uploaded file has been removed again, so the log is what shows that the upload took
    // place.
    EXPECT_NE(p.log().find("Command: STOR lftp.bin"), std::string::npos) << p.log();
    EXPECT_EQ(p.stop(), 0);
}

// The log file: header, one line per event, footer; PASS never in the clear.
TEST(Program, LogAndTraceFiles)
{
    Program p;
    ASSERT_TRUE(p.start());
    std::string trace = p.tree.root + "/trace.txt";
    ASSERT_EQ(wctl({"command", "ftpdClass", "25116"}), 0);
    ASSERT_TRUE(wait_window("title=Trace File"));
    ASSERT_EQ(wctl({"settext", "title=Trace File", "1152", trace}), 0);
    // Button 1 is IDOK, which accepts the path typed above.
    ASSERT_EQ(wctl({"click", "title=Trace File", "1"}), 0);
    // The trace file must exist before the client connects, or the greeting checked below could be
    // missing from it.
    ASSERT_TRUE(eventually([&] { return access(trace.c_str(), F_OK) == 0; }));
    expect_scenario(p, "session");
    ASSERT_EQ(wctl({"command", "ftpdClass", "25116"}), 0); // off again
    // The log is compared after the program has ended, because its last line, "Log ended", is part
    // of the pattern.
    EXPECT_EQ(p.stop(), 0);

    // Weekday, month, day, time and year in the layout of asctime. The class [ 0-9] also admits
    // the blank before a day of one digit.
    std::string date = "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}";
    std::regex want("------------------------------------------\n"
                    "Log started: " +
                    date +
                    "\n"
                    "Address: [0-9.]*\n"
                    "Host name: .*\n"
                    "Connection from 127\\.0\\.0\\.1\n"
                    "Login accepted: bob\n"
                    "Command: NOOP\n"
                    "Command: QUIT\n"
                    "QUIT from bob\n"
                    "Log ended: " +
                    date + "\n");
    // regex_match has to cover the whole file, so an extra line, such as one for PASS, fails the
    // test as much as a missing one. Address and host name depend on the machine and are left
    // open; ".*" does not run past a line break.
    EXPECT_TRUE(std::regex_match(p.log(), want)) << p.log();

    std::string t = read_file(trace);
    EXPECT_EQ(t.find("secret"), std::string::npos) << t;
    // The greeting is 30 bytes: a full row and one of 14 with two padded
    // positions.
    EXPECT_NE(t.find("> 0x0000   32 32 30 20 46 65 72 72 69 78 20 46 54 50 20 73 *220 Ferrix FTP s*\n"
                     "> 0x0010   65 72 76 65 72 20 72 65 61 64 79 2E 0D 0A       *erver ready...  *\n"),
              std::string::npos)
        << t;
    // The password's six letters appear as six asterisks (2A). The line has 4 + 1 + 6 + 2 = 13
    // bytes, so three positions of the row are padded.
    EXPECT_NE(t.find("< 0x0000   50 41 53 53 20 2A 2A 2A 2A 2A 2A 0D 0A          *PASS ******..   *\n"),
              std::string::npos)
        << t;
}

TEST(Program, NoLogMinimisedAndClosed)
{
    Program p(kModeLogin, {{"NOLOG", "1"}});
    setenv("PLOVAN_CMDSHOW", "7", 1); // SW_SHOWMINNOACTIVE, as plovan starts it
    // Spawned directly, as start() waits for the header of a log file and NOLOG lets none be
    // written.
    p.pid = spawn_program(program_dir() + "/ferrix", {p.ini}, "", "", p.tree.root);
    // The child has its copy of the environment by now. Unset at once, so that wctl and the
    // programs of later tests do not inherit it.
    unsetenv("PLOVAN_CMDSHOW");
    ASSERT_GT(p.pid, 0);
    // Minimised, the title shows the status texts.
    std::string title;
    std::string port = std::to_string(p.port); // five digits: too long for "Port %d" in the pane
    // Waits for a title that begins with the port number, since the window may answer before the
    // status texts are in its title. The exact text is compared afterwards.
    ASSERT_TRUE(eventually([&] { return wctl({"text", "ftpdClass"}, &title) == 0 && title.find(port) == 0; }))
        << title;
    EXPECT_EQ(title, port + " Waiting");
    expect_scenario(p, "session");
    std::string view;
    // Control 1 of the main window holds the log view, which shows the session although no file is
    // written.
    EXPECT_TRUE(eventually([&] {
        return wctl({"text", "ftpdClass", "1"}, &view) == 0 && view.find("QUIT from bob") != std::string::npos;
    })) << view;
    EXPECT_EQ(p.stop(), 0);
    struct stat st;
    EXPECT_NE(stat(p.logFile.c_str(), &st), 0) << "no log file with NOLOG";
}

// Gives "(none)" for a missing key, which tells it apart from a key with an empty value. Values
// longer than 1023 characters are cut.
std::string profile(const Program &p, const char *section, const char *key)
{
    char buf[1024];
    GetPrivateProfileString(section, key, "(none)", buf, sizeof buf, p.ini.c_str());
    return buf;
}

// The handle of a top-level window by class and title, as wctl lists them.
std::string find_handle(const std::string &cls, const std::string &title)
{
    std::string list, line;
    wctl({"list"}, &list);
    std::istringstream in(list);
    while (std::getline(in, line)) {
        // The quotes and blanks around the names make both match whole: a search for "Ferrix" does
        // not hit the window "About Ferrix".
        std::string want = " " + cls + " \"" + title + "\" ";
        if (line.find(want) != std::string::npos)
            return line.substr(0, line.find(' '));
    }
    // An empty string means that there is no such window yet; callers poll until it is filled.
    return std::string();
}

// Checks that the picture can be taken, not what it shows.
void shot(const std::string &target, const std::string &name)
{
    EXPECT_EQ(wctl({"shot", target, test_png_path(name)}), 0) << name;
}

TEST(Program, AccessDialogWritesSettingsAndApplies)
{
    Program p;
    ASSERT_TRUE(p.start());
    ASSERT_EQ(wctl({"command", "ftpdClass", "25112"}), 0);
    ASSERT_TRUE(wait_window("title=Access"));
    shot("title=Access", "ferrix_access.png");
    std::string packet;
    EXPECT_EQ(wctl({"text", "title=Access", "25005"}, &packet), 0);
    EXPECT_EQ(packet, "966");
    EXPECT_EQ(wctl({"click", "title=Access", "25003"}), 0); // no anonymous logins
    EXPECT_EQ(wctl({"settext", "title=Access", "25005", "40000"}), 0);
    EXPECT_EQ(wctl({"click", "title=Access", "1"}), 0);
    // Polled, because another process writes the file after the click. The access value was 4, and
    // refusing anonymous logins adds 0x10, which gives 20.
    ASSERT_TRUE(eventually([&] { return profile(p, "FTP", "access") == "20"; })) << profile(p, "FTP", "access");
    EXPECT_EQ(profile(p, "FTP", "SendPacket"), "32000"); // out of range: the largest
    // Key names are compared without regard to case, so this reads the "Password File" entry of
    // the constructor, which must survive the dialog's OK.
    EXPECT_EQ(profile(p, "FTP", "password file"), p.tree.settings.passwordFile);
    // The running server refuses anonymous logins from now on.
    expect_scenario(p, "anonymous_refused");
    EXPECT_EQ(p.stop(), 0);
}

TEST(Program, UsersDialogWritesEntries)
{
    Program p;
    ASSERT_TRUE(p.start());
    ASSERT_EQ(wctl({"command", "ftpdClass", "25118"}), 0);
    ASSERT_TRUE(wait_window("title=Users"));
    std::string first;
    // The window can exist before its fields are filled, so a successful reply is not enough: the
    // name must not be empty either.
    ASSERT_TRUE(eventually([&] { return wctl({"text", "title=Users", "25043"}, &first) == 0 && !first.empty(); }));
    EXPECT_EQ(first, "anonymous"); // sorted list, the first selected
    EXPECT_EQ(wctl({"settext", "title=Users", "25043", "dave"}), 0);
    EXPECT_EQ(wctl({"settext", "title=Users", "25041", "*"}), 0);
    EXPECT_EQ(wctl({"settext", "title=Users", "25042", ""}), 0);
    EXPECT_EQ(wctl({"click", "title=Users", "25044"}), 0);
    ASSERT_TRUE(eventually([&] { return profile(p, "FTP Users", "dave") != "(none)"; }));
    // An entry is the read root and the write root with a comma between them. The "*" typed above
    // is the first part, and the field left empty is filled in as the second.
    EXPECT_EQ(profile(p, "FTP Users", "dave"), "*," + p.tree.root + "/incoming"); // empty: the download directory
    // A read root with a comma would move the split: refused, nothing written.
    EXPECT_EQ(wctl({"settext", "title=Users", "25043", "eve"}), 0);
    EXPECT_EQ(wctl({"settext", "title=Users", "25041", "/a,b"}), 0);
    EXPECT_EQ(wctl({"click", "title=Users", "25044"}), 0);
    std::string box;
    // The refusal comes as a message box, a top-level window of the dialog class #32770. Its
    // handle then serves as the wctl target.
    ASSERT_TRUE(eventually([&] { return !(box = find_handle("#32770", "Ferrix")).empty(); }));
    shot(box, "ferrix_users_refused.png");
    EXPECT_EQ(wctl({"click", box, "1"}), 0);
    EXPECT_EQ(profile(p, "FTP Users", "eve"), "(none)");
    shot("title=Users", "ferrix_users.png");
    EXPECT_EQ(wctl({"settext", "title=Users", "25043", "bob"}), 0);
    EXPECT_EQ(wctl({"click", "title=Users", "25045"}), 0);
    // The entry is gone from the settings before OK is clicked, unlike in the password dialog,
    // where the file changes at OK.
    ASSERT_TRUE(eventually([&] { return profile(p, "FTP Users", "bob") == "(none)"; }));
    EXPECT_EQ(wctl({"click", "title=Users", "1"}), 0);
    EXPECT_EQ(p.stop(), 0);
}

TEST(Program, PasswordDialogStoresHashes)
{
    Program p;
    ASSERT_TRUE(p.start());
    ASSERT_EQ(wctl({"command", "ftpdClass", "25113"}), 0);
    ASSERT_TRUE(wait_window("title=Passwords"));
    EXPECT_EQ(wctl({"settext", "title=Passwords", "25021", "dave"}), 0);
    EXPECT_EQ(wctl({"settext", "title=Passwords", "25022", "d4ve"}), 0);
    EXPECT_EQ(wctl({"click", "title=Passwords", "25024"}), 0);
    // The new password replaces bob's line rather than adding a second one.
    EXPECT_EQ(wctl({"settext", "title=Passwords", "25021", "bob"}), 0);
    EXPECT_EQ(wctl({"settext", "title=Passwords", "25022", "n3w"}), 0);
    EXPECT_EQ(wctl({"click", "title=Passwords", "25024"}), 0);
    std::string before = read_file(p.tree.settings.passwordFile);
    shot("title=Passwords", "ferrix_passwords.png");
    EXPECT_EQ(read_file(p.tree.settings.passwordFile), before) << "nothing written before OK";
    EXPECT_EQ(wctl({"click", "title=Passwords", "1"}), 0);
    // The click returns before the file is necessarily written, so the test waits for its content
    // to change before reading it for the checks below.
    ASSERT_TRUE(eventually([&] { return read_file(p.tree.settings.passwordFile) != before; }));
    std::string file = read_file(p.tree.settings.passwordFile);
    // $y$ is the prefix of a yescrypt hash in the format of crypt.
    EXPECT_NE(file.find("dave:$y$"), std::string::npos) << file;
    EXPECT_EQ(file.find("d4ve"), std::string::npos);
    EXPECT_TRUE(ferrix::check_password(p.tree.settings.passwordFile, "dave", "d4ve"));
    EXPECT_TRUE(ferrix::check_password(p.tree.settings.passwordFile, "bob", "n3w"));
    // It is not enough that the new password works; the old one must have stopped working.
    EXPECT_FALSE(ferrix::check_password(p.tree.settings.passwordFile, "bob", "secret"));
    EXPECT_TRUE(ferrix::check_password(p.tree.settings.passwordFile, "carl", "pw12")) << "old lines kept";
    struct stat st;
    ASSERT_EQ(stat(p.tree.settings.passwordFile.c_str(), &st), 0);
    // The mask 077 covers the bits of group and others. Mode 0600 leaves 0, while 0644 would leave
    // 044.
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(p.stop(), 0);
}

TEST(Program, ConnectionsDialogDisconnects)
{
    Program p;
    add_extras(p);
    ASSERT_TRUE(p.start());
    std::string holder = p.tree.root + "/hold.out";
    // A client in the background keeps a connection open, so that the dialog has one to list. Its
    // output and errors go to hold.out, where the test follows its progress.
    pid_t client = spawn_program("/usr/bin/env",
                                 {"python3", std::string(FERRIX_TEST_DATA) + "/ftp_scenarios.py", "hold",
                                  std::to_string(p.port), p.tree.root},
                                 holder, holder);
    ASSERT_TRUE(eventually([&] { return read_file(holder).find("connected") != std::string::npos; }));
    // A busy log for the picture of the main window.
    expect_scenario(p, "listing");
    std::string view;
    EXPECT_TRUE(eventually([&] {
        return wctl({"text", "ftpdClass", "1"}, &view) == 0 && view.find("QUIT from bob") != std::string::npos;
    }));
    shot("ftpdClass", "ferrix_main.png");
    ASSERT_EQ(wctl({"command", "ftpdClass", "25117"}), 0);
    ASSERT_TRUE(wait_window("title=Connections"));
    std::string label, sock;
    // Waits until a socket is shown, so that the click on button 2 below has a connection to act
    // on.
    ASSERT_TRUE(eventually([&] { return wctl({"text", "title=Connections", "25033"}, &sock) == 0 && !sock.empty(); }));
    EXPECT_EQ(wctl({"text", "title=Connections", "25032"}, &label), 0);
    EXPECT_EQ(label, "Socket:");
    shot("title=Connections", "ferrix_connections.png");
    // In this dialog button 2 cuts the connection and leaves the window open, so that button 1 can
    // close it further down.
    EXPECT_EQ(wctl({"click", "title=Connections", "2"}), 0);
    EXPECT_TRUE(eventually([&] { return read_file(holder).find("closed") != std::string::npos; })) << read_file(holder);
    EXPECT_EQ(wctl({"click", "title=Connections", "1"}), 0);
    int status = 0;
    // Collects the client so that no zombie is left. This wait has no time limit, so it comes
    // after the client has reported "closed".
    waitpid(client, &status, 0);
    ASSERT_EQ(wctl({"command", "ftpdClass", "16006"}), 0);
    ASSERT_TRUE(wait_window("title=About Ferrix"));
    shot("title=About Ferrix", "ferrix_about.png");
    EXPECT_EQ(wctl({"click", "title=About Ferrix", "1"}), 0);
    EXPECT_EQ(p.stop(), 0);
}

} // namespace

namespace {

// Counts hits that do not overlap, as each search resumes behind the last one. The text searched
// for must not be empty: the position would then stay where it is and the loop would not end.
size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

TEST(Program, FindReplaceAndLogFileChoice)
{
    Program p;
    ASSERT_TRUE(p.start());
    expect_scenario(p, "session");
    std::string before, after;
    // Waits for the last line of the session, so that the number of hits does not grow between the
    // count and the replacement.
    ASSERT_TRUE(eventually([&] {
        return wctl({"text", "ftpdClass", "1"}, &before) == 0 && before.find("QUIT from bob") != std::string::npos;
    }));
    size_t bobs = count_of(before, "bob");
    // With no hit at all, the comparison after the replacement would hold without anything having
    // been replaced.
    ASSERT_GT(bobs, 0u);
    // F3 (the accelerator of find next) without a search text: the find dialog.
    ASSERT_EQ(wctl({"key", "ftpdClass", "F3"}), 0);
    ASSERT_TRUE(wait_window("title=Find"));
    EXPECT_EQ(wctl({"click", "title=Find", "2"}), 0);
    // A status other than 0 from wctl means here that the window is gone. The later wait for
    // "title=Find" must not meet this first dialog.
    ASSERT_TRUE(eventually([&] { return wctl({"text", "title=Find"}) != 0; }));
    // Replace all with a text that holds the search text: one pass, it ends.
    ASSERT_EQ(wctl({"command", "ftpdClass", "25208"}), 0);
    ASSERT_TRUE(wait_window("title=Replace"));
    EXPECT_EQ(wctl({"settext", "title=Replace", "1152", "bob"}), 0);
    EXPECT_EQ(wctl({"settext", "title=Replace", "1153", "bobby"}), 0);
    shot("title=Replace", "ferrix_replace.png");
    EXPECT_EQ(wctl({"click", "title=Replace", "1025"}), 0);
    // Every "bob" has to turn into "bobby", so the new count of "bobby" equals the old count of
    // "bob"; a hit left out would keep it lower.
    ASSERT_TRUE(eventually([&] {
        return wctl({"text", "ftpdClass", "1"}, &after) == 0 && count_of(after, "bobby") == bobs;
    })) << after;
    // Each "bobby" still contains one "bob", so this count stays as it was.
    EXPECT_EQ(count_of(after, "bob"), bobs);
    EXPECT_EQ(wctl({"click", "title=Replace", "2"}), 0);
    // A text that is not there: message 3805.
    ASSERT_EQ(wctl({"command", "ftpdClass", "25206"}), 0);
    ASSERT_TRUE(wait_window("title=Find"));
    EXPECT_EQ(wctl({"settext", "title=Find", "1152", "no such text"}), 0);
    EXPECT_EQ(wctl({"click", "title=Find", "1"}), 0);
    std::string box, said;
    ASSERT_TRUE(eventually([&] { return !(box = find_handle("#32770", "Ferrix")).empty(); }));
    // 0xFFFF is the control id of the text in a message box.
    EXPECT_EQ(wctl({"text", box, "0xFFFF"}, &said), 0);
    EXPECT_EQ(said, "The text was not found.");
    EXPECT_EQ(wctl({"click", box, "1"}), 0);
    EXPECT_EQ(wctl({"click", "title=Find", "2"}), 0);
    // A log file chosen now is used from the next start and kept at exit.
    std::string chosen = p.tree.root + "/other.txt";
    ASSERT_EQ(wctl({"command", "ftpdClass", "25114"}), 0);
    ASSERT_TRUE(wait_window("title=Log File"));
    EXPECT_EQ(wctl({"settext", "title=Log File", "1152", chosen}), 0);
    EXPECT_EQ(wctl({"click", "title=Log File", "1"}), 0);
    ASSERT_TRUE(eventually([&] { return wctl({"text", "title=Log File"}) != 0; }));
    EXPECT_EQ(p.stop(), 0);
    // Read after stop(), because the choice is kept when the program exits.
    EXPECT_EQ(profile(p, "FTP", "Log File"), chosen);
    // log() still reads the file set by the constructor, so this shows that the log in use at the
    // time of the choice was carried on to its footer.
    EXPECT_NE(p.log().find("Log ended: "), std::string::npos);
}

} // namespace

namespace {

// Exit status 7 is the one result that counts as not listening. A refused login or a timeout still
// counts as listening, and so does the -1 of run_tool.
bool listening(int port)
{
    std::string out;
    // curl gives up after 5 seconds, well within the 10 of run_tool, so it normally ends by itself
    // with a status of its own.
    return run_tool({"curl", "-s", "-o", "/dev/null", "--max-time", "5", "ftp://127.0.0.1:" + std::to_string(port) + "/"},
                    &out, 10) != 7; // 7: could not connect
}

TEST(Program, ClosedModeStartsNoServerUntilOpened)
{
    Program p(1);
    // start() would wait in vain for a log header in this mode, so the program is spawned directly
    // and its window is the sign that it is up.
    p.pid = spawn_program(program_dir() + "/ferrix", {p.ini}, "", "", p.tree.root);
    ASSERT_TRUE(wait_window("ftpdClass"));
    EXPECT_FALSE(listening(p.port));
    struct stat st;
    EXPECT_NE(stat(p.logFile.c_str(), &st), 0) << "no log without a server";
    // The access dialog asks for logins: the server starts at once.
    ASSERT_EQ(wctl({"command", "ftpdClass", "25112"}), 0);
    ASSERT_TRUE(wait_window("title=Access"));
    EXPECT_EQ(wctl({"click", "title=Access", "25002"}), 0);
    EXPECT_EQ(wctl({"click", "title=Access", "1"}), 0);
    // The header is the same sign that start() waits for: it shows that the server is running now.
    ASSERT_TRUE(eventually([&] { return p.log().find("Host name: ") != std::string::npos; }));
    expect_scenario(p, "session");
    // The dialog has replaced the 1 given to the constructor by 4, which is kModeLogin.
    EXPECT_EQ(profile(p, "FTP", "access"), "4");
    EXPECT_EQ(p.stop(), 0);
}

TEST(Program, PortInUseIsReported)
{
    Program p;
    // The constructor has chosen the port but started nothing, so the test can take it first. The
    // address stays zero, which is INADDR_ANY, so the port is taken on all local IPv4 addresses.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(p.port));
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(listen(s, 1), 0);
    // Not start(): without a server no log header comes, and the call would fail after its time
    // limit.
    p.pid = spawn_program(program_dir() + "/ferrix", {p.ini}, "", "", p.tree.root);
    std::string box, said;
    ASSERT_TRUE(eventually([&] { return !(box = find_handle("#32770", "Ferrix")).empty(); }));
    EXPECT_EQ(wctl({"text", box, "0xFFFF"}, &said), 0);
    EXPECT_EQ(said, "The server could not use port " + std::to_string(p.port) + ". Another FTP server may be running.");
    EXPECT_EQ(wctl({"click", box, "1"}), 0);
    // The window stays, without a server; the font dialog still opens.
    ASSERT_EQ(wctl({"command", "ftpdClass", "25119"}), 0);
    ASSERT_TRUE(wait_window("title=Font"));
    EXPECT_EQ(wctl({"click", "title=Font", "2"}), 0);
    EXPECT_EQ(p.stop(), 0);
    // Held until the program has ended, so the port stays in use for the whole test.
    close(s);
}

} // namespace

namespace {

// Closing the window while a send waits: the transfer is cut, the program
// ends cleanly with its log closed.
TEST(Program, ClosedDuringTransfer)
{
    Program p;
    // Provides big.bin. Its 32 MiB are more than socket buffers usually take, so a client that
    // stops reading leaves the server's send waiting.
    add_extras(p);
    ASSERT_TRUE(p.start());
    std::string holder = p.tree.root + "/hold.out";
    pid_t client = spawn_program("/usr/bin/env",
                                 {"python3", std::string(FERRIX_TEST_DATA) + "/ftp_scenarios.py", "hold_retr",
                                  std::to_string(p.port), p.tree.root},
                                 holder, holder);
    // Closing earlier could meet a server that has not begun to send.
    ASSERT_TRUE(eventually([&] { return read_file(holder).find("reading") != std::string::npos; }));
    // stop() gives -1 when the program hangs and has to be killed, so 0 also shows that the
    // waiting send did not hold up the exit.
    EXPECT_EQ(p.stop(), 0);
    EXPECT_NE(p.log().find("Log ended: "), std::string::npos) << p.log();
    EXPECT_TRUE(eventually([&] { return read_file(holder).find("closed") != std::string::npos; }));
    int status = 0;
    waitpid(client, &status, 0);
}

} // namespace

namespace {

// Without any language library the program ends with 255 (a copy of it in
// a directory that has its libraries but no English one).
TEST(Program, NoLanguageLibraryEnds255)
{
    TempDir dir;
    std::string bin = program_dir();
    for (const char *lib : {"libwinkernel.so", "libwingdi.so", "libwinuser.so", "libwinsock.so", "libqrxstat.so",
                            "libqrxlogo.so"})
        ASSERT_EQ(symlink((bin + "/" + lib).c_str(), dir.file(lib).c_str()), 0) << lib;
    write_file(dir.file("ferrix"), read_file(bin + "/ferrix"));
    // The copy carries the bytes of the program, not its mode, so the execute bit is set here.
    chmod(dir.file("ferrix").c_str(), 0755);
    // Access 1 starts no server. Should the program find a language after all and stay open,
    // run_tool kills it after 20 seconds and gives -1 instead of 255.
    write_file(dir.file("p.ini"), "[TERM]\nLANGUAGE=nosuch\n[FTP]\nNOLOG=1\naccess=1\n");
    std::string out;
    EXPECT_EQ(run_tool({dir.file("ferrix"), dir.file("p.ini")}, &out, 20), 255) << out;
}

} // namespace

namespace {

// Show Log starts the editor of [TERM] EDITOR with the log file's name.
TEST(Program, ShowLogStartsTheEditor)
{
    Program p;
    std::string editor = p.tree.root + "/editor.sh", said = p.tree.root + "/editor.out";
    write_file(editor, "#!/bin/sh\necho \"$@\" > " + said + "\n");
    chmod(editor.c_str(), 0755);
    WritePrivateProfileString("TERM", "EDITOR", editor.c_str(), p.ini.c_str());
    // The null arguments write the settings out to the file. This has to come before start(), as
    // the server is another process and reads them from there.
    WritePrivateProfileString(nullptr, nullptr, nullptr, p.ini.c_str());
    ASSERT_TRUE(p.start());
    ASSERT_EQ(wctl({"command", "ftpdClass", "25115"}), 0);
    // The whole output is compared, so a further argument after the log file's name would fail the
    // test.
    EXPECT_TRUE(eventually([&] { return read_file(said) == p.logFile + "\n"; })) << read_file(said);
    EXPECT_EQ(p.stop(), 0);
}

} // namespace
