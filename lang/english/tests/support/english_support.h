// Loading the English library and showing its dialogs off screen, shared by
// the tests of the library's scripts.
#pragma once

#include "windows.h"

#include <functional>
#include <string>
#include <vector>

namespace english {

// The library, loaded once as "english.dll" (NULL when it cannot be loaded).
// The tab control kit is loaded with it, so that the notebook's template
// finds its control class.
HINSTANCE library();

// Runs the messages that are waiting, a few rounds, so that what a window
// drew reaches its image.
void pump();

// Creates the dialog template `name` of the library, shown, with a procedure
// that does nothing. A page template (WS_CHILD) gets a plain frame window as
// its parent so that it can be looked at alone. NULL when it cannot be made.
HWND show_dialog(const char *name);

// Closes what show_dialog made (the dialog and the frame of a page).
void close_dialog(HWND dlg);

// show_dialog, `fill` (sample contents, may be empty), a picture saved as
// test_png_path(png), close_dialog. False when the dialog cannot be made or
// the picture not saved.
bool dialog_png(const char *name, const std::string &png, const std::function<void(HWND)> &fill = {});

// The notebook template with the given page templates added to its tab
// control (the control with the id `tabs`), one picture per page: png_prefix
// followed by the page's template name and ".png".
bool notebook_pngs(const char *name, int tabs, const std::vector<std::string> &pages,
                   const std::string &png_prefix);

} // namespace english
