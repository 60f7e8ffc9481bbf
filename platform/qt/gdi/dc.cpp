// Device contexts: the devices behind them, their state, SaveDC/RestoreDC,
// object selection and the attribute calls.
#include "gdi_internal.h"
#include "qtapp.h"
#include "surface.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstring>
#include <strings.h>

namespace gdi {

namespace {

QSize screen_size()
{
    qt_app();
    if (QScreen *s = QGuiApplication::primaryScreen())
        return s->geometry().size();
    return QSize(1024, 768);
}

// Everything a new clip rectangle may start from when the DC has none.
const QRect kEverything(-32768, -32768, 65536, 65536);

// A DC with no pixels of its own: information contexts and GetDC(NULL).
struct InfoDevice : Device {
    bool begin(HDC, Target *) override { return false; }
    bool is_info() const override { return true; }
};

struct MemoryDevice : Device {
    bool begin(HDC hdc, Target *out) override
    {
        DC *dc = dc_of(hdc);
        auto *bm = lookup_as<Bitmap>(dc->st.bitmap, Kind::Bitmap);
        if (!bm || bm->image.isNull())
            return false;
        out->image = &bm->image;
        out->origin = QPoint(0, 0);
        out->visible = QRegion(bm->image.rect());
        out->mono = bm->mono();
        return true;
    }
    bool is_memory() const override { return true; }
};

struct WindowDevice : Device {
    HWND hwnd = nullptr;
    bool client = true;
    bool hasExtra = false;
    QRegion extra; // device coordinates
    HWND top = nullptr;

    bool begin(HDC, Target *out) override
    {
        const SurfaceProvider *p = gdi_surface_provider();
        WindowSurface s;
        if (!p || !p->get || !p->get(hwnd, client, &s) || !s.image || s.image->isNull())
            return false;
        top = s.top;
        out->image = s.image;
        out->origin = s.origin;
        out->visible = s.visible & s.image->rect();
        if (hasExtra)
            out->visible &= extra.translated(s.origin);
        out->mono = false;
        return true;
    }
    void end(const QRect &touched) override
    {
        const SurfaceProvider *p = gdi_surface_provider();
        if (p && p->changed && top)
            p->changed(top, QRegion(touched));
    }
};

void hold(HGDIOBJ h)
{
    if (Object *o = lookup(h))
        ++o->selected;
}

void let_go(HGDIOBJ h)
{
    if (Object *o = lookup(h))
        if (o->selected > 0)
            --o->selected;
}

HDC new_dc(std::unique_ptr<Device> device)
{
    ensure_stock();
    auto dc = std::make_unique<DC>();
    dc->device = std::move(device);
    DcState &st = dc->st;
    st.pen = HPEN(stock(BLACK_PEN));
    st.brush = HBRUSH(stock(WHITE_BRUSH));
    st.font = HFONT(stock(SYSTEM_FONT));
    st.palette = HPALETTE(stock(DEFAULT_PALETTE));
    if (dc->device->is_memory())
        st.bitmap = stock_bitmap();
    HDC h = HDC(add_object(std::move(dc)));
    DC *d = dc_of(h);
    hold(d->st.pen);
    hold(d->st.brush);
    hold(d->st.font);
    hold(d->st.palette);
    if (d->st.bitmap) {
        hold(d->st.bitmap);
        lookup_as<Bitmap>(d->st.bitmap, Kind::Bitmap)->selectedInto = h;
    }
    return h;
}

void release_selection(HDC hdc, DcState &st)
{
    let_go(st.pen);
    let_go(st.brush);
    let_go(st.font);
    let_go(st.palette);
    if (auto *bm = lookup_as<Bitmap>(st.bitmap, Kind::Bitmap)) {
        let_go(st.bitmap);
        if (bm->selectedInto == hdc)
            bm->selectedInto = nullptr;
    }
}

// Takes the objects of a restored state, replacing any deleted meanwhile.
void take_selection(HDC hdc, DcState &st)
{
    auto valid = [](HGDIOBJ h, Kind k, int fallback) { return lookup_as<Object>(h, k) ? h : stock(fallback); };
    st.pen = HPEN(valid(st.pen, Kind::Pen, BLACK_PEN));
    st.brush = HBRUSH(valid(st.brush, Kind::Brush, WHITE_BRUSH));
    st.font = HFONT(valid(st.font, Kind::Font, SYSTEM_FONT));
    st.palette = HPALETTE(valid(st.palette, Kind::Palette, DEFAULT_PALETTE));
    hold(st.pen);
    hold(st.brush);
    hold(st.font);
    hold(st.palette);
    if (st.bitmap) {
        auto *bm = lookup_as<Bitmap>(st.bitmap, Kind::Bitmap);
        if (!bm || (bm->selectedInto && bm->selectedInto != hdc)) {
            st.bitmap = stock_bitmap();
            bm = lookup_as<Bitmap>(st.bitmap, Kind::Bitmap);
        }
        hold(st.bitmap);
        bm->selectedInto = hdc;
    }
}

HDC window_dc(HWND hwnd, bool client, const QRegion *clip)
{
    if (!hwnd) {
        // The screen: measuring and device capabilities only.
        HDC h = new_dc(std::make_unique<InfoDevice>());
        dc_of(h)->common = true;
        return h;
    }
    const SurfaceProvider *p = gdi_surface_provider();
    WindowSurface s;
    if (!p || !p->get || !p->get(hwnd, client, &s))
        return nullptr;
    auto dev = std::make_unique<WindowDevice>();
    dev->hwnd = hwnd;
    dev->client = client;
    if (clip) {
        dev->hasExtra = true;
        dev->extra = *clip;
    }
    HDC h = new_dc(std::move(dev));
    dc_of(h)->hwnd = hwnd;
    dc_of(h)->common = true;
    return h;
}

bool is_display_driver(LPCSTR driver)
{
    return driver && strcasecmp(driver, "DISPLAY") == 0;
}

} // namespace

int Device::caps(int index) const
{
    QSize screen = screen_size();
    switch (index) {
    case DRIVERVERSION:
        return 0x030A;
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZSIZE:
        return screen.width() * 254 / 960; // millimetres at 96 dots per inch
    case VERTSIZE:
        return screen.height() * 254 / 960;
    case HORZRES:
        return screen.width();
    case VERTRES:
        return screen.height();
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: // more than 256 colours: Windows gives -1
        return -1;
    case NUMMARKERS:
    case NUMFONTS:
    case PDEVICESIZE:
        return 0;
    case CURVECAPS:
    case LINECAPS:
    case POLYGONALCAPS:
        return 0xFF;
    case TEXTCAPS:
        return TC_OP_CHARACTER | TC_IA_ABLE | TC_UA_ABLE | TC_SO_ABLE | TC_SA_DOUBLE;
    case CLIPCAPS:
        return CP_REGION;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
               RC_STRETCHBLT | RC_STRETCHDIB | RC_OP_DX_OUTPUT;
    case ASPECTX:
    case ASPECTY:
        return 36; // square pixels, as VGA
    case ASPECTXY:
        return 51;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case SIZEPALETTE:
        return 0; // not a palette device
    case NUMRESERVED:
        return 20;
    case COLORRES:
        return 24;
    default:
        return 0;
    }
}

DC *dc_of(HDC hdc) { return lookup_as<DC>(hdc, Kind::DC); }

COLORREF resolve_color(const DcState &st, COLORREF c)
{
    switch (c >> 24) {
    case 0x01: {
        auto *pal = lookup_as<Palette>(st.palette, Kind::Palette);
        UINT i = LOWORD(c);
        if (!pal || i >= pal->entries.size())
            return RGB(0, 0, 0);
        const PALETTEENTRY &e = pal->entries[i];
        return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    default:
        return c & 0x00FFFFFF; // PALETTERGB and plain RGB: the colour itself
    }
}

Canvas::Canvas(HDC hdc)
{
    dc = dc_of(hdc);
    if (!dc || !dc->device->begin(hdc, &target))
        return;
    if (!target.image || target.image->depth() != 32)
        return;
    clip = target.visible;
    if (dc->st.hasClip)
        clip &= dc->st.clip.translated(target.origin);
    clipBounds = clip.boundingRect();
    ok = true;
}

Canvas::~Canvas()
{
    if (ok && !touched.isEmpty())
        dc->device->end(touched);
}

uint32_t Canvas::pixel(COLORREF c) const
{
    uint32_t p = pixel_from_rgb(resolve_color(dc->st, c));
    return target.mono ? mono_of(p) : p;
}

} // namespace gdi

using namespace gdi;

HDC gdi_window_dc(HWND hwnd, bool client, const QRegion *clip) { return hwnd ? window_dc(hwnd, client, clip) : nullptr; }

extern "C" {

HDC GetDC(HWND hwnd) { return window_dc(hwnd, true, nullptr); }
HDC GetWindowDC(HWND hwnd) { return window_dc(hwnd, false, nullptr); }

HDC LayerGetClippedDC(HWND hwnd, BOOL client, HRGN clip)
{
    QRegion r;
    if (clip && !gdi_get_region(clip, &r))
        return nullptr;
    return hwnd ? window_dc(hwnd, client != FALSE, clip ? &r : nullptr) : nullptr;
}

int ReleaseDC(HWND hwnd, HDC hdc)
{
    DC *dc = dc_of(hdc);
    if (!dc || !dc->common || dc->hwnd != hwnd)
        return 0;
    release_selection(hdc, dc->st);
    remove_object(hdc);
    return 1;
}

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void *initData)
{
    // Printers arrive with their own device; the display is measuring only.
    if (!is_display_driver(driver))
        return nullptr;
    return new_dc(std::make_unique<InfoDevice>());
}

HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void *initData)
{
    return CreateDC(driver, device, output, initData);
}

HDC CreateCompatibleDC(HDC hdc)
{
    if (hdc && !dc_of(hdc))
        return nullptr;
    return new_dc(std::make_unique<MemoryDevice>());
}

BOOL DeleteDC(HDC hdc)
{
    DC *dc = dc_of(hdc);
    if (!dc || dc->common)
        return FALSE; // GetDC's DCs go back with ReleaseDC
    release_selection(hdc, dc->st);
    remove_object(hdc);
    return TRUE;
}

int SaveDC(HDC hdc)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return 0;
    dc->saved.push_back(dc->st);
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return FALSE;
    int depth = int(dc->saved.size());
    int level = saved < 0 ? depth + 1 + saved : saved; // -1: the last one saved
    if (level < 1 || level > depth)
        return FALSE;
    release_selection(hdc, dc->st);
    dc->st = dc->saved[size_t(level - 1)];
    dc->saved.resize(size_t(level - 1));
    take_selection(hdc, dc->st);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    DC *dc = dc_of(hdc);
    return dc ? dc->device->caps(index) : 0;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj)
{
    DC *dc = dc_of(hdc);
    Object *o = lookup(obj);
    if (!dc || !o)
        return nullptr;
    auto swap = [&](auto &slot) -> HGDIOBJ {
        HGDIOBJ old = slot;
        slot = static_cast<std::remove_reference_t<decltype(slot)>>(obj);
        hold(obj);
        let_go(old);
        return old;
    };
    switch (o->kind) {
    case Kind::Pen:
        return swap(dc->st.pen);
    case Kind::Brush:
        return swap(dc->st.brush);
    case Kind::Font:
        return swap(dc->st.font);
    case Kind::Bitmap: {
        auto *bm = static_cast<Bitmap *>(o);
        if (!dc->device->is_memory() || (bm->selectedInto && bm->selectedInto != hdc))
            return nullptr; // a bitmap is in one memory DC at a time
        auto *old = lookup_as<Bitmap>(dc->st.bitmap, Kind::Bitmap);
        if (old && old != bm)
            old->selectedInto = nullptr;
        bm->selectedInto = hdc;
        return swap(dc->st.bitmap);
    }
    case Kind::Region:
        return reinterpret_cast<HGDIOBJ>(intptr_t(SelectClipRgn(hdc, HRGN(obj))));
    default:
        return nullptr; // palettes go through SelectPalette
    }
}

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return CLR_INVALID;
    COLORREF old = dc->st.text;
    dc->st.text = color;
    return old;
}

COLORREF GetTextColor(HDC hdc)
{
    DC *dc = dc_of(hdc);
    return dc ? dc->st.text : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return CLR_INVALID;
    COLORREF old = dc->st.bk;
    dc->st.bk = color;
    return old;
}

COLORREF GetBkColor(HDC hdc)
{
    DC *dc = dc_of(hdc);
    return dc ? dc->st.bk : CLR_INVALID;
}

namespace {

// The mode words of a DC: each setter checks its range, returns the old mode
// (0 for a bad DC or mode, as Windows), and each getter gives 0 for a bad DC.
using ModeField = int gdi::DcState::*;

int set_mode(HDC hdc, ModeField field, int mode, bool valid)
{
    DC *dc = dc_of(hdc);
    if (!dc || !valid)
        return 0;
    int old = dc->st.*field;
    dc->st.*field = mode;
    return old;
}

int get_mode(HDC hdc, ModeField field)
{
    DC *dc = dc_of(hdc);
    return dc ? dc->st.*field : 0;
}

} // namespace

int SetBkMode(HDC hdc, int mode) { return set_mode(hdc, &gdi::DcState::bkMode, mode, mode == TRANSPARENT || mode == OPAQUE); }
int GetBkMode(HDC hdc) { return get_mode(hdc, &gdi::DcState::bkMode); }
int SetROP2(HDC hdc, int mode) { return set_mode(hdc, &gdi::DcState::rop2, mode, mode >= R2_BLACK && mode <= R2_WHITE); }
int GetROP2(HDC hdc) { return get_mode(hdc, &gdi::DcState::rop2); }
int SetStretchBltMode(HDC hdc, int mode)
{
    return set_mode(hdc, &gdi::DcState::stretchMode, mode, mode >= BLACKONWHITE && mode <= COLORONCOLOR);
}
int GetStretchBltMode(HDC hdc) { return get_mode(hdc, &gdi::DcState::stretchMode); }
int SetPolyFillMode(HDC hdc, int mode) { return set_mode(hdc, &gdi::DcState::polyFill, mode, mode == ALTERNATE || mode == WINDING); }
int GetPolyFillMode(HDC hdc) { return get_mode(hdc, &gdi::DcState::polyFill); }

UINT SetTextAlign(HDC hdc, UINT align)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return GDI_ERROR;
    UINT old = dc->st.textAlign;
    dc->st.textAlign = align;
    return old;
}

UINT GetTextAlign(HDC hdc)
{
    DC *dc = dc_of(hdc);
    return dc ? dc->st.textAlign : GDI_ERROR;
}

int SetTextCharacterExtra(HDC hdc, int extra)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return int(0x80000000); // Windows' failure value
    int old = dc->st.charExtra;
    dc->st.charExtra = extra;
    return old;
}

int GetTextCharacterExtra(HDC hdc)
{
    DC *dc = dc_of(hdc);
    return dc ? dc->st.charExtra : int(0x80000000);
}

DWORD SetBrushOrg(HDC hdc, int x, int y)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return 0;
    POINT old = dc->st.brushOrg;
    dc->st.brushOrg = POINT{x, y};
    return DWORD(MAKELONG(old.x, old.y));
}

DWORD GetBrushOrg(HDC hdc)
{
    DC *dc = dc_of(hdc);
    return dc ? DWORD(MAKELONG(dc->st.brushOrg.x, dc->st.brushOrg.y)) : 0;
}

} // extern "C"
