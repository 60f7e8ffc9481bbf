// wctl's commands, over the endpoint's client calls.
#include "remote.h"
#include "remote_endpoint.h"
#include "wctl.h"

#include <climits>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace wctl {

namespace {

const char USAGE[] =
    "usage: wctl list\n"
    "       wctl post TARGET MSG WPARAM LPARAM\n"
    "       wctl send TARGET MSG WPARAM LPARAM\n"
    "       wctl command TARGET N\n"
    "       wctl type TARGET TEXT        (^X control characters, ^^ a caret)\n"
    "       wctl key TARGET VK           (a number or a name: F1, VK_RETURN, ...)\n"
    "       wctl text TARGET [ID]\n"
    "       wctl settext TARGET ID TEXT\n"
    "       wctl click TARGET ID\n"
    "       wctl shot TARGET FILE.png\n"
    "       wctl screen FILE.png         (what the display shows)\n"
    "TARGET: a class name, \"a title\" (quotes in the argument), title=TEXT,\n"
    "        class=NAME, or a handle (0x... or decimal).\n"
    "Exit status: 0 done, 2 no such window, 1 anything else.\n";

struct Context {
    FILE *out;
    FILE *err;
};

int usage(const Context &c)
{
    fputs(USAGE, c.err);
    return EXIT_FAILURE_OTHER;
}

int fail(const Context &c, const std::string &what)
{
    fprintf(c.err, "wctl: %s\n", what.c_str());
    return EXIT_FAILURE_OTHER;
}

int no_window(const Context &c, const std::string &what)
{
    fprintf(c.err, "wctl: no such window: %s\n", what.c_str());
    return EXIT_NO_WINDOW;
}

// The window a TARGET names; NULL when there is none.
HWND resolve(const std::string &arg)
{
    Target t = parse_target(arg);
    if (t.kind == Target::HANDLE) {
        HWND hwnd = (HWND)(uintptr_t)t.handle;
        return remote_is_window(hwnd) ? hwnd : nullptr;
    }
    for (const RemoteWindow &w : remote_windows()) {
        bool hit = t.kind == Target::CLASS ? strcasecmp(w.class_name, t.text.c_str()) == 0 : t.text == w.title;
        if (hit)
            return w.hwnd;
    }
    return nullptr;
}

pid_t owner(HWND hwnd) { return pid_t(LayerWindowProcess(hwnd)); }

// One request about hwnd; the exit status for its outcome.
int ask(const Context &c, remote::Request q, HWND hwnd, remote::Reply *p)
{
    q.hwnd = (uintptr_t)hwnd;
    if (!remote::call(owner(hwnd), q, p))
        return fail(c, "the window's process did not answer");
    switch (p->status) {
    case remote::STATUS_OK:
        return EXIT_OK;
    case remote::STATUS_NO_WINDOW:
        return no_window(c, q.id == remote::NO_CONTROL ? "window gone" : "control " + std::to_string(q.id));
    case remote::STATUS_REFUSED:
        return fail(c, "refused: that message carries pointers or handles of one process");
    default:
        return fail(c, "the operation failed in the window's process");
    }
}

int message(const Context &c, HWND hwnd, bool post, UINT msg, uint64_t wp, uint64_t lp, remote::Reply *p)
{
    remote::Request q;
    q.kind = post ? remote::KIND_POST : remote::KIND_SEND;
    q.msg = msg;
    q.wparam = wp;
    q.lparam = lp;
    return ask(c, q, hwnd, p);
}

int cmd_list(const Context &c)
{
    for (const RemoteWindow &w : remote_windows())
        fprintf(c.out, "0x%llx %s \"%s\" %llu\n", (unsigned long long)(uintptr_t)w.hwnd, w.class_name, w.title,
                (unsigned long long)(uintptr_t)w.task);
    return EXIT_OK;
}

int cmd_message(const Context &c, HWND hwnd, bool post, char **args)
{
    UINT msg;
    uint64_t wp, lp;
    if (!parse_message(args[0], &msg))
        return fail(c, std::string("not a message: ") + args[0]);
    if (!parse_number(args[1], &wp) || !parse_number(args[2], &lp))
        return fail(c, "WPARAM and LPARAM are numbers (decimal or 0x hex)");
    remote::Reply p;
    int status = message(c, hwnd, post, msg, wp, lp, &p);
    if (status == EXIT_OK && !post)
        fprintf(c.out, "%lld\n", (long long)(int64_t)p.result);
    return status;
}

int cmd_command(const Context &c, HWND hwnd, const char *arg)
{
    uint64_t n;
    if (!parse_number(arg, &n) || n > 0xFFFF)
        return fail(c, std::string("not a command number: ") + arg);
    remote::Reply p;
    return message(c, hwnd, true, WM_COMMAND, n, 0, &p);
}

// Keys and characters go where typing goes: the focus window of the
// target's process, or the target when nothing there has the focus.
HWND input_window(HWND hwnd)
{
    remote::Request q;
    q.kind = remote::KIND_FOCUS;
    remote::Reply p;
    if (remote::call(owner(hwnd), q, &p) && p.result && LayerWindowProcess((HWND)(uintptr_t)p.result) == owner(hwnd))
        return (HWND)(uintptr_t)p.result;
    return hwnd;
}

int cmd_type(const Context &c, HWND hwnd, const char *text)
{
    std::string bytes, error;
    if (!parse_caret(text, &bytes, &error))
        return fail(c, error);
    HWND to = input_window(hwnd);
    for (unsigned char b : bytes) {
        remote::Reply p;
        int status = message(c, to, true, WM_CHAR, b, 1, &p);
        if (status != EXIT_OK)
            return status;
    }
    return EXIT_OK;
}

int cmd_key(const Context &c, HWND hwnd, const char *name)
{
    UINT vk;
    if (!parse_vk(name, &vk))
        return fail(c, std::string("not a key: ") + name);
    // Alt and F10 are system keys in Windows.
    bool sys = vk == VK_MENU || vk == VK_F10;
    HWND to = input_window(hwnd);
    remote::Reply p;
    int status = message(c, to, true, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, (uint64_t)key_down_lparam(vk), &p);
    if (status != EXIT_OK)
        return status;
    return message(c, to, true, sys ? WM_SYSKEYUP : WM_KEYUP, vk, (uint64_t)key_up_lparam(vk), &p);
}

bool control_id(const char *arg, int32_t *id)
{
    uint64_t n;
    if (!parse_number(arg, &n))
        return false;
    int64_t v = int64_t(n);
    if (v < -32768 || v > 0xFFFF)
        return false;
    *id = int32_t(uint16_t(v)); // a control id is a 16-bit word: -1 is 0xFFFF
    return true;
}

int cmd_text(const Context &c, HWND hwnd, const char *id_arg)
{
    remote::Request q;
    q.kind = remote::KIND_GETTEXT;
    if (id_arg && !control_id(id_arg, &q.id))
        return fail(c, std::string("not a control id: ") + id_arg);
    remote::Reply p;
    int status = ask(c, q, hwnd, &p);
    if (status == EXIT_OK)
        fprintf(c.out, "%s\n", p.text.c_str());
    return status;
}

int cmd_settext(const Context &c, HWND hwnd, const char *id_arg, const char *text)
{
    remote::Request q;
    q.kind = remote::KIND_SETTEXT;
    if (!control_id(id_arg, &q.id))
        return fail(c, std::string("not a control id: ") + id_arg);
    q.text = text;
    if (q.text.size() > remote::MAX_TEXT)
        return fail(c, "text longer than " + std::to_string(remote::MAX_TEXT) + " bytes");
    remote::Reply p;
    return ask(c, q, hwnd, &p);
}

int cmd_click(const Context &c, HWND hwnd, const char *id_arg)
{
    remote::Request q;
    q.kind = remote::KIND_CLICK;
    if (!control_id(id_arg, &q.id))
        return fail(c, std::string("not a control id: ") + id_arg);
    remote::Reply p;
    return ask(c, q, hwnd, &p);
}

int cmd_shot(const Context &c, HWND hwnd, const char *file)
{
    remote::Request q;
    q.kind = remote::KIND_SHOT;
    q.text = file;
    if (q.text.empty())
        return fail(c, "no file name");
    if (file[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return fail(c, "no current directory");
        q.text = std::string(cwd) + "/" + file;
    }
    remote::Reply p;
    int status = ask(c, q, hwnd, &p);
    if (status == EXIT_FAILURE_OTHER && p.status == remote::STATUS_FAILED)
        fprintf(c.err, "wctl: %s was not written\n", q.text.c_str());
    return status;
}

struct Command {
    const char *name;
    int args; // after TARGET; -1: one or two
};

const Command COMMANDS[] = {
    {"post", 3}, {"send", 3}, {"command", 1}, {"type", 1}, {"key", 1},
    {"text", -1}, {"settext", 2}, {"click", 1}, {"shot", 1},
};

} // namespace

int run(int argc, char **argv, FILE *out, FILE *err)
{
    Context c = {out, err};
    if (argc < 2)
        return usage(c);
    std::string name = argv[1];
    if (name == "list")
        return argc == 2 ? cmd_list(c) : usage(c);
    if (name == "screen") {
        if (argc != 3)
            return usage(c);
        if (LayerSaveScreenPng(argv[2]))
            return 0;
        return fail(c, std::string(argv[2]) + " was not written");
    }
    const Command *cmd = nullptr;
    for (const Command &k : COMMANDS)
        if (name == k.name)
            cmd = &k;
    if (!cmd || argc < 3)
        return usage(c);
    int given = argc - 3;
    if (cmd->args >= 0 ? given != cmd->args : (given < 0 || given > 1))
        return usage(c);
    HWND hwnd = resolve(argv[2]);
    if (!hwnd)
        return no_window(c, argv[2]);
    char **a = argv + 3;
    if (name == "post" || name == "send")
        return cmd_message(c, hwnd, name == "post", a);
    if (name == "command")
        return cmd_command(c, hwnd, a[0]);
    if (name == "type")
        return cmd_type(c, hwnd, a[0]);
    if (name == "key")
        return cmd_key(c, hwnd, a[0]);
    if (name == "text")
        return cmd_text(c, hwnd, given ? a[0] : nullptr);
    if (name == "settext")
        return cmd_settext(c, hwnd, a[0], a[1]);
    if (name == "click")
        return cmd_click(c, hwnd, a[0]);
    return cmd_shot(c, hwnd, a[0]);
}

} // namespace wctl
