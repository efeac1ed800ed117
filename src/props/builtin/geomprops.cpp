/*
 * geomprops.cpp - where a widget stands and how its elements are laid out:
 * position, length, element count, spacing, orientation, size to contents
 * and data length, each applied through the model's field settings.
 */
#include <cstring>

#include "answers.h"
#include "builtin.h"
#include "geomprops.h"
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "korv/props/cells.h"
#include "korv/props/request.h"
#include "korv/model/fieldacc.h"
#include "screenswitch.h"
#include "webprops.h"

using namespace geom;

namespace {
// One bit per widget type, so a type number must stay below 32; the highest used here is 21.
constexpr uint32_t T(int type) { return 1u << type; }
enum { WT_PLAIN = 0, WT_DYNAMIC = 1, WT_SINGLE = 2, WT_PUSH = 4, WT_TOGGLE = 5, WT_COMBO = 12, WT_BLOB = 13,
       WT_CARD = 15, WT_ACTIVEX = 20, WT_LINK = 21 };
// The shifted term covers types 0 to 13. Types 15, 20 and 21 are added one by one, and 14 stays
// out.
constexpr uint32_t MASK_ALL = ((1u << 14) - 1) | T(WT_CARD) | T(WT_ACTIVEX) | T(WT_LINK);
constexpr uint32_t MASK_SCALES = T(WT_HSCALE) | T(WT_VSCALE);
// Scales are left out because their position rows have handlers of their own in the table below.
constexpr uint32_t MASK_PLACED = MASK_ALL & ~(MASK_SCALES | T(WT_CARD));
constexpr uint32_t MASK_LENGTH = MASK_ALL & ~(MASK_SCALES | T(WT_ACTIVEX));
constexpr uint32_t MASK_ELEMENTS = T(WT_PLAIN) | T(WT_DYNAMIC) | T(WT_SINGLE) | T(WT_PUSH) | T(WT_TOGGLE) |
                                   T(WT_RADIO) | T(WT_CHECK) | T(WT_BLOB);
constexpr uint32_t MASK_ROWS = T(WT_MULTILINE) | T(WT_LIST_BOX);
constexpr uint32_t MASK_CONTENTS = T(WT_DYNAMIC) | T(WT_PUSH) | T(WT_TOGGLE) | T(WT_RADIO) | T(WT_CHECK);
constexpr uint32_t MASK_DATA = T(WT_PLAIN) | T(WT_DYNAMIC) | T(WT_SINGLE) | T(WT_MULTILINE) | T(WT_LIST_BOX) |
                               T(WT_COMBO) | T(WT_ACTIVEX);
constexpr uint32_t MASK_SHIFT = T(WT_PLAIN) | T(WT_SINGLE) | T(WT_MULTILINE) | T(WT_LIST_BOX) | T(WT_COMBO);
constexpr uint32_t MASK_HBAR = T(WT_PLAIN) | T(WT_MULTILINE) | T(WT_LIST_BOX);
constexpr uint32_t MASK_SCROLL = T(WT_PLAIN) | T(WT_DYNAMIC) | T(WT_SINGLE) | T(WT_MULTILINE) | T(WT_PUSH) |
                                 T(WT_TOGGLE) | T(WT_RADIO) | T(WT_CHECK) | T(WT_LIST_BOX);
constexpr uint32_t MASK_NO_LINK = MASK_ALL & ~T(WT_LINK);

enum { ED_SIZE_TO_CONTENTS = 102, ED_ALT_SCROLL = 51 };
/* Web layer's property hook: a geometry set is about to run. */
enum { OBJ_KIND_WIDGET = 2 };
enum { FB1_WRAP = 0x40, GRID_MEMBER_BIT = 0x80 };
// Radio and check widgets store four columns more than the length the property shows. The two
// limits are for lengths set by hand and for grid members.
enum { CHECK_MARK = 4, LENGTH_MAX = 255, GRID_LENGTH_MAX = 254 };
/* Bit 0 of a shift block's options: the horizontal scroll bar. */
constexpr uint8_t SHIFT_HBAR = 0x01;

struct PROPERTY_NOTICE {
    int32_t kind;
    void *object;
};

/* The layout as the checks see it: L, W, r0, c0, n, len, s, h. */
struct Layout {
    // Rows and columns are 0-based. The length is the stored one, including the columns of a check
    // mark. Spacing is the gap between elements when horizontal, but the distance from one row to
    // the next when vertical.
    int lines, columns, row, column, count, length, spacing;
    bool horizontal;
};

Layout layout_of(WIDGET_REC *w)
{
    SCREEN_REC *s = w->h.owner;
    // A widget without a screen gets a screen size of 0. A single element counts as vertical with
    // spacing 1.
    Layout l{s ? s->lines : 0, s ? s->columns : 0, w->elements[0].row, w->elements[0].column, w->elem_count,
             w->elem_length, 1, false};
    if (w->elem_count > 1) {
        // The first two elements stand for the whole array. With length 5, columns 10 and 17 on
        // one row give spacing 2; rows 3 and 5 also give 2, which leaves one blank row between
        // them.
        const FIELD_REC &a = w->elements[0], &b = w->elements[1];
        l.horizontal = a.row == b.row;
        l.spacing = l.horizontal ? b.column - a.column - w->elem_length : b.row - a.row;
    }
    return l;
}

int visible_length(const WIDGET_REC *w)
{
    return w->elem_length - (w->widget_type == WT_RADIO || w->widget_type == WT_CHECK ? CHECK_MARK : 0);
}

bool sized_to_contents(WIDGET_REC *w)
{
    int length = 0;
    const edit_item *item = edit_find_len(obj_ext_chain(w), ED_SIZE_TO_CONTENTS, &length);
    return item && length >= 1 && item[0] == '1';
}

/* The element a position row addresses: 0-based, or a PR_E_ code. */
int element_index(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    if (r->item == 0)
        return 0;
    // A set applies to the whole widget, so naming a single element is refused.
    if (r->flags & PROP_F_SETTING)
        return PR_E_ITEM;
    // The item is either an occurrence, which is converted to the element showing it, or already
    // an element number from 1. Anything outside the array is an error.
    int n = (r->flags & PROP_F_ELEMENT) ? occurrence_to_elem(r->item, &w->elements[0]) : r->item;
    return n >= 1 && n <= w->elem_count ? n - 1 : PR_E_ITEM;
}

/* The range checks of a set before anything changes. */
int32_t geometry_check(PROP_REQUEST *r, const Layout &l)
{
    WIDGET_REC *w = widget_of(r);
    // With a window system and an interactive request, the limits that come from the screen size
    // are dropped.
    bool free_hand = ws_present() && (r->flags & PROP_F_INTERACTIVE);
    int n = l.count, len = l.length, s = l.spacing;
    switch (r->prop_id) {
    case START_ROW:
        // The last element must still fit. On 24 lines, three vertical elements with spacing 2 may
        // start no lower than 24 - 4 = 20, which puts the last on row 24.
        return free_hand ? 0 : sm_prop_range_check(r, 1, l.lines - (l.horizontal ? 0 : (n - 1) * s));
    case START_COLUMN:
        return free_hand ? 0
                         : sm_prop_range_check(r, 1, l.columns - len + 1 - (l.horizontal ? (n - 1) * (len + s) : 0));
    case LENGTH: {
        // Tested before free_hand, so grid members have the same limit of 254 in every case.
        if (grid_member(w))
            return sm_prop_range_check(r, 1, GRID_LENGTH_MAX);
        if (free_hand)
            return sm_prop_range_check(r, 1, LENGTH_MAX);
        int high = l.columns - w->elements[n - 1].column;
        // A long enough length makes horizontal_repack set the elements side by side, so each gets
        // an equal share of the room. With 80 columns and three elements of length 5 at 20, 27 and
        // 34, the limit becomes 60 / 3 = 20 instead of 80 - 34 = 46.
        if (l.horizontal && len + s < (l.columns - l.column) / n)
            high = (l.columns - l.column) / n;
        if (w->widget_type == WT_RADIO || w->widget_type == WT_CHECK)
            high -= CHECK_MARK;
        return sm_prop_range_check(r, 1, high);
    }
    case MAX_DATA_LENGTH: return sm_prop_range_check(r, 1, LENGTH_MAX);
    case ARRAY_SIZE:
    case ONSCREEN_ROWS: {
        // Writes the corrected count into the request, so the caller must read the value only
        // after this check.
        if (r->int_value == 0)
            r->int_value = 1;
        int high;
        // With 80 columns, first column 20, length 5 and spacing 2 the limit is 55 / 7 + 1 = 8.
        // The eighth element starts at 69 and ends at 73, and a ninth would pass the edge.
        if (l.horizontal)
            high = ws_present() ? LENGTH_MAX : (l.columns - l.column - len) / (s + len) + 1;
        else
            high = ws_present() ? LENGTH_MAX - l.row : (l.lines - l.row - 1) / (s < 1 ? 1 : s) + 1;
        return sm_prop_range_check(r, 1, high);
    }
    case SPACING:
        if (free_hand)
            return 0;
        return l.horizontal ? sm_prop_range_check(r, 0, (l.columns - l.column - len * n) / (n - 1))
                            : sm_prop_range_check(r, 1, (l.lines - l.row - 1) / (n - 1));
    case HORIZONTAL: {
        if (free_hand)
            return 0;
        // Tests whether the array would fit if turned with its present spacing. Three elements of
        // length 5 and spacing 2 from column 70 need 14 + 70 + 5 = 89 columns, too many for 80.
        bool fits = r->int_value ? l.columns >= (n - 1) * (len + s) + l.column + len
                                 : (n - 1) * (s ? s : 1) + l.row < l.lines;
        return fits ? 0 : PR_E_BEYOND_SCREEN;
    }
    default: return 0;
    }
}

/* A length above the elements' pitch re-places a horizontal array's
   elements side by side from the first column. */
void horizontal_repack(WIDGET_REC *w, const Layout &l, int length)
{
    // Lengths up to the present distance between elements leave the columns alone. The layout must
    // be the one taken before the length changes.
    if (!l.horizontal || length <= l.length + l.spacing)
        return;
    int step = length + (visible_length(w) == w->elem_length ? 0 : CHECK_MARK);
    for (int i = 0; i < w->elem_count; ++i)
        w->elements[i].column = static_cast<uint8_t>(l.column + i * step);
}

int32_t data_length_set(WIDGET_REC *w, int m)
{
    SHIFT_INFO *sh = widget_shift(w);
    bool bar_turned_on = false, bar_was_on = false;
    // A data length above the visible length only makes the widget shift. Any other value becomes
    // both lengths: with 20 columns visible, 12 shortens the widget to 12 as well.
    if (m > w->elem_length) {
        if (fset(w, FD_SHLENG, m) != 0)
            return PR_E_MALLOC;
        // Looked up again because the pointer taken earlier cannot show a block that came with the
        // new shift length.
        sh = widget_shift(w);
        if (sh && (w->widget_type == WT_MULTILINE || w->widget_type == WT_LIST_BOX) && !(sh->options & SHIFT_HBAR)) {
            sh->options |= SHIFT_HBAR;
            bar_turned_on = true;
        }
    } else {
        // Remembered before the settings below run, because the hook call at the end depends on
        // the earlier state.
        bar_was_on = sh && (sh->options & SHIFT_HBAR);
        if (m < w->elem_length) {
            if (fset(w, FD_LENG, m) != 0)
                return PR_E_MALLOC;
        } else if (bar_was_on) {
            // The visible length is not set when it stays the same, so the elements are marked
            // changed here instead.
            for (int i = 0; i < w->elem_count; ++i)
                field_mark_changed(&w->elements[i]);
        }
        if (fset(w, FD_SHLENG, m) != 0)
            return PR_E_MALLOC;
    }
    widget_shift_indicator_update(w);
    // At most one of the flags is set, as they belong to different branches. The hook gets 1 for a
    // bar just turned on and 0 for one that was there before.
    if (bar_turned_on || bar_was_on)
        if (ws_hook_fn hook = foundation_cells().ws_hook)
            hook(WSR_HSCROLL, bar_turned_on ? 1 : 0, w);
    return 0;
}

int32_t size_to_contents_set(WIDGET_REC *w, int on)
{
    EXT_BLOCK **chain = obj_ext_chain(w);
    // Off is stored as no edit, and sized_to_contents treats a missing edit as off.
    int rc = on ? edit_put_text(chain, ED_SIZE_TO_CONTENTS, "1") : edit_put(chain, ED_SIZE_TO_CONTENTS, nullptr, 0);
    if (rc)
        return PR_E_MALLOC;
    property_changed(w, PROPERTY_CONTENTS);
    return 0;
}
} // namespace

// Each row gives property id, setting code or edit number (0 for none), widget types, getter and
// setter. Ids listed twice have masks that do not overlap, so a widget type matches one handler
// pair. A null setter marks a row without a set handler, and the zero row ends the table.
const PROP_ROW_MASK_FUNCS widget_geometry[] = {
    {START_ROW, FD_LINE, MASK_PLACED, prop_geometry_get, prop_geometry_set},
    {START_ROW, FD_LINE, MASK_SCALES, prop_scale_geometry_get, prop_scale_geometry_set},
    {START_COLUMN, FD_COLM, MASK_PLACED, prop_geometry_get, prop_geometry_set},
    {START_COLUMN, FD_COLM, MASK_SCALES, prop_scale_geometry_get, prop_scale_geometry_set},
    {END_ROW, FD_ELINE, T(WT_VSCALE), prop_scale_geometry_get, prop_scale_geometry_set},
    {END_COLUMN, FD_ECOLM, T(WT_HSCALE), prop_scale_geometry_get, prop_scale_geometry_set},
    {LENGTH, FD_LENG, MASK_LENGTH, prop_geometry_get, prop_geometry_set},
    {ARRAY_SIZE, FD_ASIZE, MASK_ELEMENTS, prop_geometry_get, prop_geometry_set},
    {SPACING, FD_VOFF, MASK_ELEMENTS, prop_geometry_get, prop_geometry_set},
    {HORIZONTAL, 0, MASK_ELEMENTS, prop_geometry_get, prop_geometry_set},
    {ONSCREEN_ROWS, FD_ASIZE, MASK_ROWS, prop_geometry_get, prop_geometry_set},
    {SIZE_TO_CONTENTS, ED_SIZE_TO_CONTENTS, MASK_CONTENTS, prop_geometry_get, prop_geometry_set},
    {MAX_DATA_LENGTH, 0, MASK_DATA, prop_geometry_get, prop_geometry_set},
    {SHIFT_INCREMENT, 0, MASK_SHIFT, prop_shift_get, prop_shift_set},
    {HOR_SCROLL_BAR, 0, MASK_HBAR, prop_shift_get, prop_shift_set},
    {CURRENT_OFFSET, 0, MASK_SHIFT, prop_shift_get, prop_shift_set},
    {SCROLLING, 0, MASK_SCROLL, prop_scroll_get, prop_scroll_set},
    {MAX_OCCURRENCES, 0, MASK_SCROLL, prop_scroll_get, prop_scroll_set},
    {NUM_OCCURRENCES, 0, MASK_NO_LINK, prop_scroll_get, nullptr},
    {SCROLL_INCREMENT, 0, MASK_SCROLL, prop_scroll_get, prop_scroll_set},
    {VERT_SCROLL_BAR, 0, MASK_ROWS, prop_scroll_get, prop_scroll_set},
    {CIRCULAR, 0, MASK_SCROLL, prop_scroll_get, prop_scroll_set},
    {ALT_SCROLL_FUNC, ED_ALT_SCROLL, MASK_SCROLL, prop_scroll_get, prop_scroll_set},
    {FIRST_OCCURRENCE, 0, MASK_SCROLL, prop_scroll_get, prop_scroll_set},
    {0, 0, 0, nullptr, nullptr},
};

namespace geom {
bool grid_member(const WIDGET_REC *w) { return w->ext_bits & GRID_MEMBER_BIT; }
bool word_wrapped(const WIDGET_REC *w) { return w->elements[0].flags[1] & FB1_WRAP; }
bool ws_present() { return foundation_cells().ws_hook != nullptr; }

void property_changed(WIDGET_REC *w, int code)
{
    if (ws_hook_fn hook = foundation_cells().ws_hook) {
        // The notice is a local, valid only while the hook runs.
        PROPERTY_NOTICE notice{OBJ_KIND_WIDGET, w};
        hook(WSR_PROPERTY_CHANGED, code, &notice);
    }
}

int fset(WIDGET_REC *w, int code, int value)
{
    // Must be a named variable: it then lasts until sm_fset has returned, while a temporary would
    // be gone before the call.
    ScreenSwitch on(w->h.owner);
    return sm_fset(widget_fldno(w), code, value);
}
} // namespace geom

int32_t prop_geometry_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    bool positional = r->prop_id == START_ROW || r->prop_id == START_COLUMN || r->prop_id == LENGTH;
    int index = 0;
    // Only position and length may be asked for one element; the other rows describe the whole
    // widget and refuse an item.
    if (positional) {
        index = element_index(r);
        if (index < 0)
            return index;
    } else if (r->item) {
        return PR_E_ITEM;
    }
    // Grid members answer only the two length rows here.
    if (grid_member(w) && r->prop_id != LENGTH && r->prop_id != MAX_DATA_LENGTH)
        return PR_E_PROP;
    Layout l = layout_of(w);
    switch (r->prop_id) {
    case START_ROW: return prop_answer(r, w->elements[index].row + 1);
    case START_COLUMN: return prop_answer(r, w->elements[index].column + 1);
    case LENGTH: return prop_answer(r, visible_length(w));
    case ARRAY_SIZE:
    case ONSCREEN_ROWS: return prop_answer(r, w->elem_count);
    case SPACING: return w->elem_count < 2 ? PR_E_PROP : prop_answer(r, l.spacing);
    case HORIZONTAL: return w->elem_count < 2 ? PR_E_PROP : prop_answer(r, l.horizontal ? 1 : 0, PROP_T_BOOL);
    case SIZE_TO_CONTENTS: return prop_answer(r, sized_to_contents(w) ? 1 : 0, PROP_T_BOOL);
    default: /* MAX_DATA_LENGTH */
        // A word-wrapped widget whose data is no longer than its visible length has no maximum
        // data length to show.
        if (word_wrapped(w) && w->elem_length == widget_data_length(w))
            return PR_E_PROP;
        return prop_answer(r, widget_data_length(w));
    }
}

int32_t prop_geometry_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    web_hook(WEBHOOK_GEOMETRY, 0, r);
    // Taken after the web hook and before any change, since the checks, the repacking and the
    // change of orientation all work from the old layout.
    Layout l = layout_of(w);
    if (int32_t rc = geometry_check(r, l))
        return rc;
    // Read after geometry_check, which may have turned a count of 0 into 1.
    int v = r->int_value;
    switch (r->prop_id) {
    case ARRAY_SIZE:
        // An array in a synchronised group may not change its size alone. ONSCREEN_ROWS enters
        // below this test.
        if (ARRAY_INFO *info = widget_array(w); info && info->sync_group)
            return PR_E_PROP;
        [[fallthrough]];
    case ONSCREEN_ROWS:
        if (w->widget_type == WT_MULTILINE || w->widget_type == WT_LIST_BOX)
            property_changed(w, PROPERTY_HEIGHT);
        return fset(w, FD_ASIZE, v) ? PR_E_MALLOC : 0;
    // The property counts from 1 and the setting from 0.
    case START_ROW: return fset(w, FD_LINE, v - 1) ? PR_E_MALLOC : 0;
    case START_COLUMN: return fset(w, FD_COLM, v - 1) ? PR_E_MALLOC : 0;
    case LENGTH:
        // A length set by hand ends sizing to contents. If the edit cannot be removed, nothing
        // else has been touched yet.
        if (sized_to_contents(w) && edit_put(obj_ext_chain(w), ED_SIZE_TO_CONTENTS, nullptr, 0))
            return PR_E_MALLOC;
        property_changed(w, PROPERTY_WIDTH);
        horizontal_repack(w, l, v);
        return fset(w, FD_LENG, v) ? PR_E_MALLOC : 0;
    case MAX_DATA_LENGTH: return data_length_set(w, v);
    case SPACING: return fset(w, l.horizontal ? FD_HOFF : FD_VOFF, v) ? PR_E_MALLOC : 0;
    case HORIZONTAL:
        if (v)
            return fset(w, FD_HOFF, l.spacing) ? PR_E_MALLOC : 0;
        // Side by side, a spacing of 0 is allowed, but as a row distance it would put the elements
        // on top of each other, so it becomes 1.
        return fset(w, FD_VOFF, l.spacing ? l.spacing : 1) ? PR_E_MALLOC : 0;
    default: return size_to_contents_set(w, v);
    }
}
