/*
 * length.cpp - length texts ("2.5", "12p", "3 mm") and their pixels.
 * Pixels are clamped to what a 16-bit coordinate holds.
 */
#include "length.h"

#include <cstdlib>
#include <cstring>

#include "korv/platformops.h"
#include "piscreen.h"
#include "pistate.h"

namespace {

// Turns a length text into a number with a unit, and that pair into pixels. The parser only
// records what was written; the conversion picks the rule by unit and needs the screen's cell size
// or the platform for it. Texts that give no length carry LU_NONE, which the conversion answers
// with -1 and 0 pixels.
struct UNIT_ROW {
    const char *name;
    int unit;
};
constexpr UNIT_ROW k_units[] = {{"p", LU_PIXELS}, {"c", LU_CHARACTERS}, {"g", LU_GRID}, {"in", LU_INCHES},
                                {"mm", LU_MM}};

bool blank(char c) { return c == ' ' || c == '\t'; }

/* A decimal number with the full stop; the characters read through *end. */
float parse_decimal(const char *text, const char **end)
{
    const char *p = text;
    double value = 0;
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        digits = true;
    }
    if (*p == '.') {
        ++p;
        double scale = 0.1;
        while (*p >= '0' && *p <= '9') {
            value += (*p++ - '0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    *end = digits ? p : text;
    return static_cast<float>(value);
}

int clamped(double pixels)
{
    // A negative count also becomes PI_PIXELS_MAX, not 0.
    if (pixels < 0 || pixels > static_cast<double>(PI_PIXELS_MAX))
        return PI_PIXELS_MAX;
    return static_cast<int>(pixels);
}

} // namespace

void sm_pi_parse_length(PI_LENGTH *out, const char *text)
{
    if (!out)
        return;
    const char *p = text ? text : "";
    while (blank(*p))
        ++p;
    // Signed texts are refused here, so parse_decimal sees no sign; value keeps what it held.
    if (!*p || *p == '+' || *p == '-') {
        out->unit = LU_NONE;
        return;
    }
    const char *rest = p;
    out->value = parse_decimal(p, &rest);
    while (blank(*rest))
        ++rest;
    // Also catches ":x": without digits parse_decimal returns 0 and leaves rest at the start.
    if (out->value == 0 && *rest == ':') {
        out->unit = LU_NONE;
        return;
    }
    // The whole remainder must equal a unit name; a bare "2.5" stays in grid cells.
    out->unit = LU_GRID;
    for (const UNIT_ROW &u : k_units)
        if (std::strcmp(rest, u.name) == 0)
            out->unit = u.unit;
}

int sm_pi_length_to_pixels(PI_SCREEN *screen, PI_WIDGET *widget, void *label_or_group, PI_LENGTH length, int axis,
                           int *pixels)
{
    int out = 0;
    int answer = 0;
    if (length.unit == LU_NONE) {
        answer = -1;
    } else if (length.unit == LU_PIXELS) {
        // The fraction is dropped: "12.9p" is 12 pixels.
        out = clamped(static_cast<double>(static_cast<long>(length.value)));
    } else if (length.unit == LU_GRID || (length.unit == LU_CHARACTERS && !widget && !label_or_group)) {
        int cell = screen ? (axis == AXIS_HORIZONTAL ? screen->cell_width : screen->cell_height) : 1;
        // Adding 0.5 before the cut rounds to the nearest: 2.5 cells of 7 pixels are 17.5, so 18.
        out = clamped(static_cast<double>(static_cast<long>(static_cast<double>(length.value) * cell + 0.5)));
    } else {
        PI_LENGTH_REQ req{0, widget, screen, length, 0};
        answer = pi_platform(PO_LENGTH_TO_PIXELS, axis, &req);
        if (answer == 0)
            out = clamped(req.pixels);
    }
    if (pixels)
        *pixels = out;
    return answer;
}
