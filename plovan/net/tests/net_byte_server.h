// A one-shot TCP server on 127.0.0.1 for the finger client: accepts one
// connection, reads the request line, answers with a fixed text and closes.
#pragma once

#include <string>
#include <vector>

namespace nettest {

class ByteServer {
public:
    // waitForRequest: the answer goes after the first line of the client;
    // otherwise at once.
    explicit ByteServer(std::string answer, bool waitForRequest = true);
    // After the client's first bytes (whatever they are), the pieces one by
    // one with a pause between them, so that each arrives as a read of its own.
    explicit ByteServer(std::vector<std::string> pieces);
    ~ByteServer();
    ByteServer(const ByteServer &) = delete;
    ByteServer &operator=(const ByteServer &) = delete;
    int port() const { return port_; }
    // The request as received (once the answer goes out), or "" before.
    std::string request();

private:
    void serve(int wait);
    struct State;
    State *state_;
    int port_ = 0;
};

// A port that listens and never accepts: the system completes a client's
// connect and takes what it sends, and no answer ever comes.
class QuietServer {
public:
    QuietServer();
    ~QuietServer();
    QuietServer(const QuietServer &) = delete;
    QuietServer &operator=(const QuietServer &) = delete;
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
};

}  // namespace nettest
