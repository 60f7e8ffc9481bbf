// The reference for the text benchmark: the same screens drawn with plain
// QPainter::drawText into an image of the same size.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <memory>

#include "qtapp.h"

namespace {

struct Reference {
    QImage image;
    QFont font;
};

std::unique_ptr<Reference> g_ref;

} // namespace

void qt_reference_setup(int width, int height, int cellHeight)
{
    qt_app();
    g_ref = std::make_unique<Reference>();
    g_ref->image = QImage(width, height, QImage::Format_RGB32);
    g_ref->font = QFont(QStringLiteral("DejaVu Sans Mono"));
    g_ref->font.setPixelSize(cellHeight * 7 / 8);
}

// One screen: a fill and a drawText for every run (a row, or a cell).
void qt_reference_frame(int cols, int rows, int cellW, int cellH, bool perCell, const char *text)
{
    QPainter p(&g_ref->image);
    p.setFont(g_ref->font);
    QColor bg(0, 0, 128), fg(255, 255, 0);
    p.setPen(fg);
    for (int r = 0; r < rows; ++r) {
        const char *row = text + r * cols;
        if (!perCell) {
            p.fillRect(0, r * cellH, cols * cellW, cellH, bg);
            p.drawText(QRect(0, r * cellH, cols * cellW, cellH), Qt::AlignLeft | Qt::AlignTop,
                       QString::fromLatin1(row, cols));
            continue;
        }
        for (int c = 0; c < cols; ++c) {
            p.fillRect(c * cellW, r * cellH, cellW, cellH, bg);
            p.drawText(QRect(c * cellW, r * cellH, cellW, cellH), Qt::AlignLeft | Qt::AlignTop,
                       QString::fromLatin1(row + c, 1));
        }
    }
}

void qt_reference_save(const char *path) { g_ref->image.save(QString::fromLocal8Bit(path), "PNG"); }
