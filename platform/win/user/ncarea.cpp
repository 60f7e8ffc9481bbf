// The non-client area: frame, caption, menu bar and scroll bars around the
// client area, laid out with the Windows 3.1 metrics.
//
// A top-level window with a caption shows the desktop's own caption and frame
// when there is a window manager; its window rectangle is then the frame the
// window system reports, and only the menu bar and scroll bars are ours.
// Other windows (children, pop-ups without a caption, and every window when
// there is no window manager, as under the offscreen platform) get a frame
// and caption drawn by the layer.
#include "backend.h"
#include "userstate.h"

#include <algorithm>

namespace {

int frame_width(DWORD style, DWORD exstyle)
{
    if (style & WS_THICKFRAME)
        return GetSystemMetrics(SM_CXFRAME);
    if ((exstyle & WS_EX_DLGMODALFRAME) || (style & WS_CAPTION) == WS_DLGFRAME)
        return GetSystemMetrics(SM_CXDLGFRAME);
    if (style & WS_BORDER)
        return GetSystemMetrics(SM_CXBORDER);
    return 0;
}

} // namespace

bool nc_desktop_framed(const Window *w)
{
    return !w->parent && (w->style & WS_CAPTION) == WS_CAPTION && backend_has_display();
}

// The parts of the frame the layer itself draws (everything but the menu and
// the scroll bars), for a style.
void nc_frame_insets(DWORD style, DWORD exstyle, RECT *in)
{
    int f = frame_width(style, exstyle);
    SetRect(in, f, f, f, f);
    if ((style & WS_CAPTION) == WS_CAPTION)
        in->top += GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
}

void nc_insets(DWORD style, DWORD exstyle, bool menu, bool top_level, RECT *in)
{
    nc_frame_insets(style, exstyle, in);
    if (menu && top_level && !(style & WS_CHILD))
        in->top += GetSystemMetrics(SM_CYMENU);
    if (style & WS_VSCROLL)
        in->right += GetSystemMetrics(SM_CXVSCROLL) - GetSystemMetrics(SM_CXBORDER);
    if (style & WS_HSCROLL)
        in->bottom += GetSystemMetrics(SM_CYHSCROLL) - GetSystemMetrics(SM_CYBORDER);
}

// The insets of this window, with the desktop's frame in place of ours where
// the desktop draws it.
void nc_window_insets(const Window *w, RECT *in)
{
    if (nc_desktop_framed(w)) {
        DWORD style = w->style & ~(WS_CAPTION | WS_THICKFRAME);
        nc_insets(style, w->exstyle & ~WS_EX_DLGMODALFRAME, w->menu != nullptr, true, in);
        in->left += w->frame.left;
        in->top += w->frame.top;
        in->right += w->frame.right;
        in->bottom += w->frame.bottom;
        return;
    }
    nc_insets(w->style, w->exstyle, w->menu != nullptr, !w->parent, in);
}

void win_recalc_client(Window *w)
{
    RECT in;
    nc_window_insets(w, &in);
    int cx = w->rect.right - w->rect.left, cy = w->rect.bottom - w->rect.top;
    w->client.left = std::min(int(in.left), cx);
    w->client.top = std::min(int(in.top), cy);
    w->client.right = std::max(int(w->client.left), cx - int(in.right));
    w->client.bottom = std::max(int(w->client.top), cy - int(in.bottom));
}

void AdjustWindowRect(RECT *rc, DWORD style, BOOL menu) { AdjustWindowRectEx(rc, style, menu, 0); }

void AdjustWindowRectEx(RECT *rc, DWORD style, BOOL menu, DWORD exstyle)
{
    if (!rc)
        return;
    if (!(style & (WS_CHILD | WS_POPUP)))
        style |= WS_CAPTION;
    RECT in;
    // As Windows, scroll bars are not counted.
    nc_insets(style & ~(WS_VSCROLL | WS_HSCROLL), exstyle, menu != 0, !(style & WS_CHILD), &in);
    rc->left -= in.left;
    rc->top -= in.top;
    rc->right += in.right;
    rc->bottom += in.bottom;
}
