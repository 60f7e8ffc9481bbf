// Ferrix's protocol engine: one record per control connection, fed the bytes
// the client sent, answering through a sink. No window and no sockets here;
// the socket driver supplies the sink (RFC 959 names the commands and codes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ferrix {

// Reply n is language string kReplyBase + n; log lines are strings 38xx.
constexpr unsigned kReplyBase = 3900;
constexpr size_t kLineLimit = 1024;      // a command line with its CR LF
constexpr size_t kTransferBuffer = 32000;
constexpr int kDefaultSendPacket = 966;
constexpr int kMaxSendPacket = 32000;
constexpr int kMaxPathLength = 1024;

enum ConnState { kStateNew = 0, kStateWantUser = 3, kStateWantPass = 4, kStateReady = 5, kStateClosed = 6 };
enum TransferKind { kTransferNone = 0, kTransferList = 1, kTransferSend = 2, kTransferReceive = 3 };
enum LoginMode { kModeOpen = 0, kModeClosed = 1, kModeLogin = 4 };
constexpr int kModeMask = 0x0F;
constexpr int kRefuseAnonymous = 0x10;

enum Reply {
    kRGreeting = 0, kRBufferError = 1, kRQuit = 2, kRPortOk = 3, kRTransferStart = 4, kRTransferDone = 5,
    kRTypeA = 6, kRTypeI = 7, kRUnknown = 8, kRFileOk = 9, kRLoggedIn = 10, kRFileFailed = 11,
    kRNoSuchDir = 12, kRDirChanged = 13, kRDirBefore = 14, kRDirAfter = 15, kRNoData = 16,
    kRBadParameter = 17, kRStruF = 18, kRModeS = 19, kRSuperfluous = 20, kRNotStored = 21,
    kRLoginFirst = 22, kRNeedPassword = 23, kRLoginIncorrect = 24, kRAnonymousPass = 25,
    kRAnonymousRefused = 26, kRHelpFirst = 28, kRHelpLast = 32, kRNoReadAccess = 33, kRNoAccess = 34,
    kRMkdAfter = 35, kRMkdFailed = 36, kRNotImplemented = 37, kRAborted = 38, kRInternal = 39, kRSyst = 40,
};

enum LogText {
    kLogSendError = 3839, kLogDataFailed = 3834, kLogNotFound = 3835, kLogNotCreated = 3836,
    kLogAborted = 3837, kLogAborDone = 3838, kLogTransferDone = 3841, kLogConnected = 3842,
    kLogCommand = 3843, kLogUnknown = 3844, kLogQuit = 3845, kLogUserAgain = 3846, kLogUser = 3847,
    kLogAccepted = 3848, kLogRefused = 3849, kMonthNames = 3822,
};

// What the engine needs from its driver. Every pointer must be set.
struct Sink {
    void *ctx;
    void (*send)(void *ctx, const char *bytes, size_t len);       // control connection
    int (*open_data)(void *ctx, uint32_t addr, uint16_t port);     // 0 when connected
    int (*data_send)(void *ctx, const char *bytes, size_t len);    // 0 when all sent
    void (*close_data)(void *ctx);
    void (*close_control)(void *ctx);
    void (*log)(void *ctx, const char *line);
    int (*load_string)(void *ctx, unsigned id, char *buf, int cb); // length, 0 when missing
};

// Server-wide settings the engine reads (the driver fills them from [FTP]).
struct Settings {
    int accessMode = 0;
    int sendPacket = kDefaultSendPacket;
    std::string profile;        // the settings file with [FTP Users] and [TERM]
    std::string passwordFile;
    std::string startDirectory; // where connections start before any user entry
};

struct Connection {
    Sink sink{};
    const Settings *settings = nullptr;
    int state = kStateNew;
    bool binaryType = false;
    bool anonymousLogin = false;
    bool userGiven = false;
    std::string readRoot, writeRoot;
    bool readAnywhere = false, writeAnywhere = false;
    std::string currentDirectory;
    std::string userName;
    // Command line assembly: bytes of the line so far, and whether an
    // over-long line is being skipped up to its end.
    std::string line;
    bool skipping = false;
    int transferKind = kTransferNone;
    int transferFile = -1;
    bool dataOpen = false;
    bool lastWasCr = false;  // ASCII receive: CR at the end of the last block
    bool writeFailed = false;
    std::string receiveBuffer;
    uint32_t fileBytes = 0, networkBytes = 0;
    uint32_t peerAddress = 0; // host order
    uint16_t peerPort = 0;
    uint32_t controlAddress = 0;
};

// A new connection from addr:port (host order): logs it, greets, sets the state.
void connection_start(Connection &c, const Sink &sink, const Settings &settings, uint32_t addr, uint16_t port);
// Bytes from the control connection, however split.
void connection_feed(Connection &c, const char *bytes, size_t len);
// Bytes arriving on the data connection of a STOR/STOU, and its end.
void connection_data(Connection &c, const char *bytes, size_t len);
void connection_data_end(Connection &c);
// The client went away: the transfer file is closed and logged.
void connection_end(Connection &c);

// Internal pieces shared between the engine's files.
void reply(Connection &c, int n);
void reply_format(Connection &c, int n, const char *a, const char *b);
void send_text(Connection &c, const std::string &text);
void log_line(Connection &c, unsigned id, const std::string &data);
std::string load(Connection &c, unsigned id);
void handle_line(Connection &c, std::string line);
void handle_command(Connection &c, const std::string &line);
void handle_login(Connection &c, const std::string &line);
void close_connection(Connection &c);

} // namespace ferrix
