// Fonts: the face table, matching a LOGFONT to an installed font with
// Windows metrics, the font calls, enumeration and font resources.
#include "fonts.h"
#include "qtapp.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QSaveFile>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>

namespace gdi {

namespace {

const char kMono[] = "DejaVu Sans Mono";
const char kSans[] = "DejaVu Sans";
const char kSerif[] = "DejaVu Serif";
const char kLineDraw[] = "Plovan LineDraw";

// The faces the programs ask for, and what they become here. "Raster"
// faces report themselves as not TrueType, as they were on Windows 3.1.
struct FaceInfo {
    const char *name;
    const char *family;
    BYTE charset; // the face's own character set (what DEFAULT_CHARSET gives)
    bool fixed;
    bool truetype;
    BYTE ff;
};

const FaceInfo kFaces[] = {
    {"qrx_oem", kMono, OEM_CHARSET, true, false, FF_MODERN},
    {"qrx_vga", kMono, OEM_CHARSET, true, false, FF_MODERN},
    {"qrx_ansi", kMono, ANSI_CHARSET, true, false, FF_MODERN},
    {"qrx_132", kMono, OEM_CHARSET, true, false, FF_MODERN},
    {"qrx_oem_linedraw", kMono, SYMBOL_CHARSET, true, false, FF_MODERN},
    {"Terminal", kMono, OEM_CHARSET, true, false, FF_MODERN},
    {"Courier", kMono, ANSI_CHARSET, true, false, FF_MODERN},
    {"Courier New", kMono, ANSI_CHARSET, true, true, FF_MODERN},
    {"Fixedsys", kMono, ANSI_CHARSET, true, false, FF_MODERN},
    {"MS Sans Serif", kSans, ANSI_CHARSET, false, false, FF_SWISS},
    {"Helv", kSans, ANSI_CHARSET, false, false, FF_SWISS},
    {"Arial", kSans, ANSI_CHARSET, false, true, FF_SWISS},
    {"System", kSans, ANSI_CHARSET, false, false, FF_SWISS},
    {"Times New Roman", kSerif, ANSI_CHARSET, false, true, FF_ROMAN},
    {"Tms Rmn", kSerif, ANSI_CHARSET, false, false, FF_ROMAN},
    {kLineDraw, kLineDraw, SYMBOL_CHARSET, true, true, FF_MODERN},
};

const FaceInfo *table_face(const char *name)
{
    for (const FaceInfo &f : kFaces)
        if (strcasecmp(f.name, name) == 0)
            return &f;
    return nullptr;
}

// Fonts added with AddFontResource, by the file named.
struct FontResource {
    int qtId = -1;
    int count = 0;
    QStringList families;
};

struct FontState {
    std::map<std::string, FontResource> resources;
};

FontState &font_state()
{
    static FontState s;
    return s;
}

bool family_installed(const QString &family)
{
    for (const QString &f : QFontDatabase::families())
        if (f.compare(family, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

struct Match {
    QString face;   // as GetTextFace reports it
    QString family; // the Qt family drawn with
    BYTE charset = ANSI_CHARSET;
    bool fixed = true;
    bool truetype = true;
    BYTE ff = FF_DONTCARE;
};

Match match_face(const LOGFONT &lf)
{
    qt_app();
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
    Match m;
    const FaceInfo *info = name[0] ? table_face(name) : nullptr;
    if (!info && name[0] && family_installed(QString::fromLatin1(name))) {
        // A font of the system or one added by AddFontResource.
        m.face = QString::fromLatin1(name);
        m.family = m.face;
        m.fixed = QFontDatabase::isFixedPitch(m.family);
        m.truetype = true;
        m.ff = m.fixed ? FF_MODERN : FF_SWISS;
    } else {
        if (!info) {
            // Windows' mapper by pitch and family when the face is unknown.
            int pitch = lf.lfPitchAndFamily & 3, family = lf.lfPitchAndFamily & 0xF0;
            if (pitch == FIXED_PITCH || family == FF_MODERN)
                info = table_face("Courier New");
            else if (family == FF_ROMAN)
                info = table_face("Times New Roman");
            else if (!name[0] && family == FF_DONTCARE)
                info = table_face("System");
            else
                info = table_face("Arial");
        }
        m.face = QString::fromLatin1(info->name);
        m.family = QString::fromLatin1(info->family);
        m.charset = info->charset;
        m.fixed = info->fixed;
        m.truetype = info->truetype;
        m.ff = info->ff;
        // The line-drawing face until its TrueType file is added.
        if (m.family == QLatin1String(kLineDraw) && !family_installed(m.family))
            m.family = QString::fromLatin1(kMono);
    }
    if (lf.lfCharSet != DEFAULT_CHARSET)
        m.charset = lf.lfCharSet;
    else if (!info)
        m.charset = ANSI_CHARSET;
    return m;
}

bool control_char(BYTE charset, unsigned u) { return u < 0x20 || (u >= 0x7F && u < 0xA0 && charset != OEM_CHARSET); }

} // namespace

void RealFont::rasterise(BYTE c)
{
    Glyph &g = glyphs[c];
    g.ready = true;
    int h = std::max(1, tm.tmHeight);
    int pad = fixed ? 0 : std::max(2, h / 5);
    int w = advance[c] + 2 * pad;
    g.left = -pad;
    g.mask = QImage(std::max(1, w), h, QImage::Format_Alpha8);
    g.mask.fill(0);
    g.width = g.mask.width();
    g.height = g.mask.height();
    unsigned u = unicode[c];
    if (control_char(charset, u) || u == 0x20 || u == 0xA0)
        return;
    QPainter p(&g.mask);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(qfont);
    p.setPen(QColor(0, 0, 0, 255));
    p.translate(pad, 0);
    p.scale(stretch, 1.0);
    char32_t cp = char32_t(u);
    p.drawText(QPointF(0, tm.tmAscent), QString::fromUcs4(&cp, 1));
}

RealFont::ColourTable &RealFont::colour_table(uint32_t fg, uint32_t bg)
{
    for (ColourTable &t : luts)
        if (t.ready && t.fg == fg && t.bg == bg)
            return t;
    ColourTable &t = luts[lutNext];
    lutNext = (lutNext + 1) % luts.size();
    for (unsigned a = 0; a < 256; ++a) {
        auto ch = [&](int shift) {
            unsigned v = ((fg >> shift) & 0xFF) * a + ((bg >> shift) & 0xFF) * (255 - a);
            return ((v + 1 + (v >> 8)) >> 8) << shift;
        };
        t.lut[a] = 0xFF000000u | ch(16) | ch(8) | ch(0);
    }
    for (std::vector<uint32_t> &g : t.tinted)
        g.clear();
    t.fg = fg;
    t.bg = bg;
    t.ready = true;
    return t;
}

const uint32_t *RealFont::tinted_glyph(ColourTable &t, BYTE c)
{
    std::vector<uint32_t> &px = t.tinted[c];
    if (px.empty()) {
        const QImage &mask = glyph(c).mask;
        const int w = mask.width(), h = mask.height();
        px.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            const uchar *a = mask.constScanLine(y);
            for (int x = 0; x < w; ++x)
                px[size_t(y) * size_t(w) + size_t(x)] = t.lut[a[x]];
        }
    }
    return px.data();
}

std::shared_ptr<RealFont> realise_logfont(const LOGFONT &lf, int deviceHeight, int deviceWidth)
{
    qt_app();
    auto rf = std::make_shared<RealFont>();
    rf->keyHeight = deviceHeight;
    rf->keyWidth = deviceWidth;
    Match m = match_face(lf);
    rf->face = m.face;
    rf->charset = m.charset;
    rf->fixed = m.fixed;
    rf->truetype = m.truetype;

    // Proportions of the face, measured once at a large size.
    QFont ref(m.family);
    ref.setPixelSize(100);
    int weight = lf.lfWeight > 0 ? std::clamp(lf.lfWeight, 100, 900) : FW_NORMAL;
    ref.setWeight(QFont::Weight(weight));
    ref.setItalic(lf.lfItalic != 0);
    QFontMetricsF rm(ref);
    double asc = rm.ascent() / 100.0, desc = rm.descent() / 100.0;
    double cellRatio = asc + desc;

    // Negative: the character (em) height; positive: the cell height.
    int height = deviceHeight == 0 ? 16 : deviceHeight;
    double em;
    int cell;
    if (height < 0) {
        em = -height;
        cell = std::max(1, int(std::lround(em * cellRatio)));
    } else {
        cell = height;
        em = cell / cellRatio;
    }
    rf->emPixels = em;
    rf->qfont = QFont(m.family);
    rf->qfont.setPixelSize(std::max(1, int(std::lround(em))));
    rf->qfont.setWeight(QFont::Weight(weight));
    rf->qfont.setItalic(lf.lfItalic != 0);
    rf->qfont.setHintingPreference(QFont::PreferFullHinting);
    QFontMetricsF fm(rf->qfont);

    TEXTMETRIC &tm = rf->tm;
    tm.tmHeight = cell;
    tm.tmAscent = std::clamp(int(std::lround(asc * em)), 1, cell);
    tm.tmDescent = cell - tm.tmAscent;
    tm.tmInternalLeading = std::max(0, cell - int(std::lround(em)));
    tm.tmExternalLeading = m.fixed ? 0 : std::max(0, int(std::lround(rm.leading() / 100.0 * em)));
    tm.tmWeight = weight;
    tm.tmItalic = lf.lfItalic ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    tm.tmCharSet = rf->charset;
    tm.tmFirstChar = rf->charset == OEM_CHARSET || rf->charset == SYMBOL_CHARSET ? 0 : 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = rf->charset == OEM_CHARSET ? 0xFE : 0x80;
    tm.tmBreakChar = 0x20;
    // TMPF_FIXED_PITCH set means a variable-pitch font (Windows' naming).
    tm.tmPitchAndFamily = BYTE((m.fixed ? 0 : TMPF_FIXED_PITCH) | (m.truetype ? TMPF_TRUETYPE | TMPF_VECTOR : 0) | m.ff);
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;

    for (int c = 0; c < 256; ++c)
        rf->unicode[size_t(c)] = LayerCharToUnicode(rf->charset, BYTE(c));

    if (m.fixed) {
        // Every cell exactly as wide as the metrics say: the glyphs are
        // stretched to the width asked for, or to the face's own.
        double natural = fm.horizontalAdvance(QLatin1Char('0'));
        int width = deviceWidth > 0 ? deviceWidth : std::max(1, int(std::lround(rm.horizontalAdvance(QLatin1Char('0')) / 100.0 * em)));
        rf->stretch = natural > 0 ? width / natural : 1.0;
        rf->advance.fill(width);
        tm.tmAveCharWidth = width;
        tm.tmMaxCharWidth = width;
    } else {
        double natural = fm.horizontalAdvance(QLatin1Char('x'));
        rf->stretch = deviceWidth > 0 && natural > 0 ? deviceWidth / natural : 1.0;
        int maxw = 0;
        for (int c = 0; c < 256; ++c) {
            unsigned u = rf->unicode[size_t(c)];
            int a = 0;
            if (!control_char(rf->charset, u)) {
                char32_t cp = char32_t(u);
                a = int(std::lround(fm.horizontalAdvance(QString::fromUcs4(&cp, 1)) * rf->stretch));
            }
            rf->advance[size_t(c)] = a;
            maxw = std::max(maxw, a);
        }
        tm.tmAveCharWidth = deviceWidth > 0 ? deviceWidth : std::max(1, int(std::lround(natural)));
        tm.tmMaxCharWidth = maxw;
    }
    rf->lineThickness = std::max(1, int(std::lround(fm.lineWidth())));
    rf->underlineY = std::min(cell - rf->lineThickness, tm.tmAscent + std::max(1, int(std::lround(fm.underlinePos()))));
    rf->strikeY = std::clamp(tm.tmAscent - int(std::lround(fm.strikeOutPos())), 0, cell - 1);
    return rf;
}

Font::~Font() = default;

HFONT default_font() { return HFONT(stock(SYSTEM_FONT)); }

std::shared_ptr<RealFont> realise(HDC hdc)
{
    DC *dc = dc_of(hdc);
    if (!dc)
        return nullptr;
    auto *font = lookup_as<Font>(dc->st.font, Kind::Font);
    if (!font)
        font = lookup_as<Font>(default_font(), Kind::Font);
    Mapping mp = mapping_of(dc->st);
    int h = font->log.lfHeight, w = font->log.lfWidth;
    if (!mp.identity) {
        int dh = mp.height_to_device(std::abs(h));
        h = h < 0 ? -dh : dh;
        w = mp.width_to_device(w);
    }
    for (auto &r : font->real)
        if (r->keyHeight == h && r->keyWidth == w)
            return r;
    auto r = realise_logfont(font->log, h, w);
    if (font->real.size() >= 4)
        font->real.erase(font->real.begin());
    font->real.push_back(r);
    return r;
}

} // namespace gdi

using namespace gdi;

namespace {

// Metrics of the DC's font in its logical units.
struct Logical {
    Mapping m;
    int x(int device) const { return m.identity ? device : int(std::lround(device / std::fabs(m.sx))); }
    int y(int device) const { return m.identity ? device : int(std::lround(device / std::fabs(m.sy))); }
};

int text_width(RealFont &rf, LPCSTR text, int count, int extraDevice)
{
    int w = 0;
    for (int i = 0; i < count; ++i)
        w += rf.advance[BYTE(text[i])] + extraDevice;
    return w;
}

const char kFotMagic[] = "PLOVAN-FOT 1\n";

// The TrueType file a font resource file of ours names.
bool read_fot(const QString &path, QString *ttf)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = f.read(4096);
    if (!data.startsWith(kFotMagic))
        return false;
    QByteArray rest = data.mid(int(std::strlen(kFotMagic)));
    int nl = rest.indexOf('\n');
    *ttf = QString::fromLocal8Bit(nl >= 0 ? rest.left(nl) : rest);
    return !ttf->isEmpty();
}

bool looks_truetype(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray head = f.read(4);
    return head == QByteArray("\x00\x01\x00\x00", 4) || head == "true" || head == "OTTO" || head == "ttcf";
}

std::string resource_key(LPCSTR file) { return QFileInfo(QString::fromLocal8Bit(file)).absoluteFilePath().toStdString(); }

void fill_enum(const RealFont &rf, const QString &face, int weight, bool italic, ENUMLOGFONT *elf, NEWTEXTMETRIC *ntm)
{
    std::memset(elf, 0, sizeof *elf);
    std::memset(ntm, 0, sizeof *ntm);
    LOGFONT &lf = elf->elfLogFont;
    lf.lfHeight = rf.tm.tmHeight;
    lf.lfWidth = rf.tm.tmAveCharWidth;
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfCharSet = rf.charset;
    lf.lfOutPrecision = rf.truetype ? OUT_STROKE_PRECIS : OUT_CHARACTER_PRECIS;
    lf.lfClipPrecision = CLIP_STROKE_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = BYTE((rf.fixed ? FIXED_PITCH : VARIABLE_PITCH) | (rf.tm.tmPitchAndFamily & 0xF0));
    QByteArray name = face.toLatin1();
    std::strncpy(lf.lfFaceName, name.constData(), LF_FACESIZE - 1);
    std::strncpy(elf->elfFullName, name.constData(), LF_FULLFACESIZE - 1);
    const char *style = weight >= FW_BOLD ? (italic ? "Bold Italic" : "Bold") : (italic ? "Italic" : "Regular");
    std::strncpy(elf->elfStyle, style, LF_FACESIZE - 1);
    ntm->tm = rf.tm;
    ntm->tm.tmWeight = weight;
    ntm->tm.tmItalic = italic ? 1 : 0;
    ntm->ntmFlags = (weight >= FW_BOLD ? NTM_BOLD : 0) | (italic ? NTM_ITALIC : 0);
    if (!ntm->ntmFlags)
        ntm->ntmFlags = NTM_REGULAR;
    ntm->ntmSizeEM = UINT(std::lround(rf.emPixels));
    ntm->ntmCellHeight = UINT(rf.tm.tmHeight);
    ntm->ntmAvgWidth = UINT(rf.tm.tmAveCharWidth);
}

QStringList enumerable_faces()
{
    QStringList faces;
    for (const FaceInfo &f : kFaces)
        if (std::strcmp(f.name, kLineDraw) != 0 || family_installed(QString::fromLatin1(kLineDraw)))
            faces << QString::fromLatin1(f.name);
    for (const auto &[path, res] : font_state().resources)
        for (const QString &fam : res.families)
            if (!faces.contains(fam, Qt::CaseInsensitive))
                faces << fam;
    return faces;
}

// One call per style of the face (raster faces: per size). perFamily: one
// call per face only.
int enumerate(LPCSTR face, FONTENUMPROC proc, LPARAM data, bool perFamily)
{
    if (!proc)
        return 0;
    qt_app();
    QStringList faces = face ? QStringList{QString::fromLatin1(face)} : enumerable_faces();
    int result = 1;
    bool any = false;
    for (const QString &name : faces) {
        LOGFONT lf{};
        QByteArray n = name.toLatin1();
        std::strncpy(lf.lfFaceName, n.constData(), LF_FACESIZE - 1);
        Match m = match_face(lf);
        if (face && m.face.compare(name, Qt::CaseInsensitive) != 0)
            continue; // Windows enumerates nothing for a face it does not have
        struct Style {
            int height, weight;
            bool italic;
        };
        std::vector<Style> styles;
        if (perFamily || !face) {
            styles.push_back({m.fixed ? 16 : 13, FW_NORMAL, false});
        } else if (m.truetype) {
            styles = {{16, FW_NORMAL, false}, {16, FW_BOLD, false}, {16, FW_NORMAL, true}, {16, FW_BOLD, true}};
        } else {
            for (int h : {8, 10, 12, 13, 14, 16, 18, 20, 24})
                styles.push_back({h, FW_NORMAL, false});
        }
        for (const Style &s : styles) {
            lf.lfHeight = s.height;
            lf.lfWeight = s.weight;
            lf.lfItalic = s.italic;
            auto rf = realise_logfont(lf, s.height, 0);
            ENUMLOGFONT elf;
            NEWTEXTMETRIC ntm;
            fill_enum(*rf, m.face, s.weight, s.italic, &elf, &ntm);
            int type = rf->truetype ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
            any = true;
            result = proc(&elf.elfLogFont, &ntm.tm, type, data);
            if (!result)
                return 0;
        }
    }
    return any ? result : 0;
}

} // namespace

extern "C" {

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                 BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                 BYTE pitchAndFamily, LPCSTR face)
{
    LOGFONT lf{height,    width,        escapement,    orientation, weight,        italic, underline,
               strikeOut, charSet,      outPrecision,  clipPrecision, quality,     pitchAndFamily, {}};
    if (face)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

HFONT CreateFontIndirect(const LOGFONT *lf)
{
    if (!lf)
        return nullptr;
    auto f = std::make_unique<Font>();
    f->log = *lf;
    f->log.lfFaceName[LF_FACESIZE - 1] = 0;
    return HFONT(add_object(std::move(f)));
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm)
{
    auto rf = realise(hdc);
    if (!rf || !tm)
        return FALSE;
    Logical lg{mapping_of(dc_of(hdc)->st)};
    *tm = rf->tm;
    if (!lg.m.identity) {
        tm->tmHeight = lg.y(tm->tmHeight);
        tm->tmAscent = lg.y(tm->tmAscent);
        tm->tmDescent = lg.y(tm->tmDescent);
        tm->tmInternalLeading = lg.y(tm->tmInternalLeading);
        tm->tmExternalLeading = lg.y(tm->tmExternalLeading);
        tm->tmAveCharWidth = lg.x(tm->tmAveCharWidth);
        tm->tmMaxCharWidth = lg.x(tm->tmMaxCharWidth);
    }
    return TRUE;
}

BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, LPSIZE size)
{
    DC *dc = dc_of(hdc);
    auto rf = realise(hdc);
    if (!rf || !size || count < 0 || (!text && count > 0))
        return FALSE;
    Logical lg{mapping_of(dc->st)};
    int extra = lg.m.width_to_device(dc->st.charExtra);
    size->cx = lg.x(text_width(*rf, text, count, extra));
    size->cy = lg.y(rf->tm.tmHeight);
    return TRUE;
}

DWORD GetTextExtent(HDC hdc, LPCSTR text, int count)
{
    SIZE s{};
    if (!GetTextExtentPoint(hdc, text, count, &s))
        return 0;
    return DWORD(MAKELONG(s.cx, s.cy));
}

BOOL GetCharWidth(HDC hdc, UINT first, UINT last, LPINT widths)
{
    auto rf = realise(hdc);
    if (!rf || !widths || first > last || last > 255)
        return FALSE;
    Logical lg{mapping_of(dc_of(hdc)->st)};
    for (UINT c = first; c <= last; ++c)
        widths[c - first] = lg.x(rf->advance[c]);
    return TRUE;
}

int GetTextFace(HDC hdc, int size, LPSTR face)
{
    auto rf = realise(hdc);
    if (!rf || size < 0)
        return 0;
    QByteArray name = rf->face.toLatin1();
    if (!face)
        return int(name.size()) + 1;
    if (size == 0)
        return 0;
    int n = std::min(int(name.size()), size - 1);
    std::memcpy(face, name.constData(), size_t(n));
    face[n] = 0;
    return n;
}

int EnumFonts(HDC hdc, LPCSTR face, FONTENUMPROC proc, LPARAM data)
{
    if (!dc_of(hdc))
        return 0;
    return enumerate(face, proc, data, false);
}

int EnumFontFamilies(HDC hdc, LPCSTR family, FONTENUMPROC proc, LPARAM data)
{
    if (!dc_of(hdc))
        return 0;
    return enumerate(family, proc, data, family == nullptr);
}

int AddFontResource(LPCSTR file)
{
    if (!file || !*file)
        return 0;
    qt_app();
    std::string key = resource_key(file);
    FontState &st = font_state();
    auto it = st.resources.find(key);
    if (it != st.resources.end()) {
        ++it->second.count;
        return int(it->second.families.size());
    }
    QString path = QString::fromStdString(key), ttf;
    if (!read_fot(path, &ttf))
        ttf = path;
    if (!looks_truetype(ttf))
        return 0;
    int id = QFontDatabase::addApplicationFont(ttf);
    if (id < 0)
        return 0;
    FontResource res;
    res.qtId = id;
    res.count = 1;
    res.families = QFontDatabase::applicationFontFamilies(id);
    int n = int(res.families.size());
    st.resources[key] = res;
    return n;
}

BOOL RemoveFontResource(LPCSTR file)
{
    if (!file)
        return FALSE;
    FontState &st = font_state();
    auto it = st.resources.find(resource_key(file));
    if (it == st.resources.end())
        return FALSE;
    if (--it->second.count > 0)
        return TRUE;
    QFontDatabase::removeApplicationFont(it->second.qtId);
    st.resources.erase(it);
    return TRUE;
}

BOOL CreateScalableFontResource(UINT hidden, LPCSTR resourceFile, LPCSTR fontFile, LPCSTR currentPath)
{
    if (!resourceFile || !*resourceFile || !fontFile || !*fontFile)
        return FALSE;
    QString ttf = QString::fromLocal8Bit(fontFile);
    if (currentPath && *currentPath && QFileInfo(ttf).isRelative())
        ttf = QString::fromLocal8Bit(currentPath) + QLatin1Char('/') + ttf;
    ttf = QFileInfo(ttf).absoluteFilePath();
    QString fot = QString::fromLocal8Bit(resourceFile);
    // Windows does not overwrite an existing resource file.
    if (QFileInfo::exists(fot) || !looks_truetype(ttf))
        return FALSE;
    QSaveFile out(fot);
    if (!out.open(QIODevice::WriteOnly))
        return FALSE;
    QByteArray body = QByteArray(kFotMagic) + ttf.toLocal8Bit() + '\n';
    if (hidden)
        body += "hidden\n";
    if (out.write(body) != body.size())
        return FALSE;
    return out.commit();
}

} // extern "C"
