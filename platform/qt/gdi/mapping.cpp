// Mapping modes: window and viewport origins and extents, DPtoLP/LPtoDP.
#include "gdi_internal.h"

#include <cmath>
#include <cstdlib>

namespace gdi {

namespace {

// Units of the fixed modes per inch; the device's dots per inch make them
// pixels (y grows upwards in all of them).
int units_per_inch(int mode)
{
    switch (mode) {
    case MM_LOMETRIC:
        return 254;
    case MM_HIMETRIC:
        return 2540;
    case MM_LOENGLISH:
        return 100;
    case MM_HIENGLISH:
        return 1000;
    case MM_TWIPS:
        return 1440;
    default:
        return 0;
    }
}

// Isotropic mode keeps x and y units the same size: the viewport extent of
// the larger unit shrinks (square pixels here and on every device we make).
void fix_isotropic(DcState &st)
{
    if (st.mapMode != MM_ISOTROPIC)
        return;
    double xs = std::fabs(double(st.viewportExt.cx) / st.windowExt.cx);
    double ys = std::fabs(double(st.viewportExt.cy) / st.windowExt.cy);
    if (xs > ys) {
        int v = int(std::lround(std::fabs(double(st.windowExt.cx)) * ys));
        st.viewportExt.cx = st.viewportExt.cx < 0 ? -v : v;
    } else if (ys > xs) {
        int v = int(std::lround(std::fabs(double(st.windowExt.cy)) * xs));
        st.viewportExt.cy = st.viewportExt.cy < 0 ? -v : v;
    }
}

DWORD pack(int x, int y) { return DWORD(MAKELONG(x, y)); }

} // namespace

QPoint Mapping::to_device(int x, int y) const
{
    if (identity)
        return QPoint(x, y);
    return QPoint(int(std::lround(x * sx + tx)), int(std::lround(y * sy + ty)));
}

QPoint Mapping::to_logical(int x, int y) const
{
    if (identity)
        return QPoint(x, y);
    return QPoint(int(std::lround((x - tx) / sx)), int(std::lround((y - ty) / sy)));
}

int Mapping::width_to_device(int w) const { return identity ? w : int(std::lround(std::fabs(w * sx))); }
int Mapping::height_to_device(int h) const { return identity ? h : int(std::lround(std::fabs(h * sy))); }

Mapping mapping_of(const DcState &st)
{
    Mapping m;
    if (st.mapMode == MM_TEXT) {
        m.tx = st.viewportOrg.x - st.windowOrg.x;
        m.ty = st.viewportOrg.y - st.windowOrg.y;
        m.identity = m.tx == 0 && m.ty == 0;
        return m;
    }
    m.identity = false;
    m.sx = double(st.viewportExt.cx) / st.windowExt.cx;
    m.sy = double(st.viewportExt.cy) / st.windowExt.cy;
    m.tx = st.viewportOrg.x - st.windowOrg.x * m.sx;
    m.ty = st.viewportOrg.y - st.windowOrg.y * m.sy;
    return m;
}

QRect device_rect(const DC *dc, int left, int top, int right, int bottom)
{
    Mapping m = mapping_of(dc->st);
    QPoint a = m.to_device(left, top);
    QPoint b = m.to_device(right, bottom);
    int l = std::min(a.x(), b.x()), r = std::max(a.x(), b.x());
    int t = std::min(a.y(), b.y()), btm = std::max(a.y(), b.y());
    return QRect(l, t, r - l, btm - t);
}

} // namespace gdi

using namespace gdi;

extern "C" {

int SetMapMode(HDC hdc, int mode)
{
    DC *dc = dc_of(hdc);
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    DcState &st = dc->st;
    int old = st.mapMode;
    st.mapMode = mode;
    if (int units = units_per_inch(mode)) {
        st.windowExt = SIZE{units, units};
        st.viewportExt = SIZE{dc->device->caps(LOGPIXELSX), -dc->device->caps(LOGPIXELSY)};
    } else if (mode == MM_TEXT) {
        st.windowExt = SIZE{1, 1};
        st.viewportExt = SIZE{1, 1};
    } else if (old != MM_ISOTROPIC && old != MM_ANISOTROPIC) {
        // Windows starts both from the metric mode's extents.
        st.windowExt = SIZE{254, 254};
        st.viewportExt = SIZE{dc->device->caps(LOGPIXELSX), -dc->device->caps(LOGPIXELSY)};
    }
    fix_isotropic(st);
    return old;
}

int GetMapMode(HDC hdc)
{
    DC *dc = dc_of(hdc);
    return dc ? dc->st.mapMode : 0;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->st.windowOrg;
    dc->st.windowOrg = POINT{x, y};
    return TRUE;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->st.viewportOrg;
    dc->st.viewportOrg = POINT{x, y};
    return TRUE;
}

namespace {

// Extents change only in the two scalable modes; elsewhere the call is
// ignored, as Windows ignores it. A zero extent fails.
BOOL set_extent(HDC hdc, SIZE DcState::*field, int x, int y, LPSIZE old)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->st.*field;
    if (dc->st.mapMode != MM_ISOTROPIC && dc->st.mapMode != MM_ANISOTROPIC)
        return TRUE;
    if (x == 0 || y == 0)
        return FALSE;
    dc->st.*field = SIZE{x, y};
    fix_isotropic(dc->st);
    return TRUE;
}

} // namespace

BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old) { return set_extent(hdc, &DcState::windowExt, x, y, old); }

BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old) { return set_extent(hdc, &DcState::viewportExt, x, y, old); }

BOOL GetWindowOrgEx(HDC hdc, LPPOINT out)
{
    DC *dc = dc_of(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->st.windowOrg;
    return TRUE;
}

BOOL GetWindowExtEx(HDC hdc, LPSIZE out)
{
    DC *dc = dc_of(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->st.windowExt;
    return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, LPPOINT out)
{
    DC *dc = dc_of(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->st.viewportOrg;
    return TRUE;
}

BOOL GetViewportExtEx(HDC hdc, LPSIZE out)
{
    DC *dc = dc_of(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->st.viewportExt;
    return TRUE;
}

DWORD SetWindowOrg(HDC hdc, int x, int y)
{
    POINT old{};
    return SetWindowOrgEx(hdc, x, y, &old) ? pack(old.x, old.y) : 0;
}

DWORD SetViewportOrg(HDC hdc, int x, int y)
{
    POINT old{};
    return SetViewportOrgEx(hdc, x, y, &old) ? pack(old.x, old.y) : 0;
}

DWORD SetWindowExt(HDC hdc, int x, int y)
{
    SIZE old{};
    return SetWindowExtEx(hdc, x, y, &old) ? pack(old.cx, old.cy) : 0;
}

DWORD SetViewportExt(HDC hdc, int x, int y)
{
    SIZE old{};
    return SetViewportExtEx(hdc, x, y, &old) ? pack(old.cx, old.cy) : 0;
}

DWORD GetWindowOrg(HDC hdc)
{
    POINT p{};
    return GetWindowOrgEx(hdc, &p) ? pack(p.x, p.y) : 0;
}

DWORD GetWindowExt(HDC hdc)
{
    SIZE s{};
    return GetWindowExtEx(hdc, &s) ? pack(s.cx, s.cy) : 0;
}

DWORD GetViewportOrg(HDC hdc)
{
    POINT p{};
    return GetViewportOrgEx(hdc, &p) ? pack(p.x, p.y) : 0;
}

DWORD GetViewportExt(HDC hdc)
{
    SIZE s{};
    return GetViewportExtEx(hdc, &s) ? pack(s.cx, s.cy) : 0;
}

DWORD OffsetWindowOrg(HDC hdc, int dx, int dy)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return 0;
    POINT old = dc->st.windowOrg;
    dc->st.windowOrg = POINT{old.x + dx, old.y + dy};
    return pack(old.x, old.y);
}

DWORD OffsetViewportOrg(HDC hdc, int dx, int dy)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return 0;
    POINT old = dc->st.viewportOrg;
    dc->st.viewportOrg = POINT{old.x + dx, old.y + dy};
    return pack(old.x, old.y);
}

BOOL LPtoDP(HDC hdc, LPPOINT points, int count)
{
    DC *dc = dc_of(hdc);
    if (!dc || (!points && count > 0) || count < 0)
        return FALSE;
    Mapping m = mapping_of(dc->st);
    for (int i = 0; i < count; ++i) {
        QPoint p = m.to_device(points[i].x, points[i].y);
        points[i] = POINT{p.x(), p.y()};
    }
    return TRUE;
}

BOOL DPtoLP(HDC hdc, LPPOINT points, int count)
{
    DC *dc = dc_of(hdc);
    if (!dc || (!points && count > 0) || count < 0)
        return FALSE;
    Mapping m = mapping_of(dc->st);
    for (int i = 0; i < count; ++i) {
        QPoint p = m.to_logical(points[i].x, points[i].y);
        points[i] = POINT{p.x(), p.y()};
    }
    return TRUE;
}

} // extern "C"
