// Path rules against a tree with links out of the roots, listing columns,
// the TYPE A filters, STOR/STOU names and the password file.
#include "commands.h"
#include "fixture.h"
#include "listing.h"
#include "passwd.h"
#include "paths.h"
#include "transfer.h"
#include "users.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using namespace ferrix_test;

namespace {

struct Logged {
    Tree tree;
    Recorder rec;
    ferrix::Connection conn;
    explicit Logged(const char *user = "bob")
    {
        ferrix::connection_start(conn, recording_sink(rec), tree.settings, kClientAddr, 2000);
        conn.userName = user;
        conn.userGiven = true;
        ferrix::load_user_access(conn);
        conn.state = ferrix::kStateReady;
    }
};

TEST(PathRules, LexicalTable)
{
    struct Case {
        const char *cwd, *arg, *want;
    } cases[] = {
        {"/a/b", "c", "/a/b/c"},
        {"/a/b", "..", "/a"},
        {"/a/b", "..\\..\\..\\..", "/"},
        {"/a/b", "\\x\\y", "/x/y"},
        {"/a/b", "c:\\etc", "/etc"},
        {"/a/b", "./c/./d/../e", "/a/b/c/e"},
        {"/a/b", "c//d/", "/a/b/c/d"},
        {"/", "..", "/"},
        {"/a", "bad\x01name", ""},
        {"/a", "tab\tname", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ferrix::resolve_lexical(c.cwd, c.arg), c.want) << c.cwd << " + " << c.arg;
    EXPECT_EQ(ferrix::resolve_lexical("/", std::string(2000, 'a')), "");
    EXPECT_EQ(ferrix::trim_argument("name.txt\"  -"), "name.txt");
    EXPECT_EQ(ferrix::trim_argument("dir\\"), "dir\\");
}

TEST(PathRules, RootsMatchWholeComponents)
{
    EXPECT_TRUE(ferrix::under_root("/srv/ftp", "/srv/ftp"));
    EXPECT_TRUE(ferrix::under_root("/srv/ftp/x", "/srv/ftp"));
    EXPECT_FALSE(ferrix::under_root("/srv/ftpx", "/srv/ftp"));
    EXPECT_FALSE(ferrix::under_root("/srv", "/srv/ftp"));
    EXPECT_TRUE(ferrix::under_root("/anything", "/"));
}

TEST(PathRules, LinksOutsideTheRootAreRefused)
{
    Logged s;
    const std::string &r = s.tree.root;
    struct Case {
        std::string arg;
        bool write, allowed;
    } cases[] = {
        {"readme.txt", false, true},
        {"sub", false, true},
        {"new-not-yet", false, true},
        {"escape", false, false},
        {"escape/secret.txt", false, false},
        {"leak.txt", false, false},
        {"sub/../../outside", false, false},
        {r + "/incoming/up.bin", true, true},
        {r + "/incoming/../outside/x", true, false},
        {"readme.txt", true, false},
        {"escape/x", true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(!ferrix::resolve_for(s.conn, c.arg, c.write).empty(), c.allowed)
            << c.arg << (c.write ? " (write)" : " (read)");
    // A link inside the write root that points out is no way out either.
    symlink((r + "/outside").c_str(), (r + "/incoming/out").c_str());
    EXPECT_EQ(ferrix::resolve_for(s.conn, r + "/incoming/out/x", true), "");
}

TEST(Users, EntriesAndDefaults)
{
    Logged star("star");
    EXPECT_TRUE(star.conn.readAnywhere);
    EXPECT_FALSE(star.conn.writeAnywhere);
    EXPECT_EQ(star.conn.writeRoot, star.tree.root + "/incoming");
    EXPECT_EQ(star.conn.currentDirectory, "/");

    Logged nobody("stranger"); // no entry: the `default` one
    EXPECT_EQ(nobody.conn.readRoot, nobody.tree.root + "/pub");
    // "," gives the download directory for both roots.
    Logged plain("plain");
    WritePrivateProfileString("FTP Users", "plain", ",", plain.tree.settings.profile.c_str());
    ferrix::load_user_access(plain.conn);
    EXPECT_EQ(plain.conn.readRoot, plain.tree.root + "/incoming");
    EXPECT_EQ(plain.conn.writeRoot, plain.tree.root + "/incoming");

    ferrix::Settings s;
    s.accessMode = ferrix::kModeLogin | ferrix::kRefuseAnonymous;
    EXPECT_EQ(ferrix::classify_user(s, "AnonYmous"), ferrix::kUserRefused);
    EXPECT_EQ(ferrix::classify_user(s, "bob"), ferrix::kUserNeedsPassword);
    s.accessMode = ferrix::kModeOpen;
    EXPECT_EQ(ferrix::classify_user(s, "anonymous"), ferrix::kUserAnonymous);
    EXPECT_EQ(ferrix::classify_user(s, "bob"), ferrix::kUserOpen);
}

// Listing times are local: the fixed times below are read in UTC.
void use_utc()
{
    setenv("TZ", "UTC", 1);
    tzset();
}

TEST(Listing, FixedColumns)
{
    use_utc();
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // 2026-03-07 09:05 UTC (the tests run with TZ=UTC).
    std::time_t t = 1772874300;
    EXPECT_EQ(ferrix::list_line(false, 0x20, 1234, t, "readme.txt", months),
              "-rwxrwxrwx 20               1234 Mar 07  9:05 readme.txt\r\n");
    EXPECT_EQ(ferrix::list_line(true, 0x10, 0, t, "sub", months),
              "drwxrwxrwx 10                  0 Mar 07  9:05 sub\r\n");
    std::string line = ferrix::list_line(false, 0x21, 7, t, "x", months);
    EXPECT_EQ(line.find("x\r\n"), 46u);
    EXPECT_EQ(line.substr(33, 12), "Mar 07  9:05");
}

TEST(Listing, DirectoryForms)
{
    use_utc();
    Logged s;
    const std::string &r = s.tree.root;
    struct utimbuf times = {1772874300, 1772874300};
    for (const char *p : {"/pub/readme.txt", "/pub/sub", "/pub"})
        utime((r + p).c_str(), &times);
    chmod((r + "/pub/readme.txt").c_str(), 0644);
    struct Case {
        const char *cmd, *want;
    } cases[] = {
        // The link out of the root is left out of every listing.
        {"LIST\r\n", "drwxrwxrwx 10                  0 Mar 07  9:05 .\r\n"},
        {"LIST sub\r\n", "drwxrwxrwx 10                  0 Mar 07  9:05 sub\r\n"},
        {"LIST -l readme.txt\r\n", "-rwxrwxrwx 20                 14 Mar 07  9:05 readme.txt\r\n"},
        {"NLST\r\n", "readme.txt\r\n"},
        {"NLST sub/\r\n", ""},
        {"NLST -l *.txt\r\n", "-rwxrwxrwx 20                 14 Mar 07  9:05 readme.txt\r\n"},
    };
    for (const Case &c : cases) {
        s.rec.data.clear();
        ferrix::connection_feed(s.conn, c.cmd, strlen(c.cmd));
        EXPECT_EQ(s.rec.data.substr(0, strlen(c.want)), c.want) << c.cmd;
        EXPECT_EQ(s.rec.data.find("escape"), std::string::npos) << c.cmd;
        EXPECT_EQ(s.rec.data.find("leak"), std::string::npos) << c.cmd;
    }
    s.rec.data.clear();
    ferrix::connection_feed(s.conn, "LIST .\r\n", 8);
    EXPECT_NE(s.rec.data.find(" readme.txt\r\n"), std::string::npos);
    EXPECT_NE(s.rec.data.find("drwxrwxrwx 10                  0 Mar 07  9:05 sub\r\n"), std::string::npos);
}

TEST(TypeA, FiltersBothWaysAcrossBlocks)
{
    EXPECT_EQ(ferrix::ascii_out("a\r\nb\r\rc\n", 8), "a\nbc\n");
    struct Case {
        std::vector<std::string> blocks;
        std::string want;
    } cases[] = {
        {{"a\nb\n"}, "a\r\nb\r\n"},
        {{"a\r\nb"}, "a\r\nb"},
        {{"a\r", "\nb\n"}, "a\r\nb\r\n"}, // CR LF split between two blocks
        {{"\n\n"}, "\r\n\r\n"},
        {{"x\r", "y\n"}, "x\ry\r\n"},
    };
    for (const Case &c : cases) {
        bool cr = false;
        std::string out;
        for (const std::string &b : c.blocks)
            out += ferrix::ascii_in(b.data(), b.size(), cr);
        EXPECT_EQ(out, c.want);
    }
}

TEST(StoreNames, DosNamesAndUniqueCounters)
{
    struct Case {
        const char *given, *want;
    } cases[] = {
        {"My File.Text", "myfile.tex"},
        {"VeryLongName.c", "verylong.c"},
        {"a<b>c?.t*t", "abc.tt"},
        {"archive.tar.gz", "archive.tar"},
        {"???", ""},
        {".profile", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ferrix::dos_name(c.given), c.want) << c.given;

    TempDir dir;
    for (const char *f : {"report.txt", "a.tx", "longname.txt", "longname"})
        write_file(dir.file(f), "x");
    EXPECT_EQ(ferrix::unique_name(dir.path(), "new.txt"), "new.txt");
    EXPECT_EQ(ferrix::unique_name(dir.path(), "report.txt"), "report0");
    EXPECT_EQ(ferrix::unique_name(dir.path(), "a.tx"), "a.tx0");
    EXPECT_EQ(ferrix::unique_name(dir.path(), "longname.txt"), "longnam0");
    write_file(dir.file("report0"), "x");
    EXPECT_EQ(ferrix::unique_name(dir.path(), "report.txt"), "report1");
}

TEST(PasswordFile, HashWrittenOldFormReadWrongRefused)
{
    TempDir dir;
    std::string file = dir.file("password");
    write_file(file, "carl:" + ferrix::scramble("pw12345x") + "\nnocolon\n");
    ASSERT_TRUE(ferrix::set_password(file, "bob", "secret"));
    std::string text = read_file(file);
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_NE(text.find("bob:$y$"), std::string::npos) << text;
    EXPECT_NE(text.find("carl:"), std::string::npos); // other lines kept

    EXPECT_TRUE(ferrix::check_password(file, "bob", "secret"));
    EXPECT_FALSE(ferrix::check_password(file, "bob", "Secret"));
    EXPECT_FALSE(ferrix::check_password(file, "Bob", "secret"));
    EXPECT_TRUE(ferrix::check_password(file, "carl", "pw12345x"));
    EXPECT_FALSE(ferrix::check_password(file, "carl", "pw12345"));  // one short
    EXPECT_FALSE(ferrix::check_password(file, "carl", "pw12345xy")); // one over
    EXPECT_FALSE(ferrix::check_password(file, "nocolon", ""));
    EXPECT_FALSE(ferrix::check_password(dir.file("missing"), "bob", "secret"));

    // A new password replaces the old line; the salt differs each time.
    ASSERT_TRUE(ferrix::set_password(file, "bob", "secret"));
    EXPECT_NE(read_file(file), text);
    ASSERT_TRUE(ferrix::set_password(file, "bob", "other"));
    EXPECT_FALSE(ferrix::check_password(file, "bob", "secret"));
    EXPECT_TRUE(ferrix::check_password(file, "bob", "other"));
    EXPECT_FALSE(ferrix::set_password(file, "bad:name", "x"));
    EXPECT_FALSE(ferrix::set_password(dir.file("no/such/dir"), "bob", "x"));
}

} // namespace
