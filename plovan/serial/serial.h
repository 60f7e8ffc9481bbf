/* The serial line and the modem as the shell and the directory call them. */
#ifndef PLOVAN_SERIAL_SERIAL_H
#define PLOVAN_SERIAL_SERIAL_H

#include <windows.h>

WIN_BEGIN_DECLS

/* The entry's port with its line settings: 1 opened, 0 not (shown). */
int serial_open(HWND window);
/* hangUp 1 drops the line first. */
void serial_close(HWND window, int hangUp);
/* 1 connected. */
int serial_dial(HWND window, const char *dialString);
int serial_modem_test(HWND window);
/* The communications notification for the open port. */
void serial_notification(HWND window, WPARAM port, LPARAM events);
/* 1 when the notification's port is the open one (0 names any). */
int serial_is_open_port(HWND window, WPARAM port);
/* Reading resumes after the view was live again. */
void serial_resume_reading(HWND window);
void serial_send(HWND window, const BYTE *data, int length);
void serial_break(HWND window, int milliseconds);

WIN_END_DECLS

#endif
