// The Hayes modem calls: commands end with CR; a set wait makes each
// command wait for the modem's OK. Echoed commands and blank lines are
// skipped on the way.
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "comm.h"

namespace {

constexpr long kResetWaitMs = 4000;
constexpr size_t kMaxCommand = 255;

struct Hayes {
    PORT *port;
    long ok_wait_ms;  // 0: commands do not wait
    int method;       // HM_TONE or HM_PULSE
};

// The modem settings of each port in use (one record for the process).
struct HayesTable {
    std::vector<Hayes> list;
};

HayesTable &table()
{
    static HayesTable t;
    return t;
}

Hayes &hayes(PORT *port)
{
    for (Hayes &h : table().list)
        if (h.port == port)
            return h;
    table().list.push_back(Hayes{port, 0, HM_TONE});
    return table().list.back();
}

bool usable(PORT *port)
{
    return port && (port->read_fd >= 0 || port->kind == QRX_PORT_NETWORK);
}

// Characters a command may hold: no line ends or other controls, which
// would end it early or start another.
bool clean(const char *text)
{
    for (const unsigned char *c = (const unsigned char *)text; *c; ++c)
        if (*c < 0x20 || *c == 0x7F)
            return false;
    return strlen(text) <= kMaxCommand;
}

int send_line(PORT *port, const std::string &command)
{
    std::string line = command + "\r";
    return port->write_buffer(port, line.data(), (unsigned)line.size());
}

// Reads result lines until OK (0), ERROR (QRX_ERR_GENERAL) or the wait
// passes (QRX_ERR_TIMEOUT); other lines (the echo) are skipped.
int wait_for_ok(PORT *port, long ms)
{
    DWORD start = ELAPSEDTIME();
    char line[128];
    for (;;) {
        long left = ms - (long)(ELAPSEDTIME() - start);
        if (left <= 0)
            return QRX_ERR_TIMEOUT;
        int n = HMINPUTLINE(port, left, line, sizeof line);
        if (n == QRX_ERR_TIMEOUT)
            return QRX_ERR_TIMEOUT;
        if (n < 0)
            return n;
        if (strcasecmp(line, "OK") == 0 || strcmp(line, "0") == 0)
            return QRX_SUCCESS;
        if (strcasecmp(line, "ERROR") == 0 || strcmp(line, "4") == 0)
            return QRX_ERR_GENERAL;
    }
}

} // namespace

void hayes_forget(PORT *port)
{
    auto &l = table().list;
    l.erase(std::remove_if(l.begin(), l.end(), [&](const Hayes &h) { return h.port == port; }),
            l.end());
}

int HMRESET(PORT *port)
{
    if (!usable(port))
        return QRX_ERR_BAD_PORT;
    port->flush_rx(port);
    int rc = send_line(port, "ATZ");
    if (rc < 0)
        return rc;
    rc = wait_for_ok(port, kResetWaitMs);
    return rc == QRX_SUCCESS ? rc : (rc == QRX_ERR_USER_ABORT ? rc : QRX_ERR_NO_MODEM);
}

int HMWAITFOROK(PORT *port, long milliseconds)
{
    if (!usable(port))
        return QRX_ERR_BAD_PORT;
    if (milliseconds < 0)
        return QRX_ERR_INVALID_PARAMETER;
    hayes(port).ok_wait_ms = milliseconds;
    return QRX_SUCCESS;
}

int HMSENDSTRING(PORT *port, LPCSTR command)
{
    if (!usable(port))
        return QRX_ERR_BAD_PORT;
    if (!command || !clean(command))
        return QRX_ERR_INVALID_PARAMETER;
    int rc = send_line(port, command);
    if (rc < 0)
        return rc;
    long wait = hayes(port).ok_wait_ms;
    return wait > 0 ? wait_for_ok(port, wait) : QRX_SUCCESS;
}

int HMSETDIALINGMETHOD(PORT *port, int method)
{
    if (!usable(port))
        return QRX_ERR_BAD_PORT;
    if (method != HM_TONE && method != HM_PULSE)
        return QRX_ERR_INVALID_PARAMETER;
    hayes(port).method = method;
    return QRX_SUCCESS;
}

int HMDIAL(PORT *port, LPCSTR number)
{
    if (!usable(port))
        return QRX_ERR_BAD_PORT;
    if (!number || !clean(number))
        return QRX_ERR_INVALID_PARAMETER;
    port->flush_rx(port);  // the result lines that count come after the dial
    std::string command = hayes(port).method == HM_PULSE ? "ATDP" : "ATDT";
    return send_line(port, command + number);
}

int HMINPUTLINE(PORT *port, long milliseconds, LPSTR line, int size)
{
    if (!usable(port))
        return QRX_ERR_BAD_PORT;
    if (!line || size < 1)
        return QRX_ERR_INVALID_PARAMETER;
    line[0] = 0;
    int len = 0;
    DWORD start = ELAPSEDTIME();
    for (;;) {
        long left = milliseconds - (long)(ELAPSEDTIME() - start);
        if (left <= 0)
            return QRX_ERR_TIMEOUT;  // a partial line stays in `line`
        int c = READCHARTIMED(port, left);
        if (c == QRX_ERR_TIMEOUT)
            return QRX_ERR_TIMEOUT;
        if (c < 0)
            return c;
        if (c == '\r' || c == '\n') {
            if (len > 0)
                return len;
            continue;  // blank lines between results
        }
        if (len < size - 1) {
            line[len++] = (char)c;
            line[len] = 0;
        }
    }
}
