// ZMODEM framing: CRCs, ZDLE escaping, headers and data subpackets.
//
// Reference: Chuck Forsberg, "ZMODEM: An Efficient File Transfer Protocol"
// (Omen Technology, 1988; cited below as "the ZMODEM write-up" with its
// section numbers). Everything here is pure: bytes in, bytes or events out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zm {

// Framing characters (write-up section 7.2).
constexpr uint8_t ZPAD = '*';
constexpr uint8_t ZDLE = 0x18; // also CAN
constexpr uint8_t ZDLEE = ZDLE ^ 0x40;
constexpr uint8_t ZBIN = 'A';
constexpr uint8_t ZHEX = 'B';
constexpr uint8_t ZBIN32 = 'C';
constexpr uint8_t XON = 0x11;
constexpr uint8_t XOFF = 0x13;
constexpr uint8_t DLE = 0x10;
constexpr uint8_t CAN = 0x18;
constexpr uint8_t BS = 0x08;
constexpr uint8_t CR = 0x0d;
constexpr uint8_t LF = 0x0a;

// Frame types (write-up section 11).
enum FrameType : uint8_t {
    ZRQINIT = 0,
    ZRINIT = 1,
    ZSINIT = 2,
    ZACK = 3,
    ZFILE = 4,
    ZSKIP = 5,
    ZNAK = 6,
    ZABORT = 7,
    ZFIN = 8,
    ZRPOS = 9,
    ZDATA = 10,
    ZEOF = 11,
    ZFERR = 12,
    ZCRC = 13,
    ZCHALLENGE = 14,
    ZCOMPL = 15,
    ZCAN = 16,
    ZFREECNT = 17,
    ZCOMMAND = 18,
    ZSTDERR = 19,
};

// Subpacket ends (ZDLE + one of these) and the two rubout escapes.
constexpr uint8_t ZCRCE = 'h'; // end of frame, header follows
constexpr uint8_t ZCRCG = 'i'; // frame goes on, no answer
constexpr uint8_t ZCRCQ = 'j'; // frame goes on, ZACK expected
constexpr uint8_t ZCRCW = 'k'; // end of frame, ZACK expected
constexpr uint8_t ZRUB0 = 'l'; // 0x7f
constexpr uint8_t ZRUB1 = 'm'; // 0xff

// Positions of the flag bytes in a header's four data bytes.
constexpr int ZF0 = 3, ZF1 = 2, ZF2 = 1, ZF3 = 0;

// ZRINIT capabilities in ZF0 (write-up section 11.2).
constexpr uint8_t CANFDX = 0x01;
constexpr uint8_t CANOVIO = 0x02;
constexpr uint8_t CANBRK = 0x04;
constexpr uint8_t CANFC32 = 0x20;
constexpr uint8_t ESCCTL = 0x40;
constexpr uint8_t ESC8 = 0x80;

// ZSINIT flags in ZF0.
constexpr uint8_t TESCCTL = 0x40;
constexpr uint8_t TESC8 = 0x80;

// ZFILE conversion option (ZF0).
constexpr uint8_t ZCBIN = 1;
constexpr uint8_t ZCNL = 2;
constexpr uint8_t ZCRESUM = 3;

// ZFILE management option (ZF1).
constexpr uint8_t ZMSKNOLOC = 0x80;
constexpr uint8_t ZMMASK = 0x1f;
constexpr uint8_t ZMNEWL = 1;
constexpr uint8_t ZMCRC = 2;
constexpr uint8_t ZMAPND = 3;
constexpr uint8_t ZMCLOB = 4;
constexpr uint8_t ZMNEW = 5;
constexpr uint8_t ZMDIFF = 6;
constexpr uint8_t ZMPROT = 7;
constexpr uint8_t ZMCHNG = 8;

struct Header {
    uint8_t type = 0;
    uint8_t b[4] = {0, 0, 0, 0};
};

Header make_header(uint8_t type, uint32_t pos = 0);
Header make_flags(uint8_t type, uint8_t f0, uint8_t f1 = 0, uint8_t f2 = 0, uint8_t f3 = 0);
uint32_t header_pos(const Header &h);

// CRC-16/XMODEM (polynomial 0x1021, initial 0) and CRC-32 (IEEE 802.3),
// the two checks of the write-up (section 7.3.2 and 7.3.3).
uint16_t crc16_update(uint16_t crc, const uint8_t *p, size_t n);
uint32_t crc32_update(uint32_t crc, const uint8_t *p, size_t n); // pre/post inverted by caller
inline uint32_t crc32(const uint8_t *p, size_t n) { return ~crc32_update(0xffffffffu, p, n); }

// ---- Sending ----

// Which bytes get a ZDLE in front. The defaults escape ZDLE, DLE, XON, XOFF
// (with and without parity) and CR after '@' (write-up section 7.2: the
// Telenet command escape "CR @ CR"); escaping control characters adds all of
// 0x00-0x1f and 0x80-0x9f, as asked by ESCCTL or TESCCTL.
struct Escaper {
    uint8_t table[256];
    uint8_t last = 0;
};
void escaper_init(Escaper &e, bool escape_ctl);
void put_escaped(std::vector<uint8_t> &out, Escaper &e, const uint8_t *p, size_t n);

// Hex headers end with CR LF|0x80 and, except for ZACK and ZFIN, an XON
// (write-up section 7.3.1).
void put_hex_header(std::vector<uint8_t> &out, const Header &h);
void put_bin_header(std::vector<uint8_t> &out, Escaper &e, const Header &h, bool crc32);
// A data subpacket ending with ZDLE end and its CRC; ZCRCW is followed by XON.
void put_subpacket(std::vector<uint8_t> &out, Escaper &e, const uint8_t *p, size_t n,
                   uint8_t end, bool crc32);

// ---- Receiving ----

enum EventKind {
    EV_NONE,      // input used up without a complete frame
    EV_HEADER,    // header with a good CRC
    EV_DATA,      // subpacket with a good CRC
    EV_BAD_CRC,   // header or subpacket whose CRC did not match
    EV_BAD_FRAME, // malformed escape, hex digit or end, or a subpacket too long
    EV_CANCEL,    // five CAN in a row (write-up section 7.3.6)
};

struct Event {
    EventKind kind = EV_NONE;
    Header hdr;
    uint8_t format = 0; // ZHEX, ZBIN or ZBIN32 of the header
    uint8_t end = 0;    // subpacket end: ZCRCE, ZCRCG, ZCRCQ, ZCRCW
    const uint8_t *data = nullptr; // subpacket bytes, valid until the next decode
    size_t len = 0;
};

// The longest subpacket accepted. The write-up allows 1024; lrzsz sends
// up to 8192 with -8; some senders go further.
constexpr size_t MAX_SUBPACKET = 32768;

struct Decoder {
    int state = 0;
    int count = 0;
    int cans = 0;
    bool sub_crc32 = false;
    bool escaped = false;
    int hex_tail = 0; // CR and LF after a hex header, not data of what follows
    uint8_t format = 0;
    uint8_t end = 0;
    uint8_t raw[16] = {};
    Header hdr;
    std::vector<uint8_t> buf;
    size_t len = 0;
};

void decoder_init(Decoder &d);
// Looks for the next header; subpackets are read only when asked for.
void decoder_hunt(Decoder &d);
// The next bytes are data subpackets with the CRC of the last header's format.
// After a ZCRCG or ZCRCQ end the decoder keeps reading subpackets.
void decoder_expect_data(Decoder &d);
// Decodes from p[0..n); stops at the first event. Returns the bytes used.
size_t decode(Decoder &d, const uint8_t *p, size_t n, Event &ev);

} // namespace zm
