// Text forms of the values kept in the settings file: numbers, colours,
// font descriptions and the PIN.
#include "settings.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Reads an optional sign and decimal digits at *p; false when there are no
// digits. The value stops growing once it is past the range of int (the
// caller holds it at the ends); the pointer moves past what was taken.
bool take_number(const char **p, long long *value)
{
    const char *s = *p;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = (*s++ == '-');
    if (!is_digit(*s))
        return false;
    long long v = 0;
    for (; is_digit(*s); ++s)
        if (v < (long long)INT_MAX + 1)
            v = v * 10 + (*s - '0');
    *value = negative ? -v : v;
    *p = s;
    return true;
}

int clamp_int(long long v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return (int)v;
}

int clamp_byte(long long v) { return v < 0 ? 0 : (v > 255 ? 255 : (int)v); }

void copy_text(const char *from, char *out, int size)
{
    if (size <= 0)
        return;
    std::snprintf(out, (size_t)size, "%s", from);
}

// Bytes a profile value cannot carry unchanged: a zero ends it, blanks at
// its ends and enclosing quotes are stripped, line ends split it.
bool profile_safe(unsigned char c) { return c != 0 && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '"'; }

} // namespace

int settings_parse_number(const char *text)
{
    if (!text)
        return 0;
    // Leading blanks are skipped as the C library does; the profile reader
    // has already trimmed them, this keeps other callers consistent.
    while (is_blank(*text))
        ++text;
    long long v = 0;
    return take_number(&text, &v) ? clamp_int(v) : 0;
}

COLORREF settings_parse_colour(const char *text)
{
    int parts[3] = {0, 0, 0};
    const char *p = text ? text : "";
    for (int i = 0; i < 3; ++i) {
        while (is_blank(*p))
            ++p;
        long long v = 0;
        if (!take_number(&p, &v))
            break;
        parts[i] = clamp_byte(v);
        if (*p != ',')
            break;
        ++p;
    }
    return RGB(parts[0], parts[1], parts[2]);
}

void settings_format_colour(COLORREF colour, char *out, int size)
{
    if (size > 0)
        std::snprintf(out, (size_t)size, "%d,%d,%d", GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

int settings_parse_font(const char *text, LOGFONT *font)
{
    if (!text || !font)
        return 0;
    long long n[13];
    const char *p = text;
    for (int i = 0; i < 13; ++i) {
        while (is_blank(*p))
            ++p;
        if (!take_number(&p, &n[i]))
            return 0;
        if (i < 12) {
            if (*p != ',')
                return 0;
            ++p;
        }
    }
    for (int i = 0; i < 5; ++i)
        if (n[i] < INT_MIN || n[i] > INT_MAX)
            return 0;
    for (int i = 5; i < 13; ++i)
        if (n[i] < 0 || n[i] > 255)
            return 0;
    const char *open = std::strchr(text, '[');
    if (!open)
        return 0;
    const char *face = open + 1;
    size_t len = std::strcspn(face, ",]");
    if (len >= LF_FACESIZE)
        return 0;

    LOGFONT f = {};
    f.lfHeight = (int)n[0];
    f.lfWidth = (int)n[1];
    f.lfEscapement = (int)n[2];
    f.lfOrientation = (int)n[3];
    f.lfWeight = (int)n[4];
    f.lfItalic = (BYTE)n[5];
    f.lfUnderline = (BYTE)n[6];
    f.lfStrikeOut = (BYTE)n[7];
    f.lfCharSet = (BYTE)n[8];
    f.lfOutPrecision = (BYTE)n[9];
    f.lfClipPrecision = (BYTE)n[10];
    f.lfQuality = (BYTE)n[11];
    f.lfPitchAndFamily = (BYTE)n[12];
    std::memcpy(f.lfFaceName, face, len);
    f.lfFaceName[len] = '\0';
    *font = f;
    return 1;
}

int settings_format_font(const LOGFONT *font, char *out, int size)
{
    if (!font || !out || size <= 0)
        return 0;
    char face[LF_FACESIZE];
    std::memcpy(face, font->lfFaceName, LF_FACESIZE);
    face[LF_FACESIZE - 1] = '\0';
    int len = std::snprintf(out, (size_t)size, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d[%s]", font->lfHeight,
                            font->lfWidth, font->lfEscapement, 0, font->lfWeight, font->lfItalic, font->lfUnderline,
                            font->lfStrikeOut, font->lfCharSet, font->lfOutPrecision, font->lfClipPrecision,
                            font->lfQuality, font->lfPitchAndFamily, face);
    if (len < 0 || len >= size) {
        out[0] = '\0';
        return 0;
    }
    return len;
}

void settings_default_font(LOGFONT *font)
{
    LOGFONT f = {};
    f.lfHeight = 12;
    f.lfCharSet = 1;
    f.lfPitchAndFamily = 1;
    copy_text("qrx_oem", f.lfFaceName, LF_FACESIZE);
    *font = f;
}

void settings_default_font132(LOGFONT *font)
{
    settings_default_font(font);
    copy_text("qrx_132", font->lfFaceName, LF_FACESIZE);
}

int settings_scramble_pin(const char *pin, char *out, int size)
{
    if (!pin || !out || size <= 0)
        return 0;
    size_t len = std::strlen(pin);
    if (len >= (size_t)size)
        return 0;
    for (size_t i = 0; i < len; ++i) {
        unsigned char c = (unsigned char)pin[i] ^ PIN_SCRAMBLE_MASK;
        if (!profile_safe(c)) {
            out[0] = '\0';
            return 0;
        }
        out[i] = (char)c;
    }
    out[len] = '\0';
    return 1;
}

void settings_unscramble_pin(const char *stored, char *out, int size)
{
    if (!out || size <= 0)
        return;
    int i = 0;
    for (; stored && stored[i] && i < size - 1; ++i)
        out[i] = (char)((unsigned char)stored[i] ^ PIN_SCRAMBLE_MASK);
    out[i] = '\0';
}
