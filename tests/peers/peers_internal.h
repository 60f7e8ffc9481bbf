// Shared by the fixture's own sources only.
#pragma once

#include "peers.h"

#include <functional>

namespace peers {

struct ServerAccess {
    static Server failed(std::string why);
    // Starts command(port, workdir) on a fresh free port, retrying when the
    // port was taken meanwhile, and waits until it listens on 127.0.0.1.
    static Server launch(const std::function<std::vector<std::string>(int, const std::string &)> &command,
                         const std::string &what);
};

}  // namespace peers
