// The servers themselves, each started the way inetd would start it.
#include "peers_internal.h"

#include <unistd.h>

#include <fstream>

namespace peers {

namespace {

constexpr const char *kSocat = "/usr/bin/socat";
constexpr const char *kTelnetd = "/usr/sbin/telnetd";
constexpr const char *kDanted = "/usr/sbin/danted";
constexpr const char *kRlogind = "/usr/sbin/in.rlogind";
constexpr const char *kFingerd = "/usr/sbin/in.fingerd";

std::string listen_address(int port) {
    return "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork";
}

// nofork: the program gets the connection itself as fd 0 and 1, as under inetd.
std::vector<std::string> socat_exec(int port, const std::string &program, const std::string &options = "") {
    if (access(program.c_str(), X_OK) != 0) return {program};   // reported as not installed
    return {kSocat, "-d", listen_address(port), "EXEC:" + program + ",nofork" + options};
}

}  // namespace

Server start_telnetd() {
    return ServerAccess::launch([](int port, const std::string &) { return socat_exec(port, kTelnetd); },
                                "telnetd");
}

Server start_rlogind() {
    return ServerAccess::launch([](int port, const std::string &) { return socat_exec(port, kRlogind); },
                                "in.rlogind");
}

Server start_fingerd() {
    // inetd runs it as nobody; so do we.
    return ServerAccess::launch(
        [](int port, const std::string &) { return socat_exec(port, kFingerd, ",su=nobody"); }, "in.fingerd");
}

Server start_closing_server() {
    return ServerAccess::launch(
        [](int port, const std::string &) {
            return std::vector<std::string>{kSocat, "-d", listen_address(port), "SYSTEM:true"};
        },
        "closing server");
}

Server start_socks4(int blockedPort) {
    return ServerAccess::launch(
        [blockedPort](int port, const std::string &dir) {
            if (access(kDanted, X_OK) != 0) return std::vector<std::string>{kDanted};
            const std::string conf = dir + "/danted.conf";
            std::ofstream out(conf);
            // dante wants each rule keyword on a line of its own.
            out << "logoutput: stderr\n"
                << "internal: 127.0.0.1 port = " << port << "\n"
                << "external: 127.0.0.1\n"
                << "socksmethod: none\n"
                << "clientmethod: none\n"
                << "user.privileged: root\n"
                << "user.unprivileged: nobody\n"
                << "client pass {\n"
                << "  from: 127.0.0.0/8 to: 0.0.0.0/0\n"
                << "}\n"
                << "socks block {\n"
                << "  from: 0.0.0.0/0 to: 0.0.0.0/0 port = " << blockedPort << "\n"
                << "  command: connect\n"
                << "}\n"
                << "socks pass {\n"
                << "  from: 127.0.0.0/8 to: 127.0.0.0/8\n"
                << "  command: connect\n"
                << "}\n";
            out.close();
            if (!out) return std::vector<std::string>{};
            return std::vector<std::string>{kDanted, "-f", conf, "-p", dir + "/danted.pid"};
        },
        "danted");
}

}  // namespace peers
