/* The main window's bars as the shell feeds them: the status bar (panes
 * 1-9, its pictures 320-328 from the program's own resources), and the
 * entry points of the tool bar and the button bar, which do nothing until
 * those bars are built. */
#ifndef PLOVAN_BARS_BARS_H
#define PLOVAN_BARS_BARS_H

#include <windows.h>

WIN_BEGIN_DECLS

#define STATUS_BAR_ID 417
#define STATUS_BAR_STYLE_HIGH 0x1000
#define STATUS_BAR_STYLE_LOW 0
#define STATUS_BAR_COMMAND_BASE 308

/* Pictures of the program's resources. */
#define PICTURE_OFFLINE 320
#define PICTURE_ONLINE 321
#define PICTURE_FTP_RUNNING 322
#define PICTURE_IDLE 323 /* FTP server not running; no print capture */
#define PICTURE_PRINTING 324
#define PICTURE_TRANSFER 325
#define PICTURE_HELD 326 /* pane 1 while command 309 holds the screen */
#define PICTURE_TRANSFER_ENDED 327
#define PICTURE_LEDS 328

/* Creates the status bar (typing line when the entry's TBI is 1) and sets
 * the terminal record's status_bar_height. 1 made, 0 not. */
int bars_create_status_bar(HWND window);
/* Destroys it and deletes its pictures. */
void bars_destroy_status_bar(HWND window);
/* The bar made again (the entry changed): its pictures as they were,
 * the connection picture from the terminal record, the emulation and
 * connection kind texts, placed in the window. */
void bars_remake_status_bar(HWND window);
/* Pane 1, 2, 7, 8 or 9 takes picture id (0: none); the previous picture
 * of the pane is deleted. */
void bars_set_picture(HWND window, int pane, int pictureId);
/* Pane 1 as the connection is: held (command 309), connected or not. */
void bars_show_connection(HWND window);
/* Pane 3, 4, 5 or 6 shows text. */
void bars_set_text(HWND window, int pane, const char *text);
/* The four LEDs the host sets (bits 0-3). */
void bars_set_leds(HWND window, int bits);
/* The window changed size: the bars follow. */
void bars_layout(HWND window);

/* ---- Tool bar and button bar (built by a later issue) --------------------- */

/* Start-up: the default tool bar commands and the protection file. */
void bars_prepare_tool_bar(HWND window);
void bars_create_tool_bar(HWND window);
void bars_destroy_tool_bar(HWND window);
/* Modes: 1 reload, 2 update, 3 toggle, 4 host-defined, 5 host clears. */
void loadButtonBar(HWND window, int mode);
void bars_destroy_button_bar(HWND window);
/* Message 1134 and 1135. */
void bars_tool_bar_message(HWND window, WPARAM wParam, LPARAM lParam);
void bars_button_bar_message(HWND window, WPARAM wParam, LPARAM lParam);
/* Menu initialisation and enter-idle: the tool bar's pressed button. */
void bars_menu_idle(HWND window);
/* A button key: URL, "~command", "@program.exe" / "@script", or keys. */
void runButtonKey(HWND window, const char *text);

WIN_END_DECLS

#endif
