// A hidden window with the program's blocks, set up as the program sets
// them, whose procedure hands the socket, lookup and timer messages to the
// connection code; what reaches the terminal is collected.
#pragma once

#include "net/connection.h"
#include "net/connection_internal.h"

#include "emustate.h"
#include "shell.h"
#include "shell/commands.h"

#include <string>
#include <vector>

namespace nettest {

struct Terminal {
    Terminal();
    ~Terminal();
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    HWND window = nullptr;
    TtyInfo *tty = nullptr;
    SettingsBlock *settings = nullptr;
    EmulatorState *emulator = nullptr;
    std::string received;    // what reached the terminal
    int disconnects = 0;     // command 10001 seen
    int boxesClosed = 0;     // message boxes the watcher closed
    std::vector<std::string> boxTexts;

    // Binds the sockets library as the connect sequence does; true when bound.
    bool bind();
    // Dispatches messages until text appears in received after position from
    // (or the time is up).
    bool waitFor(const std::string &text, int ms = 10000, size_t from = 0);
    // Dispatches messages for about ms milliseconds or until done() holds.
    template <typename F> bool pumpUntil(F done, int ms)
    {
        DWORD start = GetTickCount();
        while (!done()) {
            if (GetTickCount() - start > DWORD(ms))
                return false;
            pumpOnce();
        }
        return true;
    }
    void pumpOnce();
    // Types text through the key path (IAC doubling, CR NUL).
    void type(const std::string &text);
};

// String id of the English library, as the program shows it.
std::string languageString(int id);

}  // namespace nettest
