// The data-driven cases: cases/<topic>/*.case, each the input bytes and the
// expected qrxreplay report. Every case is also replayed split into two calls
// at every position and one byte per call, and must give the same report.
//
// Case file:
//   # comment
//   args: --emulation 3 --rows 4 --cols 10     (qrxreplay options)
//   in: text with \e \r \n \t \\ \xNN escapes   (lines joined, no newline added)
//   types: 1 2 4                                 (run once per emulation type, same expectation)
//   whole                                        (only the unsplit run: chunking matters)
//   expect:
//   ...the report, line by line, to the end of the file
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "replay.h"

namespace {

struct Case {
    std::string path;
    std::vector<std::string> args;
    std::string input;
    bool split = true;
    std::vector<std::string> types; // empty: the args alone
    int expect_line = 0; // line number of the first expected line
    std::vector<std::string> expected;
    std::string error;
};

bool unescape(const std::string &s, std::string *out)
{
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\') {
            *out += s[i];
            continue;
        }
        if (++i >= s.size())
            return false;
        switch (s[i]) {
        case 'e': *out += '\x1b'; break;
        case 'r': *out += '\r'; break;
        case 'n': *out += '\n'; break;
        case 't': *out += '\t'; break;
        case 's': *out += ' '; break;
        case '\\': *out += '\\'; break;
        case 'x': {
            if (i + 2 >= s.size() + 0 && i + 2 > s.size())
                return false;
            std::string hex = s.substr(i + 1, 2);
            if (hex.size() != 2 || !isxdigit((unsigned char)hex[0]) || !isxdigit((unsigned char)hex[1]))
                return false;
            *out += (char)strtol(hex.c_str(), nullptr, 16);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

Case load(const std::string &path)
{
    Case c;
    c.path = path;
    std::ifstream f(path);
    std::string line;
    int n = 0;
    bool in_expect = false;
    while (std::getline(f, line)) {
        n++;
        if (in_expect) {
            c.expected.push_back(line);
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("args:", 0) == 0) {
            std::istringstream words(line.substr(5));
            std::string w;
            while (words >> w)
                c.args.push_back(w);
        } else if (line.rfind("in:", 0) == 0) {
            std::string text = line.substr(3);
            if (!text.empty() && text[0] == ' ')
                text.erase(0, 1);
            if (!unescape(text, &c.input))
                c.error = path + ":" + std::to_string(n) + ": bad escape";
        } else if (line.rfind("types:", 0) == 0) {
            std::istringstream words(line.substr(6));
            std::string w;
            while (words >> w)
                c.types.push_back(w);
        } else if (line == "whole") {
            c.split = false;
        } else if (line == "expect:") {
            in_expect = true;
            c.expect_line = n + 1;
        } else {
            c.error = path + ":" + std::to_string(n) + ": unknown line";
        }
    }
    if (!in_expect && c.error.empty())
        c.error = path + ": no expect: section";
    return c;
}

void find_cases(const std::string &dir, std::vector<std::string> *out)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = dir + "/" + name;
        struct stat sb;
        if (stat(path.c_str(), &sb) != 0)
            continue;
        if (S_ISDIR(sb.st_mode))
            find_cases(path, out);
        else if (name.size() > 5 && name.compare(name.size() - 5, 5, ".case") == 0)
            out->push_back(path);
    }
    closedir(d);
}

std::vector<std::string> all_cases()
{
    std::vector<std::string> files;
    find_cases(CASES_DIR, &files);
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> split_lines(const std::string &s)
{
    std::vector<std::string> lines;
    std::istringstream in(s);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Empty when the report matches; else where and how it differs.
std::string compare(const Case &c, const std::string &report, const std::string &run)
{
    std::vector<std::string> got = split_lines(report);
    size_t n = std::max(got.size(), c.expected.size());
    for (size_t i = 0; i < n; i++) {
        std::string want = i < c.expected.size() ? c.expected[i] : "<end>";
        std::string have = i < got.size() ? got[i] : "<end>";
        if (want != have) {
            return c.path + ":" + std::to_string(c.expect_line + (int)i) + ": " + run + "\n  expected: " + want +
                   "\n  actual:   " + have + "\nwhole report:\n" + report;
        }
    }
    return "";
}

class Cases : public ::testing::TestWithParam<std::string> {};

void replay_case(const Case &c, const std::vector<std::string> &args, const std::string &label)
{
    ReplayOptions options;
    std::vector<std::string> files;
    std::string error, report;
    ASSERT_TRUE(replay_parse_args(args, &options, &files, &error)) << c.path << ": " << error;
    ASSERT_TRUE(replay_run(options, {c.input}, &report, &error)) << c.path << ": " << error;
    std::string diff = compare(c, report, label + "whole input");
    ASSERT_TRUE(diff.empty()) << diff;
    if (!c.split)
        return;
    for (size_t i = 1; i < c.input.size(); i++) {
        ASSERT_TRUE(replay_run(options, {c.input.substr(0, i), c.input.substr(i)}, &report, &error));
        diff = compare(c, report, label + "split after byte " + std::to_string(i));
        ASSERT_TRUE(diff.empty()) << diff;
    }
    ReplayOptions bytewise = options;
    bytewise.chunk = 1;
    ASSERT_TRUE(replay_run(bytewise, {c.input}, &report, &error));
    diff = compare(c, report, label + "one byte per call");
    ASSERT_TRUE(diff.empty()) << diff;
}

TEST_P(Cases, Replay)
{
    Case c = load(GetParam());
    ASSERT_EQ(c.error, "");
    if (c.types.empty()) {
        replay_case(c, c.args, "");
        return;
    }
    for (const std::string &type : c.types) {
        std::vector<std::string> args = c.args;
        args.push_back("--emulation");
        args.push_back(type);
        replay_case(c, args, "type " + type + ", ");
        if (HasFatalFailure())
            return;
    }
}

std::string case_name(const ::testing::TestParamInfo<std::string> &info)
{
    std::string s = info.param.substr(std::string(CASES_DIR).size() + 1);
    s = s.substr(0, s.size() - 5);
    for (char &ch : s)
        if (!isalnum((unsigned char)ch))
            ch = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Data, Cases, ::testing::ValuesIn(all_cases()), case_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Cases);

} // namespace

namespace {

TEST(ReplayArgs, BadOptionsAreRefusedWithAMessage)
{
    const std::vector<std::vector<std::string>> bad = {
        {"--rows"}, {"--rows", "0"}, {"--rows", "65"}, {"--cols", "181"}, {"--emulation", "x"},
        {"--scrollback", "-1"}, {"--chunk", "0"}, {"--colour"},
    };
    for (const auto &args : bad) {
        ReplayOptions o;
        std::vector<std::string> files;
        std::string error;
        EXPECT_FALSE(replay_parse_args(args, &o, &files, &error)) << args[0];
        EXPECT_NE(error.find(args[0]), std::string::npos) << error;
    }
    ReplayOptions o;
    std::vector<std::string> files;
    std::string error;
    ASSERT_TRUE(replay_parse_args({"--rows", "64", "--cols", "180", "--hex", "a", "b"}, &o, &files, &error));
    EXPECT_EQ(o.rows, 64);
    EXPECT_EQ(o.cols, 180);
    EXPECT_TRUE(o.hex);
    EXPECT_EQ(files, (std::vector<std::string>{"a", "b"}));
    // An emulation code the library does not know is a run error.
    o.emulation = 8;
    std::string report;
    EXPECT_FALSE(replay_run(o, {"x"}, &report, &error));
    EXPECT_NE(error, "");
}

TEST(ReplayReport, NotificationsHistoryHexAndAttributes)
{
    ReplayOptions o;
    o.rows = 2;
    o.cols = 3;
    o.hex = o.attrs = o.history = true;
    std::string report, error;
    ASSERT_TRUE(replay_run(o, {"\x1b[c", "a\r\n\x07\x1b[31mb"}, &report, &error)) << error;
    // The reply's text is the reports' business; its ESC is written \x1b.
    EXPECT_EQ(report.rfind("notify 921 \"\\x1b[?", 0), 0u) << report;
    EXPECT_NE(report.find("c\"\nnotify 922 1\nh 610000\nh 00000007 00000007 00000007\ncursor 1 1\n"), std::string::npos)
        << report;
}

} // namespace
