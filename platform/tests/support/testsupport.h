// Helpers shared by the layer's tests.
#pragma once

#include <string>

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
