/*
 * derive.cpp - highlight, shadow and contrast colours derived from a base
 * colour through the HLS model (the status line's colours and the 3D
 * look), and HLS back to RGB.
 */
#include "korv/mswin/win.h"

#include "mwcolours.h"

namespace {

enum { MODE_CONTRAST = 0, MODE_SHADOW = 1, MODE_HIGHLIGHT = 2 };

double component(double m1, double m2, double h)
{
    if (h > 360)
        h -= 360;
    if (h < 0)
        h += 360;
    if (h < 60)
        return m1 + (m2 - m1) * h / 60;
    if (h < 180)
        return m2;
    if (h < 240)
        return m1 + (m2 - m1) * (240 - h) / 60;
    return m1;
}

int byte(double v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v); }

} // namespace

extern "C" {

COLORREF sm_mw_hls_to_rgb(int hue, int lightness, int saturation)
{
    if (saturation == 0)
        return RGB(byte(lightness), byte(lightness), byte(lightness));
    double l = lightness, s = saturation;
    double m2 = lightness >= 128 ? l + s - l * s / 255 : l * (1 + s / 255);
    double m1 = 2 * l - m2;
    return RGB(byte(component(m1, m2, hue + 120)), byte(component(m1, m2, hue)), byte(component(m1, m2, hue - 120)));
}

COLORREF sm_mw_color_derive(COLORREF colour, int mode)
{
    int h = 0, l = 0, s = 0;
    sm_mw_rgb_to_hls(colour, &h, &l, &s);
    switch (mode) {
    case MODE_HIGHLIGHT: return sm_mw_hls_to_rgb(h, l < 160 ? l + 96 : l < 240 ? 255 : 192, s);
    case MODE_SHADOW: return sm_mw_hls_to_rgb(h, l > 192 ? l - 96 : l > 64 ? l - 64 : l > 32 ? 0 : 64, s);
    case MODE_CONTRAST: {
        int hue = h + 180;
        if (hue > 360)
            hue -= 360;
        if (s == 0) {
            int grey = l < 96 || l > 160 ? 255 - l : l < 128 ? l + 127 : l - 128;
            return sm_mw_hls_to_rgb(hue, grey, 0);
        }
        /* Every test reads the base values; the changes add up. */
        int nl = l, ns = s;
        if (s < 64)
            ns += 64;
        if (l < 64)
            nl += 64;
        if (l + s < 128) {
            nl += 32;
            ns += 32;
        }
        if (l > 191)
            nl -= 64;
        return sm_mw_hls_to_rgb(hue, nl, ns);
    }
    default: return 0;
    }
}

} // extern "C"
