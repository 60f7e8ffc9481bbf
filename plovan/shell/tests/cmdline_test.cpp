// The command-line parser against a table of command lines and a fixture
// settings file: what the block holds afterwards and every key that changed.
#include "cmdline.h"
#include "directory/settings.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string DATA = SHELL_TEST_DATA_DIR;
const char *const FIXTURES[] = {"plovan.ini", "other.ini", "conn.sh"};

std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

std::string lower(std::string s)
{
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

std::string replace_dir(std::string s, const std::string &dir)
{
    for (size_t at; (at = s.find("$DIR")) != std::string::npos;)
        s.replace(at, 4, dir);
    return s;
}

// "file:section.key" -> value, sections and keys without regard to case.
using Keys = std::map<std::string, std::string>;

void read_keys(const std::string &path, const std::string &name, Keys *keys)
{
    std::istringstream in(read_file(path));
    std::string line, section;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            section = lower(line.substr(1, line.size() - 2));
        } else if (size_t eq = line.find('='); eq != std::string::npos) {
            (*keys)[name + ":" + section + "." + lower(trim(line.substr(0, eq)))] = trim(line.substr(eq + 1));
        }
    }
}

Keys all_keys(const TempDir &dir)
{
    Keys keys;
    read_keys(dir.file("plovan.ini"), "plovan.ini", &keys);
    read_keys(dir.file("other.ini"), "other.ini", &keys);
    return keys;
}

struct Case {
    int line;
    bool readOnly;
    std::string text, entry, conn, ini, target, writes;
    int result, port, noScript, fallback;
};

std::vector<Case> load_cases()
{
    std::ifstream in(DATA + "/command_lines.txt");
    std::vector<Case> cases;
    std::string line;
    for (int n = 1; std::getline(in, line); n++) {
        if (trim(line).empty() || trim(line)[0] == '#')
            continue;
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string part; std::getline(fields, part, '|');)
            f.push_back(trim(part));
        if (f.size() != 11) {
            ADD_FAILURE() << "command_lines.txt:" << n << ": 11 columns expected, " << f.size() << " found";
            continue;
        }
        cases.push_back({n, f[0] == "ro", f[1], f[3], f[4], f[5], f[6], f[10], std::stoi(f[2]), std::stoi(f[7]),
                         std::stoi(f[8]), std::stoi(f[9])});
    }
    return cases;
}

struct Shown {
    std::vector<int> ids;
};

void record(void *context, int id) { static_cast<Shown *>(context)->ids.push_back(id); }

void prepare(const TempDir &dir, SettingsBlock *block)
{
    for (const char *name : FIXTURES) {
        write_file(dir.file(name), read_file(DATA + "/" + name));
        WritePrivateProfileString(nullptr, nullptr, nullptr, dir.file(name).c_str());
    }
    std::snprintf(block->settingsFile, sizeof block->settingsFile, "%s", dir.file("plovan.ini").c_str());
    std::snprintf(block->currentEntry, sizeof block->currentEntry, "Modem Test");
}

// The keys before, with the expected writes applied.
Keys expected_keys(const Keys &before, const std::string &writes, int line)
{
    Keys keys = before;
    if (writes == "none")
        return keys;
    std::stringstream items(writes);
    for (std::string item; std::getline(items, item, ';');) {
        item = trim(item);
        std::string file = "plovan.ini";
        if (size_t colon = item.find(':'); colon != std::string::npos && item.find(".ini:") == colon - 4) {
            file = item.substr(0, colon);
            item = item.substr(colon + 1);
        }
        size_t eq = item.find('=');
        size_t dot = item.rfind('.', eq);
        if (eq == std::string::npos || dot == std::string::npos) {
            ADD_FAILURE() << "command_lines.txt:" << line << ": bad write " << item;
            continue;
        }
        keys[file + ":" + lower(item.substr(0, dot)) + "." + lower(item.substr(dot + 1, eq - dot - 1))] =
            item.substr(eq + 1);
    }
    return keys;
}

TEST(CommandLine, Table)
{
    std::vector<Case> cases = load_cases();
    ASSERT_FALSE(cases.empty());
    for (const Case &c : cases) {
        TempDir dir;
        SettingsBlock block{};
        prepare(dir, &block);
        block.settingsReadOnly = c.readOnly;
        Keys before = all_keys(dir);
        Shown shown;
        std::string text = replace_dir(c.text, dir.path());
        int result = cmdline_parse(&block, text.c_str(), record, &shown);

        std::string where = "command_lines.txt:" + std::to_string(c.line) + ": " + c.text;
        EXPECT_EQ(c.result, result) << where;
        EXPECT_EQ(c.result ? std::vector<int>{} : std::vector<int>{CMDLINE_MSG_BAD_OPTION}, shown.ids) << where;
        EXPECT_EQ(c.entry, block.currentEntry) << where;
        EXPECT_EQ(c.conn == "-" ? "" : replace_dir(c.conn, dir.path()), block.connectionFile) << where;
        EXPECT_EQ(dir.file(c.ini), block.settingsFile) << where;
        EXPECT_EQ(c.target == "-" ? "" : c.target, block.targetHost) << where;
        EXPECT_EQ(c.port, block.targetPort) << where;
        EXPECT_EQ(c.noScript, block.noScript) << where;
        EXPECT_EQ(c.fallback, block.commandLineHostFallback) << where;
        EXPECT_EQ(expected_keys(before, c.writes, c.line), all_keys(dir)) << where;
        if (block.connectionFile[0] && block.script[0])
            unlink(block.script);
    }
}

// The connection file's script lines become the entry's script file.
TEST(CommandLine, ConnectionFileScriptExtracted)
{
    TempDir dir;
    SettingsBlock block{};
    prepare(dir, &block);
    std::string text = dir.file("conn.sh");
    ASSERT_EQ(CMDLINE_CONNECT, cmdline_parse(&block, text.c_str(), nullptr, nullptr));
    ASSERT_NE('\0', block.script[0]);
    EXPECT_EQ("wait \"login:\"\r\nsend \"guest^M\"\r\n", read_file(block.script));
    unlink(block.script);
}

// Values that do not fit their fields are refused with the message, not cut.
TEST(CommandLine, OverlongValuesRefused)
{
    const std::string longHost(SETTINGS_TEXT_MAX, 'h');
    const std::string longPath = "/" + std::string(SETTINGS_PATH_MAX, 'p');
    const std::string longScript(SCRIPT_MAX + 1, 's');
    const std::string lines[] = {longHost, "-t " + longHost, "-i " + longPath, "-s " + longScript + " host",
                                 longPath + ".sh"};
    for (const std::string &line : lines) {
        TempDir dir;
        SettingsBlock block{};
        prepare(dir, &block);
        Keys before = all_keys(dir);
        Shown shown;
        EXPECT_EQ(CMDLINE_NO_CONNECT, cmdline_parse(&block, line.c_str(), record, &shown)) << line.substr(0, 20);
        EXPECT_EQ(std::vector<int>{CMDLINE_MSG_BAD_OPTION}, shown.ids);
        EXPECT_STREQ("Modem Test", block.currentEntry);
        EXPECT_STREQ("", block.connectionFile);
        EXPECT_EQ(before, all_keys(dir));
    }
}

} // namespace
