// Window images for GDI. A top-level window owns one image; each child is an
// area of it, clipped to its ancestors' client areas and by the siblings
// above it (always, as the Windows screen does), and its own children when it
// has WS_CLIPCHILDREN.
#include "qtuser.h"
#include "remote.h"

#include <QPainter>

WindowBackend *backend_of(Window *w)
{
    if (!w->backend)
        w->backend = new WindowBackend;
    return w->backend;
}

QPoint image_origin(Window *w, bool client)
{
    QPoint p;
    if (w->parent) {
        Window *parent = win_get(w->parent);
        p = image_origin(parent, true) + QPoint(w->rect.left, w->rect.top);
    } else {
        p = QPoint(-w->frame.left, -w->frame.top);
    }
    if (client)
        p += QPoint(w->client.left, w->client.top);
    return p;
}

namespace {

QRect window_area(Window *w)
{
    return QRect(image_origin(w, false), QSize(w->rect.right - w->rect.left, w->rect.bottom - w->rect.top));
}

QRect client_area(Window *w)
{
    return QRect(image_origin(w, true), QSize(w->client.right - w->client.left, w->client.bottom - w->client.top));
}

} // namespace

QRegion visible_region(Window *w, bool client)
{
    if (!win_really_visible(w))
        return {};
    QRegion r(client ? client_area(w) : window_area(w));
    for (Window *cur = w; cur->parent;) {
        Window *p = win_get(cur->parent);
        r &= client_area(p);
        for (HWND s : p->children) {
            if (s == cur->hwnd)
                break; // the siblings after it are below
            Window *sw = win_get(s);
            // A transparent sibling (a group box) lets those below show through.
            if (sw && (sw->style & WS_VISIBLE) && !(sw->exstyle & WS_EX_TRANSPARENT))
                r -= window_area(sw);
        }
        cur = p;
    }
    Window *top = win_top_of(w);
    QImage *img = window_image(top);
    r &= QRect(QPoint(0, 0), img ? img->size() : QSize());
    if (w->style & WS_CLIPCHILDREN)
        for (HWND k : w->children) {
            Window *c = win_get(k);
            if (c && (c->style & WS_VISIBLE))
                r -= window_area(c);
        }
    return r;
}

QImage *window_image(Window *w)
{
    Window *top = win_top_of(w);
    if (!top)
        return nullptr;
    return &backend_of(top)->image;
}

void image_changed(Window *top, const QRegion &area)
{
    WindowBackend *b = backend_of(top);
    if (b->qwindow && b->qwindow->isVisible())
        b->qwindow->update(area);
}

namespace {

bool provider_get(HWND hwnd, bool client, WindowSurface *out)
{
    Window *w = win_get(hwnd);
    if (!w || !out)
        return false;
    Window *top = win_top_of(w);
    out->image = window_image(top);
    out->origin = image_origin(w, client);
    out->visible = visible_region(w, client);
    out->top = top->hwnd;
    return true;
}

void provider_changed(HWND top, const QRegion &area)
{
    if (Window *w = win_get(top))
        image_changed(w, area);
}

const SurfaceProvider PROVIDER = {provider_get, provider_changed};

// The new size keeps what was drawn; the new part starts white, as a
// fresh window of the default class brush would.
void resize_image(Window *top)
{
    WindowBackend *b = backend_of(top);
    QSize size(std::max(0, int(top->rect.right - top->rect.left - top->frame.left - top->frame.right)),
               std::max(0, int(top->rect.bottom - top->rect.top - top->frame.top - top->frame.bottom)));
    if (b->image.size() == size)
        return;
    QImage next(size, QImage::Format_RGB32);
    next.fill(Qt::white);
    if (!b->image.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, b->image);
    }
    b->image = next;
}

} // namespace

void user_surface_register() { gdi_set_surface_provider(&PROVIDER); }

namespace {

// System colours are there as soon as USER is loaded, as in Windows: a
// memory DC painted before the first window already fills COLOR_* + 1 right.
struct SysColorsForGdi {
    SysColorsForGdi() { gdi_set_sys_color_source(GetSysColor); }
} sys_colors_for_gdi;

} // namespace

void backend_window_changed(Window *w, const RECT &old_rect, bool was_visible)
{
    bool visible = win_really_visible(w);
    int old_cx = old_rect.right - old_rect.left, old_cy = old_rect.bottom - old_rect.top;
    int cx = w->rect.right - w->rect.left, cy = w->rect.bottom - w->rect.top;
    bool sized = old_cx != cx || old_cy != cy;
    if (!w->parent) {
        resize_image(w);
        if (visible && !was_visible) {
            invalidate_all(w);
        } else if (visible && sized) {
            // Only what the larger size uncovered needs painting.
            QRegion fresh = QRegion(0, 0, cx, cy) - QRegion(0, 0, old_cx, old_cy);
            fresh.translate(-w->client.left, -w->client.top);
            invalidate_region(w, fresh, true, true);
            backend_of(w)->frame = true;
        }
        return;
    }
    Window *parent = win_get(w->parent);
    if (!parent)
        return;
    if (was_visible) {
        // The parent (and the siblings there) show again where it was.
        QRegion old(QRect(old_rect.left, old_rect.top, old_cx, old_cy));
        invalidate_region(parent, old, true, true);
    }
    if (visible && (!was_visible || sized || old_rect.left != w->rect.left || old_rect.top != w->rect.top))
        invalidate_all(w);
}

void backend_window_sized(Window *w)
{
    if (!w->parent)
        resize_image(w);
}

void backend_window_destroyed(Window *w)
{
    if (w->parent && win_really_visible(w))
        if (Window *p = win_get(w->parent))
            invalidate_region(p, QRegion(QRect(w->rect.left, w->rect.top, w->rect.right - w->rect.left,
                                               w->rect.bottom - w->rect.top)),
                              true, true);
    delete w->backend;
    w->backend = nullptr;
}

void backend_invert_client_rect(Window *w, const RECT &rc)
{
    QImage *img = window_image(w);
    if (!img || img->isNull())
        return;
    QRect r = QRect(QPoint(rc.left, rc.top), QPoint(rc.right - 1, rc.bottom - 1)).translated(image_origin(w, true));
    QRegion area = visible_region(w, true) & r;
    if (area.isEmpty())
        return;
    for (const QRect &part : area) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(img->scanLine(y));
            for (int x = part.left(); x <= part.right(); ++x) {
                bool grey = caret_is_grey();
                if (!grey || ((x + y) & 1) == 0)
                    line[x] ^= 0x00FFFFFF;
            }
        }
    }
    image_changed(win_top_of(w), area);
}

BOOL LayerSaveWindowPng(HWND hwnd, LPCSTR path)
{
    if (!path)
        return FALSE;
    Window *w = win_get(hwnd);
    if (!w)
        return win_is_remote(hwnd) ? remote_save_png(hwnd, path) : FALSE; // their process saves them
    QImage *img = window_image(w);
    if (!img)
        return FALSE;
    QRect area = window_area(w) & img->rect();
    if (!w->parent)
        area = img->rect();
    QImage part = img->copy(area);
    return part.save(QString::fromLocal8Bit(path), "PNG") ? TRUE : FALSE;
}
