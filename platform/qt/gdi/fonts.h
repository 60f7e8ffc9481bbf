// Realised fonts: a LOGFONT matched to an installed face at a device size,
// with Windows metrics and a cache of rasterised glyphs by byte.
#pragma once

#include "gdi_internal.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <array>
#include <vector>

namespace gdi {

struct Glyph {
    QImage mask;  // Format_Alpha8, tmHeight rows, top at the cell's top
    int left = 0; // mask's x relative to the pen position
    int width = 0, height = 0; // of the mask, kept for the drawing loops
    bool ready = false;
};

struct RealFont {
    int keyHeight = 0, keyWidth = 0; // device lfHeight / lfWidth asked for
    QFont qfont;
    double stretch = 1.0; // horizontal scale of the glyphs
    double emPixels = 0;
    QString face; // the face name GetTextFace gives
    BYTE charset = ANSI_CHARSET;
    bool fixed = true;
    bool truetype = false;
    TEXTMETRIC tm{};
    int underlineY = 0, strikeY = 0, lineThickness = 1;
    std::array<int, 256> advance{};
    std::array<unsigned, 256> unicode{};
    std::array<Glyph, 256> glyphs;

    const Glyph &glyph(BYTE c)
    {
        Glyph &g = glyphs[c];
        if (!g.ready)
            rasterise(c);
        return g;
    }
    void rasterise(BYTE c);

    // Blends of background and text colour by coverage, for opaque cells.
    // A few colour pairs are kept: a terminal row alternates between them.
    // Glyphs already blended in a pair's colours are kept too, so that a
    // cell is a copy of rows.
    struct ColourTable {
        uint32_t fg = 0, bg = 0;
        bool ready = false;
        std::array<uint32_t, 256> lut{};
        std::array<std::vector<uint32_t>, 256> tinted; // mask-sized, empty until used
    };
    ColourTable &colour_table(uint32_t fg, uint32_t bg);
    const uint32_t *tinted_glyph(ColourTable &t, BYTE c);
    std::array<ColourTable, 8> luts{};
    unsigned lutNext = 0;
};

// The realised font of a LOGFONT at a device height and width.
std::shared_ptr<RealFont> realise_logfont(const LOGFONT &lf, int deviceHeight, int deviceWidth);

} // namespace gdi
