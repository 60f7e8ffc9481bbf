// The tool bar and the button bar come with their own issue; until then
// their entry points keep both bars hidden and take no button.
#include "bars/bars.h"

void bars_prepare_tool_bar(HWND) {}
void bars_create_tool_bar(HWND) {}
void bars_destroy_tool_bar(HWND) {}
void loadButtonBar(HWND, int) {}
void bars_destroy_button_bar(HWND) {}
void bars_tool_bar_message(HWND, WPARAM, LPARAM) {}
void bars_button_bar_message(HWND, WPARAM, LPARAM) {}
void bars_menu_idle(HWND) {}
void runButtonKey(HWND, const char *) {}
