// State 5: every command of the server, dispatched from a table.
#include "commands.h"

#include "engine.h"
#include "paths.h"
#include "users.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace ferrix {

void user_command(Connection &c, const std::string &line);

namespace {

using Handler = void (*)(Connection &c, const std::string &arg, const std::string &line);

struct Command {
    const char *name;
    Handler handler;
};

bool is_directory(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void do_quit(Connection &c, const std::string &, const std::string &)
{
    log_line(c, kLogQuit, c.userName);
    reply(c, kRQuit);
    close_connection(c);
}

void do_user(Connection &c, const std::string &, const std::string &line)
{
    std::string name = line.size() > 5 ? line.substr(5, 16) : std::string();
    if (c.userGiven)
        log_line(c, kLogUserAgain, c.userName + " \"" + name + "\"");
    else
        log_line(c, kLogUser, name);
    user_command(c, line);
}

void do_list(Connection &c, const std::string &arg, const std::string &) { cmd_list(c, arg, false); }
void do_nlst(Connection &c, const std::string &arg, const std::string &) { cmd_list(c, arg, true); }
void do_syst(Connection &c, const std::string &, const std::string &) { reply(c, kRSyst); }

void do_type(Connection &c, const std::string &arg, const std::string &)
{
    char t = arg.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(arg[0])));
    if (t == 'A') {
        c.binaryType = false;
        reply(c, kRTypeA);
    } else if (t == 'I') {
        c.binaryType = true;
        reply(c, kRTypeI);
    } else {
        reply(c, kRBadParameter);
    }
}

void do_pwd(Connection &c, const std::string &, const std::string &)
{
    send_text(c, load(c, kReplyBase + kRDirBefore) + c.currentDirectory + load(c, kReplyBase + kRDirAfter));
}

void do_cwd(Connection &c, const std::string &arg, const std::string &)
{
    std::string path = resolve_for(c, arg, false);
    if (path.empty())
        reply(c, kRNoAccess);
    else if (!is_directory(path))
        reply(c, kRNoSuchDir);
    else {
        c.currentDirectory = path;
        reply(c, kRDirChanged);
    }
}

void do_cdup(Connection &c, const std::string &, const std::string &)
{
    // Climbing stays inside what the user may read, like CWD "..".
    std::string path = resolve_for(c, "..", false);
    if (!path.empty())
        c.currentDirectory = path;
    reply(c, kRDirChanged);
}

void do_mkd(Connection &c, const std::string &arg, const std::string &)
{
    std::string path = resolve_for(c, arg, true);
    if (path.empty())
        reply(c, kRNoAccess);
    else if (mkdir(path.c_str(), 0755) != 0)
        reply(c, kRMkdFailed);
    else
        send_text(c, load(c, kReplyBase + kRDirBefore) + path + load(c, kReplyBase + kRMkdAfter));
}

void do_rmd(Connection &c, const std::string &arg, const std::string &)
{
    std::string path = resolve_for(c, arg, true);
    if (path.empty()) {
        reply(c, kRNoReadAccess);
        return;
    }
    // The root itself is never removed: the user would lose his own area.
    if (path == real_location(c.writeRoot)) {
        reply(c, kRFileFailed);
        return;
    }
    int rc = is_directory(path) ? rmdir(path.c_str()) : unlink(path.c_str());
    reply(c, rc == 0 ? kRFileOk : kRFileFailed);
}

void do_dele(Connection &c, const std::string &arg, const std::string &)
{
    std::string path = resolve_for(c, arg, true);
    if (path.empty())
        reply(c, kRNoAccess);
    else if (is_directory(path) || unlink(path.c_str()) != 0)
        reply(c, kRFileFailed);
    else
        reply(c, kRFileOk);
}

void do_retr(Connection &c, const std::string &arg, const std::string &) { cmd_retr(c, arg); }
void do_stor(Connection &c, const std::string &arg, const std::string &) { cmd_stor(c, arg, false); }
void do_stou(Connection &c, const std::string &arg, const std::string &) { cmd_stor(c, arg, true); }

void do_help(Connection &c, const std::string &, const std::string &)
{
    for (int n = kRHelpFirst; n <= kRHelpLast; ++n)
        reply(c, n);
}

bool letter_is(const std::string &arg, char want)
{
    return arg.size() == 1 && arg[0] == want;
}

void do_stru(Connection &c, const std::string &arg, const std::string &)
{
    reply(c, letter_is(arg, 'F') ? kRStruF : kRBadParameter);
}

void do_mode(Connection &c, const std::string &arg, const std::string &)
{
    reply(c, letter_is(arg, 'S') ? kRModeS : kRBadParameter);
}

void do_allo(Connection &c, const std::string &, const std::string &) { reply(c, kRSuperfluous); }
void do_noop(Connection &c, const std::string &, const std::string &) { reply(c, kRFileOk); }
void do_abor(Connection &c, const std::string &, const std::string &) { cmd_abor(c); }
void do_unimplemented(Connection &c, const std::string &, const std::string &) { reply(c, kRNotImplemented); }

// PORT h1,h2,h3,h4,p1,p2 (RFC 959 4.1.2): only the client's own address and
// a port from 1024 on, so that the server cannot be sent to attack a third
// host or a privileged service.
void do_port(Connection &c, const std::string &arg, const std::string &)
{
    unsigned v[6];
    char tail = 0;
    int n = std::sscanf(arg.c_str(), "%u,%u,%u,%u,%u,%u%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail);
    bool ok = n == 6;
    for (int i = 0; ok && i < 6; ++i)
        ok = v[i] <= 255;
    uint32_t addr = ok ? (v[0] << 24 | v[1] << 16 | v[2] << 8 | v[3]) : 0;
    unsigned port = ok ? v[4] * 256 + v[5] : 0;
    if (!ok || addr != c.controlAddress || port < 1024) {
        reply(c, kRBadParameter);
        return;
    }
    c.peerAddress = addr;
    c.peerPort = static_cast<uint16_t>(port);
    reply(c, kRPortOk);
}

const Command kCommands[] = {
    {"QUIT", do_quit}, {"USER", do_user}, {"LIST", do_list}, {"NLST", do_nlst}, {"SYST", do_syst},
    {"TYPE", do_type}, {"XPWD", do_pwd},  {"PWD", do_pwd},   {"CWD", do_cwd},   {"XCWD", do_cwd},
    {"CDUP", do_cdup}, {"MKD", do_mkd},   {"RMD", do_rmd},   {"DELE", do_dele}, {"RETR", do_retr},
    {"STOR", do_stor}, {"STOU", do_stou}, {"HELP", do_help}, {"STRU", do_stru}, {"MODE", do_mode},
    {"ALLO", do_allo}, {"ACCT", do_allo}, {"NOOP", do_noop}, {"ABOR", do_abor}, {"PORT", do_port},
    {"REIN", do_unimplemented}, {"PASV", do_unimplemented}, {"APPE", do_unimplemented},
    {"REST", do_unimplemented}, {"RNFR", do_unimplemented}, {"RNTO", do_unimplemented},
    {"SITE", do_unimplemented}, {"STAT", do_unimplemented}, {"SMNT", do_unimplemented},
    {"SIZE", do_unimplemented},
};

// The command word: letters up to a space or the end of the line.
std::string command_word(const std::string &line)
{
    size_t end = line.find(' ');
    std::string word = line.substr(0, end);
    for (char &ch : word)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return word;
}

} // namespace

std::string resolve_for(Connection &c, const std::string &arg, bool write)
{
    return resolve_checked(c, resolve_lexical(c.currentDirectory, trim_argument(arg)), write);
}

std::string resolve_checked(Connection &c, const std::string &lexical, bool write)
{
    if (lexical.empty())
        return {};
    std::string real = real_location(lexical);
    if (real.empty())
        return {};
    bool ok = write ? can_write(c, real) : can_read(c, real);
    return ok ? real : std::string();
}

void handle_command(Connection &c, const std::string &line)
{
    std::string word = command_word(line);
    // A password never reaches the log in the clear.
    log_line(c, kLogCommand, word == "PASS" ? std::string("PASS ****") : line);
    for (const Command &cmd : kCommands) {
        if (word != cmd.name)
            continue;
        std::string arg = line.size() > word.size() + 1 ? line.substr(word.size() + 1) : std::string();
        cmd.handler(c, arg, line);
        return;
    }
    reply(c, kRUnknown);
    log_line(c, kLogUnknown, word == "PASS" ? std::string("PASS ****") : line);
}

} // namespace ferrix
