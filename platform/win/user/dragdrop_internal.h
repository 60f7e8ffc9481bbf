// Files dropped on a window: the part the Qt side calls.
#pragma once

#include "windows.h"

#include <string>
#include <vector>

// The window that takes files dropped at this screen point of the top-level
// window: the deepest one there that accepts files or lies inside one that
// does; NULL when none does.
HWND dragdrop_target(HWND top, POINT screen);
// Posts WM_DROPFILES with an HDROP of the names to the target.
bool dragdrop_deliver(HWND target, POINT screen, const std::vector<std::string> &paths);
