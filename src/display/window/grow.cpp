/*
 * grow.cpp - growing or shrinking a widget of the current screen: a
 * shiftable widget changes its element length, an array its element count,
 * and what lies right of or below it moves along.
 */
#include "korv/display/window.h"

#include <algorithm>
#include <vector>

#include "korv/display/dispcells.h"
#include "korv/model/fieldset.h"
#include "korv/display/display.h"
#include "korv/display/rect.h"
#include "korv/foundation.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/objects.h"
#include "wininternal.h"
#include "winstack.h"

namespace {
// Changes the size of one widget on the top screen and moves what lies beyond it. The widget's
// right end and bottom row are taken before anything changes, because they decide which other
// widgets, regions and boxes shift. The element length and count change first, then the
// surroundings move, then the field table is sorted again. The cursor finally goes back to the
// widget and occurrence it was in, and the window is invalidated both before and after the change.
enum : uint32_t { SF_OWN_INDICATORS = 0x80 };
enum { BAD_FIELD = -1, CELLS_MAX = 255 };

// Null means the widget is not shiftable, and widget_grow then leaves its element length alone.
SHIFT_INFO *shift_block(WIDGET_REC *w)
{
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_SHIFT);
    return b ? ext_data<SHIFT_INFO>(b) : nullptr;
}

// Positions are held in eight bits, so a move stops at 0 or 255 instead of wrapping: 3 moved by -5
// gives 0.
uint8_t moved(int value, int by) { return static_cast<uint8_t>(std::clamp(value + by, 0, int{CELLS_MAX})); }

void element_count_change(WIDGET_REC *w, int dl)
{
    ARRAY_INFO *info = widget_array(w);
    if (!dl || !info)
        return;
    // An array keeps at least one element and does not grow past its maximum number of
    // occurrences.
    int count = std::clamp(w->elem_count + dl, 1, std::max(widget_max_occurrences(w), 1));
    if (count == w->elem_count)
        return;
    widget_field_modify(w, FD_ASIZE, count);
    count = w->elem_count;
    // The scroll step follows the element count. Shrinking from 5 elements to 3 with a step of 5
    // gives 5 - 2 = 3, which is then held to 2, one less than the new count; the step does not
    // fall below 1.
    int step = info->scroll_increment + dl;
    if (dl < 0)
        step = std::min(step, count - 1);
    info->scroll_increment = static_cast<uint8_t>(std::clamp(step, 1, int{CELLS_MAX}));
}
} // namespace

int widget_grow(int field_number, int old_lines, int old_columns, int new_lines, int new_columns)
{
    SCREEN_REC *s = stack_top();
    WIDGET_REC *w = s ? screen_widget_of(s, field_number) : nullptr;
    if (!w || w->elem_count == 0)
        return BAD_FIELD;
    int dc = new_columns - old_columns, dl = new_lines - old_lines;
    WIDGET_REC *cur_widget = s->cur_field ? s->cur_field->widget : nullptr;
    int cur_occurrence = s->cur_field ? elem_occurrence_current(s->cur_field) : 0;
    bool own = (s->flags & SF_OWN_INDICATORS) != 0;
    // The option is put at 0 while the fields move, and the value returned here goes back after
    // the sort. A screen with its own indicator flag leaves the option alone.
    int indicators = own ? 0 : sm_option(IND_OPTIONS_OPT, 0);
    FIELD_REC *last = &w->elements[w->elem_count - 1];
    // The right end is the first column past the last element: column 10 with length 5 gives 15,
    // so a widget at column 15 moves and one at 14 stays.
    int right_end = last->column + w->elem_length, bottom = last->row;
    sm_inval_window(s);
    if (SHIFT_INFO *sh = shift_block(w); sh && dc)
        w->elem_length = static_cast<uint8_t>(std::clamp(w->elem_length + dc, 1, std::max<int>(sh->full_length, 1)));
    element_count_change(w, dl);
    // An array has one table entry for each element, so the widgets already handled are remembered
    // and shift only once.
    std::vector<WIDGET_REC *> seen;
    for (int i = 0; i < s->field_count; ++i) {
        WIDGET_REC *o = s->fields[i]->widget;
        if (o == w || std::find(seen.begin(), seen.end(), o) != seen.end())
            continue;
        seen.push_back(o);
        const FIELD_REC &first = o->elements[0];
        // The first element decides for the whole widget, which keeps the elements of an array
        // together.
        int by_col = first.column >= right_end ? dc : 0, by_row = first.row > bottom ? dl : 0;
        for (int j = 0; j < o->elem_count; ++j) {
            o->elements[j].column = moved(o->elements[j].column, by_col);
            o->elements[j].row = moved(o->elements[j].row, by_row);
        }
    }
    for (REGION_REC *r = s->regions; r; r = r->next) {
        if (r->column >= right_end)
            r->column = moved(r->column, dc);
        if (r->row > bottom)
            r->row = moved(r->row, dl);
    }
    for (BOX_REC *b = s->boxes; b; b = b->next) {
        // A box moves with both edges or not at all in each direction, so a box that starts left
        // of the right end keeps its columns.
        if (b->left >= right_end) {
            b->left = moved(b->left, dc);
            b->right = moved(b->right, dc);
        }
        if (b->top > bottom) {
            b->top = moved(b->top, dl);
            b->bottom = moved(b->bottom, dl);
        }
    }
    screen_fields_sort(s);
    if (!own)
        sm_option(IND_OPTIONS_OPT, indicators);
    if (auto marks = display_cells().group_marks_refresh)
        marks(s);
    sm_inval_window(s);
    // The sort may have given the widget another number, so the number is asked for again here.
    if (cur_widget && cur_widget->elem_count)
        sm_o_gofield(widget_fldno(cur_widget), cur_occurrence);
    return 0;
}

int widget_grow_by_name(const char *name, int old_lines, int old_columns, int new_lines, int new_columns)
{
    int field = name ? sm_n_fldno(name) : 0;
    return widget_grow(field, old_lines, old_columns, new_lines, new_columns);
}
