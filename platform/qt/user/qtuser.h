// The Qt side of USER: what the top-level Qt windows, the surface provider and
// the painting code share.
#pragma once

#include "backend.h"
#include "surface.h"

#include <QImage>
#include <QRasterWindow>
#include <QRegion>

class LayerWindow;

struct WindowBackend {
    QRegion update;          // client coordinates
    bool erase = false;      // WM_ERASEBKGND due with the next BeginPaint
    bool frame = false;      // WM_NCPAINT due
    bool internal = false;   // RDW_INTERNALPAINT: a WM_PAINT even with nothing to update
    // Top-level windows only.
    LayerWindow *qwindow = nullptr;
    QImage image;
};

WindowBackend *backend_of(Window *w);

// Image coordinates of a window's top-left corner (whole window or client area).
QPoint image_origin(Window *w, bool client);
// Where drawing into the window (or its client area) shows, in image coordinates.
QRegion visible_region(Window *w, bool client);
// The image of the window's top-level window.
QImage *window_image(Window *w);
// Show this part of the top-level image on the screen.
void image_changed(Window *top, const QRegion &area);

// Update regions.
void invalidate_region(Window *w, const QRegion &client_area, bool erase, bool children);
void invalidate_all(Window *w);

class LayerWindow : public QRasterWindow {
public:
    explicit LayerWindow(HWND hwnd);
    HWND hwnd() const { return hwnd_; }
    bool syncing = false; // our own geometry change, not the user's

protected:
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool event(QEvent *e) override;

private:
    void mouse(QMouseEvent *e, UINT msg);
    void geometry_from_system();
    HWND hwnd_;
};
