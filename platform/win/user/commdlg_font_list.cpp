// The font dialog's lists: the faces a device offers under the caller's
// filters, the sizes of a face, and points against LOGFONT heights.
#include "commdlg_font_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

struct Collect {
    DWORD flags;
    std::vector<FontFace> *faces;
};

int CALLBACK collect_face(const LOGFONT *lf, const TEXTMETRIC *, int type, LPARAM data)
{
    auto *c = (Collect *)data;
    bool truetype = (type & TRUETYPE_FONTTYPE) != 0;
    if ((c->flags & CF_FIXEDPITCHONLY) && (lf->lfPitchAndFamily & 3) != FIXED_PITCH)
        return 1;
    if ((c->flags & (CF_TTONLY | CF_SCALABLEONLY)) && !truetype)
        return 1;
    if ((c->flags & CF_ANSIONLY) && lf->lfCharSet != ANSI_CHARSET)
        return 1;
    for (const FontFace &f : *c->faces)
        if (strcasecmp(f.lf.lfFaceName, lf->lfFaceName) == 0)
            return 1;
    c->faces->push_back({*lf, truetype});
    return 1;
}

struct SizeCollect {
    int ppi;
    std::vector<int> *points;
};

int CALLBACK collect_size(const LOGFONT *, const TEXTMETRIC *tm, int, LPARAM data)
{
    auto *c = (SizeCollect *)data;
    int pt = font_round_div(tm->tmHeight - tm->tmInternalLeading, 72, c->ppi);
    if (pt > 0 && std::find(c->points->begin(), c->points->end(), pt) == c->points->end())
        c->points->push_back(pt);
    return 1;
}

} // namespace

int font_round_div(int value, int num, int den)
{
    if (den == 0)
        return 0;
    long long v = (long long)value * num, d = den;
    if (d < 0) {
        v = -v;
        d = -d;
    }
    return int(v >= 0 ? (v + d / 2) / d : -((-v + d / 2) / d));
}

std::vector<FontFace> font_faces(HDC dc, DWORD flags)
{
    std::vector<FontFace> faces;
    Collect c{flags, &faces};
    EnumFontFamilies(dc, nullptr, collect_face, (LPARAM)&c);
    return faces;
}

std::vector<int> font_sizes(HDC dc, const FontFace &face, int ppi)
{
    static const int kScalable[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    std::vector<int> points;
    if (face.truetype) {
        points.assign(std::begin(kScalable), std::end(kScalable));
        return points;
    }
    SizeCollect c{ppi, &points};
    EnumFontFamilies(dc, face.lf.lfFaceName, collect_size, (LPARAM)&c);
    std::sort(points.begin(), points.end());
    return points;
}

int font_height_of_tenths(int tenths, int ppi) { return -font_round_div(tenths, ppi, 720); }

int font_tenths_of_height(HDC dc, const LOGFONT &lf, int ppi)
{
    // Whole points, as the size list offers them.
    if (lf.lfHeight < 0)
        return 10 * font_round_div(-lf.lfHeight, 72, ppi);
    if (lf.lfHeight == 0)
        return 0;
    // A positive height is the cell: the character height is the cell less
    // the internal leading, as the font realised on this device says.
    HFONT f = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRIC tm{};
    BOOL ok = GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(f);
    int h = ok ? tm.tmHeight - tm.tmInternalLeading : lf.lfHeight;
    return 10 * font_round_div(h, 72, ppi);
}

bool font_parse_tenths(const char *text, int *tenths)
{
    // Whole points, or points and one decimal ("10.5").
    const char *p = text;
    while (*p == ' ')
        ++p;
    int whole = 0, digits = 0;
    while (*p >= '0' && *p <= '9') {
        whole = whole * 10 + (*p++ - '0');
        if (++digits > 4)
            return false;
    }
    int tenth = 0;
    if (*p == '.') {
        ++p;
        if (*p >= '0' && *p <= '9')
            tenth = *p++ - '0';
    }
    while (*p == ' ')
        ++p;
    if (*p || digits == 0)
        return false;
    *tenths = whole * 10 + tenth;
    return *tenths > 0;
}

const FontColour kFontColours[16] = {
    {"Black", RGB(0, 0, 0)},         {"Maroon", RGB(128, 0, 0)},     {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},     {"Navy", RGB(0, 0, 128)},       {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},      {"Gray", RGB(128, 128, 128)},   {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},         {"Lime", RGB(0, 255, 0)},       {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},        {"Fuchsia", RGB(255, 0, 255)},  {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)},
};
