#include "directory/directory.h"

int directory_open(HWND) { return 0; }
void directory_connect(HWND) {}
void directory_disconnect(HWND) {}
void directory_close_for_exit(HWND) {}
void directory_quick_connect(HWND, int) {}
void directory_phone_book(HWND) {}
int directory_reply_prompt(HWND, const char *, const char *) { return 0; }
int directory_quick_login_prompt(HWND, const char *) { return 0; }
int directory_reply_prompt_id(HWND, int, const char *) { return 0; }
int directory_start_copy(HWND, const char *) { return 0; }
