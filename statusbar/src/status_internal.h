// What the status bar's files share: the record kept for each bar and the
// geometry that painting and clicks both follow.
#pragma once

#include "qrxstat.h"

constexpr int kPictureSlots = 5; // slots 1-4 and the LED slot
constexpr int kTextPanes = 4;    // panes 3, 4, 5 (clock) and 6 (message)
constexpr COLORREF kGrey = RGB(192, 192, 192);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kLedColour = RGB(255, 0, 0);

struct statusBar {
    HWND inputLine; // the typing field, or 0
    int toggleState;
    int inputLineTop, inputLineHeight;
    WNDPROC fieldOwnProc;
    int totalHeight;
    int commandBase;
    HWND ownerWindow;
    int borderHeight;
    int paneHeight;
    int inputAreaHeight;
    int textHeight;
    int style;
    int slotLeft[kPictureSlots];
    int textLeft[kTextPanes];
    HBITMAP pictures[kPictureSlots]; // not owned
    BYTE ledBits;
    char texts[kTextPanes][STATUS_MESSAGE_TEXT + 1]; // panes 3, 4, 5: 8 characters
    HFONT font;    // what texts are drawn in
    HFONT ownFont; // the one the bar made, deleted with it
    HBRUSH greyBrush;
};

// Where everything is, in the bar's client coordinates.
struct StatusLayout {
    RECT row;                      // the pane row
    RECT slots[kPictureSlots];     // picture slots 1, 2, 7, 8 and the LED slot
    RECT texts[kTextPanes];        // panes 3, 4, 5 and the message pane 6
    int grooves[kPictureSlots + 3]; // left edges of the 4-pixel grooves
    int grooveCount;
    RECT leds[STATUS_LEDS];        // the dots as drawn
};

constexpr int kGroove = 4;
constexpr int kLedSize = 4;
constexpr int kLedPitch = 9;
constexpr int kLedLeft = 5; // first dot from the LED slot's left edge
constexpr int kLedDown = 7; // dots below the LED picture's top edge
constexpr int kLedPictureHeight = 14; // assumed when the slot has no picture
constexpr int kMessageRightGap = 37;
// The typing field inside its raised box, one pixel inside a sunken frame.
constexpr int kFieldLeft = 6;
constexpr int kFieldTop = 4;
constexpr int kFieldFrameLeft = 4;

// The record of a bar; NULL for any window that is not one.
statusBar *status_record(HWND bar);
bool status_create(HWND bar, const CREATESTRUCT *cs);
void status_destroy(HWND bar);
// Slot index (0-4) of a picture pane, or -1; text index (0-3) of a text pane, or -1.
int status_slot_of_pane(int pane);
int status_text_of_pane(int pane);
// Font size by screen width: 8 points below 1024 pixels, 9 from 1024.
int status_font_points(int screenWidth);
HFONT status_make_font(int screenWidth);
void status_layout(HWND bar, const statusBar *sb, HDC hdc, StatusLayout *out);
void status_paint(HWND bar, statusBar *sb, HDC hdc);
// Index of the LED dot under a point of the bar, -1 for none; inside tells
// whether the point is in the LED area at all.
int status_led_at(const StatusLayout &layout, POINT pt, bool *inside);

// The typing field: made in WM_CREATE; characters below 32 but backspace go to the owner.
bool status_make_field(HWND bar, statusBar *sb);
