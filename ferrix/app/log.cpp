// The log: lines in the log view and in the log file, and the traffic trace.
#include "app.h"
#include "trace.h"

#include <winsock.h>

#include <algorithm>
#include <ctime>

namespace ferrix {

namespace {

const char kRule[] = "------------------------------------------";
const char kLineEnd[] = "\r\n";
constexpr int kHostNameSize = 256;
constexpr int kTrimPart = 4;

void file_line(FILE *f, const std::string &line)
{
    if (!f)
        return;
    std::fputs(line.c_str(), f);
    std::fputc('\n', f);
    std::fflush(f);
}

// This machine's name and first address, as the header shows them.
bool own_address(std::string &name, std::string &address)
{
    char host[kHostNameSize];
    if (gethostname(host, sizeof host) != 0)
        return false;
    name = host;
    hostent *h = gethostbyname(host);
    if (!h || h->h_addrtype != AF_INET || !h->h_addr_list[0])
        return false;
    const unsigned char *b = reinterpret_cast<const unsigned char *>(h->h_addr_list[0]);
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    address = text;
    return true;
}

} // namespace

std::string time_text()
{
    std::time_t now = std::time(nullptr);
    char buf[64];
    std::tm tm;
    localtime_r(&now, &tm);
    // The standard time text ("Fri Dec 18 16:13:23 2026") without its newline.
    std::strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y", &tm);
    return buf;
}

// A full view loses its oldest lines: the newest are what the operator
// watches (the log file keeps them all). A quarter goes at once, so that a
// busy server does not trim the whole text for every line.
void append_to_view(HWND view, const std::string &text, int limit)
{
    if (!view || text.empty())
        return;
    std::string add = text;
    if (static_cast<int>(add.size()) > limit) {
        add = add.substr(add.size() - static_cast<size_t>(limit));
        size_t first = add.find('\n');
        if (first != std::string::npos && first + 1 < add.size())
            add = add.substr(first + 1);
    }
    int length = GetWindowTextLength(view);
    if (length + static_cast<int>(add.size()) > limit) {
        std::string all(static_cast<size_t>(length) + 1, '\0');
        GetWindowText(view, all.data(), length + 1);
        size_t need = static_cast<size_t>(length) + add.size() - static_cast<size_t>(limit);
        need = std::max(need, static_cast<size_t>(limit / kTrimPart));
        size_t cut = all.find('\n', need > 0 ? need - 1 : 0);
        cut = cut == std::string::npos ? static_cast<size_t>(length) : cut + 1;
        SendMessage(view, EM_SETSEL, 0, MAKELPARAM(0, cut));
        SendMessage(view, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
        length = GetWindowTextLength(view);
    }
    SendMessage(view, EM_SETSEL, 0, MAKELPARAM(length, length));
    SendMessage(view, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(add.c_str()));
}

// Lines reach the view in batches: drawing the view for every line of a
// busy server cost more than serving its clients.
void log_line(const std::string &line)
{
    App &a = app();
    file_line(a.logFile, line);
    a.pendingView += line + kLineEnd;
    if (a.pendingView.size() > static_cast<size_t>(kLogViewLimit)) {
        size_t cut = a.pendingView.find('\n', a.pendingView.size() - kLogViewLimit);
        if (cut != std::string::npos)
            a.pendingView.erase(0, cut + 1);
    }
    if (a.window && !a.flushTimer)
        a.flushTimer = SetTimer(a.window, kTimerLogView, kLogViewDelayMs, nullptr) != 0;
}

void log_flush(App &a)
{
    if (a.flushTimer && a.window)
        KillTimer(a.window, kTimerLogView);
    a.flushTimer = false;
    append_to_view(a.logView, a.pendingView, kLogViewLimit);
    a.pendingView.clear();
}

void log_file_open(App &a)
{
    if (a.logFile || a.settings.logFile.empty())
        return;
    a.logFile = std::fopen(a.settings.logFile.c_str(), "a");
    if (!a.logFile)
        return;
    std::string name, address;
    bool known = own_address(name, address);
    file_line(a.logFile, kRule);
    file_line(a.logFile, text(kTxtLogStarted) + time_text());
    file_line(a.logFile, text(kTxtAddress) + address);
    file_line(a.logFile, text(kTxtHostName) + name);
    if (!known)
        set_pane(STATUS_PANE_MESSAGE, text(kTxtNoAddress));
}

void log_file_close(App &a)
{
    if (!a.logFile)
        return;
    file_line(a.logFile, text(kTxtLogEnded) + time_text());
    std::fclose(a.logFile);
    a.logFile = nullptr;
}

bool trace_start(App &a, const std::string &file)
{
    trace_stop(a);
    a.traceFile = std::fopen(file.c_str(), "w");
    return a.traceFile != nullptr;
}

void trace_stop(App &a)
{
    if (a.traceFile)
        std::fclose(a.traceFile);
    a.traceFile = nullptr;
}

void trace_block(App &a, bool sent, const char *bytes, size_t len)
{
    if (!a.traceFile)
        return;
    std::string dump = hex_dump(sent ? '>' : '<', bytes, len);
    std::fwrite(dump.data(), 1, dump.size(), a.traceFile);
    std::fflush(a.traceFile);
}

void trace_send_error(App &a, int error)
{
    if (!a.traceFile)
        return;
    std::fprintf(a.traceFile, "Got Network write error %d\n", error);
    std::fflush(a.traceFile);
}

} // namespace ferrix
