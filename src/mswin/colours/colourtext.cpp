/*
 * colourtext.cpp - colour texts: three numbers "r / g / b",
 * the names of the 21 system colours, backgrounds taken from the
 * enclosing box or screen; colour pairs of shared brushes; contrasts.
 */
#include "mwcolours.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "mwfonts.h"
#include "mwoptions.h"

namespace {

// Turns colour texts into COLORREF values and pairs of shared brushes, and computes contrasting
// colours through hue, lightness and saturation. Three numbers go through the palette, which
// counts a reference when one is in use; a system name is looked up in this table, whose position
// is the index given to GetSysColor, so the order must stay. sm_mw_color_spec_get evaluates a text
// and builds its pair; sm_mw_color_pair_free later gives back the brushes and notes the palette
// entries for release.
const char *const SYSTEM_NAMES[] = {
    "ScrollBars",     "Desktop",           "ActiveTitleBar", "InactiveTitleBar", "MenuBar",
    "WindowBackground", "WindowFrame",     "MenuText",       "WindowText",       "ActiveTitleBarText",
    "ActiveBorder",   "InactiveBorder",    "ApplicationWorkspace", "Highlight",   "HighlightedText",
    "ButtonFace",     "ButtonShadow",      "DisabledText",   "ButtonText",       "InactiveTitleBarText",
    "ButtonHilight",
};

const char *skip_blanks(const char *p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    return p;
}

/* One unsigned number; the text after it, or null. Wraps at 32 bits. */
const char *number(const char *p, uint32_t *value)
{
    p = skip_blanks(p);
    if (*p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return nullptr;
    uint32_t v = 0;
    while (*p >= '0' && *p <= '9')
        v = v * 10u + static_cast<uint32_t>(*p++ - '0');
    *value = v;
    return p;
}

// Text after the third number is ignored, so "1/2/3 x" passes. On failure v may be partly filled:
// "10/20/x" has already stored 10 and 20.
bool three_numbers(const char *text, uint32_t v[3])
{
    if (!text)
        return false;
    const char *p = text;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            p = skip_blanks(p);
            if (*p != '/')
                return false;
            ++p;
        }
        p = number(p, &v[i]);
        if (!p)
            return false;
    }
    return true;
}

int hue_to_channel(double m1, double m2, double h)
{
    while (h < 0)
        h += 360;
    while (h >= 360)
        h -= 360;
    // The channel rises from m1 to m2 over the first 60 degrees, stays at m2 up to 180, falls back
    // by 240 and rests at m1. The callers shift the hue by 120 either way for red and blue.
    double v = h < 60 ? m1 + (m2 - m1) * h / 60 : h < 180 ? m2 : h < 240 ? m1 + (m2 - m1) * (240 - h) / 60 : m1;
    int c = static_cast<int>(v * 255 + 0.5);
    return std::clamp(c, 0, 255);
}

// Hue is in degrees, the other two in 0-255. Hue 0, lightness 127, saturation 255 gives m2 =
// 254/255 and m1 = 0, hence RGB(254, 0, 0).
COLORREF hls_to_rgb(int hue, int lightness, int saturation)
{
    double l = lightness / 255.0, s = saturation / 255.0;
    if (saturation == 0)
        return RGB(lightness, lightness, lightness);
    double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    double m1 = 2 * l - m2;
    return RGB(hue_to_channel(m1, m2, hue + 120), hue_to_channel(m1, m2, hue), hue_to_channel(m1, m2, hue - 120));
}

/* Away from the middle of 0-255 by half the distance left. */
int pushed(int v) { return v >= 128 ? (v + 255 + 1) / 2 : v / 2; }

COLORREF screen_background(MW_SCREEN *screen)
{
    /* A screen has a background of its own once its brush is made. */
    if (screen && screen->brush)
        return screen->background;
    return GetSysColor(COLOR_WINDOW);
}

} // namespace

extern "C" {

void sm_mw_rgb_to_hls(COLORREF colour, int *hue, int *lightness, int *saturation)
{
    int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    int l = (hi + lo) / 2, s = 0, h = 0;
    if (hi != lo) {
        int d = hi - lo;
        // Neither divisor can be zero, because hi and lo differ here. RGB(200, 100, 50) gives
        // lightness 125, saturation 150 * 255 / 250 = 153 and hue 20.
        s = l <= 127 ? d * 255 / (hi + lo) : d * 255 / (510 - hi - lo);
        double hh = hi == r ? 60.0 * (g - b) / d : hi == g ? 120 + 60.0 * (b - r) / d : 240 + 60.0 * (r - g) / d;
        // Negative only when red is highest and blue exceeds green.
        if (hh < 0)
            hh += 360;
        h = static_cast<int>(hh) % 360;
    }
    if (hue)
        *hue = h;
    if (lightness)
        *lightness = l;
    if (saturation)
        *saturation = s;
}

COLORREF sm_mw_color_contrast(COLORREF colour, int mode)
{
    int h, l, s;
    sm_mw_rgb_to_hls(colour, &h, &l, &s);
    // Opposite hue with lightness mirrored and pushed outwards: hue 20, lightness 125, saturation
    // 153 become 200, 193 and 204.
    if (mode == 0)
        return hls_to_rgb((h + 180) % 360, pushed(255 - l), pushed(s));
    int n;
    // Mode 1 darkens, except that lightness 32 or less goes up to 64, since there is no room
    // below. Other modes lighten, and from 240 upwards drop to 192 for the same reason.
    if (mode == 1)
        n = l > 192 ? l - 96 : l > 64 ? l - 64 : l > 32 ? 0 : 64;
    else
        n = l < 160 ? l + 96 : l >= 240 ? 192 : 255;
    return hls_to_rgb(h, n, s);
}

// The comparison is case-sensitive. A null colour makes this a pure test of the name.
int sm_mw_sys_color_name(const char *name, COLORREF *colour)
{
    if (!name || !*name)
        return 0;
    for (int i = 0; i < static_cast<int>(std::size(SYSTEM_NAMES)); ++i)
        if (std::strcmp(name, SYSTEM_NAMES[i]) == 0) {
            if (colour)
                *colour = GetSysColor(i);
            return 1;
        }
    return 0;
}

int sm_mw_color_spec_rgb(const char *text, int contrast, COLORREF *colour)
{
    uint32_t v[3];
    if (!three_numbers(text, v))
        return 0;
    // Only the low byte of each number counts, so 300 acts as 44.
    COLORREF c = sm_mw_palette_color(static_cast<int>(v[0] & 0xFF), static_cast<int>(v[1] & 0xFF),
                                     static_cast<int>(v[2] & 0xFF), contrast);
    if (colour)
        *colour = c;
    else
        sm_mw_palette_color_release(c, contrast);
    return 1;
}

int sm_mw_color_spec_valid(const char *text)
{
    uint32_t v[3];
    return text && (three_numbers(text, v) || sm_mw_sys_color_name(text, nullptr)) ? 1 : 0;
}

int sm_mw_color_spec_eval(const char *text, int flags, void *record, int contrast, int foreground, COLORREF *colour)
{
    if (foreground)
        return flags & MWC_FG_SYSTEM ? sm_mw_sys_color_name(text, colour) : sm_mw_color_spec_rgb(text, contrast, colour);
    // The flags decide what record points to: a screen for MWC_BG_SCREEN, which wins if both are
    // set, otherwise a box. The text is not read in either case.
    if (record && (flags & (MWC_BG_SCREEN | MWC_BG_ENCLOSING))) {
        MW_SCREEN *screen;
        if (flags & MWC_BG_SCREEN)
            screen = static_cast<MW_SCREEN *>(record);
        else {
            auto *box = static_cast<MW_BOX_BACK *>(record);
            // The walk starts at the box itself. If every box takes its colour from outside, the
            // first box's screen decides.
            for (MW_BOX_BACK *b = box; b; b = b->outer)
                if (!b->from_outside) {
                    if (colour)
                        *colour = b->background;
                    return 1;
                }
            screen = box->screen;
        }
        if (colour)
            *colour = screen_background(screen);
        return 1;
    }
    return flags & MWC_BG_SYSTEM ? sm_mw_sys_color_name(text, colour) : sm_mw_color_spec_rgb(text, contrast, colour);
}

void sm_mw_color_pair_make(COLORREF colour, MW_COLOR_PAIR *pair, HBRUSH *brushes, int contrast)
{
    pair->brush[0] = LOGBRUSH{BS_SOLID, colour, 0};
    brushes[0] = sm_mw_brush_get(&pair->brush[0]);
    COLORREF second = colour;
    // The second brush shares the palette entry, so it needs a reference of its own:
    // sm_mw_color_pair_free notes one release per brush. Without a palette it gets the nearest
    // colour the device can show.
    if (sm_mw_palette_in_use())
        sm_mw_palette_color_addref(colour, contrast);
    else {
        HDC dc = mw_state().display_dc ? mw_state().display_dc : GetDC(nullptr);
        second = GetNearestColor(dc, colour);
        if (dc != mw_state().display_dc)
            ReleaseDC(nullptr, dc);
    }
    pair->brush[1] = LOGBRUSH{BS_SOLID, second, 0};
    brushes[1] = sm_mw_brush_get(&pair->brush[1]);
}

HBRUSH sm_mw_color_spec_get(const char *text, int contrast, int flags, int foreground, MW_COLOR_PAIR *pair,
                            HBRUSH *brushes, void *record)
{
    COLORREF colour;
    // On failure pair and brushes are left untouched.
    if (!sm_mw_color_spec_eval(text, flags, record, contrast, foreground, &colour))
        return nullptr;
    sm_mw_color_pair_make(colour, pair, brushes, contrast);
    return brushes[1];
}

void sm_mw_color_pair_free(int contrast, MW_COLOR_PAIR *pair, HBRUSH *brushes)
{
    for (int i = 0; i < 2; ++i) {
        // Handles are nulled once released, so a repeated call does nothing; brushes must
        // therefore hold valid handles or null on entry.
        if (!brushes[i])
            continue;
        sm_mw_brush_release(&pair->brush[i]);
        sm_mw_palette_color_release_later(pair->brush[i].lbColor, contrast);
        brushes[i] = nullptr;
    }
}

int sm_mw_basic_colors(uint16_t (*entries)[3])
{
    MW_PALETTE &p = mw_palette();
    // The texts are fetched once and kept in the palette record. A null entries only triggers this
    // loading.
    if (!p.basic[0])
        sm_mw_palette_colors(16, const_cast<const char **>(p.basic));
    for (int i = 0; i < 16 && entries; ++i) {
        uint32_t v[3];
        // A text that does not parse leaves its row as the caller had it. Channels are scaled to
        // 16 bits: 255 becomes 65280.
        if (!three_numbers(p.basic[i], v))
            continue;
        for (int c = 0; c < 3; ++c)
            entries[i][c] = static_cast<uint16_t>((v[c] & 0xFF) * 256u);
    }
    return 0;
}

} // extern "C"
