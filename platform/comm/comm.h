// Inside the communications library: the process-wide settings of the
// library and what the port kinds share.
#ifndef COMM_H
#define COMM_H

#include <string>
#include <vector>

#include "qrxengine.h"

// What the program set for the whole library (one record, one process).
struct CommSettings {
    PORT_IDLE_FUNCTION_PTR port_idle = nullptr;
    bool in_port_idle = false;  // the idle function writing to a stalled port must not recurse
    XFER_FILE_OPEN_FUNCTION file_open = nullptr;
    unsigned rx_size = 8192;
    unsigned tx_size = 2048;
};
CommSettings &comm_settings();

// The port idle function's answer for a wait on this port (0: go on).
int comm_port_idle(PORT *port);

// A zeroed port object of a kind with every operation failing cleanly.
PORT *port_alloc(int kind);
// Operations on plain descriptors (read_fd/write_fd), used by every kind
// that has them; the serial kinds replace the line operations.
void port_use_fd_ops(PORT *port);
// Waits until the descriptor is readable (events POLLIN) or writable
// (POLLOUT) or `ms` passed: > 0 ready, 0 timeout, negative failure.
int port_poll(int fd, short events, long ms);
// The other side of the descriptor hung up (a pty's or socket's carrier loss).
bool port_hung_up(int fd);

// The program read from the port: its next WM_COMMNOTIFY may be posted.
void port_notify_read(PORT *port);
// The device of the port closes: its notification stops.
void port_notify_stop(PORT *port);

// Drops the modem settings kept for a port that goes away.
void hayes_forget(PORT *port);

// The receiving side of a session: what the driver keeps beside the engine.
struct XferFileList {
    std::vector<std::string> paths;  // what to send, found from the list
    std::vector<std::string> names;  // the names to announce
    size_t next = 0;
    bool built = false;
    // A received file written under a temporary name until it is complete
    // (replace mode: the old file stays until the new one is whole).
    int pending_fd = -1;
    std::string pending_temp;
    std::string pending_final;
};

#endif
