// The VT100 behaviours QRXVT100 shares with libvterm (cursor movement,
// erase, insert and delete, scrolling regions, wrap, tab stops): the same
// streams must give the same screens, except where cases/libvterm lists an
// intended difference (see its README).
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "emufixture.h"
#include "vtermcmp_vterm.h"

namespace {

struct Stream {
    std::string path;
    int rows = 0, cols = 0;
    std::string input;
    std::map<int, std::string> differs; // row -> reason
    bool cursor_differs = false;
    std::string error;
};

bool unescape(const std::string &s, std::string *out)
{
    static const std::map<char, char> simple = {{'e', '\x1b'}, {'r', '\r'}, {'n', '\n'}, {'t', '\t'}, {'\\', '\\'}};
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\') {
            *out += s[i];
            continue;
        }
        if (++i >= s.size())
            return false;
        if (s[i] == 'x') {
            if (i + 2 >= s.size() + 1)
                return false;
            *out += (char)std::stoi(s.substr(i + 1, 2), nullptr, 16);
            i += 2;
            continue;
        }
        auto it = simple.find(s[i]);
        if (it == simple.end())
            return false;
        *out += it->second;
    }
    return true;
}

Stream load(const std::string &path)
{
    Stream s;
    s.path = path;
    std::ifstream f(path);
    std::string line;
    for (int n = 1; std::getline(f, line); n++) {
        std::string where = path + ":" + std::to_string(n);
        if (line.rfind("size:", 0) == 0) {
            std::istringstream(line.substr(5)) >> s.rows >> s.cols;
        } else if (line.rfind("in:", 0) == 0) {
            if (!unescape(line.substr(line.size() > 3 && line[3] == ' ' ? 4 : 3), &s.input))
                s.error = where + ": bad escape";
        } else if (line.rfind("differs:", 0) == 0) {
            std::istringstream words(line.substr(8));
            int row = -1;
            words >> row;
            std::string reason;
            std::getline(words, reason);
            s.differs[row] = reason;
        } else if (line.rfind("cursor-differs:", 0) == 0) {
            s.cursor_differs = true;
        } else if (!line.empty()) {
            s.error = where + ": unknown line";
        }
    }
    if (s.rows < 1 || s.cols < 1)
        s.error = path + ": no size";
    return s;
}

std::vector<std::string> stream_files()
{
    std::vector<std::string> out;
    std::string dir = CASES_DIR "/libvterm";
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cmp") == 0)
                out.push_back(dir + "/" + name);
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// Blank is blank: NUL and space alike.
std::string blanks_as_dots(std::string row)
{
    std::replace(row.begin(), row.end(), ' ', '.');
    return row;
}

class Compare : public ::testing::TestWithParam<std::string> {};

TEST_P(Compare, SameScreenAsLibvterm)
{
    Stream s = load(GetParam());
    ASSERT_TRUE(s.error.empty()) << s.error;

    EmuFixture f(EMU_VT100, s.rows, s.cols);
    f.feed(s.input);
    std::vector<std::string> theirs = lines_of(vterm_screen_text(s.input, s.rows, s.cols));
    ASSERT_EQ((int)theirs.size(), s.rows + 1);

    int our_col = std::min(f.cursor_col(), s.cols - 1);
    std::string ours_cursor = "cursor " + std::to_string(f.cursor_row()) + " " + std::to_string(our_col);
    if (s.cursor_differs)
        EXPECT_NE(ours_cursor, theirs[0]) << s.path << ": the listed cursor difference is gone";
    else
        EXPECT_EQ(ours_cursor, theirs[0]) << s.path;

    for (int r = 0; r < s.rows; r++) {
        std::string ours = blanks_as_dots(f.row(r));
        std::string other = blanks_as_dots(theirs[r + 1]);
        auto listed = s.differs.find(r);
        if (listed != s.differs.end())
            EXPECT_NE(ours, other) << s.path << ": row " << r << " was listed as differing:" << listed->second;
        else
            EXPECT_EQ(ours, other) << s.path << ": row " << r;
    }
}

std::string name_of(const ::testing::TestParamInfo<std::string> &info)
{
    std::string name = info.param.substr(info.param.rfind('/') + 1);
    name = name.substr(0, name.size() - 4);
    std::replace_if(name.begin(), name.end(), [](char c) { return !isalnum((unsigned char)c); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Streams, Compare, ::testing::ValuesIn(stream_files()), name_of);

} // namespace
