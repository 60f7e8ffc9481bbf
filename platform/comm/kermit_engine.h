// The Kermit engines as the transfer framework runs them. Data packets slide
// in a window of up to 8 when both ends agree (one at a time otherwise); the
// receiver keeps packets that arrive after a lost one.
#pragma once

#include "qrxengine.h"

namespace kermit {

struct Timing {
  DWORD packet_wait = 10000;  // for the answer to a packet
  int retries = 10;
  DWORD first_wait = 60000;   // receiver: for the sender's Send-Init
};

// Tests shorten the waits after create.
void set_timing(void* state, const Timing& t);

}  // namespace kermit

WIN_BEGIN_DECLS
extern const XferEngine kermit_send_engine;
extern const XferEngine kermit_receive_engine;
WIN_END_DECLS
