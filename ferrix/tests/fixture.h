// A sink that records what the engine sends, and a small tree with a user
// table, a password file and links that lead outside the roots.
#pragma once

#include "engine.h"
#include "testsupport.h"

#include <string>
#include <vector>

namespace ferrix_test {

struct Recorder {
    std::string control;   // replies, in order
    std::string data;      // bytes sent on data connections
    std::vector<std::string> logs;
    bool dataOpen = false;
    bool controlClosed = false;
    bool refuseData = false;
    int opens = 0;
    uint32_t lastAddr = 0;
    uint16_t lastPort = 0;
};

ferrix::Sink recording_sink(Recorder &r);

// Tree: pub/readme.txt, pub/sub/, incoming/, outside/secret.txt,
// pub/escape -> ../outside, pub/leak.txt -> ../outside/secret.txt.
struct Tree {
    TempDir tmp;
    std::string root;
    ferrix::Settings settings;
    Tree();
};

constexpr uint32_t kClientAddr = 0x7F000001; // 127.0.0.1

std::string unescape(const std::string &s);

} // namespace ferrix_test
