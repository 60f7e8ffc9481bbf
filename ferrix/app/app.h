// The Ferrix program around the protocol engine: its window, log, trace,
// status bar, dialogs and settings. One record holds the program's state.
#pragma once

#include "engine.h"
#include "net_server.h"

#include <windows.h>

#include "qrxstat.h"

#include <cstdio>
#include <string>

namespace ferrix {

// Menu commands (menu 3800 of the language library).
enum Command {
    kCmdAbout = 16006, kCmdExit = 25110, kCmdHelp = 25111, kCmdAccess = 25112, kCmdPasswords = 25113,
    kCmdLogFile = 25114, kCmdShowLog = 25115, kCmdTrace = 25116, kCmdConnections = 25117, kCmdUsers = 25118,
    kCmdFont = 25119, kCmdUndo = 25200, kCmdCut = 25201, kCmdCopy = 25202, kCmdPaste = 25203, kCmdClear = 25204,
    kCmdSelectAll = 25205, kCmdFind = 25206, kCmdFindNext = 25207, kCmdReplace = 25208,
};

// Strings of the language library.
enum Text {
    kTxtTitle = 3801, kTxtTraceTitle = 3802, kTxtLogTitle = 3803, kTxtNoNetwork = 3804, kTxtNotFound = 3805,
    kTxtPasswordOpen = 3806, kTxtPasswordWrite = 3807, kTxtUserWrite = 3808, kTxtNoSocket = 3809,
    kTxtNoOption = 3810, kTxtNoBind = 3811, kTxtNoListen = 3812, kTxtNoPasswordFile = 3814,
    kTxtNameAndPassword = 3815, kTxtConnected = 3816, kTxtPort = 3817, kTxtWaiting = 3818, kTxtNoAddress = 3820,
    kTxtNoWindowsDir = 3821, kTxtSocket = 3824, kTxtLogStarted = 3825, kTxtAddress = 3826, kTxtHostName = 3827,
    kTxtLogEnded = 3828, kTxtHelpFile = 3693, kTxtAboutText = 3020,
};

constexpr int kMenuId = 3800;
// Posted to stop the server once the transfers that wait have returned.
constexpr UINT kMsgStopServer = WM_USER + 200;
constexpr int kStatusId = 417;
constexpr int kLogViewId = 1;
constexpr int kIconId = 101;
constexpr int kPictureIdle = 490, kPictureConnected = 491;
constexpr int kLogViewLimit = 32000;
constexpr UINT kTimerLogView = 1;
constexpr UINT kLogViewDelayMs = 100;
constexpr int kFindTextSize = 256;
constexpr int kDefaultPort = 21;
constexpr int kExitNoLanguage = 255;
constexpr int kPathSize = 1024;

extern const char kClassName[]; // "ftpdClass"

// What start-up reads from the settings file.
struct StartSettings {
    std::string iniFile;
    std::string passwordFile;
    std::string logFile; // empty: no log file
    std::string traceFile;
    std::string editor;
    std::string language; // the library's file name, "english.dll"
    int sendPacket = kDefaultSendPacket;
    int access = 0;
    int port = kDefaultPort;
};

struct App {
    HINSTANCE instance = nullptr;
    HINSTANCE strings = nullptr; // the language library
    HWND window = nullptr, logView = nullptr, status = nullptr;
    HMENU menu = nullptr;
    HACCEL accelerators = nullptr;
    HFONT logFont = nullptr;
    HBITMAP pictures[2] = {nullptr, nullptr}; // no client, a client
    std::string programDir;
    StartSettings settings;
    bool noLog = false;
    FILE *logFile = nullptr;
    FILE *traceFile = nullptr;
    std::string pendingView; // lines on their way to the view
    bool flushTimer = false;
    bool networkUp = false;
    NetServer *server = nullptr;
    Settings engine;
    // What the status panes show, for the title of the minimised window.
    std::string pane3, pane4, pane6;
    // Find and replace.
    FINDREPLACE find{};
    char findText[kFindTextSize] = "";
    char replaceText[kFindTextSize] = "";
    HWND findDialog = nullptr;
    UINT findMessage = 0;
    size_t findFrom = 0;
};

App &app();

// Text of a language string; empty when it is missing.
std::string text(unsigned id);
// A message box titled string 3801 with a language string and, on a second
// line, a name.
void message_box(unsigned id, const std::string &name, UINT icon);

// Start-up and shut-down (startup.cpp).
std::string program_directory(HINSTANCE instance);
// The settings file by the rules: the argument when given; else the Windows
// directory's plovan.ini when it has [TERM] ModemSetup, else the program
// directory's; [TERM] INIFILE names another. Empty when there is no
// Windows directory.
std::string find_settings_file(const std::string &argument, const std::string &programDir);
StartSettings read_settings(const std::string &iniFile, const std::string &programDir);
// The language library's file name from [TERM] LANGUAGE.
std::string language_library(const std::string &language);
void write_back_settings(const App &a);
void fill_engine_settings(App &a);

// The window (window.cpp).
bool register_class(HINSTANCE instance);
HWND create_main_window(HINSTANCE instance);
LRESULT CALLBACK main_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void set_pane(int pane, const std::string &value);
void set_picture(bool connected);

// The log view, the log file and the trace (log.cpp).
void log_line(const std::string &line);
// Puts the lines still on their way into the view.
void log_flush(App &a);
void log_file_open(App &a);
void log_file_close(App &a);
// Appends lines (each ending in CR LF) to the view, keeping it within limit.
void append_to_view(HWND view, const std::string &text, int limit);
bool trace_start(App &a, const std::string &file);
void trace_stop(App &a);
void trace_block(App &a, bool sent, const char *bytes, size_t len);
void trace_send_error(App &a, int error);
std::string time_text();

// The server (server.cpp).
bool server_start(App &a);
void server_stop(App &a);
std::string progress_text(uint32_t bytes, uint32_t ms);

// Dialogs.
void access_dialog(App &a);
void users_dialog(App &a);
void passwords_dialog(App &a);
void connections_dialog(App &a);
void about_box(App &a);

// Find and replace in the log view (find.cpp).
void find_open(App &a, bool replace);
void find_next(App &a);
void find_message(App &a, FINDREPLACE *fr);
// The next match of `what` in `text` from `from` (case-sensitive), or npos.
size_t find_in(const std::string &text, const std::string &what, size_t from);

} // namespace ferrix
