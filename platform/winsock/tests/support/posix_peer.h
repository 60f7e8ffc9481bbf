// A plain POSIX peer for the benchmark, apart from winsock.h (the two sets
// of socket headers cannot meet in one file).
#pragma once

#include <cstddef>
#include <cstdint>

// A loopback listener; its port in *port. -1 on failure.
int posix_listener(uint16_t *port);
// Accepts one connection on the listener and writes total bytes to it, then
// closes it (run on a thread).
void posix_write_bytes(int listener, size_t total);
// Accepts one connection and reads until the peer closes; the byte count.
size_t posix_read_all(int listener);
// Connects to 127.0.0.1:port and reads until the peer closes, with plain
// blocking recv; the byte count.
size_t posix_connect_and_read(uint16_t port, size_t buffer);
// Connects to 127.0.0.1:port and sends total bytes with plain blocking send
// in pieces of buffer bytes, then closes.
void posix_connect_and_send(uint16_t port, size_t total, size_t buffer);
void posix_close(int fd);
