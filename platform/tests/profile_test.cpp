#include "windows.h"

#include "../win/kernel/profile_store.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// ---- The table of cases in data/profile_cases.txt -------------------------

constexpr char kCasesFile[] = TEST_DATA_DIR "/profile_cases.txt";
constexpr char kCaseIni[] = "test.ini";
constexpr int kGuardBytes = 8;

struct Arg {
    bool null = false;
    std::string text;
    const char *c() const { return null ? nullptr : text.c_str(); }
};

// "@LONGn" stands for n digits 0123456789 0123...
std::string expand(const std::string &s)
{
    if (s.rfind("@LONG", 0) != 0)
        return s;
    size_t n = std::stoul(s.substr(5));
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += static_cast<char>('0' + i % 10);
    return out;
}

std::string unescape(const std::string &s, bool *line_end)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char e = s[++i];
        switch (e) {
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '0':
            out += '\0';
            break;
        case '"':
            out += '"';
            break;
        case 'x':
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
            break;
        case '!':
            if (line_end)
                *line_end = false;
            break;
        default:
            out += e;
            break;
        }
    }
    return out;
}

// Splits a call line into words: "quoted strings", NULL, bare words.
std::vector<Arg> words(const std::string &line)
{
    std::vector<Arg> out;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        Arg a;
        if (line[i] == '"') {
            size_t j = i + 1;
            while (j < line.size() && line[j] != '"')
                j += line[j] == '\\' ? 2 : 1;
            a.text = expand(unescape(line.substr(i + 1, j - i - 1), nullptr));
            i = j + 1;
        } else {
            size_t j = line.find(' ', i);
            if (j == std::string::npos)
                j = line.size();
            a.text = line.substr(i, j - i);
            a.null = a.text == "NULL";
            i = j;
        }
        out.push_back(a);
    }
    return out;
}

std::string file_line(const std::string &raw)
{
    bool line_end = true;
    std::string text = unescape(raw.substr(1), &line_end);
    // Expand a long value written as k=@LONGn.
    size_t at = text.find("@LONG");
    if (at != std::string::npos)
        text = text.substr(0, at) + expand(text.substr(at));
    return line_end ? text + "\n" : text;
}

bool file_exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class CaseRunner {
public:
    void run(const std::vector<std::string> &lines)
    {
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string &l = lines[i];
            int line_no = static_cast<int>(i + 1);
            if (l.rfind("case: ", 0) == 0) {
                finish();
                begin(l.substr(6), line_no);
            } else if (!l.empty() && l[0] == '|') {
                (in_after_ ? after_ : before_) += file_line(l);
            } else if (l == "nofile") {
                no_file_ = true;
            } else if (l.rfind("after:", 0) == 0) {
                start_after(l.substr(6), line_no);
            } else if (l.rfind("=> ", 0) == 0) {
                check(l.substr(3), line_no);
            } else if (!l.empty() && l[0] != '#') {
                pending_ = words(l);
                pending_line_ = line_no;
            }
        }
        finish();
    }

private:
    void begin(const std::string &name, int line)
    {
        name_ = name;
        case_line_ = line;
        dir_.emplace();
        before_.clear();
        after_.clear();
        written_ = false;
        no_file_ = in_after_ = false;
        after_mode_.clear();
    }

    void ensure_written()
    {
        if (written_)
            return;
        written_ = true;
        if (!no_file_)
            write_file(dir_->file(kCaseIni), before_);
    }

    void start_after(const std::string &rest, int line)
    {
        ensure_written();
        in_after_ = true;
        after_mode_ = rest.empty() ? "content" : rest.substr(1);
        after_line_ = line;
    }

    void check(const std::string &expect, int line)
    {
        ensure_written();
        std::vector<Arg> e = words(expect);
        const std::vector<Arg> &c = pending_;
        std::string where = std::string(kCasesFile) + ":" + std::to_string(line) + " (" + name_ + ")";
        if (c.empty() || e.empty()) {
            ADD_FAILURE_AT(kCasesFile, line) << "malformed case " << where;
            return;
        }
        if (c[0].text == "get" && c.size() == 5) {
            int size = std::stoi(c[4].text);
            std::vector<char> buf(static_cast<size_t>(size) + kGuardBytes, '#');
            int got = GetPrivateProfileString(c[1].c(), c[2].c(), c[3].c(), buf.data(), size, kCaseIni);
            // The buffer must start with the bytes given and, unless they end
            // in a zero themselves (lists), the terminating zero.
            std::string want = e.size() > 1 ? e[1].text : std::string();
            if (want.empty() || want.back() != '\0')
                want += '\0';
            std::string have(buf.data(), std::min(want.size(), buf.size()));
            if (got != std::stoi(e[0].text) || have != want)
                ADD_FAILURE_AT(kCasesFile, line) << where << ": got " << got << " " << testing::PrintToString(have)
                                                 << ", want " << e[0].text << " " << testing::PrintToString(want);
            for (size_t i = static_cast<size_t>(size); i < buf.size(); ++i)
                if (buf[i] != '#') {
                    ADD_FAILURE_AT(kCasesFile, line) << where << ": wrote past the buffer";
                    break;
                }
        } else if (c[0].text == "int" && c.size() == 4) {
            UINT got = GetPrivateProfileInt(c[1].c(), c[2].c(), std::stoi(c[3].text), kCaseIni);
            if (got != static_cast<UINT>(std::stoul(e[0].text)))
                ADD_FAILURE_AT(kCasesFile, line) << where << ": got " << got << ", want " << e[0].text;
        } else if (c[0].text == "write" && c.size() == 4) {
            BOOL got = WritePrivateProfileString(c[1].c(), c[2].c(), c[3].c(), kCaseIni);
            if ((got ? "TRUE" : "FALSE") != e[0].text)
                ADD_FAILURE_AT(kCasesFile, line) << where << ": got " << got << ", want " << e[0].text;
        } else {
            ADD_FAILURE_AT(kCasesFile, pending_line_) << "unknown call " << where;
        }
    }

    void finish()
    {
        if (!dir_)
            return;
        ensure_written();
        std::string path = dir_->file(kCaseIni);
        std::string where = name_;
        if (after_mode_ == "unchanged") {
            if ((no_file_ ? std::string() : before_) != (file_exists(path) ? read_file(path) : std::string()))
                ADD_FAILURE_AT(kCasesFile, after_line_) << where << ": the file changed: " << read_file(path);
        } else if (after_mode_ == "nofile") {
            if (file_exists(path))
                ADD_FAILURE_AT(kCasesFile, after_line_) << where << ": the file was made: " << read_file(path);
        } else if (after_mode_ == "content") {
            std::string have = read_file(path);
            if (have != after_)
                ADD_FAILURE_AT(kCasesFile, after_line_) << where << ": file is\n"
                                                        << testing::PrintToString(have) << "\nwant\n"
                                                        << testing::PrintToString(after_);
        }
        // No temporary files may be left behind.
        if (DIR *d = opendir(dir_->path().c_str())) {
            while (dirent *ent = readdir(d))
                if (std::string(ent->d_name).rfind(".test.ini.", 0) == 0)
                    ADD_FAILURE_AT(kCasesFile, case_line_) << where << ": left " << ent->d_name;
            closedir(d);
        }
        dir_.reset();
    }

    std::optional<TempDir> dir_;
    std::string name_, before_, after_, after_mode_;
    int case_line_ = 0, after_line_ = 0, pending_line_ = 0;
    bool written_ = false, no_file_ = false, in_after_ = false;
    std::vector<Arg> pending_;
};

TEST(ProfileCases, Table)
{
    std::ifstream in(kCasesFile, std::ios::binary);
    ASSERT_TRUE(in) << kCasesFile;
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    CaseRunner().run(lines);
}

// ---- Atomic writes ---------------------------------------------------------

const char kOld[] = "[S]\nk=old\n";

TEST(ProfileAtomic, FullDiskKeepsTheOldFile)
{
    TempDir dir;
    std::string path = dir.file("a.ini");
    write_file(path, kOld);
    // A file-size limit makes write() fail as a full disk would.
    std::string big(8192, 'x');
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    small.rlim_cur = 1024;
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    BOOL ok = WritePrivateProfileString("S", "k", big.c_str(), path.c_str());
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(ok);
    EXPECT_EQ(read_file(path), kOld);
    char buf[16];
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", buf, sizeof buf, path.c_str()), 3);
    EXPECT_STREQ(buf, "old");
    // Nothing left lying around, and the next write works.
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "new", path.c_str()));
    EXPECT_EQ(read_file(path), "[S]\nk=new\n");
}

TEST(ProfileAtomic, CrashBeforeTheRenameLeavesTheOldFile)
{
    TempDir dir;
    std::string path = dir.file("a.ini");
    write_file(path, kOld);
    constexpr int kCrashed = 77;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        LayerProfileTestHook([](const char *stage) {
            if (std::string(stage) == "temp-written")
                _exit(kCrashed);
        });
        WritePrivateProfileString("S", "k", "new", path.c_str());
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), kCrashed);

    EXPECT_EQ(read_file(path), kOld);
    char buf[16];
    GetPrivateProfileString("S", "k", "", buf, sizeof buf, path.c_str());
    EXPECT_STREQ(buf, "old");
    EXPECT_TRUE(WritePrivateProfileString("S", "k2", "v", path.c_str()));
    EXPECT_EQ(read_file(path), "[S]\nk=old\nk2=v\n");
}

// Root passes every permission check, so as root the write is made by a
// child running as user nobody, owning the given paths. Returns the write's
// result, or -1 when the child could not run.
static int write_unprivileged(const std::vector<std::string> &paths, const char *key,
                              const std::string &file)
{
    if (geteuid() != 0)
        return WritePrivateProfileString("S", key, "new", file.c_str()) ? 1 : 0;
    constexpr uid_t kNobody = 65534;
    for (const std::string &p : paths)
        if (chown(p.c_str(), kNobody, kNobody) != 0)
            return -1;
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(2);
        _exit(WritePrivateProfileString("S", key, "new", file.c_str()) ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return -1;
    return WEXITSTATUS(status);
}

TEST(ProfileAtomic, UnwritableDirectoryFailsAndKeepsTheFile)
{
    TempDir dir;
    std::string sub = dir.file("ro");
    mkdir(sub.c_str(), 0755);
    std::string path = sub + "/a.ini";
    write_file(path, kOld);
    chmod(sub.c_str(), 0555);
    EXPECT_EQ(write_unprivileged({dir.path(), sub, path}, "k", path), 0);
    chmod(sub.c_str(), 0755);
    EXPECT_EQ(read_file(path), kOld);
}

TEST(ProfileAtomic, UnreadableFileIsNotReplaced)
{
    TempDir dir;
    std::string path = dir.file("a.ini");
    write_file(path, kOld);
    chmod(path.c_str(), 0200);
    EXPECT_EQ(write_unprivileged({dir.path(), path}, "other", path), 0);
    chmod(path.c_str(), 0600);
    EXPECT_EQ(read_file(path), kOld);
}

TEST(ProfileAtomic, PermissionBitsAndSymbolicLinksAreKept)
{
    TempDir dir;
    std::string target = dir.file("real.ini");
    std::string link = dir.file("link.ini");
    write_file(target, kOld);
    chmod(target.c_str(), 0640);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    EXPECT_TRUE(WritePrivateProfileString("S", "k", "new", link.c_str()));
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read_file(target), "[S]\nk=new\n");

    // A new file gets the usual mode: 0666 less the umask.
    mode_t mask = umask(022);
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", dir.file("fresh.ini").c_str()));
    umask(mask);
    ASSERT_EQ(stat(dir.file("fresh.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// ---- Several processes on one file -----------------------------------------

void in_child(const std::function<void()> &body)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::string get(const std::string &path, const char *section, const char *key)
{
    char buf[256];
    GetPrivateProfileString(section, key, "<none>", buf, sizeof buf, path.c_str());
    return buf;
}

TEST(ProfileShared, ChangesOfAnotherWriterAreSeen)
{
    TempDir dir;
    std::string path = dir.file("shared.ini");
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "1", path.c_str()));
    EXPECT_EQ(get(path, "S", "k"), "1");

    // Same size, within the same second: only the content tells.
    in_child([&] { WritePrivateProfileString("S", "k", "2", path.c_str()); });
    EXPECT_EQ(get(path, "S", "k"), "2");
    in_child([&] { WritePrivateProfileString("S", "k", "3", path.c_str()); });
    EXPECT_EQ(get(path, "S", "k"), "3");

    // A write of ours after another process's must keep its keys.
    in_child([&] { WritePrivateProfileString("S", "theirs", "x", path.c_str()); });
    EXPECT_TRUE(WritePrivateProfileString("S", "ours", "y", path.c_str()));
    EXPECT_EQ(read_file(path), "[S]\nk=3\ntheirs=x\nours=y\n");

    // An editor that rewrites the file in place with its old time stamps.
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    std::string edited = read_file(path);
    edited.replace(edited.find("k=3"), 3, "k=9");
    write_file(path, edited);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    EXPECT_EQ(get(path, "S", "k"), "9");

    // Deleted behind our back: defaults again.
    unlink(path.c_str());
    EXPECT_EQ(get(path, "S", "k"), "<none>");
}

TEST(ProfileShared, ConcurrentWritersLoseNothing)
{
    TempDir dir;
    std::string path = dir.file("shared.ini");
    constexpr int kKeys = 40;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    auto write_keys = [&](const char *who) {
        for (int i = 0; i < kKeys; ++i) {
            std::string key = std::string(who) + std::to_string(i);
            if (!WritePrivateProfileString("S", key.c_str(), "v", path.c_str()))
                return false;
        }
        return true;
    };
    if (pid == 0)
        _exit(write_keys("child") ? 0 : 1);
    EXPECT_TRUE(write_keys("parent"));
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int i = 0; i < kKeys; ++i) {
        EXPECT_EQ(get(path, "S", ("parent" + std::to_string(i)).c_str()), "v") << i;
        EXPECT_EQ(get(path, "S", ("child" + std::to_string(i)).c_str()), "v") << i;
    }
}

// ---- Large files, paths, win.ini, the flush call ------------------------------

TEST(ProfileLarge, ManySectionsAndAnEditInTheMiddle)
{
    TempDir dir;
    std::string path = dir.file("big.ini");
    constexpr int kSections = 3000, kKeysEach = 20;
    std::string content;
    for (int s = 0; s < kSections; ++s) {
        content += "[Entry " + std::to_string(s) + "]\n";
        for (int k = 0; k < kKeysEach; ++k)
            content += "Key" + std::to_string(k) + "=" + std::to_string(s * 100 + k) + "\n";
    }
    write_file(path, content);
    EXPECT_EQ(get(path, "entry 2999", "key19"), "299919");
    EXPECT_EQ(get(path, "Entry 0", "Key0"), "0");

    ASSERT_TRUE(WritePrivateProfileString("Entry 1500", "Key7", "changed", path.c_str()));
    std::string want = content;
    std::string old_line = "[Entry 1500]\n";
    size_t at = want.find("Key7=150007\n", want.find(old_line));
    want.replace(at, strlen("Key7=150007"), "Key7=changed");
    EXPECT_EQ(read_file(path), want);
    EXPECT_EQ(get(path, "Entry 1500", "Key7"), "changed");

    char list[64];
    EXPECT_EQ(GetPrivateProfileString(NULL, NULL, "", list, sizeof list, path.c_str()), 62);
    EXPECT_STREQ(list, "Entry 0");
}

TEST(ProfilePaths, BareNamesLiveInTheWindowsDirectoryWhichIsMadeWhenNeeded)
{
    TempDir dir;
    std::string windir = dir.file("not/yet/there");
    setenv("PLOVAN_WINDIR", windir.c_str(), 1);
    char buf[32];
    EXPECT_EQ(GetProfileString("windows", "device", ",,,", buf, sizeof buf), 3);
    EXPECT_TRUE(WriteProfileString("windows", "device", "PDF,pdf,FILE:"));
    EXPECT_EQ(read_file(windir + "/win.ini"), "[windows]\ndevice=PDF,pdf,FILE:\n");
    EXPECT_EQ(GetProfileInt("windows", "missing", 5), 5u);
    EXPECT_TRUE(WritePrivateProfileString("TERM", "k", "v", "plovan.ini"));
    EXPECT_EQ(read_file(windir + "/plovan.ini"), "[TERM]\nk=v\n");
    struct stat st;
    ASSERT_EQ(stat(windir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A relative path with a "/" is taken from the current directory.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    mkdir("sub", 0755);
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "rel", "sub/r.ini"));
    EXPECT_EQ(chdir(cwd), 0);
    EXPECT_EQ(read_file(dir.file("sub/r.ini")), "[S]\nk=rel\n");
}

TEST(ProfilePaths, ManyFilesAtOnce)
{
    // More files than the cache holds: each keeps its own content.
    TempDir dir;
    constexpr int kFiles = 40;
    for (int i = 0; i < kFiles; ++i)
        ASSERT_TRUE(WritePrivateProfileString("S", "n", std::to_string(i).c_str(), dir.file("f" + std::to_string(i)).c_str()));
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < kFiles; ++i)
            EXPECT_EQ(get(dir.file("f" + std::to_string(i)), "S", "n"), std::to_string(i));
}

TEST(ProfileFlush, FlushSucceedsAndRereads)
{
    TempDir dir;
    std::string path = dir.file("f.ini");
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "1", path.c_str()));
    EXPECT_TRUE(WritePrivateProfileString(NULL, NULL, NULL, path.c_str()));
    write_file(path, "[S]\nk=other\n");
    EXPECT_EQ(get(path, "S", "k"), "other");
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", nullptr, 10, path.c_str()), 0);
    char b[4] = "abc";
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", b, 0, path.c_str()), 0);
    EXPECT_STREQ(b, "abc");
}

}  // namespace
