/*
 * arrayprops.cpp - a widget's shifting and scrolling as properties: the
 * shift block's increment, offset and scroll bar, the array information
 * (made or dropped, maximum, increment, scroll bar, circular flag,
 * alternative scroll function, first shown occurrence), and the position
 * rows of scales.
 */
#include "answers.h"
#include "builtin.h"
#include "geomprops.h"
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "korv/props/request.h"
#include "screenswitch.h"

using namespace geom;

namespace {
constexpr uint8_t SHIFT_HBAR = 0x01;

// Only these two types get a vertical scroll bar of their own when scrolling is turned on.
bool has_rows_bar(const WIDGET_REC *w) { return w->widget_type == WT_MULTILINE || w->widget_type == WT_LIST_BOX; }

// Makes or drops the array information, then tells the rest of the program. Every error returns
// before property_changed, so a failed request is not announced.
int32_t scrolling_set(WIDGET_REC *w, int on)
{
    ARRAY_INFO *info = widget_array(w);
    bool bar_before = info && (info->flags & AF_VSCROLL_BAR);
    bool bar_after = false;
    if (on) {
        bar_after = has_rows_bar(w);
        // One less than the element count, so that a scroll keeps one of the former rows in view:
        // 5 elements give 4. A single element still has to move by 1.
        int increment = w->elem_count > 1 ? w->elem_count - 1 : 1;
        info = array_info_attach(w, w->elem_count, bar_after ? AF_VSCROLL_BAR : 0, static_cast<uint8_t>(increment));
        if (!info)
            return PR_E_MALLOC;
        // The information is already attached when this fails, so it is freed again to leave the
        // widget without a half-made array.
        if (array_scroll_init(info) < 0) {
            array_info_free(info);
            return PR_E_MALLOC;
        }
        /* what the elements show becomes the first occurrences */
        array_elements_save(info);
    } else {
        // Word wrapping needs the array, so the request is refused before anything is freed.
        if (word_wrapped(w))
            return PR_E_WW_SCROLLING;
        array_info_free(info);
    }
    property_changed(w, PROPERTY_SCROLLING);
    // The window system hears of the bar only if it came or went. Turning scrolling off leaves
    // bar_after false, because the bar's flag goes with the array information.
    if (bar_before != bar_after)
        prop_ws(WSR_VSCROLL, bar_after ? 1 : 0, w);
    return 0;
}
} // namespace

int32_t prop_shift_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    SHIFT_INFO *sh = widget_shift(w);
    if (r->item)
        return PR_E_ITEM;
    // Without a shift block none of these properties exist, and a member of a grid has no
    // horizontal bar of its own.
    if (!sh || (r->prop_id == HOR_SCROLL_BAR && grid_member(w)))
        return PR_E_PROP;
    switch (r->prop_id) {
    case SHIFT_INCREMENT: return prop_answer(r, sh->increment);
    case HOR_SCROLL_BAR: return prop_answer(r, (sh->options & SHIFT_HBAR) ? 1 : 0, PROP_T_BOOL);
    default: return prop_answer(r, sh->offset);
    }
}

// Needs a widget that has a shift block; prop_shift_get answers PR_E_PROP when there is none.
int32_t prop_shift_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    SHIFT_INFO *sh = widget_shift(w);
    int v = r->int_value;
    switch (r->prop_id) {
    case SHIFT_INCREMENT:
        if (int32_t rc = sm_prop_range_check(r, 1, w->elem_length))
            return rc;
        sh->increment = static_cast<uint8_t>(v);
        // Returns at once, while a changed bar or offset goes on to update the shift indicator.
        return 0;
    case HOR_SCROLL_BAR:
        sh->options = static_cast<uint8_t>(v ? sh->options | SHIFT_HBAR : sh->options & ~SHIFT_HBAR);
        prop_ws(WSR_HSCROLL, v ? 1 : 0, w);
        break;
    default: {
        // The last offset that still fills the field: a full length of 40 shown in 15 columns
        // allows 0 to 25. If the data is shorter than the field, only 0 is left.
        int top = sh->full_length - w->elem_length;
        if (int32_t rc = sm_prop_range_check(r, 0, top < 0 ? 0 : top))
            return rc;
        sh->offset = static_cast<uint16_t>(v);
        WS_ELEM_VALUE notice{&w->elements[0], v, 0};
        prop_ws(WSR_SHIFT_OFFSET, 0, &notice);
        break;
    }
    }
    widget_shift_indicator_update(w);
    return 0;
}

int32_t prop_scroll_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    ARRAY_INFO *info = widget_array(w);
    if (r->item)
        return PR_E_ITEM;
    // A grid member answers for nothing here but its alternative scroll function.
    if (grid_member(w) && r->prop_id != ALT_SCROLL_FUNC)
        return PR_E_PROP;
    switch (r->prop_id) {
    case SCROLLING: return prop_answer(r, info ? 1 : 0, PROP_T_BOOL);
    case NUM_OCCURRENCES: {
        int n = widget_num_occurs(w);
        return n < 0 ? PR_E_MALLOC : prop_answer(r, n);
    }
    case FIRST_OCCURRENCE: return prop_answer(r, info ? info->first_shown : 1);
    case MAX_OCCURRENCES:
        // A widget without an array reports its element count as the maximum, but a get flagged
        // PROP_F_SETTING is refused, as there is no array to hold a new maximum.
        if (!info)
            return (r->flags & PROP_F_SETTING) ? PR_E_NO_SET : prop_answer(r, w->elem_count);
        return prop_answer(r, info->maximum);
    default: break;
    }
    // The remaining properties live in the array information or make sense only with it.
    if (!info)
        return PR_E_PROP;
    switch (r->prop_id) {
    case SCROLL_INCREMENT: return prop_answer(r, info->scroll_increment);
    case VERT_SCROLL_BAR: return prop_answer(r, (info->flags & AF_VSCROLL_BAR) ? 1 : 0, PROP_T_BOOL);
    case CIRCULAR:
        // On a word-wrapped widget the flag can still be read, but not set or offered
        // interactively.
        if (word_wrapped(w) && (r->flags & (PROP_F_SETTING | PROP_F_INTERACTIVE)))
            return PR_E_NO_SET;
        return prop_answer(r, (info->flags & AF_CIRCULAR) ? 1 : 0, PROP_T_BOOL);
    default: /* ALT_SCROLL_FUNC */
        return word_wrapped(w) ? PR_E_PROP : prop_ext_string_get(r);
    }
}

int32_t prop_scroll_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    ARRAY_INFO *info = widget_array(w);
    int v = r->int_value;
    // Members of a synchronised group may not change their maximum, increment or circular flag
    // alone, since the group scrolls together.
    bool grouped = info && info->sync_group;
    switch (r->prop_id) {
    case SCROLLING: return scrolling_set(w, v);
    case MAX_OCCURRENCES: {
        if (grouped)
            return PR_E_PROP;
        // Zero and negative values mean no limit; a positive maximum must at least cover the
        // elements on the screen.
        if (v > 0) {
            if (int32_t rc = sm_prop_range_check(r, w->elem_count, -1))
                return rc;
        } else {
            v = OCCUR_NO_LIMIT;
        }
        // The call below names the widget only by its field number, so the widget's own screen is
        // put in place first, for the rest of this block.
        ScreenSwitch on(w->h.owner);
        return sm_sc_max(widget_fldno(w), v) > 0 ? 0 : PR_E_MALLOC;
    }
    case SCROLL_INCREMENT:
        if (grouped)
            return PR_E_PROP;
        if (int32_t rc = sm_prop_range_check(r, 1, w->elem_count))
            return rc;
        info->scroll_increment = static_cast<uint8_t>(v);
        return 0;
    case VERT_SCROLL_BAR:
        info->flags = static_cast<uint8_t>(v ? info->flags | AF_VSCROLL_BAR : info->flags & ~AF_VSCROLL_BAR);
        prop_ws(WSR_VSCROLL, v ? 1 : 0, w);
        // The flag alone changes nothing on the display; the scroll indication has to be marked
        // for redrawing, as for the circular flag below.
        array_mark_scroll_redraw(&w->elements[0]);
        return 0;
    case CIRCULAR:
        if (grouped)
            return PR_E_PROP;
        info->flags = static_cast<uint8_t>(v ? info->flags | AF_CIRCULAR : info->flags & ~AF_CIRCULAR);
        array_mark_scroll_redraw(&w->elements[0]);
        return 0;
    case ALT_SCROLL_FUNC: {
        if (int32_t rc = prop_ext_string_set(r))
            return rc;
        ScreenSwitch on(w->h.owner);
        // The array is set up again only after the new function name has been stored, so that it
        // takes effect.
        return array_info_reinit(w) < 0 ? PR_E_MALLOC : 0;
    }
    default: { /* FIRST_OCCURRENCE */
        if (!info)
            return PR_E_PROP;
        // The upper bound keeps every element filled: with a maximum of 20 and 5 elements, 16 is
        // the last first occurrence.
        if (int32_t rc = sm_prop_range_check(r, 1, info->maximum - w->elem_count + 1))
            return rc;
        ScreenSwitch on(w->h.owner);
        return fldno_scroll_position(widget_fldno(w), v, -1) < 0 ? PR_E_MALLOC : 0;
    }
    }
}

int32_t prop_scale_geometry_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    if (r->item)
        return PR_E_ITEM;
    // The record counts rows and columns from 0, the properties from 1. Row 4 with a track of 3
    // gives start row 5 and end row 7; column 9 with length 10 gives columns 10 to 19.
    const FIELD_REC &e = w->elements[0];
    switch (r->prop_id) {
    case START_ROW: return prop_answer(r, e.row + 1);
    case START_COLUMN: return prop_answer(r, e.column + 1);
    case END_ROW: return prop_answer(r, e.row + scale_track_of(w));
    default: return prop_answer(r, e.column + w->elem_length);
    }
}

int32_t prop_scale_geometry_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    SCREEN_REC *s = w->h.owner;
    const FIELD_REC &e = w->elements[0];
    // The range is not checked here for an interactive request under a window system, nor for a
    // widget without a screen.
    if (!(ws_present() && (r->flags & PROP_F_INTERACTIVE)) && s) {
        int32_t rc = 0;
        switch (r->prop_id) {
        // A start position must leave room for the whole scale: on 24 lines a track of 3 can start
        // no lower than row 22. An end position may not come before the start.
        case START_ROW: rc = sm_prop_range_check(r, 1, s->lines - scale_track_of(w) + 1); break;
        case START_COLUMN: rc = sm_prop_range_check(r, 1, s->columns - w->elem_length + 1); break;
        case END_ROW: rc = sm_prop_range_check(r, e.row + 1, s->lines); break;
        default: rc = sm_prop_range_check(r, e.column + 1, s->columns); break;
        }
        if (rc)
            return rc;
    }
    // The row's argument tells fset which value to set, and the position goes back to counting
    // from 0.
    return fset(w, prop_row_arg(r), r->int_value - 1) ? PR_E_ERROR : 0;
}
