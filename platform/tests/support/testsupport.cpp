#include "testsupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <climits>

extern char **environ;

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "plovan-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    if (const char *old = getenv("PLOVAN_WINDIR")) {
        had_windir_ = true;
        old_windir_ = old;
    }
    setenv("PLOVAN_WINDIR", path_.c_str(), 1);
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (had_windir_)
        setenv("PLOVAN_WINDIR", old_windir_.c_str(), 1);
    else
        unsetenv("PLOVAN_WINDIR");
}

std::string test_png_path(const std::string &name)
{
    const char *dir = getenv("PLOVAN_TEST_PNG");
    std::filesystem::path p = dir ? dir : "test-png";
    std::filesystem::create_directories(p);
    return (p / name).string();
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string program_dir()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p(buf, n > 0 ? size_t(n) : 0);
    return p.substr(0, p.rfind('/'));
}

namespace {

std::string &runtime_dir()
{
    static std::string dir;
    return dir;
}

} // namespace

void PrivateRuntimeDir::SetUp()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix_ + "-XXXXXX")).string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    runtime_dir() = tmpl;
    setenv("XDG_RUNTIME_DIR", tmpl.c_str(), 1);
}

void PrivateRuntimeDir::TearDown()
{
    std::error_code ec;
    std::filesystem::remove_all(runtime_dir(), ec);
}

const std::string &PrivateRuntimeDir::path() { return runtime_dir(); }

pid_t spawn_program(const std::string &path, const std::vector<std::string> &args, const std::string &out,
                    const std::string &err, const std::string &cwd)
{
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> p;
    for (std::string &a : argv)
        p.push_back(a.data());
    p.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!out.empty())
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!err.empty())
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &fa, nullptr, p.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}
