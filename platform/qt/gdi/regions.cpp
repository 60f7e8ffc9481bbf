// Regions and the clip region of a DC.
#include "gdi_internal.h"

#include <algorithm>

namespace gdi {

namespace {

// Windows rectangles exclude their right and bottom edges; reversed
// corners are put in order.
QRect qrect(int left, int top, int right, int bottom)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    return QRect(left, top, right - left, bottom - top);
}

int complexity(const QRegion &r)
{
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

Region *region(HRGN h) { return lookup_as<Region>(h, Kind::Region); }

HRGN make_region(const QRegion &r)
{
    auto obj = std::make_unique<Region>();
    obj->rgn = r;
    return HRGN(add_object(std::move(obj)));
}

const QRect kEverything(-32768, -32768, 65536, 65536);

// What the DC may draw on now, in device coordinates.
QRegion effective_clip(HDC hdc)
{
    DC *dc = dc_of(hdc);
    {
        Canvas cv(hdc);
        if (cv.ok)
            return cv.clip.translated(-cv.target.origin);
    }
    QRegion all(QRect(0, 0, dc->device->caps(HORZRES), dc->device->caps(VERTRES)));
    return dc->st.hasClip ? all & dc->st.clip : all;
}

// A region given in logical units, in device units.
QRegion to_device(const DC *dc, const QRegion &r)
{
    Mapping m = mapping_of(dc->st);
    if (m.identity)
        return r;
    QRegion out;
    for (const QRect &q : r)
        out |= device_rect(dc, q.left(), q.top(), q.right() + 1, q.bottom() + 1);
    return out;
}

} // namespace

QRegion logical_region_to_device(const DC *dc, const QRegion &r) { return to_device(dc, r); }

} // namespace gdi

using namespace gdi;

bool gdi_get_region(HRGN rgn, QRegion *out)
{
    Region *r = region(rgn);
    if (!r)
        return false;
    if (out)
        *out = r->rgn;
    return true;
}

bool gdi_set_region(HRGN rgn, const QRegion &value)
{
    Region *r = region(rgn);
    if (!r)
        return false;
    r->rgn = value;
    return true;
}

HRGN gdi_create_region(const QRegion &value) { return make_region(value); }

extern "C" {

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return make_region(QRegion(qrect(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT *rc)
{
    return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    return make_region(QRegion(qrect(left, top, right, bottom), QRegion::Ellipse));
}

HRGN CreateEllipticRgnIndirect(const RECT *rc)
{
    return rc ? CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height)
{
    QRect r = qrect(left, top, right, bottom);
    int w = std::min(std::abs(width), r.width()), h = std::min(std::abs(height), r.height());
    if (w < 2 || h < 2)
        return make_region(QRegion(r));
    // The straight parts, then a quarter ellipse in each corner.
    QRegion rgn(r.adjusted(w / 2, 0, -(w / 2), 0));
    rgn |= QRegion(r.adjusted(0, h / 2, 0, -(h / 2)));
    rgn |= QRegion(QRect(r.left(), r.top(), w, h), QRegion::Ellipse);
    rgn |= QRegion(QRect(r.right() + 1 - w, r.top(), w, h), QRegion::Ellipse);
    rgn |= QRegion(QRect(r.left(), r.bottom() + 1 - h, w, h), QRegion::Ellipse);
    rgn |= QRegion(QRect(r.right() + 1 - w, r.bottom() + 1 - h, w, h), QRegion::Ellipse);
    return make_region(rgn & QRegion(r));
}

HRGN CreatePolygonRgn(const POINT *points, int count, int fillMode)
{
    if (!points || count < 0 || (fillMode != ALTERNATE && fillMode != WINDING))
        return nullptr;
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].x, points[i].y);
    return make_region(QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode)
{
    Region *d = region(dst), *a = region(src1);
    if (!d || !a)
        return ERROR;
    if (mode == RGN_COPY) {
        d->rgn = a->rgn;
        return complexity(d->rgn);
    }
    Region *b = region(src2);
    if (!b)
        return ERROR;
    switch (mode) {
    case RGN_AND:
        d->rgn = a->rgn & b->rgn;
        break;
    case RGN_OR:
        d->rgn = a->rgn | b->rgn;
        break;
    case RGN_XOR:
        d->rgn = a->rgn ^ b->rgn;
        break;
    case RGN_DIFF:
        d->rgn = a->rgn - b->rgn;
        break;
    default:
        return ERROR;
    }
    return complexity(d->rgn);
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom)
{
    Region *r = region(rgn);
    if (!r)
        return FALSE;
    r->rgn = QRegion(qrect(left, top, right, bottom));
    return TRUE;
}

int OffsetRgn(HRGN rgn, int dx, int dy)
{
    Region *r = region(rgn);
    if (!r)
        return ERROR;
    r->rgn.translate(dx, dy);
    return complexity(r->rgn);
}

int GetRgnBox(HRGN rgn, LPRECT rc)
{
    Region *r = region(rgn);
    if (!r || !rc)
        return ERROR;
    QRect b = r->rgn.boundingRect();
    *rc = r->rgn.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return complexity(r->rgn);
}

BOOL PtInRegion(HRGN rgn, int x, int y)
{
    Region *r = region(rgn);
    return r && r->rgn.contains(QPoint(x, y));
}

BOOL RectInRegion(HRGN rgn, const RECT *rc)
{
    Region *r = region(rgn);
    return r && rc && r->rgn.intersects(qrect(rc->left, rc->top, rc->right, rc->bottom));
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    Region *ra = region(a), *rb = region(b);
    if (!ra || !rb)
        return ERROR;
    return ra->rgn == rb->rgn;
}

int SelectClipRgn(HDC hdc, HRGN rgn)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return ERROR;
    if (!rgn) {
        dc->st.hasClip = false;
        dc->st.clip = QRegion();
        return SIMPLEREGION;
    }
    Region *r = region(rgn);
    if (!r)
        return ERROR;
    dc->st.hasClip = true;
    dc->st.clip = r->rgn;
    return complexity(dc->st.clip);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return ERROR;
    QRegion base = dc->st.hasClip ? dc->st.clip : QRegion(kEverything);
    dc->st.clip = base & QRegion(device_rect(dc, left, top, right, bottom));
    dc->st.hasClip = true;
    return complexity(dc->st.clip);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return ERROR;
    QRegion base = dc->st.hasClip ? dc->st.clip : QRegion(kEverything);
    dc->st.clip = base - QRegion(device_rect(dc, left, top, right, bottom));
    dc->st.hasClip = true;
    return complexity(dc->st.clip);
}

int OffsetClipRgn(HDC hdc, int dx, int dy)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return ERROR;
    if (!dc->st.hasClip)
        return SIMPLEREGION;
    Mapping m = mapping_of(dc->st);
    dc->st.clip.translate(int(dx * m.sx), int(dy * m.sy));
    return complexity(dc->st.clip);
}

int GetClipBox(HDC hdc, LPRECT rc)
{
    DC *dc = dc_of(hdc);
    if (!dc || !rc)
        return ERROR;
    QRegion eff = effective_clip(hdc);
    if (eff.isEmpty()) {
        *rc = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    QRect b = eff.boundingRect();
    Mapping m = mapping_of(dc->st);
    QPoint a = m.to_logical(b.left(), b.top());
    QPoint z = m.to_logical(b.right() + 1, b.bottom() + 1);
    *rc = RECT{std::min(a.x(), z.x()), std::min(a.y(), z.y()), std::max(a.x(), z.x()), std::max(a.y(), z.y())};
    return complexity(eff);
}

BOOL PtVisible(HDC hdc, int x, int y)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return FALSE;
    return effective_clip(hdc).contains(mapping_of(dc->st).to_device(x, y));
}

BOOL RectVisible(HDC hdc, const RECT *rc)
{
    DC *dc = dc_of(hdc);
    if (!dc || !rc)
        return FALSE;
    return effective_clip(hdc).intersects(device_rect(dc, rc->left, rc->top, rc->right, rc->bottom));
}

} // extern "C"
