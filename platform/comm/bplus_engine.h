// The CompuServe B+ engine: the terminal's side of a transfer the host
// drives (it names the file and the direction in its T packet).
#ifndef BPLUS_ENGINE_H
#define BPLUS_ENGINE_H

#include "bplus_packet.h"
#include "qrxengine.h"

extern const XferEngine bplus_engine;

// Our transport parameters (the '+' packet, section C.4.a): send-ahead
// window, receive window, block size in units of 128, check method.
constexpr int BP_OUR_WINDOW = 4;
constexpr int BP_OUR_BLOCK_UNITS = 8;
constexpr int BP_BLOCK_UNIT = 128;
constexpr int BP_DEFAULT_BLOCK_UNITS = 4;  // plain B: 512-byte blocks

// Byte positions in the '+' packet's data (Ranshaw, section C.4.a): WS WR
// BS CM, DQ (the default quote set, used when the Q bytes are missing), TL
// (transport layer), the eight quote-set bytes Q1-Q8, DR and UR (download
// and upload resume) and FI (file information). A host may send fewer
// bytes: the missing ones count as 0. Tera Term's independent B+ reads the
// description the same way.
constexpr int BP_PARAM_WS = 0;
constexpr int BP_PARAM_WR = 1;
constexpr int BP_PARAM_BS = 2;
constexpr int BP_PARAM_CM = 3;
constexpr int BP_PARAM_DQ = 4;
constexpr int BP_PARAM_TL = 5;
constexpr int BP_PARAM_QS = 6;  // 8 bytes
constexpr int BP_PARAM_DR = 14;
constexpr int BP_PARAM_UR = 15;
constexpr int BP_PARAM_FI = 16;
constexpr int BP_PARAM_LENGTH = 17;
constexpr BYTE BP_DQ_MINIMUM = 1;  // ETX ENQ DLE XON XOFF NAK quoted

// Waits: for an acknowledgement or the host's next packet.
constexpr DWORD BP_TIMEOUT_MS = 10000;
constexpr int BP_MAX_RETRIES = 10;

#endif
