// Starting and stopping the server, and what it tells the window.
#include "app.h"

namespace ferrix {

namespace {

constexpr uint32_t kMsPerSecond = 1000;
constexpr double kBytesPerKilobyte = 1000.0;

void on_log(void *, const char *line) { log_line(line); }

void on_trace(void *ctx, bool sent, const char *bytes, size_t len)
{
    trace_block(*static_cast<App *>(ctx), sent, bytes, len);
}

void on_send_error(void *ctx, int error) { trace_send_error(*static_cast<App *>(ctx), error); }

void on_clients(void *, int count)
{
    set_picture(count > 0);
    set_pane(STATUS_PANE_TEXT4, text(count > 0 ? kTxtConnected : kTxtWaiting));
}

void on_progress(void *, uint32_t bytes, uint32_t ms) { set_pane(STATUS_PANE_MESSAGE, progress_text(bytes, ms)); }

unsigned failure_text(int step)
{
    switch (step) {
    case kStepStartup:
        return kTxtNoNetwork;
    case kStepSocket:
        return kTxtNoSocket;
    case kStepOption:
        return kTxtNoOption;
    case kStepBind:
        return kTxtNoBind;
    default:
        return kTxtNoListen;
    }
}

// A text that names the port as "%d" gets the one in use.
std::string with_port(unsigned id, int port)
{
    std::string t = text(id);
    size_t at = t.find("%d");
    return at == std::string::npos ? t : t.replace(at, 2, std::to_string(port));
}

} // namespace

std::string progress_text(uint32_t bytes, uint32_t ms)
{
    uint32_t seconds = ms / kMsPerSecond;
    if (seconds < 1)
        seconds = 1;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lu @ %2.1f kbs", static_cast<unsigned long>(bytes),
                  bytes / kBytesPerKilobyte / seconds);
    return buf;
}

bool server_start(App &a)
{
    if (a.server || !a.networkUp)
        return false;
    fill_engine_settings(a);
    // Login mode 1 is "closed": the server does not start.
    if ((a.engine.accessMode & kModeMask) == kModeClosed)
        return false;
    // The pane keeps 8 characters: a port too long for the text shows alone.
    std::string port = with_port(kTxtPort, a.settings.port);
    if (port.size() > STATUS_SHORT_TEXT)
        port = std::to_string(a.settings.port);
    set_pane(STATUS_PANE_TEXT3, port);
    set_pane(STATUS_PANE_TEXT4, text(kTxtWaiting));
    int error = 0, step = 0;
    a.server = net_start(a.engine, static_cast<uint16_t>(a.settings.port), a.strings, on_log, &a, &error, &step);
    if (!a.server) {
        MessageBox(a.window, with_port(failure_text(step), a.settings.port).c_str(), text(kTxtTitle).c_str(),
                   MB_OK | MB_ICONSTOP);
        return false;
    }
    NetHooks hooks;
    hooks.ctx = &a;
    hooks.trace = on_trace;
    hooks.send_error = on_send_error;
    hooks.clients = on_clients;
    hooks.progress = on_progress;
    net_set_hooks(a.server, hooks);
    log_file_open(a);
    set_picture(false);
    return true;
}

void server_stop(App &a)
{
    if (!a.server)
        return;
    if (net_busy(a.server)) {
        net_cancel_transfers(a.server);
        PostMessage(a.window, kMsgStopServer, 0, 0);
        return;
    }
    net_stop(a.server);
    a.server = nullptr;
    log_file_close(a);
}

} // namespace ferrix
