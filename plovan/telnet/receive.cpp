// The receive state machine: data, IAC commands, option negotiation and
// subnegotiation, and the NVT line end (RFC 854: CR is sent as CR LF or
// CR NUL, the NUL carrying nothing).
#include <string.h>

#include "telnet_internal.h"

namespace {

void flushData(TelnetInfo *t)
{
    if (t->rx_count > 0 && t->sink.toTerminal)
        t->sink.toTerminal(t->sink.context, t->rx_buffer, t->rx_count);
    t->rx_count = 0;
}

void putData(TelnetInfo *t, uint8_t b)
{
    if (t->rx_count >= TELNET_RX_SIZE)
        flushData(t);
    t->rx_buffer[t->rx_count++] = b;
}

void storeSubneg(TelnetInfo *t, uint8_t b)
{
    if (t->subneg_pointer < t->subneg_buffer + TELNET_SUBNEG_SIZE)
        *t->subneg_pointer++ = b;
}

const uint8_t kCommandOfState[] = {0, 0, TN_WILL, TN_WONT, TN_DO, TN_DONT};

void optionCommand(TelnetInfo *t, uint8_t b)
{
    uint16_t state = t->telnet_state;
    if (t->traceFile)
        traceOption(t->traceFile, "<RCVD", kCommandOfState[state], b);
    switch (state) {
    case TS_WILL:
        // RFC 860: a TIMING MARK we did not ask for needs no answer.
        if (b != TO_TIMING_MARK)
            willOption(t, b);
        break;
    case TS_WONT:
        if (b != TO_TIMING_MARK)
            wontOption(t, b);
        break;
    case TS_DO:
        doOption(t, b);
        if (b == TO_NAWS) {
            // RFC 1073: the size follows the WILL, and again on every DO.
            telnetQueue(t, t->naws_message, TELNET_NAWS_SIZE);
            telnetFlushReplies(t);
        }
        break;
    default:
        dontOption(t, b);
        break;
    }
    checkBinary(t);
    t->telnet_state = TS_DATA;
}

// Plain data in state 0 goes to rx_buffer as a run; returns the bytes taken.
int dataRun(TelnetInfo *t, const uint8_t *p, const uint8_t *end)
{
    // memchr scans a word or more at a time; the run ends at an IAC or,
    // outside binary mode, at a CR.
    const bool crIsData = t->telnet_options[TO_BINARY] & TOPT_WANT_DO;
    const uint8_t *q = end;
    if (!crIsData) {
        if (const void *cr = memchr(p, '\r', (size_t)(end - p)))
            q = (const uint8_t *)cr;
    }
    if (const void *iac = memchr(p, TN_IAC, (size_t)(q - p)))
        q = (const uint8_t *)iac;
    int taken = 0;
    while (p + taken < q) {
        if (t->rx_count >= TELNET_RX_SIZE)
            flushData(t);
        int room = TELNET_RX_SIZE - t->rx_count;
        int n = (int)(q - p) - taken;
        if (n > room)
            n = room;
        memcpy(t->rx_buffer + t->rx_count, p + taken, (size_t)n);
        t->rx_count = (uint16_t)(t->rx_count + n);
        taken += n;
    }
    return taken;
}

// State 0. Returns how many bytes after b were consumed with it (0 or 1).
int dataByte(TelnetInfo *t, uint8_t b, const uint8_t *next, const uint8_t *end)
{
    if (b == TN_IAC) {
        t->telnet_state = TS_IAC;
        return 0;
    }
    if (b != '\r' || (t->telnet_options[TO_BINARY] & TOPT_WANT_DO)) {
        putData(t, b);
        return 0;
    }
    putData(t, '\r');
    if (next < end && *next == 0) {
        t->telnet_state = TS_AFTER_CR;
        return 1;
    }
    if (next < end && *next == '\n' && !(t->telnet_options[TO_ECHO] & TOPT_WANT_DO)) {
        putData(t, '\n');
        return 1;
    }
    t->telnet_state = TS_AFTER_CR;
    return 0;
}

int afterCr(TelnetInfo *t, uint8_t b, const uint8_t *next, const uint8_t *end)
{
    t->telnet_state = TS_DATA;
    if (t->force_lf)
        putData(t, '\n');
    if (b == 0)
        return 0;
    if (b == '\n') {
        putData(t, '\n');
        return 0;
    }
    return dataByte(t, b, next, end);
}

void afterIac(TelnetInfo *t, uint8_t b)
{
    switch (b) {
    case TN_IAC:
        putData(t, TN_IAC);
        t->telnet_state = TS_DATA;
        break;
    case TN_WILL:
        t->telnet_state = TS_WILL;
        break;
    case TN_WONT:
        t->telnet_state = TS_WONT;
        break;
    case TN_DO:
        t->telnet_state = TS_DO;
        break;
    case TN_DONT:
        t->telnet_state = TS_DONT;
        break;
    case TN_SB:
        t->subneg_pointer = t->subneg_buffer;
        t->telnet_state = TS_SB;
        break;
    default:   // DM, NOP, GA, AYT ...: nothing to do for a client
        t->telnet_state = TS_DATA;
        break;
    }
}

void inSubnegIac(TelnetInfo *t, uint8_t b)
{
    if (b == TN_SE) {
        t->subneg_end = t->subneg_pointer;
        t->subneg_pointer = t->subneg_buffer;
        suboption(t);
        checkBinary(t);
        t->telnet_state = TS_DATA;
        return;
    }
    // IAC IAC is a data 255 (RFC 855); any other pair is kept as it came.
    if (b != TN_IAC)
        storeSubneg(t, TN_IAC);
    storeSubneg(t, b);
    t->telnet_state = TS_SB;
}

}  // namespace

void telnetReceive(TelnetInfo *t, const uint8_t *data, int length)
{
    if (!t || (!data && length > 0))
        return;
    if (t->binary_watch) {
        t->binary_watch = 0;
        if (t->sink.binaryTimer)
            t->sink.binaryTimer(t->sink.context, 0);
    }
    const uint8_t *end = data + (length > 0 ? length : 0);
    for (const uint8_t *p = data; p < end && !t->input_stopped; p++) {
        if (t->telnet_state == TS_DATA) {
            p += dataRun(t, p, end);
            if (p == end)
                break;
        }
        uint8_t b = *p;
        switch (t->telnet_state) {
        case TS_DATA:
            p += dataByte(t, b, p + 1, end);
            break;
        case TS_AFTER_CR:
            p += afterCr(t, b, p + 1, end);
            break;
        case TS_IAC:
            afterIac(t, b);
            break;
        case TS_WILL:
        case TS_WONT:
        case TS_DO:
        case TS_DONT:
            optionCommand(t, b);
            break;
        case TS_SB:
            if (b == TN_IAC)
                t->telnet_state = TS_SB_IAC;
            else
                storeSubneg(t, b);
            break;
        case TS_SB_IAC:
            inSubnegIac(t, b);
            break;
        default:   // a state the record cannot hold: start over as data
            t->telnet_state = TS_DATA;
            break;
        }
    }
    telnetFlushReplies(t);
    flushData(t);
}
