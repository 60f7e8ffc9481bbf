// How GDI draws into windows. USER owns the windows; a top-level window has
// one backing image and its child windows are areas of it, clipped against
// each other as on a Windows screen. USER registers the provider at start.
#pragma once

#include "win/types.h"

#include <QImage>
#include <QPoint>
#include <QRegion>

struct WindowSurface {
    QImage *image = nullptr; // backing image of the top-level window
    QPoint origin;           // image position of the DC's (0, 0)
    QRegion visible;         // where the DC may draw, in image coordinates
    HWND top = nullptr;      // owner of the image
};

struct SurfaceProvider {
    // client: the client area (GetDC) rather than the whole window (GetWindowDC).
    bool (*get)(HWND hwnd, bool client, WindowSurface *out);
    // Drawing changed this part of the top-level image; show it.
    void (*changed)(HWND top, const QRegion &imageArea);
};

void gdi_set_surface_provider(const SurfaceProvider *provider);
const SurfaceProvider *gdi_surface_provider();

// USER's GetSysColor, so that brushes given as COLOR_* + 1 fill with the
// system colour as in Windows.
void gdi_set_sys_color_source(DWORD (*fn)(int index));
