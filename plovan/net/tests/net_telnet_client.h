// Debian's telnet client run against a port with its output thrown away,
// its standard input held open so that it reads until the host closes.
#pragma once

namespace nettest {

// Seconds from the start until the client ended; negative when it could
// not be run.
double run_telnet_client(int port);

}  // namespace nettest
