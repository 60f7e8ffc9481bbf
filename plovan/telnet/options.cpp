// Option negotiation (RFC 855): the answers to WILL, WONT, DO and DONT, with
// a count per option of the replies still expected so that the host's answer
// to our own request is never answered again (the loop RFC 854 warns of).
#include <string.h>

#include "telnet_internal.h"

namespace {

bool hostOptionAccepted(uint8_t option)
{
    switch (option) {
    case TO_BINARY:
    case TO_ECHO:
    case TO_SGA:
    case TO_EOR:
        return true;
    default:   // AUTHENTICATION and ENCRYPT included
        return false;
    }
}

bool ownOptionAccepted(uint8_t option)
{
    switch (option) {
    case TO_BINARY:
    case TO_SGA:
    case TO_TERMINAL_TYPE:
    case TO_EOR:
    case TO_NAWS:
        return true;
    default:   // ECHO, TIMING MARK, TSPEED, LFLOW, AUTHENTICATION, ENCRYPT ...
        return false;
    }
}

// DO with bookkeeping: we ask the host for an option and expect its answer.
void requestDo(TelnetInfo *t, uint8_t option)
{
    uint8_t &bits = t->telnet_options[option];
    if (bits & TOPT_WANT_DO)
        return;
    if (t->do_dont_resp[option] == 0 && (bits & TOPT_HOST_WILL))
        return;
    bits |= TOPT_WANT_DO;
    t->do_dont_resp[option]++;
    telnetQueueOption(t, TN_DO, option);
}

void acceptHostOption(TelnetInfo *t, uint8_t option)
{
    if (option == TO_BINARY) {
        t->binary_watch = 1;
        if (t->sink.binaryTimer)
            t->sink.binaryTimer(t->sink.context, 1);
    } else if (option == TO_ECHO && !t->echo_seen) {
        // RFC 857: a remote echo without SGA would echo line by line.
        t->echo_seen = 1;
        if (!(t->telnet_options[TO_SGA] & TOPT_WANT_DO))
            requestDo(t, TO_SGA);
    }
    t->telnet_options[option] |= TOPT_WANT_DO;
    telnetQueueOption(t, TN_DO, option);
}

}  // namespace

void willOption(TelnetInfo *t, uint8_t option)
{
    uint8_t &count = t->do_dont_resp[option];
    uint8_t &bits = t->telnet_options[option];
    if (count > 0) {
        count--;
        if (count > 0 && (bits & TOPT_HOST_WILL))
            count--;
    }
    if (count == 0 && !(bits & TOPT_WANT_DO)) {
        if (hostOptionAccepted(option)) {
            acceptHostOption(t, option);
        } else {
            count++;
            telnetQueueOption(t, TN_DONT, option);
        }
    }
    bits |= TOPT_HOST_WILL;
}

void wontOption(TelnetInfo *t, uint8_t option)
{
    uint8_t &count = t->do_dont_resp[option];
    uint8_t &bits = t->telnet_options[option];
    if (count > 0) {
        count--;
        if (count > 0 && !(bits & TOPT_HOST_WILL))
            count--;
    }
    if (count == 0 && (bits & TOPT_WANT_DO)) {
        bits &= (uint8_t)~TOPT_WANT_DO;
        if (bits & TOPT_HOST_WILL)
            telnetQueueOption(t, TN_DONT, option);
    }
    bits &= (uint8_t)~TOPT_HOST_WILL;
}

void doOption(TelnetInfo *t, uint8_t option)
{
    uint8_t &count = t->will_wont_resp[option];
    uint8_t &bits = t->telnet_options[option];
    if (count > 0) {
        count--;
        if (count > 0 && (bits & TOPT_I_WILL))
            count--;
    }
    if (count == 0 && !(bits & TOPT_WANT_WILL)) {
        if (ownOptionAccepted(option)) {
            bits |= TOPT_WANT_WILL;
            telnetQueueOption(t, TN_WILL, option);
        } else {
            count++;
            telnetQueueOption(t, TN_WONT, option);
        }
    }
    bits |= TOPT_I_WILL;
}

void dontOption(TelnetInfo *t, uint8_t option)
{
    uint8_t &count = t->will_wont_resp[option];
    uint8_t &bits = t->telnet_options[option];
    if (count > 0) {
        count--;
        if (count > 0 && !(bits & TOPT_I_WILL))
            count--;
    }
    if (count == 0 && (bits & TOPT_WANT_WILL)) {
        bits &= (uint8_t)~TOPT_WANT_WILL;
        if (bits & TOPT_I_WILL)
            telnetQueueOption(t, TN_WONT, option);
    }
    bits &= (uint8_t)~TOPT_I_WILL;
}

// RFC 1091: TERMINAL-TYPE SEND is answered with IS and our name, every time.
void suboption(TelnetInfo *t)
{
    const uint8_t *body = t->subneg_buffer;
    int length = (int)(t->subneg_end - t->subneg_buffer);
    if (t->traceFile)
        traceSuboption(t->traceFile, '<', body, length);
    if (length >= 2 && body[0] == TO_TERMINAL_TYPE && body[1] == 1) {
        // Replies queued earlier in this block go first, as they came first.
        telnetFlushReplies(t);
        telnetSend(t, t->terminalTypeReply, t->terminalTypeReplyLength);
        t->terminalTypeSent = 1;
    }
}
