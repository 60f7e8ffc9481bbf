// The command line: a telnet link, a connection file, or options with a
// host and port, kept through the settings store.
#include "cmdline.h"

#include "directory/settings.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

const char DEFAULT_ENTRY[] = "Modem Test";
const char OPTION_LETTERS[] = "csitq";
const size_t PORT_SPLIT_MAX = 4;

// What the command line asked for, gathered before anything is written so
// that a refused line leaves the block and the settings file alone.
struct Request {
    std::string host, port, script, settingsFile, targetHost;
    bool hostSeen = false, scriptGiven = false, settingsFileGiven = false, targetGiven = false;
    bool noScript = false;
};

bool starts_with_nocase(const char *text, const char *prefix)
{
    size_t n = std::strlen(prefix);
    return strncasecmp(text, prefix, n) == 0;
}

// ".sh" ending a name ("conn.sh", "conn.SH\"", "x.sh.bak"), not inside one:
// "www.shop.com" is a host, not a file.
bool names_connection_file(const std::string &text)
{
    std::string lower = text;
    for (char &c : lower)
        c = (char)std::tolower((unsigned char)c);
    for (size_t at = lower.find(".sh"); at != std::string::npos; at = lower.find(".sh", at + 1)) {
        size_t after = at + 3;
        if (after == lower.size() || !std::isalnum((unsigned char)lower[after]))
            return true;
    }
    return false;
}

std::string unquoted(const std::string &text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// The next token from *at: spaces skipped; a quoted token runs to the next
// quote, which is skipped. False at the end of the text.
bool next_token(const std::string &text, size_t *at, std::string *token)
{
    size_t i = *at;
    while (i < text.size() && text[i] == ' ')
        i++;
    if (i >= text.size()) {
        *at = i;
        return false;
    }
    if (text[i] == '"') {
        size_t close = text.find('"', i + 1);
        size_t end = close == std::string::npos ? text.size() : close;
        *token = text.substr(i + 1, end - i - 1);
        *at = close == std::string::npos ? end : close + 1;
    } else {
        size_t end = text.find(' ', i);
        if (end == std::string::npos)
            end = text.size();
        *token = text.substr(i, end - i);
        *at = end;
    }
    return true;
}

bool drop_trailing_slash(std::string *text)
{
    if (text->empty() || text->back() != '/')
        return false;
    text->pop_back();
    return true;
}

// "name:port" with a port part of at most four characters and no letter.
// A name with a colon of its own (an IPv6 address) is left whole.
bool split_host_port(Request *r)
{
    size_t colon = r->host.rfind(':');
    if (colon == std::string::npos || r->host.find(':') != colon)
        return false;
    std::string port = r->host.substr(colon + 1);
    if (port.size() > PORT_SPLIT_MAX)
        return false;
    for (char c : port)
        if (std::isalpha((unsigned char)c))
            return false;
    r->host.resize(colon);
    r->port = port;
    return true;
}

void settle_host(Request *r)
{
    bool slash = drop_trailing_slash(&r->host);
    drop_trailing_slash(&r->port);
    bool split = split_host_port(r);
    if (slash || split)
        for (char &c : r->host)
            c = (char)std::tolower((unsigned char)c);
}

// An empty argument ("") still holds the host's place, so that the port
// after it is not taken for the host.
void add_positional(Request *r, const std::string &token)
{
    if (token == " ")
        return;
    if (!r->hostSeen) {
        r->host = token;
        r->hostSeen = true;
    } else {
        r->port = token;
    }
}

// False for an option letter outside the set.
bool take_option(Request *r, char letter, const std::string &value)
{
    switch (letter) {
    case 'c': // copies started from the Window menu carry it; nothing to do
        return true;
    case 's':
        r->script = value;
        r->scriptGiven = !value.empty();
        return true;
    case 'i':
        r->settingsFile = value;
        r->settingsFileGiven = !value.empty();
        return true;
    case 't':
        r->targetHost = value;
        r->targetGiven = !value.empty();
        return true;
    case 'q':
        r->noScript = true;
        return true;
    default:
        return false;
    }
}

bool parse_tokens(const std::string &text, Request *r)
{
    size_t at = 0;
    std::string token;
    while (next_token(text, &at, &token)) {
        if (token.empty() || token[0] != '-') {
            add_positional(r, token);
            continue;
        }
        char letter = token.size() > 1 ? (char)std::tolower((unsigned char)token[1]) : '\0';
        if (!letter || !std::strchr(OPTION_LETTERS, letter))
            return false;
        // Every option takes the next token, -c and -q too.
        std::string value;
        if (!next_token(text, &at, &value))
            value.clear();
        take_option(r, letter, value);
    }
    return true;
}

// A link names a host and port only: the page that holds it must not pick
// a settings file, a script or a connection file whose script would run.
void parse_link(const std::string &text, Request *r)
{
    size_t end = text.find_first_of(" \t\"");
    add_positional(r, text.substr(0, end));
}

// Values that do not fit their fields are refused, not cut.
bool fits(const Request &r)
{
    return r.host.size() < SETTINGS_TEXT_MAX && r.targetHost.size() < SETTINGS_TEXT_MAX &&
           r.settingsFile.size() < SETTINGS_PATH_MAX && r.script.size() <= SCRIPT_MAX &&
           r.port.size() < SETTINGS_TEXT_MAX;
}

int refuse(CmdlineMessageProc show, void *context)
{
    if (show)
        show(context, CMDLINE_MSG_BAD_OPTION);
    return CMDLINE_NO_CONNECT;
}

void set_text(char *field, size_t size, const std::string &text) { std::snprintf(field, size, "%s", text.c_str()); }

int open_connection_file(SettingsBlock *block, const std::string &text, CmdlineMessageProc show, void *context)
{
    std::string file = unquoted(text);
    if (file.size() >= sizeof block->connectionFile)
        return refuse(show, context);
    set_text(block->currentEntry, sizeof block->currentEntry, SETTINGS_CUSTOM_ENTRY);
    set_text(block->connectionFile, sizeof block->connectionFile, file);
    settings_extract_connection_script(block);
    return CMDLINE_CONNECT;
}

void apply(SettingsBlock *block, const Request &r)
{
    if (r.noScript)
        block->noScript = 1;
    if (r.targetGiven)
        set_text(block->targetHost, sizeof block->targetHost, r.targetHost);
    if (r.settingsFileGiven) {
        set_text(block->settingsFile, sizeof block->settingsFile, r.settingsFile);
        // The entry named by the file now in use; the one read before came
        // from the other file and would overwrite this file's HOST.
        settings_read_string(SETTINGS_TERM_SECTION, "HOST", DEFAULT_ENTRY, block->currentEntry,
                             sizeof block->currentEntry, block->settingsFile);
    }
    bool hostGiven = !r.host.empty();
    if (r.scriptGiven || r.settingsFileGiven || r.targetGiven || hostGiven)
        settings_store_command_line_target(block, hostGiven ? r.host.c_str() : nullptr,
                                           r.port.empty() ? nullptr : r.port.c_str(),
                                           r.scriptGiven ? r.script.c_str() : nullptr);
}

} // namespace

int cmdline_parse(SettingsBlock *block, const char *text, CmdlineMessageProc show, void *context)
{
    if (!block || !text)
        return CMDLINE_NO_CONNECT;
    bool link = false;
    if (starts_with_nocase(text, CMDLINE_URL_PREFIX)) {
        text += std::strlen(CMDLINE_URL_PREFIX);
        link = true;
    } else if (starts_with_nocase(text, CMDLINE_SCHEME_PREFIX)) {
        text += std::strlen(CMDLINE_SCHEME_PREFIX);
        link = true;
    }
    std::string line = text;

    Request r;
    if (link) {
        parse_link(line, &r);
    } else if (names_connection_file(line)) {
        return open_connection_file(block, line, show, context);
    } else if (!parse_tokens(line, &r)) {
        return refuse(show, context);
    }
    settle_host(&r);
    if (!fits(r))
        return refuse(show, context);
    apply(block, r);
    return CMDLINE_CONNECT;
}
