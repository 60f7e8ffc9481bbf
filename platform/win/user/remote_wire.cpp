#include "remote_wire.h"

#include <cstring>

namespace remote {

namespace {

class Writer {
public:
    void u16(uint16_t v) { put(v, 2); }
    void u32(uint32_t v) { put(v, 4); }
    void u64(uint64_t v) { put(v, 8); }
    void str(const std::string &s)
    {
        u32(uint32_t(s.size()));
        body_ += s;
    }
    std::string frame() const
    {
        std::string out;
        uint32_t n = uint32_t(body_.size());
        for (int i = 0; i < 4; i++)
            out += char((n >> (8 * i)) & 0xFF);
        return out + body_;
    }

private:
    void put(uint64_t v, int bytes)
    {
        for (int i = 0; i < bytes; i++)
            body_ += char((v >> (8 * i)) & 0xFF);
    }
    std::string body_;
};

// Every read checks the bounds; after the first failure all reads fail.
class Reader {
public:
    explicit Reader(const std::string &s) : s_(s) {}
    uint16_t u16() { return uint16_t(get(2)); }
    uint32_t u32() { return uint32_t(get(4)); }
    uint64_t u64() { return get(8); }
    std::string str(uint32_t limit)
    {
        uint32_t n = u32();
        if (!ok_ || n > limit || n > s_.size() - pos_) {
            ok_ = false;
            return std::string();
        }
        std::string v = s_.substr(pos_, n);
        pos_ += n;
        return v;
    }
    bool finished() const { return ok_ && pos_ == s_.size(); }
    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

private:
    uint64_t get(int bytes)
    {
        if (!ok_ || size_t(bytes) > s_.size() - pos_) {
            ok_ = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; i++)
            v |= uint64_t((unsigned char)s_[pos_ + i]) << (8 * i);
        pos_ += bytes;
        return v;
    }
    const std::string &s_;
    size_t pos_ = 0;
    bool ok_ = true;
};

bool known_request(uint16_t kind) { return kind >= KIND_LIST && kind <= KIND_INFO; }

// Text a request may carry: settext a text, shot a path without NULs.
uint32_t text_limit(uint16_t kind)
{
    switch (kind) {
    case KIND_SETTEXT:
        return MAX_TEXT;
    case KIND_SHOT:
        return 4096;
    default:
        return 0;
    }
}

} // namespace

std::string encode(const Request &r)
{
    Writer w;
    w.u16(r.kind);
    w.u32(r.seq);
    w.u64(r.hwnd);
    w.u32(r.msg);
    w.u64(r.wparam);
    w.u64(r.lparam);
    w.u32(uint32_t(r.id));
    w.str(r.text);
    return w.frame();
}

std::string encode(const Reply &r)
{
    Writer w;
    w.u16(KIND_REPLY);
    w.u32(r.seq);
    w.u32(r.status);
    w.u64(r.result);
    w.str(r.text);
    w.u32(uint32_t(r.windows.size()));
    for (const WindowEntry &e : r.windows) {
        w.u64(e.hwnd);
        w.u64(e.owner);
        w.u64(e.instance);
        w.u64(e.task);
        w.str(e.class_name);
        w.str(e.title);
    }
    return w.frame();
}

uint16_t body_kind(const std::string &body)
{
    if (body.size() < 2)
        return 0;
    return uint16_t((unsigned char)body[0] | ((unsigned char)body[1] << 8));
}

bool decode_request(const std::string &body, Request *out)
{
    Reader r(body);
    Request q;
    q.kind = r.u16();
    if (!known_request(q.kind))
        return false;
    q.seq = r.u32();
    q.hwnd = r.u64();
    q.msg = r.u32();
    q.wparam = r.u64();
    q.lparam = r.u64();
    q.id = int32_t(r.u32());
    q.text = r.str(text_limit(q.kind));
    if (!r.finished())
        return false;
    if (q.id != NO_CONTROL && (q.id < 0 || q.id > 0xFFFF))
        return false;
    if (q.kind == KIND_SHOT && (q.text.empty() || q.text.find('\0') != std::string::npos))
        return false;
    *out = std::move(q);
    return true;
}

bool decode_reply(const std::string &body, Reply *out)
{
    Reader r(body);
    if (r.u16() != KIND_REPLY)
        return false;
    Reply p;
    p.seq = r.u32();
    p.status = r.u32();
    p.result = r.u64();
    p.text = r.str(MAX_TEXT);
    uint32_t count = r.u32();
    if (!r.ok() || count > MAX_WINDOWS)
        return false;
    for (uint32_t i = 0; i < count && r.ok(); i++) {
        WindowEntry e;
        e.hwnd = r.u64();
        e.owner = r.u64();
        e.instance = r.u64();
        e.task = r.u64();
        e.class_name = r.str(MAX_CLASS);
        e.title = r.str(MAX_TITLE);
        p.windows.push_back(std::move(e));
    }
    if (!r.finished())
        return false;
    *out = std::move(p);
    return true;
}

Take take_frame(std::string *in, std::string *body)
{
    if (in->size() < 4)
        return TAKE_MORE;
    uint32_t n = 0;
    for (int i = 0; i < 4; i++)
        n |= uint32_t((unsigned char)(*in)[i]) << (8 * i);
    if (n < 2 || n > MAX_FRAME)
        return TAKE_BAD;
    if (in->size() - 4 < n)
        return TAKE_MORE;
    *body = in->substr(4, n);
    in->erase(0, 4 + size_t(n));
    return TAKE_FRAME;
}

} // namespace remote
