#include "windows.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <regex>
#include <string>

namespace {

// Sets (or clears) an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char *name, const char *value) : name_(name)
    {
        if (const char *old = getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char *name_;
    std::optional<std::string> old_;
};

bool is_dir(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string windows_directory()
{
    char buf[4096];
    UINT n = GetWindowsDirectory(buf, sizeof buf);
    return n ? std::string(buf, n) : std::string("<failed>");
}

TEST(Directories, WindowsDirectoryChoiceAndCreation)
{
    TempDir dir;
    {
        EnvVar w("PLOVAN_WINDIR", (dir.path() + "/win//").c_str());
        EXPECT_EQ(windows_directory(), dir.path() + "/win");
        EXPECT_TRUE(is_dir(dir.path() + "/win"));
    }
    {
        EnvVar w("PLOVAN_WINDIR", nullptr);
        EnvVar x("XDG_CONFIG_HOME", (dir.path() + "/xdg").c_str());
        EXPECT_EQ(windows_directory(), dir.path() + "/xdg/plovan");
        struct stat st;
        ASSERT_EQ(stat((dir.path() + "/xdg/plovan").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    {
        EnvVar w("PLOVAN_WINDIR", nullptr);
        EnvVar x("XDG_CONFIG_HOME", "relative/is/ignored");
        EnvVar h("HOME", (dir.path() + "/home").c_str());
        EXPECT_EQ(windows_directory(), dir.path() + "/home/.config/plovan");
    }
    {
        // A place that cannot be a directory: 0, as when Windows has none.
        write_file(dir.file("plain"), "x");
        EnvVar w("PLOVAN_WINDIR", dir.file("plain").c_str());
        char buf[256];
        EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), 0u);
    }
}

TEST(Directories, BufferTooSmallGivesTheSizeNeeded)
{
    TempDir dir;
    std::string want = dir.path();
    char buf[512];
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(GetWindowsDirectory(buf, static_cast<UINT>(want.size())), want.size() + 1);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(GetWindowsDirectory(buf, static_cast<UINT>(want.size() + 1)), want.size());
    EXPECT_EQ(std::string(buf), want);
    EXPECT_EQ(GetWindowsDirectory(nullptr, 0), want.size() + 1);

    EXPECT_EQ(GetSystemDirectory(buf, sizeof buf), want.size() + 7);
    EXPECT_EQ(std::string(buf), want + "/system");
    EXPECT_TRUE(is_dir(want + "/system"));
}

TEST(Directories, ProgramDirectory)
{
    std::string want = program_dir();
    ASSERT_FALSE(want.empty());
    char buf[4096];
    EXPECT_EQ(LayerProgramDirectory(buf, sizeof buf), want.size());
    EXPECT_EQ(std::string(buf), want);
    EXPECT_EQ(LayerProgramDirectory(buf, 3), want.size() + 1);
}

TEST(TempFiles, NewNamesAreMadeEmptyAndUnique)
{
    TempDir dir;
    EnvVar t("TMPDIR", dir.path().c_str());
    char a[MAX_PATH], b[MAX_PATH];
    int na = GetTempFileName(0, "prnXYZ", 0, a);
    int nb = GetTempFileName(0, "prn", 0, b);
    ASSERT_NE(na, 0);
    ASSERT_NE(nb, 0);
    EXPECT_NE(na, nb);
    std::regex form(dir.path() + "/prn[0-9A-F]{4}\\.TMP");
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    EXPECT_TRUE(std::regex_match(b, form)) << b;
    char hex[8];
    snprintf(hex, sizeof hex, "%04X", na);
    EXPECT_NE(std::string(a).find(hex), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(a, &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(TempFiles, GivenNumbersAreNotCreated)
{
    TempDir dir;
    EnvVar t("TMPDIR", dir.path().c_str());
    char name[MAX_PATH];
    EXPECT_EQ(GetTempFileName(0, "qrx", 0x1A2B, name), 0x1A2B);
    EXPECT_EQ(std::string(name), dir.path() + "/qrx1A2B.TMP");
    EXPECT_NE(access(name, F_OK), 0);
    EXPECT_EQ(GetTempFileName(TF_FORCEDRIVE | 'C', "", 0x12345, name), 0x12345);
    EXPECT_EQ(std::string(name), dir.path() + "/2345.TMP");
}

TEST(TempFiles, BadPlacesAndPrefixes)
{
    char name[MAX_PATH];
    {
        EnvVar t("TMPDIR", "/no/such/dir");
        EXPECT_EQ(GetTempFileName(0, "abc", 7, name), 7);
        EXPECT_EQ(std::string(name), "/tmp/abc0007.TMP");
    }
    EXPECT_EQ(GetTempFileName(0, "../x", 0, name), 0);  // would leave the directory
    EXPECT_EQ(GetTempFileName(0, "abc", 0, nullptr), 0);
    TempDir dir;
    std::string deep = dir.path() + "/" + std::string(200, 'd') + "/" + std::string(100, 'e');
    ASSERT_EQ(system(("mkdir -p " + deep).c_str()), 0);
    EnvVar t("TMPDIR", deep.c_str());
    EXPECT_EQ(GetTempFileName(0, "abc", 0, name), 0);  // longer than MAX_PATH
    EXPECT_EQ(GetTempDrive(0), 'C');
}

// ---- Files ------------------------------------------------------------------

TEST(Files, CreateWriteSeekReadClose)
{
    TempDir dir;
    std::string path = dir.file("f.dat");
    HFILE hf = _lcreat(path.c_str(), ATTR_NORMAL);
    ASSERT_NE(hf, HFILE_ERROR);
    EXPECT_EQ(_lwrite(hf, "hello world", 11), 11u);
    EXPECT_EQ(_llseek(hf, 5, FILE_BEGIN), 5);
    EXPECT_EQ(_lwrite(hf, "", 0), 0u);  // sets the end here
    EXPECT_EQ(_llseek(hf, 0, FILE_END), 5);
    EXPECT_EQ(_llseek(hf, -2, FILE_CURRENT), 3);
    char buf[16] = {};
    EXPECT_EQ(_lread(hf, buf, sizeof buf), 2u);
    EXPECT_STREQ(buf, "lo");
    EXPECT_EQ(_lclose(hf), 0);
    EXPECT_EQ(read_file(path), "hello");

    hf = _lopen(path.c_str(), OF_READ);
    ASSERT_NE(hf, HFILE_ERROR);
    EXPECT_EQ(_lwrite(hf, "x", 1), static_cast<UINT>(HFILE_ERROR));  // opened for reading
    EXPECT_EQ(_lread(hf, buf, 3), 3u);
    EXPECT_EQ(_lclose(hf), 0);

    hf = _lopen(path.c_str(), OF_WRITE | OF_SHARE_DENY_NONE);
    ASSERT_NE(hf, HFILE_ERROR);
    EXPECT_EQ(_lwrite(hf, "J", 1), 1u);
    EXPECT_EQ(_lclose(hf), 0);
    EXPECT_EQ(read_file(path), "Jello");
}

TEST(Files, BadHandlesAndNames)
{
    char buf[4];
    for (HFILE bad : {HFILE_ERROR, 0, 1, 4, 5, 99999}) {
        EXPECT_EQ(_lread(bad, buf, 4), static_cast<UINT>(HFILE_ERROR)) << bad;
        EXPECT_EQ(_lwrite(bad, buf, 4), static_cast<UINT>(HFILE_ERROR)) << bad;
        EXPECT_EQ(_llseek(bad, 0, FILE_BEGIN), HFILE_ERROR) << bad;
        EXPECT_EQ(_lclose(bad), HFILE_ERROR) << bad;
    }
    TempDir dir;
    HFILE hf = _lcreat(dir.file("x").c_str(), ATTR_NORMAL);
    ASSERT_NE(hf, HFILE_ERROR);
    EXPECT_EQ(_llseek(hf, 0, 7), HFILE_ERROR);  // no such origin
    EXPECT_EQ(_lclose(hf), 0);
    EXPECT_EQ(_lclose(hf), HFILE_ERROR);  // closed twice
    EXPECT_EQ(_lopen(dir.file("missing").c_str(), OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lopen(dir.file("x").c_str(), 3), HFILE_ERROR);
    EXPECT_EQ(_lopen(nullptr, OF_READ), HFILE_ERROR);
}

TEST(Files, OpenFileModes)
{
    TempDir dir;  // also the Windows directory
    OFSTRUCT of;
    std::string path = dir.file("data.txt");

    EXPECT_EQ(OpenFile(path.c_str(), &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, DOS_ERROR_FILE_NOT_FOUND);

    HFILE hf = OpenFile(path.c_str(), &of, OF_CREATE | OF_WRITE);
    ASSERT_NE(hf, HFILE_ERROR);
    EXPECT_EQ(std::string(of.szPathName), path);
    EXPECT_EQ(of.cBytes, sizeof(OFSTRUCT));
    EXPECT_EQ(_lwrite(hf, "abc", 3), 3u);
    _lclose(hf);

    EXPECT_NE(OpenFile(path.c_str(), &of, OF_EXIST), HFILE_ERROR);
    hf = OpenFile(nullptr, &of, OF_REOPEN | OF_READ);
    ASSERT_NE(hf, HFILE_ERROR);
    char buf[8] = {};
    EXPECT_EQ(_lread(hf, buf, 8), 3u);
    _lclose(hf);

    // A bare name is found in the Windows directory.
    OFSTRUCT found;
    EXPECT_EQ(OpenFile("data.txt", &found, OF_PARSE), 0);
    EXPECT_NE(OpenFile("data.txt", &found, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(std::string(found.szPathName), path);

    EXPECT_NE(OpenFile(path.c_str(), &of, OF_DELETE), HFILE_ERROR);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(OpenFile(path.c_str(), &of, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, DOS_ERROR_FILE_NOT_FOUND);

    std::string longname = "/" + std::string(OFS_MAXPATHNAME, 'n');
    EXPECT_EQ(OpenFile(longname.c_str(), &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, DOS_ERROR_FILENAME_TOO_LONG);
    EXPECT_EQ(OpenFile(path.c_str(), nullptr, OF_READ), HFILE_ERROR);
}

}  // namespace
