// Helpers shared by the layer's tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// A fresh directory for one test, removed with everything in it at the end.
// It also becomes the Windows directory ($PLOVAN_WINDIR) for the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string old_windir_;
    bool had_windir_ = false;
};

// Where tests put the pictures they save for a person to look at
// (created on demand; $PLOVAN_TEST_PNG or ./test-png below the build).
std::string test_png_path(const std::string &name);

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &content);

// The directory of the test program, where the helper programs and fixture
// libraries are built.
std::string program_dir();

// Starts a program with these arguments (no shell) without waiting for it;
// standard output and error go to the files named (empty: inherited), in
// directory cwd when given. Returns its pid, or -1.
pid_t spawn_program(const std::string &path, const std::vector<std::string> &args,
                    const std::string &out = "/dev/null", const std::string &err = "",
                    const std::string &cwd = "");

// Waits up to ms milliseconds for the condition to hold, looking every 20 ms.
template <typename F> bool eventually(F condition, int ms = 10000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// A socket folder ($XDG_RUNTIME_DIR) of one test program's own, so that the
// windows of other tests running at the same time are not seen; the programs
// it starts inherit it. Register it with ::testing::AddGlobalTestEnvironment.
class PrivateRuntimeDir : public ::testing::Environment {
public:
    explicit PrivateRuntimeDir(std::string prefix) : prefix_(std::move(prefix)) {}
    void SetUp() override;
    void TearDown() override;
    static const std::string &path(); // empty until set up

private:
    std::string prefix_;
};
