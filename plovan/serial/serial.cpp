// The serial line until its driver is built: nothing opens, so serial
// entries fail to connect with the connect sequence's own status text.
#include "serial/serial.h"

int serial_open(HWND) { return 0; }
void serial_close(HWND, int) {}
int serial_dial(HWND, const char *) { return 0; }
int serial_modem_test(HWND) { return 0; }
void serial_notification(HWND, WPARAM, LPARAM) {}
int serial_is_open_port(HWND, WPARAM) { return 0; }
void serial_resume_reading(HWND) {}
void serial_send(HWND, const BYTE *, int) {}
void serial_break(HWND, int) {}
