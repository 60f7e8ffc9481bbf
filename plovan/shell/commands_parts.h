/* The dispatcher's handlers, one group per file, and what they share. */
#ifndef PLOVAN_SHELL_COMMANDS_PARTS_H
#define PLOVAN_SHELL_COMMANDS_PARTS_H

#include <windows.h>

#include "commands.h"
#include "shell.h"

WIN_BEGIN_DECLS

/* A handler's result: 1 handled, 0 not (the default handling follows). */
typedef int (*CommandHandler)(HWND window, int command, LPARAM lParam);

/* The blocks of the main window; 0 when it has none. */
typedef struct CommandBlocks {
    TtyInfo *tty;
    SettingsBlock *block;
    EmulatorState *emu;
} CommandBlocks;
int commands_blocks(HWND window, CommandBlocks *out);
/* A connection is open (the terminal is live). */
int commands_online(HWND window);

/* Connection, file and copies (305, 347, 10000-10017, 15000, 15001). */
int commands_file(HWND window, int command, LPARAM lParam);
/* Edit (11001-11017) and the clipboard. */
int commands_edit(HWND window, int command, LPARAM lParam);
int commands_copy(HWND window);
int commands_paste(HWND window);
/* Settings (12000-12007, 15003, 15004, 318). */
int commands_settings(HWND window, int command, LPARAM lParam);
/* Commands 17023-17029: preset 0-2 used (choose 0) or chosen (choose 1). */
int commands_font_preset(HWND window, int preset, int choose);
/* 12007: makes the program the handler of telnet links (messages 3170 and
 * 3171 on failure). */
int commands_telnet_link(HWND window);
/* Results of the registration. */
#define TELNET_LINK_SET 1
#define TELNET_LINK_NOT_SET 0   /* the entry or the association could not be written */
#define TELNET_LINK_NOT_READ (-1) /* no applications folder: nothing written */
/* Writes the desktop entry for programDirectory + "plovan" (Name=name) and
 * names it the default for telnet links. */
int commands_register_telnet_link(const char *programDirectory, const char *name);
/* Programs and windows (12403, 348, 12405, 301, 308, 309, 362, 15500+n). */
int commands_window(HWND window, int command, LPARAM lParam);
/* Help and information (16000-16006, 311, 349, 15002). */
int commands_help(HWND window, int command, LPARAM lParam);
/* Emulator requests 920-949. */
int commands_emulator(HWND window, int command, LPARAM lParam);
/* The transfer menu 900-918. */
int commands_transfer(HWND window, int command, LPARAM lParam);
/* The right-click menu 17000-17029. */
int commands_mouse(HWND window, int command, LPARAM lParam);
/* The commands of the later parts' own handlers. */
int commands_delegated(HWND window, int command, LPARAM lParam);

/* Program directory + name into out. */
void commands_program_path(const SettingsBlock *block, const char *name, char *out, int size);
/* The text file named by a language string, in the program directory, in
 * the user's editor. */
int commands_edit_text_file(HWND window, int stringId);

WIN_END_DECLS

#endif
