// A one-shot TCP server on 127.0.0.1 for the finger client: accepts one
// connection, reads the request line, answers with a fixed text and closes.
#pragma once

#include <string>

namespace nettest {

class ByteServer {
public:
    // waitForRequest: the answer goes after the first line of the client;
    // otherwise at once.
    explicit ByteServer(std::string answer, bool waitForRequest = true);
    ~ByteServer();
    ByteServer(const ByteServer &) = delete;
    ByteServer &operator=(const ByteServer &) = delete;
    int port() const { return port_; }
    // The request as received (after the server closed), or "" before.
    std::string request();

private:
    struct State;
    State *state_;
    int port_ = 0;
};

}  // namespace nettest
