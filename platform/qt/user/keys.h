// Qt key events -> Windows key messages, as a pure function so that it can be
// tested without a window.
#pragma once

#include "win/types.h"

#include <QString>
#include <Qt>

struct KeyInput {
    int key = 0;                                  // Qt::Key
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    quint32 native_scan = 0;                      // X keycode on xcb, else 0
    QString text;
    bool autorepeat = false;
    bool press = true;
};

struct KeyMessage {
    UINT msg = 0;        // WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP; 0: no message
    WPARAM vk = 0;
    LPARAM lparam = 0;
    char chars[4] = {};  // what TranslateMessage makes of a key down (ANSI bytes)
    int nchars = 0;
};

// numlock: the layer's Num Lock toggle; caps: Caps Lock's.
KeyMessage translate_key(const KeyInput &in, bool numlock, bool caps);
