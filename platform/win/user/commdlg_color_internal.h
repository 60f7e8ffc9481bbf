// The colour dialog's parts: hue, saturation and luminosity on the Windows
// 0..240 scale, and the window classes of its boxes, spectrum, luminosity
// bar and swatch (commdlg_color_controls.cpp).
#pragma once

#include "windows.h"

// Hue 0..239, saturation and luminosity 0..240.
constexpr int kHlsMax = 240;
struct Hls {
    int h, l, s;
};
Hls color_to_hls(COLORREF c);
COLORREF color_from_hls(Hls v);

// Registers the classes below once per process.
void color_register_classes();

// "PlovanColorBoxes" (style bit 1: the custom boxes, 2 rows of 8, else the
// basic ones, 6 rows of 8). Tells its parent WM_COMMAND(id, CCN_SELECT)
// when the user picks a box.
#define CBX_SETCOLORS (WM_USER + 1) // lParam: COLORREF array the box shows (kept, not copied)
#define CBX_SETSEL (WM_USER + 2)    // wParam: index, -1 none
#define CBX_GETSEL (WM_USER + 3)
#define CCN_SELECT 1

// "PlovanColorSpectrum" (hue across, saturation up) and
// "PlovanColorLuminosity" (luminosity up, for the hue and saturation given
// by CCM_SETBASE): WM_COMMAND(id, CCN_SELECT) while the user moves them.
#define CCM_SETPOS (WM_USER + 10) // spectrum: wParam hue, lParam saturation; bar: lParam luminosity
#define CCM_GETX (WM_USER + 11)   // spectrum: hue
#define CCM_GETY (WM_USER + 12)   // spectrum: saturation; bar: luminosity
#define CCM_SETBASE (WM_USER + 13) // bar: wParam hue, lParam saturation

// "PlovanColorSwatch": one colour.
#define CCM_SETCOLOR (WM_USER + 20) // lParam: COLORREF
