// wsprintf: the format subset of Windows, bounded as Windows bounds it.
#include "windows.h"

#include <cstring>

namespace {

struct Out {
    char *buf;
    size_t len = 0;
    // Room for WSPRINTF_MAX - 1 characters and the zero.
    void put(char c)
    {
        if (len < WSPRINTF_MAX - 1)
            buf[len++] = c;
    }
    void repeat(char c, int n)
    {
        for (int i = 0; i < n; i++)
            put(c);
    }
};

struct Spec {
    bool left = false;
    bool zero = false;
    bool alternate = false;
    int width = 0;
    int precision = -1;
    char size = 0; // 'h', 'l' or 0
};

const char *read_spec(const char *f, Spec &s)
{
    for (;; f++) {
        if (*f == '-')
            s.left = true;
        else if (*f == '0')
            s.zero = true;
        else if (*f == '#')
            s.alternate = true;
        else
            break;
    }
    while (*f >= '0' && *f <= '9')
        s.width = s.width * 10 + (*f++ - '0');
    if (*f == '.') {
        s.precision = 0;
        for (f++; *f >= '0' && *f <= '9'; f++)
            s.precision = s.precision * 10 + (*f - '0');
    }
    if (*f == 'h' || *f == 'l')
        s.size = *f++;
    return f;
}

// Writes body (with an optional sign or 0x prefix) padded to the width.
void emit(Out &o, const Spec &s, const char *prefix, const char *digits, int ndigits, int minDigits)
{
    int plen = int(strlen(prefix));
    int zeros = minDigits > ndigits ? minDigits - ndigits : 0;
    int body = plen + zeros + ndigits;
    int pad = s.width > body ? s.width - body : 0;
    // '0' pads between the sign and the digits; a precision turns it off.
    bool zeroPad = s.zero && !s.left && s.precision < 0;
    if (!s.left && !zeroPad)
        o.repeat(' ', pad);
    for (int i = 0; i < plen; i++)
        o.put(prefix[i]);
    if (zeroPad)
        o.repeat('0', pad);
    o.repeat('0', zeros);
    for (int i = 0; i < ndigits; i++)
        o.put(digits[i]);
    if (s.left)
        o.repeat(' ', pad);
}

int to_digits(unsigned long long v, unsigned base, bool upper, char *out)
{
    const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char tmp[32];
    int n = 0;
    do {
        tmp[n++] = set[v % base];
        v /= base;
    } while (v);
    for (int i = 0; i < n; i++)
        out[i] = tmp[n - 1 - i];
    return n;
}

void number(Out &o, const Spec &s, char type, va_list &ap)
{
    char digits[32];
    const char *prefix = "";
    unsigned long long magnitude;
    if (type == 'p') {
        magnitude = (uintptr_t)va_arg(ap, void *);
        int n = to_digits(magnitude, 16, true, digits);
        emit(o, s, "", digits, n, int(2 * sizeof(void *)));
        return;
    }
    if (type == 'd' || type == 'i') {
        long long v = va_arg(ap, int);
        if (s.size == 'h')
            v = (short)v;
        prefix = v < 0 ? "-" : "";
        magnitude = v < 0 ? (unsigned long long)(-v) : (unsigned long long)v;
    } else {
        unsigned v = va_arg(ap, unsigned);
        if (s.size == 'h')
            v = (unsigned short)v;
        magnitude = v;
    }
    bool hex = type == 'x' || type == 'X';
    if (hex && s.alternate && magnitude != 0)
        prefix = type == 'x' ? "0x" : "0X";
    int n = to_digits(magnitude, hex ? 16 : 10, type == 'X', digits);
    // Precision 0 with the value 0 prints no digit, as C does.
    if (s.precision == 0 && magnitude == 0)
        n = 0;
    emit(o, s, prefix, digits, n, s.precision);
}

void text(Out &o, const Spec &s, const char *str)
{
    if (!str)
        str = "(null)";
    size_t n = s.precision >= 0 ? strnlen(str, size_t(s.precision)) : strlen(str);
    emit(o, s, "", str, int(n), 0);
}

} // namespace

int wvsprintf(LPSTR lpszOut, LPCSTR lpszFmt, va_list arglist)
{
    if (!lpszOut)
        return 0;
    Out o{lpszOut};
    va_list ap;
    va_copy(ap, arglist);
    for (const char *f = lpszFmt ? lpszFmt : ""; *f; f++) {
        if (*f != '%') {
            o.put(*f);
            continue;
        }
        Spec s;
        f = read_spec(f + 1, s);
        char c;
        switch (*f) {
        case '\0':
            f--; // a lone '%' at the end prints nothing
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'p':
            number(o, s, *f, ap);
            break;
        case 'c':
            c = (char)va_arg(ap, int);
            emit(o, s, "", &c, 1, 0);
            break;
        case 's':
            text(o, s, va_arg(ap, const char *));
            break;
        default:
            // "%%" and unknown type letters: the letter itself.
            o.put(*f);
            break;
        }
    }
    va_end(ap);
    lpszOut[o.len] = '\0';
    return int(o.len);
}

int wsprintf(LPSTR lpszOut, LPCSTR lpszFmt, ...)
{
    va_list ap;
    va_start(ap, lpszFmt);
    int n = wvsprintf(lpszOut, lpszFmt, ap);
    va_end(ap);
    return n;
}
