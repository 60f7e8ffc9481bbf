// Red, green and blue against hue, luminosity and saturation, on the scale
// the Windows colour dialog shows: hue 0..239, the others 0..240.
#include "commdlg_color_internal.h"

#include <algorithm>
#include <cmath>

namespace {

// A grey has no hue; Windows shows it as 160.
constexpr int kUndefinedHue = 160;

double hue_part(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

int to_byte(double v) { return std::clamp(int(std::lround(v * 255)), 0, 255); }

} // namespace

Hls color_to_hls(COLORREF c)
{
    double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double l = (mx + mn) / 2;
    Hls out{kUndefinedHue, int(std::lround(l * kHlsMax)), 0};
    if (mx == mn)
        return out;
    double d = mx - mn;
    double s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double h;
    if (mx == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    out.h = int(std::lround(h / 6 * kHlsMax)) % kHlsMax;
    out.s = int(std::lround(s * kHlsMax));
    return out;
}

COLORREF color_from_hls(Hls v)
{
    double h = std::clamp(v.h, 0, kHlsMax) / double(kHlsMax);
    double l = std::clamp(v.l, 0, kHlsMax) / double(kHlsMax);
    double s = std::clamp(v.s, 0, kHlsMax) / double(kHlsMax);
    if (s == 0) {
        int g = to_byte(l);
        return RGB(g, g, g);
    }
    double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    double p = 2 * l - q;
    return RGB(to_byte(hue_part(p, q, h + 1.0 / 3)), to_byte(hue_part(p, q, h)), to_byte(hue_part(p, q, h - 1.0 / 3)));
}
