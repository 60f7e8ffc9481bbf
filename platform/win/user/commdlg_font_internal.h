// The font dialog's lists and conversions (commdlg_font_list.cpp).
#pragma once

#include "windows.h"

#include <vector>

struct FontFace {
    LOGFONT lf; // as the device enumerated it: face, character set, pitch
    bool truetype;
};

// The faces of the device that pass CF_FIXEDPITCHONLY, CF_TTONLY,
// CF_SCALABLEONLY and CF_ANSIONLY, each once.
std::vector<FontFace> font_faces(HDC dc, DWORD flags);
// The point sizes to offer for a face, ascending.
std::vector<int> font_sizes(HDC dc, const FontFace &face, int ppi);

// value * num / den, rounded to the nearest.
int font_round_div(int value, int num, int den);
// A LOGFONT height (negative: character height) for tenths of a point.
int font_height_of_tenths(int tenths, int ppi);
// Tenths of a point, rounded to whole points, for a LOGFONT height; 0 for
// height 0.
int font_tenths_of_height(HDC dc, const LOGFONT &lf, int ppi);
// "10" or "10.5" as tenths; false for anything else or for 0.
bool font_parse_tenths(const char *text, int *tenths);

struct FontColour {
    const char *name;
    COLORREF rgb;
};
extern const FontColour kFontColours[16];
