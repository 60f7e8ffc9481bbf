// Running the real program as a user would: started offscreen (or on a real
// X server) with a Windows directory of the test's own, driven from outside
// through the layer's cross-process calls, stopped, and its settings file
// read back.
#pragma once

#include "windows.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// How long a step may take before the test gives up on it.
const int STEP_MS = 10000;

// The build's program directory (bin/) and the first-run settings file.
std::string bin_dir();
std::string first_run_ini();

// A profile file read as text, sections and keys in file order.
struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};

class Ini {
public:
    static Ini load(const std::string &path);
    // Case-insensitive, as profile files are; fallback when absent.
    std::string get(const std::string &section, const std::string &key, const std::string &fallback = "") const;
    bool has(const std::string &section, const std::string &key) const;
    bool has_section(const std::string &section) const;
    // The keys of a section in file order (empty when there is none).
    std::vector<std::string> keys(const std::string &section) const;
    std::vector<std::string> section_names() const;

private:
    const IniSection *find(const std::string &section) const;
    std::vector<IniSection> sections_;
};

// Writes one key the way the program's own profile calls do.
void ini_set(const std::string &path, const std::string &section, const std::string &key, const std::string &value);

// The first-run settings file copied to path, with changes (section, key,
// value; an empty value deletes nothing, it is written empty).
struct IniChange {
    std::string section, key, value;
};
void write_settings(const std::string &path, const std::vector<IniChange> &changes = {});

// True when every name in expected appears in keys in that order (other
// keys may stand between them); otherwise what is out of order in *why.
bool in_order(const std::vector<std::string> &keys, const std::vector<std::string> &expected, std::string *why);

// A top-level window of another process.
struct Found {
    HWND hwnd = nullptr;
    pid_t pid = 0;
    std::string class_name, title;
};
std::vector<Found> windows();

// Runs this process's own waiting messages once it owns the clipboard: a
// program that pastes asks the owner for the text.
void pump();

// Waits for a condition with a deadline, looking every few milliseconds.
template <typename F> bool wait_until(F condition, int ms = STEP_MS)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        pump();
        struct timespec ts = {0, 5 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    return condition();
}

// One running copy of the program. Its process group is killed when the
// record goes away, so a failing test leaves nothing running.
class Plovan {
public:
    Plovan() = default;
    Plovan(const Plovan &) = delete;
    Plovan &operator=(const Plovan &) = delete;
    ~Plovan();

    // Starts bin/plovan with these arguments; its output goes to a log file
    // beside the settings. False when it could not be started.
    bool start(const std::vector<std::string> &args = {});
    // The same with another copy of the program file.
    bool start_program(const std::string &path, const std::vector<std::string> &args = {});
    // Takes a copy that another process started (it is not this process's
    // child: its end is seen, not waited for); killed with the record too.
    void attach(pid_t pid);
    pid_t pid() const { return pid_; }
    bool running();
    // Exit status once it ended (waits up to ms); -1 while it still runs,
    // 128 + signal when a signal ended it.
    int wait_exit(int ms = STEP_MS);
    // What the program wrote to stdout and stderr.
    std::string log() const;

    // The main window (class PlovanClass) once it is listed; NULL on timeout.
    HWND main(int ms = STEP_MS);
    // A top-level window of this copy by class, and title when not empty.
    HWND wait_window(const std::string &class_name, const std::string &title = "", int ms = STEP_MS);
    // Whether such a window is there now.
    HWND window(const std::string &class_name, const std::string &title = "");
    // Waits until no window of that class is left.
    bool wait_gone(const std::string &class_name, int ms = STEP_MS);
    // Waits until this window is destroyed.
    bool wait_until_gone(HWND hwnd, int ms = STEP_MS);

    bool post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    // SendMessage; delivered is FALSE when it did not arrive.
    LRESULT send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool *delivered = nullptr);
    bool command(int id); // posted WM_COMMAND to the main window
    std::string text(HWND hwnd, int id = -1, bool *ok = nullptr);
    bool set_text(HWND hwnd, int id, const std::string &text);
    bool click(HWND hwnd, int id);
    HWND control(HWND dialog, int id);
    bool shot(HWND hwnd, const std::string &png);
    // Characters (caret notation: ^M is CR) to the focus window.
    bool type(const std::string &caret_text);
    bool key(UINT vk);
    // Round trips through the message loop until what was posted before
    // has run.
    bool settle(HWND hwnd);
    // The same while this process goes on running its own messages, for
    // work that asks this process back (a paste of the clipboard it owns).
    bool settle_pumping(HWND hwnd);

    // Ends it as the user would with the window's close box, answering
    // "yes" when asked whether to close a connection, and waits; the exit
    // status, -1 when it still runs.
    int quit(int ms = STEP_MS);
    // SIGKILL to the whole group.
    void kill_all();

private:
    pid_t pid_ = -1;
    bool child_ = true;
    int status_ = -1;
    std::string log_;
};

// The message a message box shows (its static control 0xFFFF, as in
// Windows); "" for another window.
std::string dialog_texts(Plovan &p, HWND dialog);

// Saves the window as test_png_path(name) for a person to look at; true
// when a picture was written.
bool test_png_saved(Plovan &p, HWND hwnd, const std::string &name);

// A picture's pixels as 0xRRGGBB, row by row; false when it cannot be read.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
bool read_png(const std::string &path, Picture *out);

// A string of the English library by number ("" when it has none).
std::string lang_string(int id);

// A TCP listener on 127.0.0.1 at a port of four digits, as a command line
// "host:port" needs (longer ports are not split off the host).
class Listener {
public:
    Listener();
    ~Listener();
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;
    bool ok() const { return fd_ >= 0; }
    int port() const { return port_; }
    // Waits for a client; true when one connected.
    bool accept_one(int ms = STEP_MS);
    // Writes to the last client that connected; true when all went out.
    bool send_to_client(const std::string &bytes);

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> clients_;
};

// The clipboard's text as CF_TEXT, and setting it (the calling process
// owns it until another copies). Shared across processes only on a real X
// server.
std::string clipboard_text();
bool set_clipboard_text(const std::string &text);

// Everything the window shows, selected with the mouse from the top-left
// cell to the last one and copied (command 11001); "" when nothing came.
std::string copy_screen(Plovan &p, HWND window);

} // namespace e2e
