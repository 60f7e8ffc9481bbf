// The life of one connection: greeting, replies, log lines, the login states.
#include "engine.h"
#include "passwd.h"
#include "users.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>

namespace ferrix {

namespace {

constexpr int kStringSize = 1024;
constexpr size_t kUserNameMax = 16;

std::string upper4(const std::string &line)
{
    std::string out = line.substr(0, 4);
    for (char &ch : out)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
}

std::string argument(const std::string &line)
{
    return line.size() > 5 ? line.substr(5) : std::string();
}

void logged_in(Connection &c)
{
    load_user_access(c);
    reply(c, kRLoggedIn);
    c.state = kStateReady;
}

} // namespace

std::string load(Connection &c, unsigned id)
{
    char buf[kStringSize];
    int n = c.sink.load_string(c.sink.ctx, id, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

void send_text(Connection &c, const std::string &text)
{
    if (!text.empty())
        c.sink.send(c.sink.ctx, text.data(), text.size());
}

void reply(Connection &c, int n)
{
    send_text(c, load(c, kReplyBase + static_cast<unsigned>(n)));
}

void reply_format(Connection &c, int n, const char *a, const char *b)
{
    std::string format = load(c, kReplyBase + static_cast<unsigned>(n));
    // Only %s conversions are expected; anything else is sent as it stands.
    std::string out;
    const char *args[2] = {a, b};
    int next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next < 2) {
            out += args[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    send_text(c, out);
}

void log_line(Connection &c, unsigned id, const std::string &data)
{
    std::string text = load(c, id) + data;
    c.sink.log(c.sink.ctx, text.c_str());
}

void connection_start(Connection &c, const Sink &sink, const Settings &settings, uint32_t addr, uint16_t port)
{
    c.sink = sink;
    c.settings = &settings;
    c.controlAddress = c.peerAddress = addr;
    c.peerPort = port;
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", addr >> 24, (addr >> 16) & 0xFF, (addr >> 8) & 0xFF, addr & 0xFF);
    log_line(c, kLogConnected, text);
    load_user_access(c); // mode 0: the `default` entry until USER
    reply(c, kRGreeting);
    c.state = (settings.accessMode & kModeMask) == kModeOpen ? kStateReady : kStateWantUser;
}

void close_connection(Connection &c)
{
    connection_end(c);
    c.state = kStateClosed;
    c.sink.close_control(c.sink.ctx);
}

void handle_line(Connection &c, std::string line)
{
    if (c.state == kStateWantUser || c.state == kStateWantPass)
        handle_login(c, line);
    else if (c.state == kStateReady)
        handle_command(c, line);
}

// USER in any state: returns through the reply for the user's class.
void user_command(Connection &c, const std::string &line)
{
    std::string name = argument(line).substr(0, kUserNameMax);
    c.userGiven = true;
    c.anonymousLogin = false;
    switch (classify_user(*c.settings, name)) {
    case kUserOpen:
        c.userName = name;
        logged_in(c);
        break;
    case kUserRefused:
        c.userName = "anonymous";
        reply(c, kRAnonymousRefused);
        c.state = kStateWantUser;
        break;
    case kUserAnonymous:
        c.userName = "anonymous";
        c.anonymousLogin = true;
        reply(c, kRAnonymousPass);
        c.state = kStateWantPass;
        break;
    default:
        c.userName = name;
        reply(c, kRNeedPassword);
        c.state = kStateWantPass;
        break;
    }
}

void handle_login(Connection &c, const std::string &line)
{
    std::string cmd = upper4(line);
    if (cmd == "USER") {
        user_command(c, line);
    } else if (cmd == "PASS" && c.state == kStateWantPass) {
        std::string word = argument(line);
        if (c.anonymousLogin) {
            std::string id = word;
            while (!id.empty() && !std::isalnum(static_cast<unsigned char>(id.back())))
                id.pop_back();
            c.userName += ":" + id;
            logged_in(c);
            log_line(c, kLogAccepted, c.userName);
        } else if (check_password(c.settings->passwordFile, c.userName, word)) {
            logged_in(c);
            log_line(c, kLogAccepted, c.userName);
        } else {
            reply(c, kRLoginIncorrect);
            c.state = kStateWantUser;
            log_line(c, kLogRefused, c.userName);
        }
    } else if (cmd == "QUIT") {
        reply(c, kRQuit);
        close_connection(c);
    } else {
        reply(c, kRLoginFirst);
        c.state = kStateWantUser;
    }
}

} // namespace ferrix
