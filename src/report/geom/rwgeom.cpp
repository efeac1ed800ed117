/*
 * rwgeom.cpp - length texts, page geometry and the edge walk of box pieces.
 */
#include "rwgeom.h"

#include <cmath>
#include <cstdlib>

namespace {

// Turns length texts into whole thousandths of their unit and those into twips, and derives item
// rectangles and box lines from hundredths of a cell. A geometry goes through three stages:
// sm_rw_geometry_unset marks its values as not given, sm_rw_geometry_parse fills in what the texts
// supply, and sm_rw_geometry_to_twips converts the lot once the cell size is known. In between,
// each value's unit sits in two bits of the units word. Values of -1 pass through the conversion
// unchanged, so "not given" survives it.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Handles plain ASCII letters only, so the locale cannot change how units are read.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/* Reads [sign] digits [. digits] at *p without the locale; false when no
 * digit is there (p unmoved). */
bool read_number(const char **p, double *out)
{
    const char *s = *p;
    double sign = 1;
    if (*s == '+' || *s == '-') {
        sign = *s == '-' ? -1 : 1;
        ++s;
    }
    bool digits = false;
    double value = 0;
    while (*s >= '0' && *s <= '9') {
        value = value * 10 + (*s++ - '0');
        digits = true;
    }
    // Digits on either side of the point are enough: ".5" and "8." are numbers, a lone "." is not.
    if (*s == '.') {
        ++s;
        double scale = 0.1;
        while (*s >= '0' && *s <= '9') {
            value += (*s++ - '0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    if (!digits)
        return false;
    *out = sign * value;
    *p = s;
    return true;
}

// Cuts to whole thousandths, after a tiny push away from zero so that a product such as
// 1000.9999999999 becomes 1001 and not 1000. A true 1001.9 is still cut to 1001.
int32_t thousandths(double value)
{
    double t = std::trunc(value * 1000 + (value >= 0 ? 1e-7 : -1e-7));
    // The limits are tested while the value is still a double, because converting one that does
    // not fit an int32_t is undefined.
    if (t > INT32_MAX)
        return INT32_MAX;
    if (t < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(t);
}

// Replaces the two bits at shift and keeps the units of the other values. Unit 2 at shift 4 clears
// bits 4 and 5, then sets 32.
void set_unit(RW_GEOMETRY *g, int shift, int unit)
{
    g->units = (g->units & ~(3 << shift)) | ((unit & 3) << shift);
}

int unit_of(const RW_GEOMETRY *g, int shift) { return (g->units >> shift) & 3; }

/* Rounds numerator / denominator to the nearest whole, both positive. */
int32_t rounded(int64_t numerator, int64_t denominator)
{
    // Adding half the denominator before the whole division rounds to nearest: 7 / 2 becomes (7 +
    // 1) / 2 = 4.
    int64_t r = (numerator + denominator / 2) / denominator;
    return r > INT32_MAX ? INT32_MAX : static_cast<int32_t>(r);
}

} // namespace

// No text or only blanks means cells; an unknown unit gives -1.
int sm_rw_unit_parse(const char *text)
{
    if (!text)
        return RW_UNIT_CELLS;
    while (is_blank(*text))
        ++text;
    if (!*text)
        return RW_UNIT_CELLS;
    // With two or more characters only the first two count, so "inches" reads as IN. C is accepted
    // only as the last character, which is why "cm" is refused.
    if (text[1]) {
        char a = upper(text[0]), b = upper(text[1]);
        if (a == 'I' && b == 'N')
            return RW_UNIT_INCHES;
        if (a == 'M' && b == 'M')
            return RW_UNIT_MM;
        return -1;
    }
    return upper(text[0]) == 'C' ? RW_UNIT_CELLS : -1;
}

// Returns 0 on success and 1 when there is no number or the unit is unknown. On failure *value is
// 0 and *unit is untouched, so callers preset it. " 2.5in" gives 2.5 and inches.
int sm_rw_length_parse(const char *text, double *value, int *unit)
{
    *value = 0;
    if (!text)
        return 1;
    const char *p = text;
    while (is_blank(*p))
        ++p;
    double number = 0;
    if (!read_number(&p, &number))
        return 1;
    int u = sm_rw_unit_parse(p);
    if (u < 0)
        return 1;
    *value = number;
    *unit = u;
    return 0;
}

int32_t sm_rw_to_twips(int32_t value, int unit, int32_t cell_size)
{
    // Zero and the -1 of an unset value come back as they are, as do values already in twips.
    if (value <= 0 || unit == RW_UNIT_TWIPS)
        return value;
    switch (unit) {
    // Widened to 64 bits before multiplying, since thousandths times a cell size can exceed 32
    // bits. 1500 thousandths of a 240 twip cell are 360.
    case RW_UNIT_CELLS: return rounded(int64_t{value} * cell_size, 1000);
    case RW_UNIT_INCHES: return rounded(int64_t{value} * RW_TWIPS_PER_INCH, 1000);
    // There are 25.4 mm to the inch, hence 25400 thousandths.
    case RW_UNIT_MM: return rounded(int64_t{value} * RW_TWIPS_PER_INCH, 25400);
    default: return value;
    }
}

// A text that cannot be read counts as length 0. "1c" with a cell of 240 gives 240.
int32_t sm_rw_length_to_twips(const char *text, int32_t cell_size)
{
    double value = 0;
    int unit = RW_UNIT_CELLS;
    if (sm_rw_length_parse(text, &value, &unit) != 0)
        return 0;
    return sm_rw_to_twips(thousandths(value), unit, cell_size);
}

void sm_rw_geometry_unset(RW_GEOMETRY *g)
{
    g->units = 0;
    g->orientation = -1;
    g->width = g->height = g->left = g->right = g->top = g->bottom = -1;
    g->cell_width = g->cell_height = -1;
}

// Returns 1 only when a paper text was given and could not be read. A margin that is missing or
// unreadable keeps its former value and does not affect the result.
int sm_rw_geometry_parse(RW_GEOMETRY *g, int orientation, const char *paper, const char *left, const char *right,
                         const char *top, const char *bottom)
{
    g->orientation = orientation;
    int result = 0;
    if (paper) {
        const char *p = paper;
        while (is_blank(*p))
            ++p;
        double width = 0, height = 0;
        result = 1;
        if (read_number(&p, &width)) {
            // Skipping to the x drops a unit written after the first number. The one after the
            // second number holds for both, so "210mm x 297mm" gives 210000 and 297000 in
            // millimetres.
            while (*p && *p != 'x' && *p != 'X')
                ++p;
            if (*p) {
                ++p;
                /* paper names from print setup put a blank after the x */
                while (is_blank(*p))
                    ++p;
                int unit = -1;
                if (read_number(&p, &height))
                    unit = sm_rw_unit_parse(p);
                // Width and height are stored only once both numbers and the unit were read, so a
                // bad text never leaves half a paper size.
                if (unit >= 0) {
                    g->width = thousandths(width);
                    g->height = thousandths(height);
                    set_unit(g, RW_UNIT_SHIFT_WIDTH, unit);
                    set_unit(g, RW_UNIT_SHIFT_HEIGHT, unit);
                    result = 0;
                }
            }
        }
    }
    struct Margin {
        const char *text;
        int32_t *field;
        int shift;
    } margins[] = {{left, &g->left, RW_UNIT_SHIFT_LEFT},
                   {right, &g->right, RW_UNIT_SHIFT_RIGHT},
                   {top, &g->top, RW_UNIT_SHIFT_TOP},
                   {bottom, &g->bottom, RW_UNIT_SHIFT_BOTTOM}};
    for (const Margin &m : margins) {
        double value = 0;
        int unit = RW_UNIT_CELLS;
        if (sm_rw_length_parse(m.text, &value, &unit) == 0) {
            *m.field = thousandths(value);
            set_unit(g, m.shift, unit);
        }
    }
    return result;
}

void sm_rw_geometry_to_twips(RW_GEOMETRY *g, int32_t cell_width, int32_t cell_height)
{
    bool landscape = g->orientation == 1;
    // In landscape, paper sizes given in cells take the other cell dimension. The margins below
    // keep theirs in either orientation.
    g->width = sm_rw_to_twips(g->width, unit_of(g, RW_UNIT_SHIFT_WIDTH), landscape ? cell_height : cell_width);
    g->height = sm_rw_to_twips(g->height, unit_of(g, RW_UNIT_SHIFT_HEIGHT), landscape ? cell_width : cell_height);
    g->left = sm_rw_to_twips(g->left, unit_of(g, RW_UNIT_SHIFT_LEFT), cell_width);
    g->right = sm_rw_to_twips(g->right, unit_of(g, RW_UNIT_SHIFT_RIGHT), cell_width);
    g->top = sm_rw_to_twips(g->top, unit_of(g, RW_UNIT_SHIFT_TOP), cell_height);
    g->bottom = sm_rw_to_twips(g->bottom, unit_of(g, RW_UNIT_SHIFT_BOTTOM), cell_height);
    g->units = 0;
    g->cell_width = cell_width;
    g->cell_height = cell_height;
}

// Items are measured in hundredths of a cell. Only the part of y below a full row goes into
// offset: y 250 with a cell height of 240 gives 50 * 240 / 100 = 120. The row's own position is
// supplied by the caller, as y in sm_rw_box_edges.
RW_RECT sm_rw_item_rect(const RW_ITEM *item)
{
    RW_RECT r;
    r.x = static_cast<int32_t>(int64_t{item->x} * item->cell_width / 100);
    r.offset = static_cast<int32_t>(int64_t{item->y % 100} * item->cell_height / 100);
    r.width = static_cast<int32_t>(int64_t{item->w} * item->cell_width / 100);
    r.height = static_cast<int32_t>(int64_t{item->h} * item->cell_height / 100);
    return r;
}

// Passes the one or two lines of a box piece to the callback, with y as the top of the item's row
// in twips. An item without payload or of an unknown kind draws nothing and gives 1.
int sm_rw_box_edges(const RW_ITEM *item, int32_t y, rw_line_fn line, void *data)
{
    const RW_ITEM_BOX *box = static_cast<const RW_ITEM_BOX *>(item->payload);
    if (!box)
        return 1;
    RW_RECT r = sm_rw_item_rect(item);
    int32_t top = y + r.offset;
    switch (box->box_kind) {
    // A horizontal line lies on the bottom edge of the rectangle, a vertical one on its left edge.
    case RW_BOX_HLINE: return line(data, r.x, top + r.height, r.width, 1);
    case RW_BOX_VLINE:
    case RW_BOX_VLINE2:
    case RW_BOX_VLINE3: return line(data, r.x, top, r.height, 0);
    case RW_BOX_TOP_RIGHT: line(data, r.x, top, r.width, 1); return line(data, r.x + r.width, top, r.height, 0);
    case RW_BOX_TOP_LEFT: line(data, r.x, top, r.width, 1); return line(data, r.x, top, r.height, 0);
    case RW_BOX_BOTTOM_RIGHT:
        line(data, r.x, top + r.height, r.width, 1);
        return line(data, r.x + r.width, top, r.height, 0);
    case RW_BOX_BOTTOM_LEFT: line(data, r.x, top, r.height, 0); return line(data, r.x, top + r.height, r.width, 1);
    default: return 1;
    }
}
