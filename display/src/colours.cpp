// The colour rules of a cell: palette indices from the attribute word, bold
// and blinking colours, the ANSI type's second colour byte, lightening.
#include "video_internal.h"

#include <algorithm>

namespace video {

namespace {

// Hue, lightness and saturation in 0..240 and RGB in 0..255, the integer
// conversion Windows' colour chooser uses (hue 160 for greys).
const int kHlsMax = 240, kRgbMax = 255, kHueGrey = kHlsMax * 2 / 3;
// The least lightness a bold colour must add to the text's to be seen as
// bold: an eighth of the scale.
const int kVisibleLightnessStep = kHlsMax / 8;
const int kLightenedMax = 220; // of kHlsMax

struct Hls {
    int h, l, s;
};

Hls rgb_to_hls(COLORREF c)
{
    int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    Hls out{kHueGrey, ((hi + lo) * kHlsMax + kRgbMax) / (2 * kRgbMax), 0};
    if (hi == lo)
        return out;
    int sum = hi + lo, span = hi - lo;
    if (out.l <= kHlsMax / 2)
        out.s = (span * kHlsMax + sum / 2) / sum;
    else
        out.s = (span * kHlsMax + (2 * kRgbMax - sum) / 2) / (2 * kRgbMax - sum);
    auto delta = [&](int v) { return ((hi - v) * (kHlsMax / 6) + span / 2) / span; };
    int rd = delta(r), gd = delta(g), bd = delta(b);
    if (r == hi)
        out.h = bd - gd;
    else if (g == hi)
        out.h = kHlsMax / 3 + rd - bd;
    else
        out.h = 2 * kHlsMax / 3 + gd - rd;
    if (out.h < 0)
        out.h += kHlsMax;
    if (out.h > kHlsMax)
        out.h -= kHlsMax;
    return out;
}

int hue_to_rgb(int n1, int n2, int hue)
{
    if (hue < 0)
        hue += kHlsMax;
    if (hue > kHlsMax)
        hue -= kHlsMax;
    if (hue < kHlsMax / 6)
        return n1 + (((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6));
    if (hue < kHlsMax / 2)
        return n2;
    if (hue < kHlsMax * 2 / 3)
        return n1 + (((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6));
    return n1;
}

COLORREF hls_to_rgb(Hls v)
{
    if (v.s == 0) {
        int grey = v.l * kRgbMax / kHlsMax;
        return RGB(grey, grey, grey);
    }
    int m2 = v.l <= kHlsMax / 2 ? (v.l * (kHlsMax + v.s) + kHlsMax / 2) / kHlsMax
                                : v.l + v.s - (v.l * v.s + kHlsMax / 2) / kHlsMax;
    int m1 = 2 * v.l - m2;
    auto ch = [&](int hue) {
        return std::clamp((hue_to_rgb(m1, m2, hue) * kRgbMax + kHlsMax / 2) / kHlsMax, 0, kRgbMax);
    };
    return RGB(ch(v.h + kHlsMax / 3), ch(v.h), ch(v.h - kHlsMax / 3));
}

// idx(v): a nibble of 8 or more names a bright colour 16..23.
int bright_index(DWORD nibble)
{
    nibble &= 15;
    return nibble >= 8 ? int(nibble) + 8 : int(nibble);
}

DWORD nibble_at(DWORD attr, int shift) { return (attr >> shift) & 15; }

struct Rules {
    const TtyInfo *tty;
    const EmulatorState &st;
    DWORD a;
    int fg, bg;
    bool bold, blink;

    COLORREF P(int i) const { return tty->palette[std::clamp(i, 0, PAL_COUNT - 1)]; }
    bool half() const { return is_tvi(st.emulation_type); }
    COLORREF bold_colour(int i) const
    {
        if (st.bold_override)
            return P(i);
        if (i >= PAL_SETTINGS_FIRST)
            return lighter_than_text(lighten_colour(P(kPaletteSetting15), half()));
        return bright_colour(i);
    }
    // The ANSI type's bold: the bright form.
    COLORREF ansi_bold_colour(int i) const { return st.bold_override ? P(i) : bright_colour(i); }
    COLORREF bright_colour(int i) const
    {
        COLORREF bright = P(i + PAL_BRIGHT_FIRST);
        return i == PAL_LIGHT_GREY ? lighter_than_text(bright) : bright;
    }
    // Bold white (the entry's text colour lightened, or bright white) must
    // show visibly lighter than the entry's text around it. With light text
    // it cannot: lightening clamps every lightness above 160 to 220, a step
    // too small to see or none at all, and bright white is no lighter
    // than white text. The entry's own bold colour shows instead. Half
    // intensity (TVI, Wyse) is meant to be dimmer.
    COLORREF lighter_than_text(COLORREF bold) const
    {
        if (!half() && rgb_to_hls(bold).l < rgb_to_hls(P(kPaletteSetting15)).l + kVisibleLightnessStep)
            return P(kPaletteBold);
        return bold;
    }
    // Foreground of line drawing without overrides.
    COLORREF linedraw_fg() const
    {
        if (!bold)
            return blink ? P(kPaletteBlink) : P(fg);
        return bold_colour(fg);
    }
};

CellColours linedraw_colours(const Rules &r)
{
    const SHORT flags = r.st.ansi_flags;
    if (r.st.emulation_type == EMU_ANSI) {
        CellColours c;
        if (flags & ANSI_LINEDRAW_BG)
            c.bg = r.P(bright_index(nibble_at(r.a, 28)));
        else
            c.bg = r.st.line_override ? r.tty->linedraw_bg : r.P(r.bg);
        if (flags & ANSI_LINEDRAW_FG)
            c.fg = r.P(bright_index(nibble_at(r.a, 24)));
        else
            c.fg = r.st.line_override ? r.tty->linedraw_fg : r.linedraw_fg();
        return c;
    }
    if (r.st.line_override)
        return {r.tty->linedraw_fg, r.tty->linedraw_bg};
    return {r.linedraw_fg(), r.P(r.bg)};
}

CellColours reverse_colours(const Rules &r)
{
    const SHORT flags = r.st.ansi_flags;
    if (flags & (ANSI_REVERSE_FG | ANSI_REVERSE_BG)) {
        int o = int(nibble_at(r.a, 16));
        if (o & 8)
            o += 8;
        COLORREF fg = (!r.bold || o > 7) ? r.P(o) : r.P(o + PAL_BRIGHT_FIRST);
        return {fg, r.P(bright_index(nibble_at(r.a, 20)))};
    }
    COLORREF fg;
    if (!r.bold || r.st.bold_override)
        fg = r.P(r.fg);
    else if (r.fg >= PAL_SETTINGS_FIRST)
        fg = lighten_colour(r.P(kPaletteSetting8), r.half());
    else
        fg = r.P(r.fg + PAL_BRIGHT_FIRST);
    return {fg, r.P(r.bg)};
}

CellColours ansi_bright_colours(const Rules &r)
{
    const SHORT flags = r.st.ansi_flags;
    COLORREF bg = (flags & ANSI_BG_BRIGHT) ? r.P(bright_index(DWORD(r.bg))) : r.P(r.bg);
    COLORREF fg;
    if (flags & ANSI_FG_BRIGHT) {
        int i = r.fg >= PAL_SETTINGS_FIRST ? r.fg + 8 : r.fg;
        if (r.bold && r.fg < PAL_SETTINGS_FIRST)
            i += PAL_BRIGHT_FIRST;
        fg = r.P(i);
    } else if (r.bold && !r.st.bold_override) {
        fg = r.P(r.fg + PAL_BRIGHT_FIRST);
    } else {
        fg = r.P(r.fg);
    }
    return {fg, bg};
}

} // namespace

COLORREF lighten_colour(COLORREF c, bool half)
{
    Hls v = rgb_to_hls(c);
    int l;
    if (half)
        l = v.l / 2;
    else if (v.l == 0)
        l = kHlsMax / 2;
    else if (v.l >= kHlsMax / 2)
        l = v.l + v.l / 2;
    else
        l = 2 * v.l;
    // Not full white: a lightened colour keeps a trace of its hue. A colour
    // already lighter than that stays as it is, since bold must never show
    // darker than plain text (white reverse text did).
    if (l > kHlsMax)
        l = std::max(kLightenedMax, v.l);
    v.l = l;
    return hls_to_rgb(v);
}

CellColours cell_colours(const TtyInfo *tty, const EmulatorState &st, DWORD a)
{
    Rules r{tty, st, a, int(attr_fg(a)), int(attr_bg(a)), (a & ATTR_BOLD) != 0, (a & ATTR_BLINK) != 0};
    if (a & ATTR_LINEDRAW)
        return linedraw_colours(r);
    if (a & ATTR_REVERSE)
        return reverse_colours(r);
    if (r.bold && st.emulation_type == EMU_ANSI)
        return {r.ansi_bold_colour(r.fg), r.P(r.bg)};
    if (st.ansi_flags & (ANSI_FG_BRIGHT | ANSI_BG_BRIGHT))
        return ansi_bright_colours(r);
    if (!r.bold)
        return {(r.blink && st.emulation_type != EMU_QNX) ? r.P(kPaletteBlink) : r.P(r.fg), r.P(r.bg)};
    return {r.bold_colour(r.fg), r.P(r.bg)};
}

HFONT cell_font(const TtyInfo *tty, const EmulatorState &st, DWORD a)
{
    HFONT f;
    if (a & ATTR_LINEDRAW) {
        if (a & ATTR_UNDERLINE)
            f = tty->font_linedraw_underline;
        else if (st.linedraw_type == LINEDRAW_DEC_FONT || st.linedraw_type == LINEDRAW_PC)
            f = tty->font_linedraw;
        else
            f = tty->font_normal;
    } else if (st.emulation_type != EMU_ANSI && (a & ATTR_DOUBLE_SIZE)) {
        f = tty->font_double_size;
    } else if (st.emulation_type != EMU_ANSI && (a & ATTR_DOUBLE_WIDTH)) {
        f = tty->font_double_width;
    } else if (a & ATTR_UNDERLINE) {
        f = tty->font_underline;
    } else {
        f = tty->font_normal;
    }
    return f ? f : tty->font_normal;
}

const EmulatorState &state_of(const TtyInfo *tty)
{
    static const EmulatorState none{};
    return tty->emulator_state ? *tty->emulator_state : none;
}

EmulatorState *mutable_state(TtyInfo *tty) { return tty->emulator_state; }

DWORD blank_attr(const TtyInfo *tty)
{
    const EmulatorState &st = state_of(tty);
    SHORT type = st.emulation_type;
    if (tty->emulator_state && (type == EMU_VT100_CONTROLS || type == EMU_VT100_CISB || type == EMU_ANSI))
        return st.current_attr;
    return tty->default_attr;
}

int live_rows(const TtyInfo *tty) { return std::clamp(int(tty->rows), 0, SCREEN_MAX_ROWS); }
int live_cols(const TtyInfo *tty) { return std::clamp(int(tty->cols), 0, SCREEN_MAX_COLS); }

} // namespace video
