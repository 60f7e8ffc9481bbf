// What the standard controls share: their registration, the notifications
// and colours they ask of the parent, the Windows 3.1 faces they draw, and
// the scroll-bar engine used by window scroll bars and SCROLLBAR controls.
#pragma once

#include "userstate.h"

#include <string>

void ctl_register_classes();
// An edit inside a combo box hands it the keys that work the list (arrows, F4).
bool ctl_combo_key_from_edit(HWND edit, WPARAM vk, LPARAM lp);

// Each control keeps its record behind window long 0.
constexpr int CTL_RECORD = 0;
constexpr int CTL_EXTRA = int(sizeof(LONG_PTR));
template <typename T> T *ctl_record(HWND hwnd) { return (T *)GetWindowLong(hwnd, CTL_RECORD); }

// WM_COMMAND to the parent: wParam the id, lParam the control's word and the code.
void ctl_notify(HWND ctl, WORD code);
// WM_CTLCOLOR to the parent; the brush it gives (the default one when it gives none).
HBRUSH ctl_color(HWND ctl, HDC dc, int type);
// Selects the control's font (WM_SETFONT's, else the system font); returns the old one.
HFONT ctl_select_font(HDC dc, HFONT font);
// Height and average width of a font's characters.
void ctl_font_metrics(HWND hwnd, HFONT font, int *height, int *avg_width);

// Faces.
void ctl_fill(HDC dc, const RECT &r, int syscolor);
void ctl_frame(HDC dc, const RECT &r, int syscolor);
// The raised 3.1 face inside r (the black frame not included): highlight
// top-left, shadow bottom-right, two pixels; pressed: a one-pixel shadow.
void ctl_draw_face(HDC dc, const RECT &r, bool pressed);
// A push button: rounded black frame (thicker for the default), face, label.
void ctl_draw_push_button(HDC dc, const RECT &r, const char *label, bool pressed, bool is_default, bool focused,
                          bool enabled);
// A small filled triangle pointing up (0), down (1), left (2) or right (3).
void ctl_draw_arrow(HDC dc, const RECT &box, int direction, bool enabled);
// Text with the "&" prefix underlining the next letter (unless noprefix).
void ctl_draw_label(HDC dc, const char *text, int n, RECT *r, UINT dt_flags);
// Disabled text in the grey text colour.
COLORREF ctl_text_color(bool enabled);

// ---- scroll bars -------------------------------------------------------------

// Draws a bar in r; a zero-range or disabled bar shows no thumb.
void sb_draw(HDC dc, const RECT &r, bool vertical, const ScrollBarInfo &info, bool enabled, int pressed_part);
// The same with the thumb at a given position and the track in a brush (NULL: COLOR_SCROLLBAR).
void sb_draw_with(HDC dc, const RECT &r, bool vertical, const ScrollBarInfo &info, bool enabled, int pressed_part,
                  int thumb_pos, HBRUSH track_brush);
// Parts of a bar under a point, for hit-testing and auto-repeat.
enum SbPart { SB_PART_NONE, SB_PART_LINE_UP, SB_PART_PAGE_UP, SB_PART_THUMB, SB_PART_PAGE_DOWN, SB_PART_LINE_DOWN };
int sb_part_at(const RECT &r, bool vertical, const ScrollBarInfo &info, POINT p);
// Runs the mouse on a bar until the button is let go, sending WM_HSCROLL or
// WM_VSCROLL to notify (the window for its own bars, the parent for controls).
// bar: SB_HORZ, SB_VERT or SB_CTL; start in screen coordinates.
void sb_track(HWND hwnd, int bar, POINT start);
// Where a window's own bar is, in window coordinates.
bool sb_window_rect(HWND hwnd, int bar, RECT *r);
void sb_paint_window_bars(HWND hwnd, HDC window_dc);
