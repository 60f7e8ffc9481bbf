// The transfer driver until it is built: no transfer ever runs.
#include "transfer/transfer.h"

int transfer_running(HWND) { return 0; }
void transfer_lost(HWND) {}
void transfer_command(HWND, int) {}
int transfer_queue_upload(HWND, const char *) { return 0; }
void transfer_timer(HWND) {}
