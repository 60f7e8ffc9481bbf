// The ZMODEM sender and receiver as the transfer framework runs them.
#pragma once

#include "qrxengine.h"

namespace zm {

// Waits and retry counts. The write-up (section 8) has the receiver repeat
// ZRINIT and ZRPOS after 10 s of silence; the sender gives a minute to the
// start and 10 s to each answer.
struct Timing {
    DWORD init_interval = 5000; // sender: between ZRQINIT; receiver: between ZRINIT
    int init_tries = 12;
    DWORD answer_wait = 10000;  // for an answer to ZFILE, ZEOF, ZSINIT, a window's ZACK; receiver: for data
    int tries = 10;
    DWORD fin_wait = 2000;      // sender: for the receiver's ZFIN (lrzsz may lose it on exit)
    int fin_tries = 2;
    DWORD oo_wait = 1000;       // receiver: for the sender's "OO", which lrzsz may lose on exit
    int max_restarts = 30;      // ZRPOS restarts at one position before giving up
    DWORD resync_wait = 2000;   // receiver: quiet line before repeating a ZRPOS
};

// Sizes of the sender (the write-up's 1024-byte subpackets; the window when
// the receiver cannot take full streaming).
constexpr size_t BLOCK = 1024;
constexpr uint32_t WINDOW = 32768;
constexpr uint32_t SEGMENT = 16384;  // a receiver without overlapped I/O gets this much before a ZACK
constexpr size_t TICK_BYTES = 32768; // file bytes put on the line per tick while streaming

// Tests shorten the waits after create.
void set_send_timing(void *state, const Timing &t);
void set_receive_timing(void *state, const Timing &t);

// The ZMODEM cancel: ten CAN then ten BS that erase them from a screen.
extern const uint8_t cancel_sequence[20];

} // namespace zm

WIN_BEGIN_DECLS
extern const XferEngine zmodem_send_engine;
extern const XferEngine zmodem_receive_engine;
WIN_END_DECLS
