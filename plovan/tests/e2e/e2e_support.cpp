// The harness: spawning the program in a process group of its own, finding
// its windows and driving them through the layer's endpoint.
#include "e2e_support.h"

#include "english_support.h"
#include "testsupport.h"
#include "remote.h"
#include "remote_endpoint.h"
#include "wctl.h"

#include <arpa/inet.h>
#include <png.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>

// execve() hands this environment to the program, so a PLOVAN_WINDIR set with setenv() before the
// start reaches it.
extern char **environ;

namespace e2e {

namespace {

// How long kill_all() waits after SIGTERM before it turns to SIGKILL.
const int TERM_GRACE_MS = 1500;
const int STR_CAPTION = 3016; // the caption of the program's message boxes
const int LOG_NAME_MAX = 64;

// CR counts as blank, so files with CR LF line ends read the same as those with LF alone. " Key
// \r" gives "Key"; a string of blanks gives an empty one, as b is then npos.
std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool same(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

pid_t owner_of(HWND hwnd) { return pid_t(LayerWindowProcess(hwnd)); }

// Takes the request by value, so the window can be filled in without changing the caller's copy.
// True needs both a completed call and STATUS_OK from the other side; after false the reply's
// contents mean nothing.
bool ask(remote::Request q, HWND hwnd, remote::Reply *p)
{
    q.hwnd = (uintptr_t)hwnd;
    return remote::call(owner_of(hwnd), q, p) && p->status == remote::STATUS_OK;
}

} // namespace

std::string bin_dir() { return PLOVAN_E2E_BIN_DIR; }
std::string first_run_ini() { return PLOVAN_E2E_FIRST_RUN_INI; }

// ---- settings files ----

Ini Ini::load(const std::string &path)
{
    Ini ini;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == ';')
            continue;
        if (t[0] == '[') {
            // The last bracket closes the name, so "[a]b]" is the section "a]b": close is 4 and
            // three characters are taken. Without a closing bracket the rest of the line is the
            // name.
            size_t close = t.rfind(']');
            ini.sections_.push_back({t.substr(1, close == std::string::npos ? std::string::npos : close - 1), {}});
            continue;
        }
        size_t eq = t.find('=');
        // A line without "=" and a key that stands before the first section are left out.
        if (eq == std::string::npos || ini.sections_.empty())
            continue;
        // Split at the first "=" only. "ModemSetup=ATE1V1X6Q0S0=0S7=255S11=55" keeps everything
        // after ModemSetup= as its value. Keys are stored in file order, repeated ones included.
        ini.sections_.back().keys.emplace_back(trim(t.substr(0, eq)), trim(t.substr(eq + 1)));
    }
    return ini;
}

// Names are compared without regard to case, and the first of several equal sections wins. The
// pointer leads into sections_, so it is good only as long as this Ini is.
const IniSection *Ini::find(const std::string &section) const
{
    for (const IniSection &s : sections_)
        if (same(s.name, section))
            return &s;
    return nullptr;
}

// The fallback is for a missing section or key. A key that is there with nothing after the "="
// gives an empty string.
std::string Ini::get(const std::string &section, const std::string &key, const std::string &fallback) const
{
    if (const IniSection *s = find(section))
        for (const auto &kv : s->keys)
            if (same(kv.first, key))
                return kv.second;
    return fallback;
}

// Tells a key with an empty value, which counts as present, from one that is not in the file.
bool Ini::has(const std::string &section, const std::string &key) const
{
    if (const IniSection *s = find(section))
        for (const auto &kv : s->keys)
            if (same(kv.first, key))
                return true;
    return false;
}

bool Ini::has_section(const std::string &section) const { return find(section) != nullptr; }

// Gives the names in the order of the file, which is what in_order() needs to check the order of
// writing.
std::vector<std::string> Ini::keys(const std::string &section) const
{
    std::vector<std::string> out;
    if (const IniSection *s = find(section))
        for (const auto &kv : s->keys)
            out.push_back(kv.first);
    return out;
}

std::vector<std::string> Ini::section_names() const
{
    std::vector<std::string> out;
    for (const IniSection &s : sections_)
        out.push_back(s.name);
    return out;
}

void ini_set(const std::string &path, const std::string &section, const std::string &key, const std::string &value)
{
    WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), path.c_str());
    // With all three names null this is the Windows way to flush a cached settings file, so that
    // the change is on disk before another process reads it.
    WritePrivateProfileString(nullptr, nullptr, nullptr, path.c_str());
}

void write_settings(const std::string &path, const std::vector<IniChange> &changes)
{
    std::ifstream in(first_run_ini(), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before ini_set() works on it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << all.str();
    // Applied in turn, so the later of two changes to the same key stands.
    for (const IniChange &c : changes)
        ini_set(path, c.section, c.key, c.value);
}

// Checks that expected is found in keys in the same order, with other keys allowed between. For
// keys A X B, the list A B passes: A moves at to 1, X is skipped, B is at 2. The list B A fails:
// after B at is 3, and A is found only earlier, so it "is out of order". why is written only on
// failure and must not be null.
bool in_order(const std::vector<std::string> &keys, const std::vector<std::string> &expected, std::string *why)
{
    size_t at = 0;
    for (const std::string &want : expected) {
        size_t i = at;
        while (i < keys.size() && !same(keys[i], want))
            ++i;
        if (i == keys.size()) {
            bool anywhere = false;
            for (const std::string &k : keys)
                anywhere = anywhere || same(k, want);
            *why = want + (anywhere ? " is out of order" : " is missing");
            return false;
        }
        at = i + 1;
    }
    return true;
}

// ---- windows of other processes ----

std::vector<Found> windows()
{
    // The list is as of this moment. A window in it may be gone by the time the caller uses it, so
    // callers ask again instead of keeping it.
    std::vector<Found> out;
    for (const RemoteWindow &w : remote_windows())
        out.push_back({w.hwnd, pid_t((uintptr_t)w.task), w.class_name, w.title});
    return out;
}

// ---- the running copy ----

Plovan::~Plovan() { kill_all(); }

bool Plovan::start(const std::vector<std::string> &args) { return start_program(bin_dir() + "/plovan", args); }

// True means that the process was created, not that the program came up: if execve() fails, the
// child ends with status 127, which wait_exit() reports. Output goes to a log file in
// PLOVAN_WINDIR, or in /tmp if that is not set.
bool Plovan::start_program(const std::string &path, const std::vector<std::string> &args)
{
    const char *windir = getenv("PLOVAN_WINDIR");
    static int started = 0;
    char name[LOG_NAME_MAX];
    // The test's process id and a running number keep the logs apart when several tests, or
    // several copies in one test, write to the same folder.
    snprintf(name, sizeof name, "/plovan-%d-%d.log", int(getpid()), ++started);
    log_ = std::string(windir ? windir : "/tmp") + name;
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    // Built before fork(), since the child may not allocate memory. The pointers lead into argv,
    // so argv must not change any more.
    std::vector<char *> p;
    for (std::string &a : argv)
        p.push_back(a.data());
    p.push_back(nullptr);
    // O_CLOEXEC closes this descriptor at execve(). The copies dup2() makes as 1 and 2 don't
    // inherit the flag, so the program keeps those two.
    int logFd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (logFd < 0)
        return false;
    // Read before fork(). If the test dies before the child has called prctl(), no signal will
    // come; the child then sees another parent than this one and exits.
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL); // the program goes when the test dies
        if (getppid() != parent)
            _exit(127);
        int devnull = ::open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(logFd, 1);
        dup2(logFd, 2);
        execve(p[0], p.data(), environ);
        _exit(127);
    }
    // Done here as well as in the child: whichever runs first, the group exists before kill_all()
    // may signal it.
    if (pid > 0)
        setpgid(pid, pid);
    ::close(logFd);
    pid_ = pid;
    child_ = true;
    // -1 stands for "not known to have ended"; wait_exit() replaces it once.
    status_ = -1;
    return pid > 0;
}

// Takes over a process that this object did not start, after ending the one it had. Such a process
// has no log here, and its exit status can't be collected.
void Plovan::attach(pid_t pid)
{
    kill_all();
    pid_ = pid;
    child_ = false;
    status_ = -1;
    log_.clear();
}

namespace {

// Gone, or a zombie its own parent has not reaped yet.
bool process_ended(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text))
        return true;
    // The program's name stands in brackets and may itself hold spaces or brackets, so the state
    // is looked for after the last one. In "42 (a) b) Z 1" it is the Z, two places on.
    size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z';
}

} // namespace

// Calls wait_exit(), so it also collects the status of a child that has just ended.
bool Plovan::running() { return pid_ > 0 && wait_exit(0) == -1; }

// Gives the exit status, or -1 if the process has not ended within ms. The status is kept, because
// waitpid() hands it out only once; later calls return the stored value.
int Plovan::wait_exit(int ms)
{
    if (status_ >= 0 || pid_ <= 0)
        return status_;
    bool ended = wait_until(
        [&] {
            // waitpid() works only on children of this process, so an attached one is looked up in
            // /proc.
            if (!child_) {
                if (process_ended(pid_))
                    status_ = 0; // its status is its parent's to see
                return status_ >= 0;
            }
            int st = 0;
            pid_t r = waitpid(pid_, &st, WNOHANG);
            // Death by a signal becomes 128 plus its number, as shells do: SIGKILL (9) gives 137.
            if (r == pid_)
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            return r == pid_ || (r < 0 && errno == ECHILD);
        },
        ms);
    return ended ? status_ : -1;
}

std::string Plovan::log() const
{
    std::ifstream in(log_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Looks only among the windows of this process, so a second copy is never driven by mistake. An
// empty title matches any; otherwise the title must be equal, while the class is compared without
// regard to case.
HWND Plovan::window(const std::string &class_name, const std::string &title)
{
    for (const Found &f : windows())
        if (f.pid == pid_ && same(f.class_name, class_name) && (title.empty() || f.title == title))
            return f.hwnd;
    return nullptr;
}

HWND Plovan::wait_window(const std::string &class_name, const std::string &title, int ms)
{
    HWND found = nullptr;
    // Also stops when the program has ended, so a crash at start-up doesn't use up the whole
    // waiting time. The result is then null.
    wait_until([&] { return (found = window(class_name, title)) != nullptr || wait_exit(0) >= 0; }, ms);
    return found;
}

// Waits until this program has no window of the class left, while wait_until_gone() follows one
// given window.
bool Plovan::wait_gone(const std::string &class_name, int ms)
{
    return wait_until([&] { return window(class_name) == nullptr; }, ms);
}

bool Plovan::wait_until_gone(HWND hwnd, int ms)
{
    return wait_until([&] { return !remote_is_window(hwnd); }, ms);
}

HWND Plovan::main(int ms) { return wait_window("PlovanClass", "", ms); }

// Returns without waiting for the message to be handled. True says that it was delivered; settle()
// is what waits for its effect.
bool Plovan::post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    BOOL delivered = FALSE;
    remote_send(hwnd, msg, wp, lp, TRUE, &delivered);
    return delivered;
}

// A result of 0 can be a real answer, so delivered tells whether the message got there at all. It
// may be null.
LRESULT Plovan::send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool *delivered)
{
    BOOL d = FALSE;
    LRESULT r = remote_send(hwnd, msg, wp, lp, FALSE, &d);
    if (delivered)
        *delivered = d;
    return r;
}

// Posted and not sent, so a command that opens a dialog doesn't hold up the test, which can go on
// to wait_window().
bool Plovan::command(int id)
{
    HWND m = window("PlovanClass");
    return m && post(m, WM_COMMAND, WPARAM(id), 0);
}

// A negative id asks for the text of the window itself, any other for that of a control in it.
// Failure gives an empty string too; pass ok where the difference matters.
std::string Plovan::text(HWND hwnd, int id, bool *ok)
{
    remote::Request q;
    q.kind = remote::KIND_GETTEXT;
    q.id = id < 0 ? remote::NO_CONTROL : id;
    remote::Reply p;
    bool got = ask(q, hwnd, &p);
    if (ok)
        *ok = got;
    return got ? p.text : std::string();
}

bool Plovan::set_text(HWND hwnd, int id, const std::string &text)
{
    remote::Request q;
    q.kind = remote::KIND_SETTEXT;
    q.id = id;
    q.text = text;
    remote::Reply p;
    return ask(q, hwnd, &p);
}

bool Plovan::click(HWND hwnd, int id)
{
    remote::Request q;
    q.kind = remote::KIND_CLICK;
    q.id = id;
    remote::Reply p;
    return ask(q, hwnd, &p);
}

HWND Plovan::control(HWND dialog, int id)
{
    remote::Request q;
    q.kind = remote::KIND_INFO;
    q.id = id;
    remote::Reply p;
    if (!ask(q, dialog, &p) || p.windows.empty())
        return nullptr;
    return (HWND)(uintptr_t)p.windows[0].hwnd;
}

bool Plovan::shot(HWND hwnd, const std::string &png)
{
    remote::Request q;
    q.kind = remote::KIND_SHOT;
    q.text = png;
    remote::Reply p;
    return ask(q, hwnd, &p);
}

namespace {

HWND focus_of(pid_t pid, HWND fallback)
{
    remote::Request q;
    q.kind = remote::KIND_FOCUS;
    remote::Reply p;
    // A focus window is accepted only if it belongs to the process asked; with none, or one from
    // elsewhere, the keys go to the fallback.
    if (remote::call(pid, q, &p) && p.result && owner_of((HWND)(uintptr_t)p.result) == pid)
        return (HWND)(uintptr_t)p.result;
    return fallback;
}

} // namespace

// Posts one WM_CHAR for each byte to the window that has the focus, which is looked up once for
// the whole text. False after the first refused message means that the characters before it have
// already gone.
bool Plovan::type(const std::string &caret_text)
{
    std::string bytes, error;
    HWND m = window("PlovanClass");
    if (!m || !wctl::parse_caret(caret_text, &bytes, &error))
        return false;
    HWND to = focus_of(pid_, m);
    // unsigned char keeps bytes from 0x80 up as 128 to 255; a signed char would turn them into
    // negative values.
    for (unsigned char b : bytes)
        if (!post(to, WM_CHAR, b, 1))
            return false;
    return true;
}

// Posts the press and then the release, with no WM_CHAR of its own. If the press is refused, the
// release is not tried.
bool Plovan::key(UINT vk)
{
    HWND m = window("PlovanClass");
    if (!m)
        return false;
    HWND to = focus_of(pid_, m);
    return post(to, WM_KEYDOWN, vk, wctl::key_down_lparam(vk)) && post(to, WM_KEYUP, vk, wctl::key_up_lparam(vk));
}

// A message sent from another process is handled as soon as the loop
// looks, ahead of what waits in the queue (as in Windows): the first round
// trip can overtake posted messages; once it is answered the loop goes on
// with the queue, and the second is answered only after that.
bool Plovan::settle(HWND hwnd)
{
    bool delivered = false;
    send(hwnd, WM_NULL, 0, 0, &delivered);
    // The second round trip is the one that counts, so its outcome is returned. If the first fails
    // there is nobody to ask again.
    if (delivered)
        send(hwnd, WM_NULL, 0, 0, &delivered);
    return delivered;
}

bool Plovan::settle_pumping(HWND hwnd)
{
    // Only the round trip runs on the other thread; this one keeps serving
    // the window system, which the program's read of the clipboard waits for.
    std::future<bool> done = std::async(std::launch::async, [this, hwnd] { return settle(hwnd); });
    while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        pump();
    return done.get();
}

// Closes the main window and answers the confirmation with Yes. Gives the exit status, or -1 if
// the program is still there after ms; it isn't killed here.
int Plovan::quit(int ms)
{
    if (wait_exit(0) >= 0)
        return status_;
    HWND m = window("PlovanClass");
    // With no window to close, all that is left is to see whether the program ends by itself.
    if (!m || !post(m, WM_CLOSE, 0, 0))
        return wait_exit(ms);
    wait_until(
        [&] {
            // Looked for in each round, because the box comes up some time after WM_CLOSE, and
            // only if the program asks.
            if (HWND box = window("#32770", lang_string(STR_CAPTION)))
                click(box, IDYES);
            return wait_exit(0) >= 0;
        },
        ms);
    return status_;
}

// Setting pid_ to -1 at the end makes a second call do nothing, so the destructor can follow
// attach() or an earlier call.
void Plovan::kill_all()
{
    if (pid_ <= 0)
        return;
    // An attached process need not lead a group of its own, so only the process itself is
    // signalled.
    if (!child_) {
        if (wait_exit(0) < 0)
            kill(pid_, SIGKILL);
        pid_ = -1;
        return;
    }
    if (wait_exit(0) < 0) {
        // A negative number addresses the whole group that start_program() set up, so helpers of
        // the program get the signal too.
        kill(-pid_, SIGTERM);
        if (wait_exit(TERM_GRACE_MS) < 0) {
            kill(-pid_, SIGKILL);
            // Collects the status after SIGKILL, so that no zombie is left behind.
            wait_exit(STEP_MS);
        }
    }
    kill(-pid_, SIGKILL); // whatever it started in its group
    pid_ = -1;
}

std::string dialog_texts(Plovan &p, HWND dialog)
{
    const int MESSAGE_TEXT = 0xFFFF;
    return p.text(dialog, MESSAGE_TEXT);
}

// ---- strings and peers ----

bool read_png(const std::string &path, Picture *out)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Set between the two libpng calls: the size and the data that follow are then three bytes a
    // pixel, whatever form the file has.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, which the index 3 * i below depends on.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out->width = int(image.width);
    out->height = int(image.height);
    out->pixels.resize(size_t(image.width) * image.height);
    // Packs a pixel as 0xRRGGBB: red 255, green 128, blue 0 becomes 0xFF8000.
    for (size_t i = 0; i < out->pixels.size(); ++i)
        out->pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return true;
}

namespace {

std::string bytes_of(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

// Painting happens when a window's queue runs dry, after whatever the test
// posted: the picture is taken again until two in a row are the same.
bool test_png_saved(Plovan &p, HWND hwnd, const std::string &name)
{
    const int STILL_MS = 3000;
    std::string path = test_png_path(name);
    std::string last;
    bool still = wait_until(
        [&] {
            // The old picture is removed first, so a file from an earlier round or run can't pass
            // for a new one.
            unlink(path.c_str());
            if (!p.settle(hwnd) || !p.shot(hwnd, path))
                return false;
            std::string now = bytes_of(path);
            // last starts out empty, so it takes at least two pictures to succeed, and two
            // unreadable ones don't count as equal.
            bool same = !now.empty() && now == last;
            last = now;
            return same;
        },
        STILL_MS);
    // A window that never comes to rest still passes, provided a picture was taken and the file is
    // readable at the end.
    return still || (!last.empty() && access(path.c_str(), R_OK) == 0);
}

// Looks the text up in the English library, so tests name the program's strings by id. An
// unloadable library or an unknown id gives an empty string.
std::string lang_string(int id)
{
    char buf[1024] = {0};
    HINSTANCE lib = english::library();
    if (!lib || LoadString(lib, UINT(id), buf, sizeof buf) <= 0)
        return std::string();
    return buf;
}

Listener::Listener()
{
    const int FIRST = 2000, SPAN = 7999; // four-digit ports
    for (int attempt = 0; attempt < SPAN && fd_ < 0; ++attempt) {
        // The process id picks where to begin, so tests running side by side seldom try the same
        // port first. Process 1143 starts at 2000 + 8001 % 7999 = 2002, then tries 2003; the
        // highest port is 9998.
        int port = FIRST + (int(getpid()) * 7 + attempt) % SPAN;
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // fd_ is set only when both calls succeed, and that ends the loop. If no port works it
        // keeps its initial value, which the destructor then leaves alone.
        if (bind(fd, (sockaddr *)&a, sizeof a) == 0 && listen(fd, 4) == 0) {
            fd_ = fd;
            port_ = port;
        } else {
            ::close(fd);
        }
    }
}

Listener::~Listener()
{
    for (int c : clients_)
        ::close(c);
    if (fd_ >= 0)
        ::close(fd_);
}

bool Listener::accept_one(int ms)
{
    return wait_until(
        [&] {
            pollfd p = {fd_, POLLIN, 0};
            // Asks without waiting, so accept4() is called only when a connection is there and
            // can't block beyond the limit of wait_until().
            if (poll(&p, 1, 0) != 1)
                return false;
            int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0)
                clients_.push_back(c);
            return c >= 0;
        },
        ms);
}

bool Listener::send_to_client(const std::string &bytes)
{
    if (clients_.empty())
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed
        // connection an error here and not a SIGPIPE that would end the test.
        ssize_t n = ::send(clients_.back(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// ---- clipboard ----

namespace {

// True after set_clipboard_text() has succeeded, when other programs ask this process for the text
// and pump() has to answer.
bool &owns_clipboard()
{
    static bool owns = false;
    return owns;
}

} // namespace

void pump()
{
    if (!owns_clipboard())
        return;
    MSG m;
    // Handles what is waiting and returns; PeekMessage() doesn't block on an empty queue.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

// An empty result can mean a clipboard that can't be opened, one without text, or an empty text,
// so callers that wait for a copy try again.
std::string clipboard_text()
{
    std::string out;
    if (!OpenClipboard(nullptr))
        return out;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (const char *s = (const char *)GlobalLock((HGLOBAL)h)) {
            // Copied while the memory is locked. The handle stays the clipboard's own and is not
            // freed here.
            out = s;
            GlobalUnlock((HGLOBAL)h);
        }
    }
    CloseClipboard();
    return out;
}

bool set_clipboard_text(const std::string &text)
{
    // One byte more for the closing zero, which CF_TEXT needs to mark its end.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!h)
        return false;
    char *s = (char *)GlobalLock(h);
    memcpy(s, text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    if (!OpenClipboard(nullptr)) {
        // Still ours at this point, so it is freed. Once SetClipboardData() has succeeded the
        // memory belongs to the system and must be left alone.
        GlobalFree(h);
        return false;
    }
    EmptyClipboard();
    bool ok = SetClipboardData(CF_TEXT, h) != nullptr;
    CloseClipboard();
    owns_clipboard() = ok;
    return ok;
}

// Selects the screen with the mouse, gives the copy command and reads the clipboard. The caller's
// clipboard content is lost. An empty result means that nothing was copied in time.
std::string copy_screen(Plovan &p, HWND window)
{
    const int COPY = 11001;
    const int FAR_AWAY = 4000; // past the last cell: the selection stops at the screen's edge
    const std::string NOTHING = "(nothing copied)";
    // A marker goes in first, so text left from an earlier copy can't be mistaken for this one.
    set_clipboard_text(NOTHING);
    // All of these are posted to the same program and handled in this order, so the selection is
    // complete before the copy command is reached.
    p.post(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    p.post(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(FAR_AWAY / 2, FAR_AWAY / 2));
    p.post(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(FAR_AWAY, FAR_AWAY));
    p.post(window, WM_LBUTTONUP, 0, MAKELPARAM(FAR_AWAY, FAR_AWAY));
    p.command(COPY);
    p.settle(window);
    std::string text;
    // Handling the command and seeing the new text here are separate events, so the clipboard is
    // read until it holds something other than the marker.
    wait_until(
        [&] {
            text = clipboard_text();
            return !text.empty() && text != NOTHING;
        },
        3000);
    return text == NOTHING ? "" : text;
}

} // namespace e2e
