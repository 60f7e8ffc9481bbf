// What the menu objects offer the accelerators.
#pragma once

#include "windows.h"

// The item with this command in the menu or its pop-ups: the menu holding
// it, its position there and its MF_ flags.
bool menu_find_command(HMENU hmenu, UINT id, HMENU *owner, int *pos, UINT *itemFlags);
// The menu (root or one of its pop-ups) that holds this pop-up, and where.
HMENU menu_parent_of(HMENU root, HMENU popup, int *pos);
