// Installing and removing the line-drawing font: the files in the user's
// own folder of the temporary directory, the face added, and the last
// terminal window removing both.
#include "terminal_fixture.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

::testing::Environment *const g_runtime =
    ::testing::AddGlobalTestEnvironment(new PrivateRuntimeDir("display-font"));

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

int face_found(const LOGFONT *, const TEXTMETRIC *, int, LPARAM data)
{
    ++*reinterpret_cast<int *>(data);
    return 1;
}

class FontInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *old = getenv("TMPDIR");
        oldTmp = old ? old : "";
        hadTmp = old != nullptr;
        setenv("TMPDIR", dir.path().c_str(), 1);
    }
    void TearDown() override
    {
        if (hadTmp)
            setenv("TMPDIR", oldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    TempDir dir;
    std::string oldTmp;
    bool hadTmp = false;
};

TEST_F(FontInstall, FirstWindowInstallsLastWindowRemoves)
{
    Terminal first;
    EXPECT_NE(INSTALLFONT(first.tty), 0);
    const std::string ttf = FONTFILEPATH(0), fon = FONTFILEPATH(1);
    const std::string folder = dir.path() + "/plovan-fonts-" + std::to_string(getuid()) + "/";
    EXPECT_EQ(ttf, folder + "decfnt.ttf");
    EXPECT_EQ(fon, folder + "decfnt.fon");
    ASSERT_TRUE(exists(ttf));
    EXPECT_TRUE(exists(fon));
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The file is the font the build made, unscrambled.
    EXPECT_EQ(read_file(ttf), read_file(DECFNT_TTF));
    HDC dc = GetDC(first.hwnd);
    int faces = 0;
    EnumFontFamilies(dc, "Plovan LineDraw", face_found, LPARAM(&faces));
    ReleaseDC(first.hwnd, dc);
    EXPECT_GT(faces, 0);

    // A second copy finds the files and installs nothing; while it runs,
    // the font stays.
    {
        Terminal second;
        EXPECT_EQ(INSTALLFONT(second.tty), 0);
        EXPECT_EQ(REMOVEFONT(first.tty), 0);
        EXPECT_EQ(first.st->instance_windows, 2);
        EXPECT_TRUE(exists(ttf));
    }
    // The last one removes it.
    EXPECT_EQ(REMOVEFONT(first.tty), 1);
    EXPECT_FALSE(exists(ttf));
    EXPECT_FALSE(exists(fon));
    // Installed again after a copy that left its resource file behind.
    write_file(folder + "decfnt.fon", "stale");
    EXPECT_NE(INSTALLFONT(first.tty), 0);
    EXPECT_EQ(REMOVEFONT(first.tty), 1);
}

TEST_F(FontInstall, AFolderOfSomeoneElsesShapeIsRefused)
{
    Terminal t;
    // A folder anyone may write to is not the user's own.
    const std::string folder = dir.path() + "/plovan-fonts-" + std::to_string(getuid());
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    chmod(folder.c_str(), 0777);
    EXPECT_EQ(INSTALLFONT(t.tty), 0);
    EXPECT_FALSE(exists(folder + "/decfnt.ttf"));
}

} // namespace
