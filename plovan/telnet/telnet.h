// The telnet protocol machine of a terminal connection: fed the bytes that
// arrive from the host, it answers option negotiation, strips commands,
// undoes the network line-end convention and hands the data on. It owns no
// socket and no window: everything leaves through a TelnetSink.
//
// RFC 854 (protocol, NVT, CR NUL), RFC 855 (option negotiation and
// subnegotiation), RFC 856 (BINARY), RFC 857 (ECHO), RFC 858 (SGA),
// RFC 1091 (TERMINAL-TYPE), RFC 1073 (NAWS).
#pragma once

#include <stdint.h>
#include <stdio.h>

// Command bytes, RFC 854 "TELNET COMMAND STRUCTURE"; ABORT from RFC 1184.
enum TelnetCommand : uint8_t {
    TN_IAC = 255,
    TN_DONT = 254,
    TN_DO = 253,
    TN_WONT = 252,
    TN_WILL = 251,
    TN_SB = 250,
    TN_GA = 249,
    TN_EL = 248,
    TN_EC = 247,
    TN_AYT = 246,
    TN_AO = 245,
    TN_IP = 244,
    TN_BRK = 243,
    TN_DM = 242,
    TN_NOP = 241,
    TN_SE = 240,
    TN_ABORT = 238,
};

// Option codes the machine treats specially (IANA telnet options registry).
enum TelnetOption : uint8_t {
    TO_BINARY = 0,
    TO_ECHO = 1,
    TO_SGA = 3,
    TO_TIMING_MARK = 6,
    TO_TERMINAL_TYPE = 24,
    TO_EOR = 25,
    TO_NAWS = 31,
    TO_TSPEED = 32,
    TO_LFLOW = 33,
    TO_EXOPL = 255,
};

// Bits of telnet_options[option].
enum TelnetOptionBits : uint8_t {
    TOPT_I_WILL = 0x01,      // state: we do the option
    TOPT_WANT_WILL = 0x02,   // we agreed to do it
    TOPT_HOST_WILL = 0x04,   // state: the host does it
    TOPT_WANT_DO = 0x08,     // we want the host to do it
};

// Receive states of telnetReceive.
enum TelnetRxState : uint16_t {
    TS_DATA = 0,
    TS_IAC = 1,
    TS_WILL = 2,
    TS_WONT = 3,
    TS_DO = 4,
    TS_DONT = 5,
    TS_AFTER_CR = 6,
    TS_SB = 7,
    TS_SB_IAC = 8,
};

enum {
    TELNET_OPTION_COUNT = 256,
    TELNET_SUBNEG_SIZE = 100,
    TELNET_NET_REPLY_SIZE = 256,
    TELNET_NAWS_SIZE = 9,
    TELNET_RX_SIZE = 19199,
    TELNET_TERMID_MAX = 30,
    TELNET_TERM_NAME_MAX = 29,
    // IAC SB TERMINAL-TYPE IS name IAC SE, and a zero byte after it.
    TELNET_TTYPE_REPLY_SIZE = 36,
    TELNET_BINARY_TIMER_MS = 3000,
    TELNET_TIMER_BINARY_WATCH = 6,
};

// binaryWait: where a file transfer that needs binary mode stands.
enum TelnetBinaryWait : uint16_t {
    BINARY_WAIT_NONE = 0,
    BINARY_WAIT_PENDING = 1,   // a transfer waits for binary
    BINARY_WAIT_STARTED = 2,   // binary came on and the transfer was opened
};

// Where the machine's output goes. Any member may be null: it is skipped.
struct TelnetSink {
    void *context;
    // Bytes for the host; returns the count sent (negative on failure).
    int (*sendToHost)(void *context, const uint8_t *data, int length);
    // Data for the terminal (emulator and capture).
    void (*toTerminal)(void *context, const uint8_t *data, int length);
    // The window's size in character cells.
    void (*windowSize)(void *context, int *columns, int *rows);
    // The entry's terminal id (TERMID, may be empty) and the emulation's name.
    const char *(*terminalId)(void *context);
    const char *(*terminalName)(void *context);
    // Timer 6: on = start it at TELNET_BINARY_TIMER_MS; off = kill it and
    // clear the status pane.
    void (*binaryTimer)(void *context, int on);
    // Binary came on while a transfer waited: switch read notification off,
    // mark the transfer active, open it and set timer 5.
    void (*binaryReady)(void *context);
};

// The telnet fields of a terminal connection, named as the settings block
// and the terminal record know them.
struct TelnetInfo {
    uint16_t telnet_state;
    uint8_t telnet_options[TELNET_OPTION_COUNT];
    uint8_t do_dont_resp[TELNET_OPTION_COUNT];
    uint8_t will_wont_resp[TELNET_OPTION_COUNT];
    uint8_t subneg_buffer[TELNET_SUBNEG_SIZE];
    uint8_t *subneg_pointer;
    uint8_t *subneg_end;
    uint16_t net_reply_count;
    uint8_t net_reply[TELNET_NET_REPLY_SIZE];
    uint8_t naws_message[TELNET_NAWS_SIZE];
    uint16_t echo_seen;
    uint16_t binary_watch;

    // Terminal-record switches the machine honours.
    uint16_t input_stopped;
    uint16_t discard_input;
    uint16_t force_lf;   // the entry's FORCELF

    uint16_t rx_count;
    uint8_t rx_buffer[TELNET_RX_SIZE];

    uint8_t terminalTypeReply[TELNET_TTYPE_REPLY_SIZE];
    uint16_t terminalTypeReplyLength;
    uint16_t terminalTypeSent;
    uint16_t binaryOn;
    uint16_t binaryWait;

    FILE *traceFile;   // open trace file or null
    TelnetSink sink;
};

void telnetReset(TelnetInfo *t);
int prepareTerminalType(TelnetInfo *t);
void setWindowSize(TelnetInfo *t, int columns, int rows);
void sendWindowSize(TelnetInfo *t);
void telnetReceive(TelnetInfo *t, const uint8_t *data, int length);
void telnetSendKey(TelnetInfo *t, uint8_t byte);
void telnetSendBreak(TelnetInfo *t);
void telnetSendInterrupt(TelnetInfo *t);
void requestBinary(TelnetInfo *t);
void checkBinary(TelnetInfo *t);
void onBinaryWatchTimer(TelnetInfo *t);

// Trace writers; each does nothing while traceFile is null.
void traceOption(FILE *trace, const char *direction, uint8_t command, uint8_t option);
void traceSuboption(FILE *trace, char direction, const uint8_t *body, int length);
void traceHexDump(FILE *trace, char direction, const uint8_t *data, int length);
// What was sent, dumped with '>': telnet commands as they are, every data
// byte as '*', since typed passwords cross the line as data.
void traceSentDump(FILE *trace, const uint8_t *data, int length);
// The masking of traceSentDump into out (length bytes).
void traceMaskSent(const uint8_t *data, int length, uint8_t *out);
// The trace name of an option code (codes 0-39), else null.
const char *telnetOptionName(uint8_t option);
