// The streams Debian's vttest sends for its menus 1 (cursor movement),
// 2 (screen features) and 8 (VT102 insert and delete), recorded once by
// cases/vttest/record.py, one file per screen vttest shows before it waits
// for RETURN. Fed in order to a VT102, each must leave the screen that a
// VT102 shows (NN.screen beside NN.bin: "cursor ROW COL", then the rows at
// the current width, blanks as "." whether NUL or space), except the rows
// NN.differs lists with the reason (see cases/vttest/README).
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "emufixture.h"

namespace {

const std::string kDir = CASES_DIR "/vttest";

std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> segments(const std::string &menu)
{
    std::vector<std::string> out;
    if (DIR *d = opendir((kDir + "/" + menu).c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() == 6 && name.compare(2, 4, ".bin") == 0)
                out.push_back(name.substr(0, 2));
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

// A cursor waiting to wrap is shown on the last column, as a VT102 shows it.
std::vector<std::string> screen(const EmuFixture &f)
{
    int width = f.st->term_cols;
    int col = std::min(f.cursor_col(), width - 1);
    std::vector<std::string> out = {"cursor " + std::to_string(f.cursor_row()) + " " + std::to_string(col)};
    for (int r = 0; r < f.st->screen_rows; r++) {
        std::string row = f.row(r, width);
        std::replace(row.begin(), row.end(), ' ', '.');
        out.push_back(row);
    }
    return out;
}

// Rows (numbered from 0) meant to differ, from NN.differs.
std::map<int, std::string> differing_rows(const std::string &path)
{
    std::map<int, std::string> out;
    for (const std::string &line : lines_of(read_file(path))) {
        std::istringstream words(line);
        int row = -1;
        if (words >> row)
            std::getline(words, out[row]);
    }
    return out;
}

class Vttest : public ::testing::TestWithParam<std::string> {};

TEST_P(Vttest, ScreensOfAVt102)
{
    const std::string menu = GetParam();
    std::vector<std::string> segs = segments(menu);
    ASSERT_FALSE(segs.empty()) << "no recording in " << kDir << "/" << menu;
    EmuFixture f(EMU_VT102, 24, 80);
    // vttest expects auto wrap from the terminal's set-up.
    f.feed("\x1b[?7h");
    for (const std::string &seg : segs) {
        std::string base = kDir + "/" + menu + "/" + seg;
        f.feed(read_file(base + ".bin"));
        std::vector<std::string> got = screen(f);
        std::vector<std::string> want = lines_of(read_file(base + ".screen"));
        ASSERT_EQ(want.size(), got.size()) << base << ".screen";
        std::map<int, std::string> differs = differing_rows(base + ".differs");
        EXPECT_EQ(got[0], want[0]) << base << ".screen: cursor";
        for (size_t i = 1; i < got.size(); i++) {
            int row = (int)i - 1;
            auto listed = differs.find(row);
            if (listed != differs.end())
                EXPECT_NE(got[i], want[i]) << base << ".differs: row " << row << " no longer differs:" << listed->second;
            else
                EXPECT_EQ(got[i], want[i]) << base << ".screen: row " << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Menus, Vttest, ::testing::Values("menu1", "menu2", "menu8"));

} // namespace
