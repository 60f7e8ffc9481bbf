// The XMODEM family's engines (checksum, CRC, 1K, G, YMODEM, YMODEM-G) as the
// transfer framework runs them.
#pragma once

#include "qrxengine.h"

namespace xmodem {

// Timings and retry counts of Forsberg's reference (sections 7 and 8): a
// receiver repeats its start character, waits 10 s for a block and 1 s
// between the characters of one; a sender waits a minute for the receiver.
struct Timing {
  DWORD start_interval = 3000;  // receiver: between start characters
  int start_tries = 20;
  int crc_tries = 4;            // 'C' tries before falling back to NAK (XMODEM only)
  DWORD block_wait = 10000;     // receiver: for the next block; sender: for an ACK
  DWORD char_wait = 1000;       // between the bytes of one block
  DWORD purge_quiet = 200;      // line quiet this long before a NAK after damage
  DWORD sender_start = 60000;   // sender: for the first NAK, 'C' or 'G'
  int retries = 10;             // per block
  DWORD end_wait = 2000;        // sender: for the last ACK, which lrzsz may lose on exit
  int end_tries = 1;
};

// Tests shorten the waits after create.
void set_receive_timing(void* state, const Timing& t);
void set_send_timing(void* state, const Timing& t);

}  // namespace xmodem

WIN_BEGIN_DECLS
extern const XferEngine xmodem_receive_engine;
extern const XferEngine xmodem_send_engine;
WIN_END_DECLS
