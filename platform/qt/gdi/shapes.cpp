// Lines and filled shapes with the DC's pen, brush and R2_ mode. Thin
// lines are ours (Bresenham, without the last point, as Windows draws
// them); curves and wide pens are rasterised by Qt into masks whose pixels
// then go through the R2_ mode.
#include "gdi_internal.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace gdi {

namespace {

struct PenInfo {
    bool none = true;
    int style = PS_SOLID;
    int width = 1; // device pixels
    uint32_t pixel = 0;
};

PenInfo pen_info(Canvas &cv)
{
    PenInfo p;
    auto *pen = lookup_as<Pen>(cv.dc->st.pen, Kind::Pen);
    if (!pen || pen->log.lopnStyle == PS_NULL)
        return p;
    p.none = false;
    p.style = int(pen->log.lopnStyle);
    p.width = std::max(1, mapping_of(cv.dc->st).width_to_device(pen->log.lopnWidth.x));
    if (pen->log.lopnWidth.x == 0)
        p.width = 1;
    // Styled pens are one pixel wide (wider ones draw solid, as Windows).
    if (p.width > 1 && p.style != PS_INSIDEFRAME)
        p.style = PS_SOLID;
    p.pixel = cv.pixel(pen->log.lopnColor);
    return p;
}

// On/off lengths of the dash styles, in pixels.
const std::vector<int> &dash_pattern(int style)
{
    static const std::vector<int> solid{}, dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6}, dashdotdot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH:
        return dash;
    case PS_DOT:
        return dot;
    case PS_DASHDOT:
        return dashdot;
    case PS_DASHDOTDOT:
        return dashdotdot;
    default:
        return solid;
    }
}

void plot(Canvas &cv, int x, int y, uint32_t px, int rop2, bool simpleClip)
{
    if (!cv.clipBounds.contains(x, y))
        return;
    if (!simpleClip && !cv.clip.contains(QPoint(x, y)))
        return;
    uint32_t *d = reinterpret_cast<uint32_t *>(cv.image().scanLine(y)) + x;
    *d = apply_rop2(rop2, px, *d);
}

// A one-pixel line from a to b (image coordinates), b itself not drawn.
void thin_line(Canvas &cv, QPoint a, QPoint b, const PenInfo &pen)
{
    const std::vector<int> &dash = dash_pattern(pen.style);
    int rop2 = cv.dc->st.rop2;
    bool opaqueGaps = cv.dc->st.bkMode == OPAQUE;
    uint32_t gap = cv.pixel(cv.dc->st.bk);
    bool simpleClip = cv.clip.rectCount() <= 1;
    int dx = std::abs(b.x() - a.x()), dy = -std::abs(b.y() - a.y());
    int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
    int err = dx + dy, x = a.x(), y = a.y();
    size_t seg = 0;
    int left = dash.empty() ? 0 : dash[0];
    while (x != b.x() || y != b.y()) {
        bool on = dash.empty() || (seg % 2) == 0;
        if (on)
            plot(cv, x, y, pen.pixel, rop2, simpleClip);
        else if (opaqueGaps)
            plot(cv, x, y, gap, rop2, simpleClip);
        if (!dash.empty() && --left == 0) {
            seg = (seg + 1) % dash.size();
            left = dash[seg];
        }
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    QRect box = QRect(a, b).normalized();
    cv.touch(box);
}

QImage new_mask(const QRect &area)
{
    QImage m(area.size(), QImage::Format_Alpha8);
    m.fill(0);
    return m;
}

// Draws a path with the brush (if closed) and the pen through the R2_ mode.
void draw_path(Canvas &cv, const QPainterPath &path, bool closed, const PenInfo &pen, bool fill)
{
    Paint brush = fill && closed ? brush_paint(cv, cv.dc->st.brush) : Paint{};
    int w = pen.none ? 0 : pen.width;
    QRect area = path.boundingRect().toAlignedRect().adjusted(-w - 1, -w - 1, w + 2, w + 2);
    area &= cv.clipBounds;
    if (area.isEmpty())
        return;
    QImage outline = new_mask(area), inside = new_mask(area);
    if (!pen.none) {
        QPainter p(&outline);
        p.translate(-area.topLeft());
        QPen qp(QColor(0, 0, 0, 255));
        qp.setWidth(pen.width > 1 ? pen.width : 0);
        qp.setCapStyle(Qt::RoundCap);
        qp.setJoinStyle(Qt::RoundJoin);
        if (pen.style >= PS_DASH && pen.style <= PS_DASHDOTDOT) {
            QVector<qreal> d;
            for (int v : dash_pattern(pen.style))
                d << v;
            qp.setDashPattern(d);
        }
        p.setPen(qp);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    if (!brush.none) {
        QPainter p(&inside);
        p.translate(-area.topLeft());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 255));
        p.drawPath(path);
        p.end();
        // Pixels under the outline take only the pen.
        for (int y = 0; y < area.height(); ++y) {
            uchar *in = inside.scanLine(y);
            const uchar *out = outline.constScanLine(y);
            for (int x = 0; x < area.width(); ++x)
                if (out[x] >= 128)
                    in[x] = 0;
        }
        fill_mask(cv, inside, area.topLeft(), brush, cv.dc->st.rop2);
    }
    if (!pen.none)
        fill_mask(cv, outline, area.topLeft(), solid_paint(pen.pixel), cv.dc->st.rop2);
}

// The bounding box of a figure in image coordinates, [l, r) x [t, b).
QRect figure_box(Canvas &cv, int left, int top, int right, int bottom)
{
    return cv.to_image(device_rect(cv.dc, left, top, right, bottom));
}

// The outline's rectangle for a pen: centred on the box edge, or inside it.
QRectF outline_rect(const QRect &box, const PenInfo &pen)
{
    QRectF r(box.left(), box.top(), box.width() - 1, box.height() - 1);
    if (!pen.none && pen.style == PS_INSIDEFRAME && pen.width > 1) {
        double h = pen.width / 2.0;
        r.adjust(h, h, -h, -h);
    }
    return r;
}

double radial_angle(QPointF centre, QPointF p) { return std::atan2(-(p.y() - centre.y()), p.x() - centre.x()) * 180.0 / M_PI; }

enum class ArcKind { Arc, Chord, Pie };

BOOL arc_figure(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye, ArcKind kind)
{
    Canvas cv(hdc);
    if (!cv.ok)
        return dc_of(hdc) != nullptr;
    QRect box = figure_box(cv, left, top, right, bottom);
    if (box.width() < 2 || box.height() < 2)
        return TRUE;
    PenInfo pen = pen_info(cv);
    QRectF r = outline_rect(box, pen);
    Mapping m = mapping_of(cv.dc->st);
    QPointF c = r.center();
    QPointF s = cv.to_image(m.to_device(xs, ys)), e = cv.to_image(m.to_device(xe, ye));
    double a0 = radial_angle(c, s), a1 = radial_angle(c, e);
    double sweep = a1 - a0;
    while (sweep <= 0)
        sweep += 360; // counterclockwise; equal radials: the whole ellipse
    QPainterPath path;
    if (kind == ArcKind::Pie) {
        path.moveTo(c);
        path.arcTo(r, a0, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(r, a0);
        path.arcTo(r, a0, sweep);
        if (kind == ArcKind::Chord)
            path.closeSubpath();
    }
    draw_path(cv, path, kind != ArcKind::Arc, pen, kind != ArcKind::Arc);
    return TRUE;
}

} // namespace

} // namespace gdi

using namespace gdi;

extern "C" {

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->st.pos;
    dc->st.pos = POINT{x, y};
    return TRUE;
}

DWORD MoveTo(HDC hdc, int x, int y)
{
    POINT old{};
    return MoveToEx(hdc, x, y, &old) ? DWORD(MAKELONG(old.x, old.y)) : 0;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT out)
{
    DC *dc = dc_of(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->st.pos;
    return TRUE;
}

DWORD GetCurrentPosition(HDC hdc)
{
    POINT p{};
    return GetCurrentPositionEx(hdc, &p) ? DWORD(MAKELONG(p.x, p.y)) : 0;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return FALSE;
    POINT from = dc->st.pos;
    dc->st.pos = POINT{x, y};
    Canvas cv(hdc);
    if (!cv.ok)
        return TRUE;
    PenInfo pen = pen_info(cv);
    if (pen.none)
        return TRUE;
    Mapping m = mapping_of(dc->st);
    QPoint a = cv.to_image(m.to_device(from.x, from.y)), b = cv.to_image(m.to_device(x, y));
    if (pen.width <= 1) {
        thin_line(cv, a, b, pen);
    } else {
        QPainterPath path;
        path.moveTo(a);
        path.lineTo(b);
        draw_path(cv, path, false, pen, false);
    }
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT *points, int count)
{
    DC *dc = dc_of(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    Canvas cv(hdc);
    if (!cv.ok)
        return TRUE;
    PenInfo pen = pen_info(cv);
    if (pen.none)
        return TRUE;
    Mapping m = mapping_of(dc->st);
    if (pen.width <= 1) {
        for (int i = 1; i < count; ++i)
            thin_line(cv, cv.to_image(m.to_device(points[i - 1].x, points[i - 1].y)),
                      cv.to_image(m.to_device(points[i].x, points[i].y)), pen);
        return TRUE;
    }
    QPainterPath path;
    path.moveTo(cv.to_image(m.to_device(points[0].x, points[0].y)));
    for (int i = 1; i < count; ++i)
        path.lineTo(cv.to_image(m.to_device(points[i].x, points[i].y)));
    draw_path(cv, path, false, pen, false);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT *points, int count)
{
    DC *dc = dc_of(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    Canvas cv(hdc);
    if (!cv.ok)
        return TRUE;
    Mapping m = mapping_of(dc->st);
    QPainterPath path;
    path.setFillRule(dc->st.polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    path.moveTo(cv.to_image(m.to_device(points[0].x, points[0].y)));
    for (int i = 1; i < count; ++i)
        path.lineTo(cv.to_image(m.to_device(points[i].x, points[i].y)));
    path.closeSubpath();
    draw_path(cv, path, true, pen_info(cv), true);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    Canvas cv(hdc);
    if (!cv.ok)
        return dc_of(hdc) != nullptr;
    QRect box = figure_box(cv, left, top, right, bottom);
    if (box.width() < 1 || box.height() < 1)
        return TRUE;
    PenInfo pen = pen_info(cv);
    int rop2 = cv.dc->st.rop2;
    Paint brush = brush_paint(cv, cv.dc->st.brush);
    if (pen.none) {
        // Without a pen the figure is one pixel smaller each way.
        fill_rect(cv, box.adjusted(0, 0, -1, -1), brush, rop2);
        return TRUE;
    }
    int w = pen.width;
    QRect outer = pen.style == PS_INSIDEFRAME ? box : box.adjusted(-(w / 2), -(w / 2), (w - 1) / 2, (w - 1) / 2);
    if (w == 1)
        outer = box;
    QRect inner = outer.adjusted(w, w, -w, -w);
    if (!inner.isEmpty())
        fill_rect(cv, inner, brush, rop2);
    if (w == 1 && pen.style != PS_SOLID && pen.style != PS_INSIDEFRAME) {
        QPoint a = outer.topLeft(), b = outer.topRight(), c = outer.bottomRight(), d = outer.bottomLeft();
        thin_line(cv, a, b, pen);
        thin_line(cv, b, c, pen);
        thin_line(cv, c, d, pen);
        thin_line(cv, d, a, pen);
        return TRUE;
    }
    Paint line = solid_paint(pen.pixel);
    QRegion frame = QRegion(outer) - QRegion(inner);
    for (const QRect &r : frame)
        fill_rect(cv, r, line, rop2);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    Canvas cv(hdc);
    if (!cv.ok)
        return dc_of(hdc) != nullptr;
    QRect box = figure_box(cv, left, top, right, bottom);
    if (box.width() < 2 || box.height() < 2)
        return TRUE;
    PenInfo pen = pen_info(cv);
    QPainterPath path;
    path.addEllipse(outline_rect(box, pen));
    draw_path(cv, path, true, pen, true);
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    Canvas cv(hdc);
    if (!cv.ok)
        return dc_of(hdc) != nullptr;
    QRect box = figure_box(cv, left, top, right, bottom);
    if (box.width() < 2 || box.height() < 2)
        return TRUE;
    PenInfo pen = pen_info(cv);
    Mapping m = mapping_of(cv.dc->st);
    double rx = m.width_to_device(width) / 2.0, ry = m.height_to_device(height) / 2.0;
    QPainterPath path;
    path.addRoundedRect(outline_rect(box, pen), rx, ry);
    draw_path(cv, path, true, pen, true);
    return TRUE;
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    return arc_figure(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Arc);
}

BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    return arc_figure(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Chord);
}

BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    return arc_figure(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Pie);
}

} // extern "C"
