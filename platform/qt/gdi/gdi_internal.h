// GDI's records: the handle table, drawing objects and device contexts.
// Shared by the GDI sources and by USER's Qt code (BeginPaint, carets,
// window icons), which may use the calls at the end of this file.
#pragma once

#include "windows.h"

#include <QImage>
#include <QRegion>

#include <array>
#include <memory>
#include <vector>

class QFont;

namespace gdi {

enum class Kind : uint8_t { Pen = 1, Brush, Font, Bitmap, Region, Palette, DC, Icon };

struct Object {
    Kind kind;
    bool stock = false;
    int selected = 0; // number of DCs it is selected into
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
};

// ---- Handle table ---------------------------------------------------------

// A handle names a slot and the slot's generation, so a stale or made-up
// handle is refused rather than followed.
void *add_object(std::unique_ptr<Object> obj);
Object *lookup(const void *handle);
template <class T>
T *lookup_as(const void *handle, Kind kind)
{
    Object *o = lookup(handle);
    return o && o->kind == kind ? static_cast<T *>(o) : nullptr;
}
void remove_object(const void *handle);

// ---- Pixels ---------------------------------------------------------------

// Images are 32 bits a pixel, 0xFFRRGGBB. Monochrome bitmaps keep only
// black and white pixels in the same format.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRgbMask = 0x00FFFFFFu;

inline uint32_t pixel_from_rgb(COLORREF c)
{
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF rgb_from_pixel(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }
// Windows' rule for drawing a colour on a monochrome surface: the nearer of
// black and white by brightness.
inline uint32_t mono_of(uint32_t p)
{
    unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return (r * 30 + g * 59 + b * 11) / 100 >= 128 ? kWhite : kBlack;
}

// ---- Objects --------------------------------------------------------------

struct Pen : Object {
    LOGPEN log{};
    Pen() : Object(Kind::Pen) {}
};

struct Brush : Object {
    LOGBRUSH log{};
    // BS_PATTERN: the 8 x 8 tile; mono tiles take the DC's text (0) and
    // background (1) colours when used.
    std::array<uint32_t, 64> tile{};
    bool monoTile = false;
    Brush() : Object(Kind::Brush) {}
};

struct Bitmap : Object {
    QImage image; // Format_RGB32
    int bitsPixel = 1;
    HDC selectedInto = nullptr;
    Bitmap() : Object(Kind::Bitmap) {}
    bool mono() const { return bitsPixel == 1; }
};

struct Region : Object {
    QRegion rgn;
    Region() : Object(Kind::Region) {}
};

struct Palette : Object {
    std::vector<PALETTEENTRY> entries;
    Palette() : Object(Kind::Palette) {}
};

struct Icon : Object {
    QImage andMask; // white where the screen shows through
    QImage xorImage;
    Icon() : Object(Kind::Icon) {}
};

struct RealFont; // fonts.h
struct Font : Object {
    LOGFONT log{};
    // Realised fonts by device pixel size; a handful at most.
    std::vector<std::shared_ptr<RealFont>> real;
    Font() : Object(Kind::Font) {}
    ~Font() override;
};

// ---- Devices --------------------------------------------------------------

// Where one drawing call puts its pixels: an image, the image position of
// the DC's device (0, 0) and the part of the image the device may touch.
struct Target {
    QImage *image = nullptr;
    QPoint origin;
    QRegion visible;
    bool mono = false;
};

// A device is what a DC draws on. Raster devices (window images, memory
// bitmaps) give a Target for each call; a printer device would give a page
// image of its own resolution the same way and send it on at each page.
struct Device {
    virtual ~Device() = default;
    virtual bool begin(HDC hdc, Target *out) = 0;
    // The part of the image (image coordinates) the call changed.
    virtual void end(const QRect &touched) {}
    virtual int caps(int index) const;
    virtual bool is_memory() const { return false; }
    virtual bool is_info() const { return false; }
};

struct DcState {
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    COLORREF text = RGB(0, 0, 0);
    COLORREF bk = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int polyFill = ALTERNATE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int charExtra = 0;
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0};
    SIZE windowExt{1, 1};
    POINT viewportOrg{0, 0};
    SIZE viewportExt{1, 1};
    POINT pos{0, 0};
    POINT brushOrg{0, 0};
    bool hasClip = false;
    QRegion clip; // device coordinates
};

struct DC : Object {
    DcState st;
    std::vector<DcState> saved;
    std::unique_ptr<Device> device;
    HWND hwnd = nullptr; // window DCs
    bool common = false; // from GetDC: back with ReleaseDC
    DC() : Object(Kind::DC) {}
};

DC *dc_of(HDC hdc);

// Logical <-> device coordinates of the DC.
struct Mapping {
    double sx = 1, sy = 1, tx = 0, ty = 0; // device = logical * s + t
    bool identity = true;
    QPoint to_device(int x, int y) const;
    QPoint to_logical(int x, int y) const;
    int width_to_device(int w) const;  // magnitudes, always >= 0 for w >= 0
    int height_to_device(int h) const;
};
Mapping mapping_of(const DcState &st);
// A logical rectangle to a normalised device rectangle [l, r) x [t, b).
QRect device_rect(const DC *dc, int left, int top, int right, int bottom);

// One drawing call: resolves the target and the effective clip (image
// coordinates), collects what was touched and reports it at the end.
struct Canvas {
    DC *dc = nullptr;
    Target target;
    QRegion clip; // image coordinates: DC clip within the visible region
    QRect clipBounds;
    QRect touched;
    bool ok = false;
    explicit Canvas(HDC hdc);
    ~Canvas();
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;
    QImage &image() { return *target.image; }
    // Device coordinates of the DC to image coordinates.
    QPoint to_image(QPoint device) const { return device + target.origin; }
    QRect to_image(const QRect &device) const { return device.translated(target.origin); }
    // The pixel value of a colour for this target (mono targets: black/white).
    uint32_t pixel(COLORREF c) const;
    void touch(const QRect &imageRect) { touched |= imageRect & clipBounds; }
};

// A colour reference resolved through the DC's palette (PALETTEINDEX).
COLORREF resolve_color(const DcState &st, COLORREF c);

// A region in logical units of the DC, in device units.
QRegion logical_region_to_device(const DC *dc, const QRegion &r);

// ---- Painting helpers (raster.cpp) ----------------------------------------

// What fills a span: a solid pixel, or a brush's 8 x 8 tile anchored at
// the brush origin (image coordinates); mask bits clear are left untouched.
struct Paint {
    bool none = true;
    uint32_t solid = 0;
    bool tiled = false;
    std::array<uint32_t, 64> tile{};
    uint64_t mask = ~uint64_t(0);
    QPoint anchor;
    uint32_t at(int x, int y) const { return tiled ? tile[((y - anchor.y()) & 7) * 8 + ((x - anchor.x()) & 7)] : solid; }
    bool covers(int x, int y) const { return (mask >> (((y - anchor.y()) & 7) * 8 + ((x - anchor.x()) & 7))) & 1; }
};
// Shapes (honourBkMode) leave a hatch's gaps alone in TRANSPARENT mode;
// blits and FillRect fill them with the background colour.
Paint brush_paint_mode(Canvas &cv, HBRUSH brush, bool honourBkMode);
Paint brush_paint(Canvas &cv, HBRUSH brush);
Paint solid_paint(uint32_t pixel);
// One pixel colour through a binary raster operation (R2_*).
uint32_t apply_rop2(int rop2, uint32_t pen, uint32_t dst);
// Fills the image rectangle (clipped) with the paint through the R2_ mode.
void fill_rect(Canvas &cv, const QRect &imageRect, const Paint &paint, int rop2);
// Fills the covered pixels of a mask (Format_Alpha8, placed at imageRect's
// top-left) with the paint through the R2_ mode.
void fill_mask(Canvas &cv, const QImage &mask, QPoint imagePos, const Paint &paint, int rop2);
// A ternary raster operation over an image rectangle with an optional
// source (already in the target's colour space, same size as the rect).
void rop3_rect(Canvas &cv, const QRect &imageRect, const uint32_t *src, int srcStride, const Paint *pat,
               DWORD rop);

// ---- Bitmaps (bitmaps.cpp) ------------------------------------------------

HBITMAP stock_bitmap(); // the 1 x 1 monochrome bitmap of new memory DCs
// A blank (black) bitmap; null for sizes or depths Windows refuses.
HBITMAP new_bitmap(int width, int height, int bitsPixel);
// A DIB as a top-down 32-bit image; null on bad input.
QImage dib_to_image(const BITMAPINFO *info, const void *bits, UINT usage, const DcState *st,
                    int firstLine = 0, int lineCount = -1);
// Rows of a DIB, 4-byte aligned.
inline int dib_stride(int width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }
bool dib_header(const BITMAPINFO *info, int *width, int *height, int *bitCount, int *compression,
                int *colors);

// ---- Fonts (fonts.cpp) -----------------------------------------------------

HFONT default_font();
std::shared_ptr<RealFont> realise(HDC hdc);

// ---- Process-wide state ---------------------------------------------------

void ensure_stock();
HGDIOBJ stock(int index);
// System colours for FillRect with a COLOR_* + 1 "brush": USER's table.
typedef DWORD (*SysColorFn)(int index);
void set_sys_color_source(SysColorFn fn);
SysColorFn sys_color_source();

} // namespace gdi

// ---- For USER --------------------------------------------------------------

// A DC on the window's image, clipped to clip (device coordinates) if given.
HDC gdi_window_dc(HWND hwnd, bool client, const QRegion *clip);
// Regions as Qt regions; FALSE/null for an invalid handle.
bool gdi_get_region(HRGN rgn, QRegion *out);
bool gdi_set_region(HRGN rgn, const QRegion &value);
HRGN gdi_create_region(const QRegion &value);
// The pixels of a bitmap (Format_RGB32) or an icon (ARGB32, transparent
// where the screen shows through); null for an invalid handle.
const QImage *gdi_bitmap_image(HBITMAP bitmap);
QImage gdi_icon_image(HICON icon);
