// The endpoint's wire format. A frame is a 32-bit little-endian length and
// that many bytes of body; every request has the same fields and every reply
// the same fields, so checking one layout checks them all. A frame that is too
// long, too short, of an unknown kind, with a string or a list longer than its
// limit or with bytes left over is bad and the connection is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace remote {

enum Kind : uint16_t {
    KIND_LIST = 1,    // top-level windows of the process
    KIND_SEND = 2,    // SendMessage, reply carries the LRESULT
    KIND_POST = 3,    // PostMessage, reply says whether it was queued
    KIND_GETTEXT = 4, // text of hwnd, or of its control id (id != NO_CONTROL)
    KIND_SETTEXT = 5, // set the text of hwnd or of its control id
    KIND_FOCUS = 6,   // the focus window of the process (reply: result)
    KIND_CLICK = 7,   // mouse click at the centre of control id of hwnd
    KIND_SHOT = 8,    // save hwnd as PNG at the path in text
    KIND_INFO = 9,    // class, title, owner of one window (reply: windows[0])
    KIND_REPLY = 0x100,
};

enum Status : uint32_t {
    STATUS_OK = 0,
    STATUS_NO_WINDOW = 1, // no such window or control
    STATUS_REFUSED = 2,   // the message carries pointers or local handles
    STATUS_FAILED = 3,    // the operation ran and failed (e.g. PNG not written)
};

const int32_t NO_CONTROL = -1; // control ids are 0..0xFFFF
const uint32_t MAX_FRAME = 1u << 20;
const uint32_t MAX_TEXT = 65535;
const uint32_t MAX_CLASS = 63;  // as RemoteWindow::class_name holds
const uint32_t MAX_TITLE = 255; // as RemoteWindow::title holds
const uint32_t MAX_WINDOWS = 2048;

struct Request {
    uint16_t kind = 0;
    uint32_t seq = 0;
    uint64_t hwnd = 0;
    uint32_t msg = 0;
    uint64_t wparam = 0;
    uint64_t lparam = 0;
    int32_t id = NO_CONTROL;
    std::string text;
};

struct WindowEntry {
    uint64_t hwnd = 0;
    uint64_t owner = 0;
    uint64_t instance = 0;
    uint64_t task = 0;
    std::string class_name;
    std::string title;
};

struct Reply {
    uint32_t seq = 0;
    uint32_t status = STATUS_OK;
    uint64_t result = 0;
    std::string text;
    std::vector<WindowEntry> windows;
};

// Whole frames, length prefix included.
std::string encode(const Request &r);
std::string encode(const Reply &r);

// Bodies (without the length prefix).
bool decode_request(const std::string &body, Request *out);
bool decode_reply(const std::string &body, Reply *out);
// The kind of a body, 0 when it has none.
uint16_t body_kind(const std::string &body);

enum Take { TAKE_MORE, TAKE_FRAME, TAKE_BAD };
// Moves the first whole frame's body out of the front of in.
Take take_frame(std::string *in, std::string *body);

} // namespace remote
