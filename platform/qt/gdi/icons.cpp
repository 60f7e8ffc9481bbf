// Icons: an AND mask and an XOR image, drawn as Windows draws them
// (screen AND mask, then XOR image). Stock icons are drawn here in the
// Windows 3.1 manner; module icons come from RT_GROUP_ICON resources that
// hold a whole .ico file.
#include "gdi_internal.h"
#include "qtapp.h"
#include "win/resource.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <map>

namespace gdi {

namespace {

constexpr int kIconSize = 32;

Icon *icon(HICON h) { return lookup_as<Icon>(h, Kind::Icon); }

HICON icon_from_argb(const QImage &src, bool isStock)
{
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    auto ic = std::make_unique<Icon>();
    ic->stock = isStock;
    ic->andMask = QImage(img.size(), QImage::Format_RGB32);
    ic->xorImage = QImage(img.size(), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *s = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        uint32_t *a = reinterpret_cast<uint32_t *>(ic->andMask.scanLine(y));
        uint32_t *x = reinterpret_cast<uint32_t *>(ic->xorImage.scanLine(y));
        for (int i = 0; i < img.width(); ++i) {
            bool shown = qAlpha(s[i]) >= 128;
            a[i] = shown ? kBlack : kWhite;
            x[i] = shown ? (s[i] | 0xFF000000u) : kBlack;
        }
    }
    return HICON(add_object(std::move(ic)));
}

// A round badge with a letter, as the Windows 3.1 message icons are.
QImage badge(QColor fill, QColor ink, const QString &letter, bool serif)
{
    QImage img(kIconSize, kIconSize, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill);
    p.drawEllipse(QRect(2, 2, 27, 27));
    QFont f(serif ? QStringLiteral("DejaVu Serif") : QStringLiteral("DejaVu Sans"));
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRect(2, 2, 28, 28), Qt::AlignCenter, letter);
    return img;
}

QImage stop_sign()
{
    QImage img(kIconSize, kIconSize, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    auto octagon = [](double inset) {
        QPolygonF poly;
        double lo = 1 + inset, hi = 30 - inset, c1 = 10 + inset * 0.4, c2 = 21 - inset * 0.4;
        poly << QPointF(c1, lo) << QPointF(c2, lo) << QPointF(hi, c1) << QPointF(hi, c2) << QPointF(c2, hi)
             << QPointF(c1, hi) << QPointF(lo, c2) << QPointF(lo, c1);
        return poly;
    };
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 0, 0));
    p.drawPolygon(octagon(0));
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(octagon(2));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("STOP"));
    return img;
}

QImage application()
{
    QImage img(kIconSize, kIconSize, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(QRect(2, 4, 28, 24), Qt::white);
    p.fillRect(QRect(2, 4, 28, 5), QColor(0, 0, 128));
    p.setPen(Qt::black);
    p.drawRect(QRect(2, 4, 27, 23));
    p.drawLine(2, 9, 29, 9);
    return img;
}

HICON stock_icon(int id)
{
    static std::map<int, HICON> made;
    auto it = made.find(id);
    if (it != made.end())
        return it->second;
    qt_app();
    QImage img;
    switch (id) {
    case 32512: // IDI_APPLICATION
        img = application();
        break;
    case 32513: // IDI_HAND
        img = stop_sign();
        break;
    case 32514: // IDI_QUESTION
        img = badge(Qt::white, QColor(0, 0, 255), QStringLiteral("?"), false);
        break;
    case 32515: // IDI_EXCLAMATION
        img = badge(QColor(255, 255, 0), Qt::black, QStringLiteral("!"), false);
        break;
    case 32516: // IDI_ASTERISK
        img = badge(Qt::white, QColor(0, 0, 255), QStringLiteral("i"), true);
        break;
    default:
        return nullptr;
    }
    HICON h = icon_from_argb(img, true);
    made[id] = h;
    return h;
}

// The image of an .ico file nearest to the standard icon size.
QImage read_ico(const void *data, DWORD size)
{
    QByteArray bytes(static_cast<const char *>(data), int(size));
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, "ICO");
    QImage best;
    int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        QImage img = reader.read();
        if (img.isNull())
            continue;
        auto score = [](const QImage &m) { return std::abs(m.width() - kIconSize) * 64 - m.depth(); };
        if (best.isNull() || score(img) < score(best))
            best = img;
    }
    if (!best.isNull() && best.size() != QSize(kIconSize, kIconSize))
        best = best.scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return best;
}

} // namespace

} // namespace gdi

using namespace gdi;

QImage gdi_icon_image(HICON h)
{
    Icon *ic = icon(h);
    if (!ic)
        return QImage();
    QImage out(ic->andMask.size(), QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        const uint32_t *a = reinterpret_cast<const uint32_t *>(ic->andMask.constScanLine(y));
        const uint32_t *x = reinterpret_cast<const uint32_t *>(ic->xorImage.constScanLine(y));
        QRgb *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int i = 0; i < out.width(); ++i) {
            bool through = (a[i] & kRgbMask) != 0;
            bool inverts = through && (x[i] & kRgbMask) != 0;
            o[i] = through && !inverts ? 0u : (x[i] | 0xFF000000u);
        }
    }
    return out;
}

extern "C" {

HICON LoadIcon(HINSTANCE instance, LPCSTR name)
{
    if (!name)
        return nullptr;
    if (!instance)
        return IS_INTRESOURCE(name) ? stock_icon(LOWORD(reinterpret_cast<uintptr_t>(name))) : nullptr;
    DWORD size = 0;
    const void *data = LayerFindResourceData(instance, name, RT_GROUP_ICON, &size);
    if (!data || size < 6)
        return nullptr;
    QImage img = read_ico(data, size);
    return img.isNull() ? nullptr : icon_from_argb(img, false);
}

HICON CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPixel, const void *andBits,
                 const void *xorBits)
{
    if (width <= 0 || height <= 0 || !andBits || !xorBits)
        return nullptr;
    HBITMAP a = CreateBitmap(width, height, 1, 1, andBits);
    HBITMAP x = CreateBitmap(width, height, planes, bitsPixel, xorBits);
    HICON result = nullptr;
    if (a && x) {
        auto ic = std::make_unique<Icon>();
        ic->andMask = gdi_bitmap_image(a)->copy();
        ic->xorImage = gdi_bitmap_image(x)->copy();
        result = HICON(add_object(std::move(ic)));
    }
    if (a)
        DeleteObject(a);
    if (x)
        DeleteObject(x);
    return result;
}

BOOL DestroyIcon(HICON h)
{
    Icon *ic = icon(h);
    if (!ic)
        return FALSE;
    if (!ic->stock)
        remove_object(h);
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON h)
{
    Icon *ic = icon(h);
    if (!ic)
        return FALSE;
    Canvas cv(hdc);
    if (!cv.ok)
        return dc_of(hdc) != nullptr;
    QPoint p = cv.to_image(mapping_of(cv.dc->st).to_device(x, y));
    QRect area(p, ic->andMask.size());
    auto pixels = [&](const QImage &img) {
        std::vector<uint32_t> v(size_t(img.width()) * size_t(img.height()));
        for (int row = 0; row < img.height(); ++row) {
            const uint32_t *s = reinterpret_cast<const uint32_t *>(img.constScanLine(row));
            for (int i = 0; i < img.width(); ++i)
                v[size_t(row) * size_t(img.width()) + size_t(i)] = cv.target.mono ? mono_of(s[i]) : s[i];
        }
        return v;
    };
    std::vector<uint32_t> andPx = pixels(ic->andMask), xorPx = pixels(ic->xorImage);
    rop3_rect(cv, area, andPx.data(), ic->andMask.width(), nullptr, SRCAND);
    rop3_rect(cv, area, xorPx.data(), ic->xorImage.width(), nullptr, SRCINVERT);
    return TRUE;
}

} // extern "C"
