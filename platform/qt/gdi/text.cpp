// Text output: runs of bytes drawn from the glyph cache of the realised
// font (TextOut, ExtTextOut), DrawText's layout and GrayString.
#include "fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace gdi {

namespace {

inline uint32_t blend(uint32_t d, uint32_t s, unsigned a)
{
    unsigned na = 255 - a;
    auto ch = [&](int shift) {
        unsigned v = ((s >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * na;
        return ((v + 1 + (v >> 8)) >> 8) << shift; // v / 255, rounded
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// Raw access to 32-bit image rows without QImage's per-row checks.
struct Pixels {
    uchar *bits;
    qsizetype stride;
    uint32_t *row(int y) const { return reinterpret_cast<uint32_t *>(bits + y * stride); }
};

// Puts the glyph's coverage into the image in the text colour.
void draw_glyph(const Pixels &px, const QRect &clip, const Glyph &g, int gx, int gy, uint32_t fg, bool mono)
{
    QRect r = QRect(gx, gy, g.mask.width(), g.mask.height()) & clip;
    if (r.isEmpty())
        return;
    const uchar *mbits = g.mask.constBits();
    const qsizetype mstride = g.mask.bytesPerLine();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar *a = mbits + (y - gy) * mstride - gx;
        uint32_t *d = px.row(y);
        for (int x = r.left(); x <= r.right(); ++x) {
            unsigned v = a[x];
            if (!v)
                continue;
            if (v == 255 || (mono && v >= 128))
                d[x] = fg;
            else if (!mono)
                d[x] = blend(d[x], fg, v);
        }
    }
}

// An opaque cell of a fixed font: every pixel is the blend of background
// and text colour by the glyph's coverage, copied from the glyph as already
// blended in these colours (mask-sized rows).
void draw_cell(const Pixels &px, const QRect &clip, const Glyph &g, int gx, int gy, const uint32_t *tinted)
{
    const int w = g.width, h = g.height;
    int x0 = gx, y0 = gy, x1 = gx + w, y1 = gy + h; // exclusive ends
    if (x0 < clip.left() || y0 < clip.top() || x1 > clip.right() + 1 || y1 > clip.bottom() + 1) {
        x0 = std::max(x0, clip.left());
        y0 = std::max(y0, clip.top());
        x1 = std::min(x1, clip.right() + 1);
        y1 = std::min(y1, clip.bottom() + 1);
        if (x0 >= x1 || y0 >= y1)
            return;
    }
    const int n = x1 - x0;
    const uint32_t *src = tinted + (y0 - gy) * w + (x0 - gx);
    for (int y = y0; y < y1; ++y, src += w)
        std::memcpy(px.row(y) + x0, src, size_t(n) * sizeof(uint32_t));
}

struct Run {
    int left = 0, top = 0; // image coordinates of the text box
    int width = 0;
    std::vector<int> advances; // device pixels
};

} // namespace

// Draws count bytes with the DC's font and colours. x, y: the reference
// point (device coordinates) interpreted by align. Gives the advance.
int draw_text_run(Canvas &cv, RealFont &rf, QPoint device, UINT align, UINT options, const QRect *optRect,
                  LPCSTR text, int count, const int *dx, const std::vector<int> *underlineAt = nullptr)
{
    DC *dc = cv.dc;
    Mapping m = mapping_of(dc->st);
    Run run;
    run.advances.resize(size_t(count));
    int extra = m.width_to_device(dc->st.charExtra) * (dc->st.charExtra < 0 ? -1 : 1);
    for (int i = 0; i < count; ++i) {
        int a = dx ? m.width_to_device(dx[i]) : rf.advance[BYTE(text[i])] + extra;
        run.advances[size_t(i)] = a;
        run.width += a;
    }
    QPoint p = cv.to_image(device);
    if ((align & TA_CENTER) == TA_CENTER)
        run.left = p.x() - run.width / 2;
    else if (align & TA_RIGHT)
        run.left = p.x() - run.width;
    else
        run.left = p.x();
    if ((align & TA_BASELINE) == TA_BASELINE)
        run.top = p.y() - rf.tm.tmAscent;
    else if (align & TA_BOTTOM)
        run.top = p.y() - rf.tm.tmHeight;
    else
        run.top = p.y();

    uint32_t bk = cv.pixel(dc->st.bk);
    const QRect box(run.left, run.top, run.width, rf.tm.tmHeight);
    // Fixed-pitch glyphs tile the box exactly: opaque cells are drawn whole
    // from a colour table, with no separate background fill.
    const bool cells = dc->st.bkMode == OPAQUE && rf.fixed && !dx && extra == 0 && !cv.target.mono;
    if ((options & ETO_OPAQUE) && optRect) {
        QRect opaque = cv.to_image(*optRect);
        if (cells && count > 0) {
            for (const QRect &part : QRegion(opaque) - QRegion(box))
                fill_rect(cv, part, solid_paint(bk), R2_COPYPEN);
        } else {
            fill_rect(cv, opaque, solid_paint(bk), R2_COPYPEN);
        }
    }
    const bool clipped = (options & ETO_CLIPPED) && optRect;
    QRegion saveClip;
    QRect saveBounds;
    if (clipped) {
        saveClip = cv.clip;
        saveBounds = cv.clipBounds;
        cv.clip &= QRegion(cv.to_image(*optRect));
        cv.clipBounds = cv.clip.boundingRect();
    }
    uint32_t fg = cv.pixel(dc->st.text);
    if (options & ETO_GRAYED)
        fg = cv.pixel(RGB(128, 128, 128));
    if (dc->st.bkMode == OPAQUE && !cells) {
        bool covered = (options & ETO_OPAQUE) && optRect && cv.to_image(*optRect).contains(box);
        if (!covered)
            fill_rect(cv, box, solid_paint(bk), R2_COPYPEN);
    }

    QImage &img = cv.image();
    const Pixels px{img.bits(), img.bytesPerLine()};
    const QRect bounds = cv.clipBounds & QRect(box.left() - rf.tm.tmHeight, box.top(),
                                               box.width() + 2 * rf.tm.tmHeight, box.height());
    if (!bounds.isEmpty() && count > 0) {
        RealFont::ColourTable *colours = cells ? &rf.colour_table(fg, bk) : nullptr;
        for (const QRect &c : cv.clip) {
            QRect clip = c & bounds;
            if (clip.isEmpty())
                continue;
            int x = run.left;
            for (int i = 0; i < count; ++i) {
                const Glyph &g = rf.glyph(BYTE(text[i]));
                if (colours)
                    draw_cell(px, clip, g, x + g.left, run.top, rf.tinted_glyph(*colours, BYTE(text[i])));
                else
                    draw_glyph(px, clip, g, x + g.left, run.top, fg, cv.target.mono);
                x += run.advances[size_t(i)];
            }
        }
        Paint line = solid_paint(fg);
        if (rf.tm.tmUnderlined)
            fill_rect(cv, QRect(run.left, run.top + rf.underlineY, run.width, rf.lineThickness), line, R2_COPYPEN);
        if (rf.tm.tmStruckOut)
            fill_rect(cv, QRect(run.left, run.top + rf.strikeY, run.width, rf.lineThickness), line, R2_COPYPEN);
        if (underlineAt) {
            // DrawText's prefix characters.
            for (int i : *underlineAt) {
                int ux = run.left;
                for (int j = 0; j < i && j < count; ++j)
                    ux += run.advances[size_t(j)];
                if (i < count)
                    fill_rect(cv, QRect(ux, run.top + rf.underlineY, run.advances[size_t(i)], rf.lineThickness), line,
                              R2_COPYPEN);
            }
        }
        cv.touch(bounds);
    }
    if (clipped) {
        cv.clip = saveClip;
        cv.clipBounds = saveBounds;
    }
    return run.width;
}

} // namespace gdi

using namespace gdi;

namespace {

struct Line {
    std::string text;
    std::vector<int> underline; // positions of prefixed characters
    int width = 0;
};

int line_width(RealFont &rf, const std::string &s)
{
    int w = 0;
    for (char c : s)
        w += rf.advance[BYTE(c)];
    return w;
}

// Tabs to spaces up to the next stop; prefixes resolved.
Line prepare(RealFont &rf, const std::string &raw, UINT format)
{
    Line line;
    int tabChars = (format & DT_TABSTOP) ? int((format >> 8) & 0xFF) : 8;
    if (tabChars <= 0)
        tabChars = 8;
    int tab = tabChars * std::max(1, rf.tm.tmAveCharWidth);
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '&' && !(format & DT_NOPREFIX)) {
            if (i + 1 < raw.size() && raw[i + 1] == '&') {
                line.text += '&';
                ++i;
            } else if (i + 1 < raw.size()) {
                line.underline.push_back(int(line.text.size()));
            }
            continue;
        }
        if (c == '\t' && (format & DT_EXPANDTABS)) {
            int w = line_width(rf, line.text);
            int next = (w / tab + 1) * tab;
            int space = std::max(1, rf.advance[' ']);
            while (w < next) {
                line.text += ' ';
                w += space;
            }
            continue;
        }
        line.text += c;
    }
    line.width = line_width(rf, line.text);
    return line;
}

// Breaks the text into lines at line ends and, with DT_WORDBREAK, between
// words that do not fit.
std::vector<Line> layout(RealFont &rf, const std::string &text, UINT format, int maxWidth)
{
    std::vector<std::string> paragraphs;
    if (format & DT_SINGLELINE) {
        std::string one;
        for (char c : text)
            if (c != '\r' && c != '\n')
                one += c;
        paragraphs.push_back(one);
    } else {
        std::string cur;
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\r' || c == '\n') {
                paragraphs.push_back(cur);
                cur.clear();
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
                continue;
            }
            cur += c;
        }
        paragraphs.push_back(cur);
    }
    std::vector<Line> lines;
    for (const std::string &para : paragraphs) {
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
            lines.push_back(prepare(rf, para, format));
            continue;
        }
        std::string cur;
        size_t i = 0;
        while (i <= para.size()) {
            size_t j = para.find(' ', i);
            if (j == std::string::npos)
                j = para.size();
            std::string word = para.substr(i, j - i);
            std::string trial = cur.empty() ? word : cur + " " + word;
            if (!cur.empty() && prepare(rf, trial, format).width > maxWidth) {
                lines.push_back(prepare(rf, cur, format));
                cur = word;
            } else {
                cur = trial;
            }
            i = j + 1;
        }
        lines.push_back(prepare(rf, cur, format));
    }
    return lines;
}

} // namespace

extern "C" {

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT *rect, LPCSTR text, UINT count, const int *dx)
{
    DC *dc = dc_of(hdc);
    if (!dc || (!text && count > 0) || count > 0x7FFFFFFF)
        return FALSE;
    auto rf = realise(hdc);
    if (!rf)
        return FALSE;
    UINT align = dc->st.textAlign;
    if (align & TA_UPDATECP) {
        x = dc->st.pos.x;
        y = dc->st.pos.y;
    }
    Mapping m = mapping_of(dc->st);
    int width;
    {
        Canvas cv(hdc);
        if (!cv.ok)
            return dc->device->is_info();
        QRect optRect;
        if (rect)
            optRect = device_rect(dc, rect->left, rect->top, rect->right, rect->bottom);
        width = draw_text_run(cv, *rf, m.to_device(x, y), align, options, rect ? &optRect : nullptr, text, int(count),
                              dx);
    }
    if (align & TA_UPDATECP) {
        int lw = m.identity ? width : int(std::lround(width / m.sx));
        if ((align & TA_CENTER) == TA_CENTER)
            lw = 0;
        else if (align & TA_RIGHT)
            lw = -lw;
        dc->st.pos.x = x + lw;
    }
    return TRUE;
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count)
{
    if (count < 0)
        return FALSE;
    return ExtTextOut(hdc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

int DrawText(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format)
{
    DC *dc = dc_of(hdc);
    if (!dc || !text || !rect)
        return 0;
    if (count < 0)
        count = int(std::strlen(text));
    auto rf = realise(hdc);
    if (!rf)
        return 0;
    Mapping m = mapping_of(dc->st);
    QRect dev = device_rect(dc, rect->left, rect->top, rect->right, rect->bottom);
    std::vector<Line> lines = layout(*rf, std::string(text, size_t(count)), format, dev.width());
    int lineHeight = rf->tm.tmHeight + ((format & DT_EXTERNALLEADING) ? rf->tm.tmExternalLeading : 0);
    int total = lineHeight * int(lines.size());
    int widest = 0;
    for (const Line &l : lines)
        widest = std::max(widest, l.width);
    auto logical_h = [&](int v) { return m.identity ? v : int(std::lround(v / std::fabs(m.sy))); };
    auto logical_w = [&](int v) { return m.identity ? v : int(std::lround(v / std::fabs(m.sx))); };
    if (format & DT_CALCRECT) {
        rect->right = rect->left + logical_w(widest);
        rect->bottom = rect->top + logical_h(total);
        return logical_h(total);
    }
    int top = dev.top();
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = dev.top() + (dev.height() - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = dev.bottom() + 1 - lineHeight;
    }
    Canvas cv(hdc);
    if (!cv.ok)
        return logical_h(total);
    UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    for (const Line &l : lines) {
        int left = dev.left();
        if (format & DT_CENTER)
            left = dev.left() + (dev.width() - l.width) / 2;
        else if (format & DT_RIGHT)
            left = dev.right() + 1 - l.width;
        draw_text_run(cv, *rf, QPoint(left, top), TA_LEFT | TA_TOP, options, &dev, l.text.data(), int(l.text.size()),
                      nullptr, &l.underline);
        top += lineHeight;
    }
    return logical_h(total);
}

BOOL GrayString(HDC hdc, HBRUSH brush, GRAYSTRINGPROC proc, LPARAM data, int count, int x, int y, int cx, int cy)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return FALSE;
    if (proc)
        return proc(hdc, data, count);
    LPCSTR text = reinterpret_cast<LPCSTR>(data);
    if (!text)
        return FALSE;
    if (count == 0)
        count = int(std::strlen(text));
    // Grey text: the layer has no dithered greying, a grey colour serves.
    COLORREF oldText = SetTextColor(hdc, RGB(128, 128, 128));
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    BOOL ok = TextOut(hdc, x, y, text, count);
    SetBkMode(hdc, oldMode);
    SetTextColor(hdc, oldText);
    return ok;
}

} // extern "C"
