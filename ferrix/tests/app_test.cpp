// The program's parts that need no client: the settings file rules, the
// trace's dump and PASS masking, the log view's limit, find, progress.
#include "app.h"
#include "testsupport.h"
#include "trace.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ferrix;

namespace {

TEST(Trace, DumpRows)
{
    // 20 bytes: a full row, then 4 bytes and 12 padded positions.
    std::string block = "USER anonymous\r\nNOOP";
    EXPECT_EQ(hex_dump('<', block.data(), block.size()),
              "< 0x0000   55 53 45 52 20 61 6E 6F 6E 79 6D 6F 75 73 0D 0A *USER anonymous..*\n"
              "< 0x0010   4E 4F 4F 50                                     *NOOP            *\n");
    std::string bytes("\x00\x7f\x80\xff ~", 6);
    EXPECT_EQ(hex_dump('>', bytes.data(), bytes.size()),
              "> 0x0000   00 7F 80 FF 20 7E                               *.... ~          *\n");
    EXPECT_EQ(hex_dump('>', "", 0), "");
}

TEST(Trace, PassMaskedHoweverSplit)
{
    struct Case {
        std::vector<std::string> blocks;
        std::string want;
    } cases[] = {
        {{"USER bob\r\nPASS secret\r\nNOOP\r\n"}, "USER bob\r\nPASS ******\r\nNOOP\r\n"},
        {{"pass x\r\n"}, "pass *\r\n"},
        {{"PA", "SS se", "cr", "et\r", "\nPASS"}, "PASS ******\r\nPASS"},
        {{"PASS\r\n", "XPASS y\r\n"}, "PASS\r\nXPASS y\r\n"},
        {{"NOOP PASS z\r\n"}, "NOOP PASS z\r\n"},
    };
    for (const Case &c : cases) {
        PassMask m;
        std::string got;
        for (std::string b : c.blocks) {
            mask_pass(m, b.data(), b.size());
            got += b;
        }
        EXPECT_EQ(got, c.want) << c.blocks[0];
    }
}

TEST(Startup, SettingsFileRules)
{
    TempDir tmp; // also the Windows directory
    std::string prog = tmp.path() + "/prog/";
    mkdir(prog.c_str(), 0755);
    EXPECT_EQ(find_settings_file("/some/where.ini", prog), "/some/where.ini");
    // No ModemSetup in the Windows directory's file: the program directory's.
    write_file(tmp.file("plovan.ini"), "[TERM]\nfoo=1\n");
    EXPECT_EQ(find_settings_file("", prog), prog + "plovan.ini");
    write_file(tmp.file("plovan.ini"), "[TERM]\nModemSetup=\n");
    EXPECT_EQ(find_settings_file("", prog), tmp.file("plovan.ini"));
    write_file(tmp.file("plovan.ini"), "[TERM]\nModemSetup=ATZ\nINIFILE=/elsewhere/p.ini\n");
    EXPECT_EQ(find_settings_file("", prog), "/elsewhere/p.ini");
}

TEST(Startup, KeysAndDefaults)
{
    TempDir tmp;
    std::string ini = tmp.file("p.ini"), prog = "/opt/plovan/";
    write_file(ini, "[TERM]\n");
    StartSettings s = read_settings(ini, prog);
    EXPECT_EQ(s.passwordFile, prog + "password");
    EXPECT_EQ(s.logFile, prog + "ftpd.txt");
    EXPECT_EQ(s.traceFile, prog + "trace.txt");
    EXPECT_EQ(s.editor, "notepad");
    EXPECT_EQ(s.language, "english.dll");
    EXPECT_EQ(s.sendPacket, 966);
    EXPECT_EQ(s.port, 21);
    EXPECT_EQ(s.access, 0);
    write_file(ini, "[TERM]\nlogging=/var/log/p\nEDITOR=\nLANGUAGE=German\n[FTP]\nNOLOG=1\nSendPacket=32001\n"
                    "Port=2121\naccess=20\npassword file=/etc/pw\n");
    s = read_settings(ini, prog);
    EXPECT_EQ(s.logFile, "");
    EXPECT_EQ(s.traceFile, "/var/log/p/trace.txt");
    EXPECT_EQ(s.editor, "notepad");
    EXPECT_EQ(s.language, "german.dll");
    EXPECT_EQ(s.sendPacket, 966); // outside 1..32000
    EXPECT_EQ(s.port, 2121);
    EXPECT_EQ(s.access, 20);
    EXPECT_EQ(s.passwordFile, "/etc/pw");
    for (const char *bad : {"0", "70000", "-1", "x"}) {
        write_file(ini, std::string("[FTP]\nPort=") + bad + "\n");
        EXPECT_EQ(read_settings(ini, prog).port, 21) << bad;
    }
    for (const char *chinese : {"TChinese", "schinese", "UTC", "usc"})
        EXPECT_EQ(language_library(chinese), "english.dll") << chinese;
}

TEST(LogView, FullViewDropsOldestLines)
{
    HWND view = CreateWindow("EDIT", "", WS_POPUP | ES_MULTILINE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(view, nullptr);
    const int limit = 40;
    SendMessage(view, EM_LIMITTEXT, limit, 0);
    for (int i = 0; i < 10; ++i)
        append_to_view(view, "line " + std::to_string(i) + "\r\n", limit);
    char buf[128];
    GetWindowText(view, buf, sizeof buf);
    // Five lines fill it; each trim takes a quarter, whole lines: two.
    EXPECT_EQ(std::string(buf), "line 6\r\nline 7\r\nline 8\r\nline 9\r\n");
    // A line longer than the whole view is cut to it, and shown.
    append_to_view(view, std::string(100, 'x') + "\r\n", limit);
    GetWindowText(view, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), std::string(38, 'x') + "\r\n");
    DestroyWindow(view);
}

TEST(Find, Matches)
{
    EXPECT_EQ(find_in("abcabc", "bc", 0), 1u);
    EXPECT_EQ(find_in("abcabc", "bc", 2), 4u);
    EXPECT_EQ(find_in("abcabc", "bc", 5), std::string::npos);
    EXPECT_EQ(find_in("abcabc", "BC", 0), std::string::npos); // case counts
    EXPECT_EQ(find_in("abc", "", 0), std::string::npos);
    EXPECT_EQ(find_in("abc", "a", 10), std::string::npos);
}

TEST(Status, ProgressText)
{
    EXPECT_EQ(progress_text(5000, 200), "5000 @ 5.0 kbs"); // at least one second
    EXPECT_EQ(progress_text(1500000, 3999), "1500000 @ 500.0 kbs");
    EXPECT_EQ(progress_text(0, 0), "0 @ 0.0 kbs");
}

} // namespace
