// RETR, STOR, STOU and ABOR over the driver's data connection.
#include "transfer.h"

#include "commands.h"
#include "engine.h"
#include "paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace ferrix {

namespace {

constexpr size_t kBaseMax = 8;
constexpr size_t kExtMax = 3;
constexpr int kUniqueTries = 100000;
const char kDropped[] = "\"*+,/:;<=>?[\\]^| ";

bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string trim_controls(std::string s)
{
    while (!s.empty() && static_cast<unsigned char>(s.back()) < 0x20)
        s.pop_back();
    return s;
}

void close_file(Connection &c)
{
    if (c.transferFile >= 0)
        close(c.transferFile);
    c.transferFile = -1;
}

void close_data(Connection &c)
{
    if (c.dataOpen)
        c.sink.close_data(c.sink.ctx);
    c.dataOpen = false;
}

bool flush_receive(Connection &c)
{
    size_t done = 0;
    while (done < c.receiveBuffer.size()) {
        ssize_t n = write(c.transferFile, c.receiveBuffer.data() + done, c.receiveBuffer.size() - done);
        if (n <= 0) {
            c.receiveBuffer.clear();
            return false;
        }
        done += static_cast<size_t>(n);
    }
    c.fileBytes += static_cast<uint32_t>(done);
    c.receiveBuffer.clear();
    return true;
}

// Ends a STOR/STOU: the rest written, the file closed, the count logged.
// Returns false when anything could not be written.
bool end_receive(Connection &c)
{
    bool ok = c.transferFile >= 0 && !c.writeFailed && flush_receive(c);
    if (c.transferFile >= 0 && close(c.transferFile) != 0)
        ok = false;
    c.transferFile = -1;
    log_line(c, kLogTransferDone, std::to_string(c.fileBytes));
    c.transferKind = kTransferNone;
    close_data(c);
    return ok;
}

} // namespace

std::string ascii_out(const char *bytes, size_t len)
{
    std::string out;
    out.reserve(len);
    for (size_t i = 0; i < len; ++i)
        if (bytes[i] != '\r')
            out += bytes[i];
    return out;
}

std::string ascii_in(const char *bytes, size_t len, bool &lastWasCr)
{
    std::string out;
    out.reserve(len + len / 8);
    for (size_t i = 0; i < len; ++i) {
        if (bytes[i] == '\n' && !lastWasCr)
            out += '\r';
        out += bytes[i];
        lastWasCr = bytes[i] == '\r';
    }
    return out;
}

std::string dos_name(const std::string &name)
{
    std::string clean;
    for (char ch : name) {
        if (static_cast<unsigned char>(ch) < 0x20 || std::strchr(kDropped, ch))
            continue;
        clean += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    size_t dot = clean.find('.');
    std::string base = clean.substr(0, dot).substr(0, kBaseMax);
    std::string ext = dot == std::string::npos ? std::string() : clean.substr(dot + 1);
    ext = ext.substr(0, ext.find('.')).substr(0, kExtMax);
    if (base.empty())
        return {};
    return ext.empty() ? base : base + "." + ext;
}

std::string unique_name(const std::string &dir, const std::string &name)
{
    if (!exists(dir + "/" + name))
        return name;
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (int n = 0; n < kUniqueTries; ++n) {
        std::string digits = std::to_string(n);
        std::string candidate;
        if (ext.size() + digits.size() <= kExtMax) {
            candidate = base + "." + ext + digits;
        } else {
            std::string b = base;
            if (b.size() + digits.size() > kBaseMax)
                b = b.substr(0, kBaseMax - digits.size());
            candidate = b + digits;
        }
        if (!exists(dir + "/" + candidate))
            return candidate;
    }
    return {};
}

bool open_data(Connection &c)
{
    if (c.sink.open_data(c.sink.ctx, c.peerAddress, c.peerPort) != 0) {
        log_line(c, kLogDataFailed, "");
        return false;
    }
    c.dataOpen = true;
    c.networkBytes = 0;
    c.fileBytes = 0;
    return true;
}

bool send_data(Connection &c, const char *bytes, size_t len)
{
    size_t piece = static_cast<size_t>(c.settings->sendPacket);
    for (size_t done = 0; done < len; done += piece) {
        size_t n = len - done < piece ? len - done : piece;
        if (c.sink.data_send(c.sink.ctx, bytes + done, n) != 0) {
            log_line(c, kLogSendError, "");
            close_file(c);
            close_data(c);
            c.transferKind = kTransferNone;
            return false;
        }
        c.networkBytes += static_cast<uint32_t>(n);
    }
    return true;
}

void finish_send(Connection &c)
{
    close_file(c);
    close_data(c);
    c.transferKind = kTransferNone;
    reply(c, kRTransferDone);
    log_line(c, kLogTransferDone, std::to_string(c.networkBytes));
}

void cmd_retr(Connection &c, const std::string &given)
{
    std::string arg = trim_controls(given);
    std::string path = resolve_for(c, arg, false);
    if (path.empty()) {
        reply(c, kRNoAccess);
        return;
    }
    struct stat st;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            close(fd);
        log_line(c, kLogNotFound, arg);
        reply(c, kRFileFailed);
        return;
    }
    if (!open_data(c)) {
        close(fd);
        reply(c, kRNoData);
        return;
    }
    c.transferFile = fd;
    c.transferKind = kTransferSend;
    reply_format(c, kRTransferStart, c.binaryType ? "BINARY" : "ASCII", arg.c_str());
    static char block[kTransferBuffer]; // one thread; too large for the stack
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0) {
            log_line(c, 3832, "");
            close_file(c);
            close_data(c);
            c.transferKind = kTransferNone;
            reply(c, kRBufferError);
            return;
        }
        if (n == 0)
            break;
        c.fileBytes += static_cast<uint32_t>(n);
        bool sent = c.binaryType ? send_data(c, block, static_cast<size_t>(n))
                                 : [&] {
                                       std::string text = ascii_out(block, static_cast<size_t>(n));
                                       return send_data(c, text.data(), text.size());
                                   }();
        if (!sent)
            return;
    }
    finish_send(c);
}

void cmd_stor(Connection &c, const std::string &given, bool unique)
{
    std::string arg = trim_controls(given);
    std::string spelled = arg;
    for (char &ch : spelled)
        if (ch == '\\')
            ch = '/';
    size_t slash = spelled.rfind('/');
    std::string dirPart = slash == std::string::npos ? std::string() : spelled.substr(0, slash + 1);
    std::string name = dos_name(slash == std::string::npos ? spelled : spelled.substr(slash + 1));
    std::string dir = dirPart.empty() ? c.currentDirectory : resolve_lexical(c.currentDirectory, dirPart);
    if (unique && !name.empty() && !dir.empty())
        name = unique_name(real_location(dir), name);
    std::string path = name.empty() || dir.empty() ? std::string() : resolve_checked(c, resolve_lexical(dir, name), true);
    if (path.empty()) {
        reply(c, name.empty() ? kRNotStored : kRNoAccess);
        return;
    }
    // The data connection first: a refused connection then leaves an
    // existing file as it was.
    if (!open_data(c)) {
        reply(c, kRNotStored);
        return;
    }
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (unique ? O_EXCL : O_TRUNC);
    int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) {
        log_line(c, kLogNotCreated, arg);
        close_data(c);
        reply(c, kRNotStored);
        return;
    }
    c.transferFile = fd;
    c.transferKind = kTransferReceive;
    c.writeFailed = false;
    c.lastWasCr = false;
    c.receiveBuffer.clear();
    reply_format(c, kRTransferStart, c.binaryType ? "BINARY" : "ASCII", arg.c_str());
}

void connection_data(Connection &c, const char *bytes, size_t len)
{
    if (c.transferKind != kTransferReceive)
        return;
    c.networkBytes += static_cast<uint32_t>(len);
    if (c.binaryType)
        c.receiveBuffer.append(bytes, len);
    else
        c.receiveBuffer += ascii_in(bytes, len, c.lastWasCr);
    if (c.receiveBuffer.size() >= kTransferBuffer && !c.writeFailed && !flush_receive(c))
        c.writeFailed = true;
}

void connection_data_end(Connection &c)
{
    if (c.transferKind != kTransferReceive)
        return;
    // A file that could not be written whole is not reported as stored.
    reply(c, end_receive(c) ? kRTransferDone : kRBufferError);
}

void connection_end(Connection &c)
{
    if (c.transferKind == kTransferReceive)
        end_receive(c);
    close_file(c);
    close_data(c);
    c.transferKind = kTransferNone;
}

void cmd_abor(Connection &c)
{
    if (c.dataOpen) {
        if (c.transferKind == kTransferReceive)
            flush_receive(c);
        close_file(c);
        log_line(c, kLogAborted, "");
        reply(c, kRAborted);
        close_data(c);
        c.transferKind = kTransferNone;
    }
    log_line(c, kLogAborDone, "");
    reply(c, kRTransferDone);
}

} // namespace ferrix
