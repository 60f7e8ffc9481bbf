// What the USER core asks of its Qt side (platform/qt/user): real windows,
// backing images, update regions, the wait for events. No Qt types here.
#pragma once

#include "userstate.h"

// Qt application and the surface provider for GDI.
void backend_start();

// Top-level windows: the Qt window follows the record.
void backend_top_created(Window *w);
void backend_top_destroyed(Window *w);
void backend_top_sync(Window *w);       // geometry, visibility, title, min/max state
void backend_top_raise(Window *w);
void backend_top_activate(Window *w);   // asks the window system for the focus
void backend_top_flash(Window *w, bool on);

// Runs Qt events (input, fd watches, caret blinks). wait_ms < 0: only what is
// ready; otherwise waits at most that long for something to happen.
void backend_pump(int wait_ms);
bool backend_has_display();

// Any window: position, size or visibility changed. old_rect is the previous
// window rectangle in the parent's client coordinates (screen for top-levels),
// was_visible whether it showed before. Repaints what the change uncovers.
void backend_window_changed(Window *w, const RECT &old_rect, bool was_visible);
// The window took a new size without being redrawn: a top-level window's
// image takes the size (what was drawn stays).
void backend_window_sized(Window *w);
void backend_window_destroyed(Window *w);

// Update regions (client coordinates).
void paint_invalidate(Window *w, const RECT *rect, bool erase, bool children);
void paint_invalidate_rects(Window *w, const RECT *rects, int n, bool erase);
void paint_validate(Window *w, const RECT *rect);
void paint_validate_rects(Window *w, const RECT *rects, int n);
bool paint_needed(Window *w);
// The window to get WM_PAINT next, parents before children; filter NULL for any.
HWND paint_next(HWND filter);
void paint_invalidate_frame(Window *w);

// Caret drawing (inverts a rectangle of the client area in the image).
void backend_invert_client_rect(Window *w, const RECT &rc);

// Where the pointer is, in screen coordinates.
void backend_cursor_pos(POINT *pt);

// Screen size in pixels.
void backend_screen_size(int *cx, int *cy);
void backend_beep();

// The caret's blink: caret_blink() is called every period ms; 0 stops it.
void backend_caret_timer(UINT period_ms);
