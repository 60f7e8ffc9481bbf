// Update regions, WM_PAINT and BeginPaint/EndPaint, ScrollWindow.
//
// Invalidating a window also invalidates the children it overlaps unless it
// has WS_CLIPCHILDREN (its painting then cannot touch them), as RedrawWindow
// does by default in Windows. WM_PAINT goes to parents before children.
#include "qtuser.h"

#include <QPainter>

#include <functional>
#include <vector>

namespace {

QRect client_bounds(Window *w)
{
    return QRect(0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top);
}

QRect to_qrect(const RECT &r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

RECT to_rect(const QRect &r) { return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

QRegion area_or_client(Window *w, const RECT *rc)
{
    return rc ? QRegion(to_qrect(*rc)) & client_bounds(w) : QRegion(client_bounds(w));
}

// HRGN -> QRegion with the public region calls: rectangles wholly inside are
// taken, those partly inside split in two until single pixels decide.
void decompose(HRGN rgn, HRGN probe, const QRect &r, QRegion *out)
{
    RECT rc = to_rect(r);
    if (!RectInRegion(rgn, &rc))
        return;
    SetRectRgn(probe, rc.left, rc.top, rc.right, rc.bottom);
    if (CombineRgn(probe, probe, rgn, RGN_DIFF) == NULLREGION) {
        *out += r;
        return;
    }
    if (r.width() == 1 && r.height() == 1) {
        if (PtInRegion(rgn, r.left(), r.top()))
            *out += r;
        return;
    }
    if (r.width() >= r.height()) {
        int half = r.width() / 2;
        decompose(rgn, probe, QRect(r.left(), r.top(), half, r.height()), out);
        decompose(rgn, probe, QRect(r.left() + half, r.top(), r.width() - half, r.height()), out);
    } else {
        int half = r.height() / 2;
        decompose(rgn, probe, QRect(r.left(), r.top(), r.width(), half), out);
        decompose(rgn, probe, QRect(r.left(), r.top() + half, r.width(), r.height() - half), out);
    }
}

QRegion region_of(HRGN rgn)
{
    RECT box;
    if (!rgn || GetRgnBox(rgn, &box) <= NULLREGION || IsRectEmpty(&box))
        return {};
    QRegion out;
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    if (!probe)
        return QRegion(to_qrect(box));
    decompose(rgn, probe, to_qrect(box), &out);
    DeleteObject(probe);
    return out;
}

HRGN make_hrgn(const QRegion &r)
{
    HRGN h = CreateRectRgn(0, 0, 0, 0);
    if (!h)
        return nullptr;
    HRGN part = CreateRectRgn(0, 0, 0, 0);
    for (const QRect &q : r) {
        SetRectRgn(part, q.left(), q.top(), q.right() + 1, q.bottom() + 1);
        CombineRgn(h, h, part, RGN_OR);
    }
    DeleteObject(part);
    return h;
}

int region_kind(const QRegion &r) { return r.isEmpty() ? NULLREGION : r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION; }

void validate_region(Window *w, const QRegion &area)
{
    WindowBackend *b = backend_of(w);
    b->update -= area;
    if (b->update.isEmpty())
        b->erase = false;
}

void for_tree(Window *w, const std::function<void(Window *)> &f)
{
    f(w);
    for (HWND k : w->children)
        if (Window *c = win_get(k))
            for_tree(c, f);
}

} // namespace

namespace {

// Invalidates the part of a child that lies in `area` (its parent's client
// coordinates). A part over the child's non-client area redraws its frame,
// as Windows sends WM_NCPAINT when an invalid region covers it.
void invalidate_child(Window *c, const QRegion &area, bool erase)
{
    QRect cr = to_qrect(c->rect);
    QRegion part = area & cr;
    if (part.isEmpty())
        return;
    QRegion frame_part = part - to_qrect(c->client).translated(cr.topLeft());
    if (!frame_part.isEmpty())
        backend_of(c)->frame = true;
    part.translate(-(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
    invalidate_region(c, part, erase, true);
}

// A transparent sibling above (a group box) is not clipped out of this
// window, so painting here covers it: it is painted again after it.
void invalidate_transparent_above(Window *w, const QRegion &area, bool erase)
{
    Window *p = w->parent ? win_get(w->parent) : nullptr;
    if (!p)
        return;
    QRegion in_parent = area.translated(w->rect.left + w->client.left, w->rect.top + w->client.top);
    std::vector<HWND> above;
    for (HWND s : p->children) {
        if (s == w->hwnd)
            break;
        above.push_back(s);
    }
    for (HWND s : above)
        if (Window *sw = win_get(s); sw && (sw->style & WS_VISIBLE) && (sw->exstyle & WS_EX_TRANSPARENT))
            invalidate_child(sw, in_parent, erase);
}

} // namespace

void invalidate_region(Window *w, const QRegion &client_area, bool erase, bool children)
{
    QRegion area = client_area & client_bounds(w);
    if (area.isEmpty())
        return;
    WindowBackend *b = backend_of(w);
    b->update += area;
    b->erase = b->erase || erase;
    if (!(w->exstyle & WS_EX_TRANSPARENT))
        invalidate_transparent_above(w, area, erase);
    if (!children || (w->style & WS_CLIPCHILDREN))
        return;
    for (HWND k : w->children) {
        Window *c = win_get(k);
        if (c && (c->style & WS_VISIBLE))
            invalidate_child(c, area, erase);
    }
}

void invalidate_all(Window *w)
{
    if (!(w->exstyle & WS_EX_TRANSPARENT)) {
        QRect whole(-w->client.left, -w->client.top, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
        invalidate_transparent_above(w, QRegion(whole), true);
    }
    for_tree(w, [](Window *x) {
        WindowBackend *b = backend_of(x);
        b->update = QRegion(client_bounds(x));
        b->erase = true;
        b->frame = true;
    });
}

void paint_invalidate(Window *w, const RECT *rect, bool erase, bool children)
{
    invalidate_region(w, area_or_client(w, rect), erase, children);
}

void paint_invalidate_rects(Window *w, const RECT *rects, int n, bool erase)
{
    QRegion r;
    for (int i = 0; i < n; ++i)
        r += to_qrect(rects[i]);
    invalidate_region(w, r, erase, true);
}

void paint_validate(Window *w, const RECT *rect) { validate_region(w, area_or_client(w, rect)); }

void paint_validate_rects(Window *w, const RECT *rects, int n)
{
    for (int i = 0; i < n; ++i)
        validate_region(w, QRegion(to_qrect(rects[i])));
}

void paint_invalidate_frame(Window *w) { backend_of(w)->frame = true; }

bool paint_needed(Window *w)
{
    WindowBackend *b = backend_of(w);
    return win_really_visible(w) && (!b->update.isEmpty() || b->frame || b->internal);
}

namespace {

// The order children are painted in: transparent ones (group boxes) after
// the others, as Windows paints a WS_EX_TRANSPARENT window only once the
// siblings below it are painted; they do not clip it out.
std::vector<HWND> paint_order(Window *w)
{
    std::vector<HWND> order, transparent;
    for (HWND k : w->children)
        if (Window *c = win_get(k))
            ((c->exstyle & WS_EX_TRANSPARENT) ? transparent : order).push_back(k);
    order.insert(order.end(), transparent.begin(), transparent.end());
    return order;
}

Window *first_needing_paint(Window *w)
{
    if (!(w->style & WS_VISIBLE))
        return nullptr;
    if (paint_needed(w))
        return w;
    for (HWND k : paint_order(w))
        if (Window *c = win_get(k))
            if (Window *f = first_needing_paint(c))
                return f;
    return nullptr;
}

} // namespace

HWND paint_next(HWND filter)
{
    if (filter) {
        Window *w = win_get(filter);
        return (w && paint_needed(w)) ? filter : nullptr;
    }
    for (HWND t : user().tops)
        if (Window *w = win_get(t))
            if (Window *f = first_needing_paint(w))
                return f->hwnd;
    return nullptr;
}

// ---- the calls ------------------------------------------------------------

HDC BeginPaint(HWND hwnd, PAINTSTRUCT *ps)
{
    Window *w = win_get(hwnd);
    if (!w || !ps)
        return nullptr;
    memset(ps, 0, sizeof(*ps));
    caret_hide_for(hwnd);
    WindowBackend *b = backend_of(w);
    if (b->frame) {
        b->frame = false;
        win_send(hwnd, WM_NCPAINT, 1, 0);
        if (!(w = win_get(hwnd)))
            return nullptr;
        b = backend_of(w);
    }
    QRegion area = b->update & client_bounds(w);
    bool erase = b->erase;
    b->update = QRegion();
    b->erase = false;
    b->internal = false;
    HRGN clip = make_hrgn(area);
    HDC dc = LayerGetClippedDC(hwnd, TRUE, clip);
    if (clip)
        DeleteObject(clip);
    ps->hdc = dc;
    ps->rcPaint = area.isEmpty() ? RECT{0, 0, 0, 0} : to_rect(area.boundingRect());
    if (erase && dc)
        ps->fErase = win_send(hwnd, WM_ERASEBKGND, (WPARAM)dc, 0) ? FALSE : TRUE;
    return dc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT *ps)
{
    if (ps && ps->hdc)
        ReleaseDC(hwnd, ps->hdc);
    if (win_get(hwnd))
        caret_show_for(hwnd);
}

void InvalidateRect(HWND hwnd, const RECT *rc, BOOL erase)
{
    if (!hwnd) {
        for (HWND t : user().tops)
            InvalidateRect(t, nullptr, erase);
        return;
    }
    if (Window *w = win_get(hwnd))
        paint_invalidate(w, rc, erase != 0, true);
}

void InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase)
{
    Window *w = win_get(hwnd);
    if (!w)
        return;
    if (!rgn) {
        paint_invalidate(w, nullptr, erase != 0, true);
        return;
    }
    invalidate_region(w, region_of(rgn), erase != 0, true);
}

void ValidateRect(HWND hwnd, const RECT *rc)
{
    if (Window *w = win_get(hwnd))
        paint_validate(w, rc);
}

void ValidateRgn(HWND hwnd, HRGN rgn)
{
    Window *w = win_get(hwnd);
    if (!w)
        return;
    validate_region(w, rgn ? region_of(rgn) : QRegion(client_bounds(w)));
}

namespace {

void erase_now(Window *w)
{
    WindowBackend *b = backend_of(w);
    if (!b->erase || b->update.isEmpty())
        return;
    HWND hwnd = w->hwnd;
    HRGN clip = make_hrgn(b->update);
    HDC dc = LayerGetClippedDC(hwnd, TRUE, clip);
    if (clip)
        DeleteObject(clip);
    b->erase = false;
    if (!dc)
        return;
    caret_hide_for(hwnd);
    win_send(hwnd, WM_ERASEBKGND, (WPARAM)dc, 0);
    if (win_get(hwnd))
        caret_show_for(hwnd);
    ReleaseDC(hwnd, dc);
}

} // namespace

BOOL GetUpdateRect(HWND hwnd, RECT *rc, BOOL erase)
{
    Window *w = win_get(hwnd);
    if (!w)
        return FALSE;
    QRegion area = backend_of(w)->update;
    if (rc)
        *rc = area.isEmpty() ? RECT{0, 0, 0, 0} : to_rect(area.boundingRect());
    if (erase && !area.isEmpty())
        erase_now(w);
    return area.isEmpty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase)
{
    Window *w = win_get(hwnd);
    if (!w || !rgn)
        return ERROR;
    QRegion area = backend_of(w)->update;
    SetRectRgn(rgn, 0, 0, 0, 0);
    HRGN part = CreateRectRgn(0, 0, 0, 0);
    for (const QRect &q : area) {
        SetRectRgn(part, q.left(), q.top(), q.right() + 1, q.bottom() + 1);
        CombineRgn(rgn, rgn, part, RGN_OR);
    }
    DeleteObject(part);
    if (erase && !area.isEmpty())
        erase_now(w);
    return region_kind(area);
}

namespace {

void paint_now(HWND hwnd, bool children)
{
    Window *w = win_get(hwnd);
    if (!w || !win_really_visible(w))
        return;
    if (paint_needed(w))
        win_send(hwnd, WM_PAINT, 0, 0);
    if (!children || !(w = win_get(hwnd)))
        return;
    for (HWND k : paint_order(w))
        paint_now(k, true);
}

} // namespace

void UpdateWindow(HWND hwnd) { paint_now(hwnd, true); }

BOOL RedrawWindow(HWND hwnd, const RECT *rc, HRGN rgn, UINT flags)
{
    Window *w = win_get(hwnd);
    if (!w)
        return FALSE;
    QRegion area = rgn ? region_of(rgn) & client_bounds(w) : area_or_client(w, rc);
    bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
    if (flags & RDW_INVALIDATE) {
        invalidate_region(w, area, (flags & RDW_ERASE) != 0, false);
        // The children are invalidated with the parts of their frames the
        // area covers: the parent's erase paints over those too.
        if (children)
            for (HWND k : w->children)
                if (Window *c = win_get(k); c && (c->style & WS_VISIBLE)) {
                    invalidate_child(c, area, (flags & RDW_ERASE) != 0);
                    if ((flags & RDW_FRAME) && area.intersects(to_qrect(c->rect)))
                        backend_of(c)->frame = true;
                }
        if (flags & RDW_FRAME)
            backend_of(w)->frame = true;
    }
    if (flags & RDW_INTERNALPAINT)
        backend_of(w)->internal = true;
    if (flags & RDW_VALIDATE) {
        validate_region(w, area);
        if (flags & RDW_NOFRAME)
            backend_of(w)->frame = false;
    }
    if (flags & RDW_NOINTERNALPAINT)
        backend_of(w)->internal = false;
    if (flags & RDW_NOERASE)
        backend_of(w)->erase = false;
    if (flags & RDW_ERASENOW)
        erase_now(w);
    if (flags & RDW_UPDATENOW)
        paint_now(hwnd, children);
    return TRUE;
}

BOOL LockWindowUpdate(HWND) { return TRUE; }

// ---- scrolling --------------------------------------------------------------

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT *scroll, const RECT *clip, HRGN update_rgn,
                   RECT *update_rc, UINT flags)
{
    Window *w = win_get(hwnd);
    if (!w)
        return ERROR;
    QRect bounds = client_bounds(w);
    QRect area = scroll ? to_qrect(*scroll) & bounds : bounds;
    QRect limit = (clip ? to_qrect(*clip) & bounds : bounds) & area;
    caret_hide_for(hwnd);

    // Pixels move where both their old and new places can be drawn.
    QPoint org = image_origin(w, true);
    QRegion vis = visible_region(w, true).translated(-org) & limit;
    QRegion moved = vis & vis.translated(dx, dy);
    moved &= QRegion(area.translated(dx, dy));
    QImage *img = window_image(w);
    if (img && !img->isNull() && !moved.isEmpty() && (dx || dy)) {
        // Only the pixels that move are copied out (a terminal scrolls a
        // line at a time; copying the whole image each time dominated).
        const QRect source = moved.boundingRect().translated(-dx, -dy).translated(org);
        QImage src = img->copy(source);
        QPainter p(img);
        for (const QRect &r : moved) {
            QRect from = r.translated(-dx, -dy).translated(org).translated(-source.topLeft());
            p.drawImage(r.translated(org).topLeft(), src, from);
        }
        p.end();
        image_changed(win_top_of(w), moved.translated(org));
    }
    // Pending updates move with the pixels; the rest of the area is uncovered.
    WindowBackend *b = backend_of(w);
    QRegion pending = b->update & limit;
    b->update -= pending;
    b->update += pending.translated(dx, dy) & limit;
    QRegion uncovered = QRegion(limit) - moved;
    if (update_rc)
        *update_rc = uncovered.isEmpty() ? RECT{0, 0, 0, 0} : to_rect(uncovered.boundingRect());
    if (update_rgn) {
        HRGN h = make_hrgn(uncovered);
        if (h) {
            CombineRgn(update_rgn, h, nullptr, RGN_COPY);
            DeleteObject(h);
        }
    }
    if (flags & SW_INVALIDATE)
        invalidate_region(w, uncovered, (flags & SW_ERASE) != 0, true);
    RECT area_rc = to_rect(area);
    caret_scrolled(hwnd, dx, dy, scroll ? &area_rc : nullptr);
    caret_show_for(hwnd);
    if ((flags & SW_SCROLLCHILDREN) && (w = win_get(hwnd))) {
        std::vector<HWND> kids = w->children;
        for (HWND k : kids)
            if (Window *c = win_get(k))
                if (!scroll || area.intersects(to_qrect(c->rect)))
                    SetWindowPos(k, nullptr, c->rect.left + dx, c->rect.top + dy, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return region_kind(uncovered);
}

void ScrollWindow(HWND hwnd, int dx, int dy, const RECT *scroll, const RECT *clip)
{
    ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr,
                   SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN));
}
