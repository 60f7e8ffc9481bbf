/* The file-transfer driver as the shell calls it. */
#ifndef PLOVAN_TRANSFER_TRANSFER_H
#define PLOVAN_TRANSFER_TRANSFER_H

#include <windows.h>

WIN_BEGIN_DECLS

/* 1 while a transfer runs. */
int transfer_running(HWND window);
/* The connection went away: a running transfer shows 3158 and the
 * program ends. */
void transfer_lost(HWND window);
/* Commands 900 to 918 that start a transfer. */
void transfer_command(HWND window, int command);
/* Queues a file for a ZMODEM upload the host asks for. */
int transfer_queue_upload(HWND window, const char *file);
/* Timer 5. */
void transfer_timer(HWND window);

WIN_END_DECLS

#endif
