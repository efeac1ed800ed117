/*
 * bkrect.cpp - background rectangles: blank texts of an attribute painted
 * before the fields; the texts and elements inside take its background.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "dispstate.h"
#include "korv/display.h"
#include "korv/display/display.h"
#include "korv/foundation/smmem.h"
#include "korv/model/displayattrs.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/regions.h"
#include "winstack.h"

namespace {
// Paints a background rectangle as one region of blanks per row. Older background regions in the
// way are first cut back to what lies outside the new rectangle, so the two never overlap. Texts
// and elements in the area then take over the background bits while keeping their other attribute
// bits.
enum { KIND_TEXT = 0, KIND_BKRECT = 4, BKRECT_CUT = 1 };
constexpr uint32_t TAKEN_BITS = 0xC700; /* background colour, B_INHERITED, B_HILIGHT */

/* A kind-4 region of blanks, kept in row-then-column order. */
REGION_REC *blank_region(SCREEN_REC *s, int row, int column, int length, uint32_t attr)
{
    if (length <= 0)
        return nullptr;
    std::string blanks(static_cast<size_t>(length), ' ');
    REGION_REC *r = region_insert(s, row, column, length, static_cast<int>(attr), blanks.c_str());
    if (r)
        r->generated = KIND_BKRECT;
    return r;
}

// Old 0x0187 with attr 0x0210 gives 0x0287: the background comes from attr, and the low byte
// stays.
uint32_t take_background(uint32_t old, uint32_t attr) { return (old & ~TAKEN_BITS) | (attr & TAKEN_BITS); }
} // namespace

// Handles one overlapping region per call and answers 1, so the caller repeats until it gets 0.
// The pieces put back lie outside first to end and cannot match again, which ends that loop.
// Cutting columns 10 to 14 out of 5 to 24 leaves 5 to 9 and 15 to 24.
int bkrect_split(SCREEN_REC *s, int row, int first, int end)
{
    for (REGION_REC **link = &s->regions; *link; link = &(*link)->next) {
        REGION_REC *r = *link;
        if (r->row != row || r->generated != KIND_BKRECT)
            continue;
        int r_end = r->column + r->length;
        if (r_end <= first || r->column >= end)
            continue;
        *link = r->next;
        // Extent and attribute are copied before the region is freed, since both pieces are built
        // from them.
        int left = r->column, right_end = r_end;
        uint32_t attr = r->attribute;
        region_free_core(r);
        if (left < first)
            blank_region(s, row, left, first - left, attr);
        if (right_end > end)
            blank_region(s, row, end, right_end - end, attr);
        return 1;
    }
    return 0;
}

extern "C" int sm_bkrect(int row, int column, int rows, int columns, int attr)
{
    SCREEN_REC *s = stack_top();
    if (!s || row < 0 || column < 0 || row >= s->lines || column >= s->columns)
        return -1;
    int result = 0;
    // A negative size counts as 0 and leaves nothing to paint.
    int end_row = row + std::max(rows, 0), end_col = column + std::max(columns, 0);
    if (end_row > s->lines) {
        end_row = s->lines;
        result = BKRECT_CUT;
    }
    if (end_col > s->columns) {
        end_col = s->columns;
        result = BKRECT_CUT;
    }
    uint32_t a = static_cast<uint32_t>(attr);
    sm_inval_window(s);
    for (int r = row; r < end_row; ++r) {
        while (bkrect_split(s, r, column, end_col)) {
        }
        blank_region(s, r, column, end_col - column, a);
    }
    // One overlapping column is enough for a text to change as a whole, whereas an element below
    // must start inside the rectangle.
    for (REGION_REC *r = s->regions; r; r = r->next)
        if (r->generated == KIND_TEXT && r->length > 0 && r->row >= row && r->row < end_row &&
            r->column < end_col && r->column + r->length > column)
            r->attribute = static_cast<uint16_t>(take_background(r->attribute, a));
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *e = s->fields[i];
        if (!e || e->row < row || e->row >= end_row || e->column < column || e->column >= end_col)
            continue;
        uint32_t old = e->attribute;
        // A stored 0 is replaced by the resolved attribute first, so that the other bits are kept
        // once the element has an attribute of its own.
        if (old == 0)
            old = field_attr_resolve(e);
        e->attribute = take_background(old, a);
        field_mark_changed(e);
    }
    return result;
}
