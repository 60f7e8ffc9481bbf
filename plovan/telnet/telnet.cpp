// Connection set-up, the reply queue and what the machine sends by itself:
// keys, break, interrupt, the window size and binary mode.
#include <string.h>

#include "telnet_internal.h"

namespace {

const uint8_t kNawsHead[] = {TN_IAC, TN_SB, TO_NAWS};
const uint8_t kSubnegTail[] = {TN_IAC, TN_SE};

}  // namespace

int telnetSend(TelnetInfo *t, const uint8_t *data, int length)
{
    if (length <= 0 || !t->sink.sendToHost)
        return 0;
    return t->sink.sendToHost(t->sink.context, data, length);
}

void telnetFlushReplies(TelnetInfo *t)
{
    if (t->net_reply_count > 0)
        telnetSend(t, t->net_reply, t->net_reply_count);
    t->net_reply_count = 0;
}

void telnetQueue(TelnetInfo *t, const uint8_t *data, int length)
{
    for (int i = 0; i < length; i++) {
        if (t->net_reply_count >= TELNET_NET_REPLY_SIZE)
            telnetFlushReplies(t);
        t->net_reply[t->net_reply_count++] = data[i];
    }
}

void telnetQueueOption(TelnetInfo *t, uint8_t command, uint8_t option)
{
    const uint8_t bytes[] = {TN_IAC, command, option};
    telnetQueue(t, bytes, sizeof bytes);
    if (t->traceFile)
        traceOption(t->traceFile, "SENT", command, option);
}

void telnetReset(TelnetInfo *t)
{
    if (!t)
        return;
    t->subneg_pointer = t->subneg_buffer;
    t->subneg_end = t->subneg_buffer;
    memset(t->telnet_options, 0, sizeof t->telnet_options);
    memset(t->do_dont_resp, 1, sizeof t->do_dont_resp);
    memset(t->will_wont_resp, 1, sizeof t->will_wont_resp);
    t->rx_count = 0;
    t->net_reply_count = 0;
    t->echo_seen = 0;
    t->binary_watch = 0;
    t->telnet_state = TS_DATA;
    memset(t->naws_message, 0, sizeof t->naws_message);
    memcpy(t->naws_message, kNawsHead, sizeof kNawsHead);
    memcpy(t->naws_message + TELNET_NAWS_SIZE - 2, kSubnegTail, sizeof kSubnegTail);
    if (t->sink.windowSize) {
        int columns = 0, rows = 0;
        t->sink.windowSize(t->sink.context, &columns, &rows);
        setWindowSize(t, columns, rows);
    }
}

int prepareTerminalType(TelnetInfo *t)
{
    if (!t || !t->sink.sendToHost)
        return 0;
    const char *id = t->sink.terminalId ? t->sink.terminalId(t->sink.context) : nullptr;
    const char *name = (id && *id) ? id : (t->sink.terminalName ? t->sink.terminalName(t->sink.context) : nullptr);
    if (!name)
        name = "";
    size_t n = strnlen(name, TELNET_TERM_NAME_MAX);
    uint8_t *r = t->terminalTypeReply;
    r[0] = TN_IAC;
    r[1] = TN_SB;
    r[2] = TO_TERMINAL_TYPE;
    r[3] = 0;   // IS
    memcpy(r + 4, name, n);
    r[4 + n] = TN_IAC;
    r[5 + n] = TN_SE;
    r[6 + n] = 0;
    t->terminalTypeReplyLength = (uint16_t)(n + 6);
    t->terminalTypeSent = 0;
    return 1;
}

// RFC 1073: 16-bit width then height, most significant byte first. A 255 in
// the fixed message would read as IAC, so sizes stop at 254; screens are far
// smaller than that.
void setWindowSize(TelnetInfo *t, int columns, int rows)
{
    enum { kLargest = 254 };
    if (!t)
        return;
    columns = columns < 0 ? 0 : (columns > kLargest ? kLargest : columns);
    rows = rows < 0 ? 0 : (rows > kLargest ? kLargest : rows);
    t->naws_message[3] = (uint8_t)(columns >> 8);
    t->naws_message[4] = (uint8_t)columns;
    t->naws_message[5] = (uint8_t)(rows >> 8);
    t->naws_message[6] = (uint8_t)rows;
}

void sendWindowSize(TelnetInfo *t)
{
    if (t && (t->telnet_options[TO_NAWS] & TOPT_WANT_WILL))
        telnetSend(t, t->naws_message, TELNET_NAWS_SIZE);
}

// RFC 854: IAC is doubled, and a CR that is not part of CR LF goes as CR NUL
// unless we send binary (RFC 856); a host's NVT side drops the byte after CR.
void telnetSendKey(TelnetInfo *t, uint8_t byte)
{
    if (!t)
        return;
    uint8_t bytes[2] = {byte, byte};
    int length = 1;
    if (byte == TN_IAC) {
        length = 2;
    } else if (byte == '\r' && !(t->telnet_options[TO_BINARY] & TOPT_I_WILL)) {
        bytes[1] = 0;
        length = 2;
    }
    telnetSend(t, bytes, length);
}

void telnetSendBreak(TelnetInfo *t)
{
    static const uint8_t kBreak[] = {TN_IAC, TN_BRK};
    if (t)
        telnetSend(t, kBreak, sizeof kBreak);
}

void telnetSendInterrupt(TelnetInfo *t)
{
    static const uint8_t kInterrupt[] = {TN_IAC, TN_IP, TN_IAC, TN_ABORT, TN_IAC, TN_AO};
    if (!t)
        return;
    t->input_stopped = 1;
    t->discard_input = 1;
    telnetSend(t, kInterrupt, sizeof kInterrupt);
}

void requestBinary(TelnetInfo *t)
{
    static const uint8_t kDoBinary[] = {TN_IAC, TN_DO, TO_BINARY};
    static const uint8_t kWillBinary[] = {TN_IAC, TN_WILL, TO_BINARY};
    if (!t)
        return;
    t->telnet_options[TO_BINARY] |= TOPT_WANT_DO;
    telnetSend(t, kDoBinary, sizeof kDoBinary);
    if (t->traceFile)
        traceOption(t->traceFile, "SENT", TN_DO, TO_BINARY);
    telnetSend(t, kWillBinary, sizeof kWillBinary);
    if (t->traceFile)
        traceOption(t->traceFile, "SENT", TN_WILL, TO_BINARY);
}

void checkBinary(TelnetInfo *t)
{
    if (!t)
        return;
    t->binaryOn = (t->telnet_options[TO_BINARY] & (TOPT_HOST_WILL | TOPT_WANT_DO)) ? 1 : 0;
    if (t->binaryOn && t->binaryWait == BINARY_WAIT_PENDING) {
        t->binaryWait = BINARY_WAIT_STARTED;
        if (t->sink.binaryReady)
            t->sink.binaryReady(t->sink.context);
    }
}

// Timer 6: the host fell silent after WILL BINARY. An ESC wakes hosts that
// wait for a key before they go on; once is enough, so the timer stops.
void onBinaryWatchTimer(TelnetInfo *t)
{
    static const uint8_t kEsc[] = {27};
    if (!t)
        return;
    if (t->binary_watch) {
        t->binary_watch = 0;
        if (t->sink.binaryTimer)
            t->sink.binaryTimer(t->sink.context, 0);
    }
    if (!t->terminalTypeSent)
        telnetSend(t, kEsc, sizeof kEsc);
}
