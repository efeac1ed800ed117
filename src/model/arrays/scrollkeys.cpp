/*
 * scrollkeys.cpp - the scrolling keys of the data-entry loop on arrays and
 * the validation of a synchronised ring's rows.
 */
#include <algorithm>
#include <climits>
#include <vector>

#include "arraystate.h"
#include "bits.h"
#include "korv/emsg.h"
#include "korv/foundation.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/groups.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/scrollkeys.h"
#include "refinternal.h"

namespace {
enum { OPT_READ = 65535, WT_LIST_BOX = 9 };
/* Navigation flags: the menu bit, and occurrences offscreen counted. */
enum { NAV_MENU = 1, NAV_OCCURRENCES = 16 };
constexpr int64_t DISTANCE_NONE = INT64_MAX;
enum { LINE_WEIGHT = 25, COLUMN_WEIGHT = 4 };

/* The cells live in one record with a reset used by tests. */
ScrollKeyCells g_cells;

int option(int code) { return sm_option(code, OPT_READ); }

int nav_flags(const SCREEN_REC *s) { return (s->flags & SF_MENU_MODE) ? NAV_MENU : 0; }

// The callback takes field numbers from 0, hence the - 1, and an answer above zero means yes.
// Without it, entry or tab protection decides and flags is not used.
bool enterable(SCREEN_REC *s, int field_number, int occurrence, int flags = 0)
{
    if (g_cells.field_enterable)
        return g_cells.field_enterable(field_number - 1, occurrence, nav_flags(s) | flags) > 0;
    return fldno_occurrence_bits(s, field_number, occurrence, N_EPROTECT_BIT | N_TPROTECT_BIT) == 0;
}

/* The element of a scrolling array nearest the cursor, or null. */
FIELD_REC *nearest_array_element(SCREEN_REC *s)
{
    // The hook runs before the loop because the distances are measured from the screen's cursor
    // line and column.
    if (auto recompute = array_state().cells.cursor_recompute)
        recompute(s);
    FIELD_REC *best = nullptr;
    int64_t best_distance = DISTANCE_NONE;
    for (int f = 0; f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        if (!widget_array(e->widget))
            continue;
        int c = e->column, b = e->widget->elem_length - 1;
        int first = 0, last = 0;
        if (g_cells.grid_cell_columns && g_cells.grid_cell_columns(e->widget, &first, &last) == 0) {
            c = first;
            b = last - first;
        }
        int64_t g = static_cast<int64_t>(s->cursor_column) - c;
        // A cursor within the element's columns is at distance 0. For column 10 and length 8, b is
        // 7: cursor column 15 gives 0, column 20 gives 3, and column 6 gives -4, whose sign is
        // lost in the square.
        if (g > 0)
            g = std::max<int64_t>(g - b, 0);
        int64_t r = static_cast<int64_t>(s->cursor_line) - e->row;
        // One line off costs 25, two columns cost 16 and three cost 36, so an element on the next
        // line can beat one on the same line that is three columns away.
        int64_t d = LINE_WEIGHT * r * r + COLUMN_WEIGHT * g * g;
        // On equal distances the later field wins.
        if (d <= best_distance) {
            best_distance = d;
            best = e;
        }
    }
    return best;
}

/* Every later array of the ring, up to the wrap, is entry- or
   tab-protected. */
bool later_arrays_protected(ARRAY_INFO *info)
{
    int own = array_first_elem(info)->field_no;
    // Rings of a group are linked in ascending field-number order, so a number that is not higher
    // than our own marks the wrap to the first array.
    for (ARRAY_INFO *a = info->ring_next; a != info && array_first_elem(a)->field_no > own; a = a->ring_next)
        if (!elem_protection_bits(array_first_elem(a), N_EPROTECT_BIT | N_TPROTECT_BIT))
            return false;
    return true;
}

/* A plain field keeps selections only inside a field group. */
bool selection_widget(WIDGET_REC *w)
{
    if (g_cells.selection_kind)
        return g_cells.selection_kind(w) >= 0;
    return widget_selects(w) && (w->widget_type != 0 || widget_group_member(w));
}

/* Kinds of field a ring's validation passes over. */
bool skipped_kind(FIELD_REC *e)
{
    WIDGET_REC *w = e->widget;
    bool kind = (e->flags[1] & FB1_MENU) || w->widget_type == WT_PUSH_BUTTON || w->widget_type == WT_LIST_BOX;
    return kind && !selection_widget(w);
}

// A missing callback counts as valid, and results of zero or more are all turned into 0.
int occ_validate(int field_number, int occurrence)
{
    auto validate = g_cells.field_occ_validate;
    return validate && validate(field_number, occurrence, VALIDATE_REASON_ROWS) < 0 ? -1 : 0;
}
} // namespace

ScrollKeyCells &scroll_key_cells() { return g_cells; }
void scroll_key_cells_reset() { g_cells = ScrollKeyCells{}; }

// Returns 1 when the cursor may stay, 0 when it was moved to another line, and -1 when neither
// worked. The direction asked for is tried first, and the opposite one only if that move fails.
int cursor_field_validate(int forwards)
{
    SCREEN_REC *s = model().current_screen;
    if (!s || !s->cur_field)
        return -1;
    if (enterable(s, s->cur_field->field_no, 0))
        return 1;
    auto move = g_cells.cursor_line_move;
    if (!move)
        return -1;
    int flags = NAV_OCCURRENCES | nav_flags(s);
    int first = forwards ? CURSOR_LINE_DOWN : CURSOR_LINE_UP;
    int second = forwards ? CURSOR_LINE_UP : CURSOR_LINE_DOWN;
    return move(first, flags) == 0 || move(second, flags) == 0 ? 0 : -1;
}

// Looks below the last shown row for the next occurrence that can be entered, trying all arrays of
// the ring on one row before the next row. Returns 0 with the cursor placed there, or -1.
int array_next_entry_occurrence(ARRAY_INFO *info)
{
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return -1;
    // Starting from the group's first array makes the lowest field number win on each row,
    // whichever array the cursor was in.
    ARRAY_INFO *start = info->sync_group && info->sync_group->first_array ? info->sync_group->first_array : info;
    int64_t from = static_cast<int64_t>(info->first_shown) + info->widget->elem_count;
    // One occurrence past those held may be opened, but none past the maximum. With 3 shown first,
    // 5 elements, 9 held and a maximum of 20, rows 8 to 10 are tried.
    int64_t to = static_cast<int64_t>(info->held_count) + 1;
    for (int64_t i = from; i <= to && i <= info->maximum; ++i) {
        ARRAY_INFO *a = start;
        do {
            int f = array_first_elem(a)->field_no;
            int occurrence = static_cast<int>(i);
            /* The occurrence is not shown yet: asked for as one offscreen. */
            if (enterable(s, f, occurrence, NAV_OCCURRENCES)) {
                // The found occurrence goes on the last element: occurrence 8 with 5 elements
                // makes 4 the first shown. If the scroll or the cursor move fails, the search goes
                // on with the next array.
                int first = occurrence - a->widget->elem_count + 1;
                if (fldno_scroll_position(f, first < 1 ? 1 : first, -1) >= 0 && sm_o_gofield(f, occurrence) >= 0)
                    return 0;
            }
            a = a->ring_next;
        } while (a != start);
    }
    return -1;
}

// Works out the wanted first occurrence, holds it within the ends or wraps it, runs the exit
// processing and only then scrolls.
int array_scroll_key(int key)
{
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return SCROLL_KEY_NOT_MINE;
    FIELD_REC *e = s->cur_field;
    ARRAY_INFO *info = elem_array_info(e);
    bool page = key == SCROLL_KEY_SPGU || key == SCROLL_KEY_SPGD;
    // The two page keys may act on the array nearest the cursor when the cursor is on none, if the
    // option is 0; the other keys need the cursor on an array.
    if (!info && page && option(OPT_SCR_KEY_OPT) == 0) {
        e = nearest_array_element(s);
        info = elem_array_info(e);
    }
    if (!info)
        return SCROLL_KEY_NOT_MINE;
    WIDGET_REC *w = e->widget;
    int n = w->elem_count;
    int k = static_cast<int>(e - w->elements);
    int64_t shown = info->first_shown, f = shown;
    switch (key) {
    // SCROLL_KEY_SPGU raises the first shown occurrence, going towards later ones, and
    // SCROLL_KEY_SPGD lowers it.
    case SCROLL_KEY_SPGU: f = shown + info->scroll_increment; break;
    case SCROLL_KEY_SPGD: f = shown - info->scroll_increment; break;
    case SCROLL_KEY_DARR:
        // Inside the array an arrow key is left to the caller; it scrolls only from the edge
        // element it points away from.
        if (k != n - 1)
            return SCROLL_KEY_NOT_MINE;
        f = shown + 1;
        break;
    case SCROLL_KEY_UARR:
        if (k != 0)
            return SCROLL_KEY_NOT_MINE;
        f = shown - 1;
        break;
    default:
        // Keys other than SCROLL_KEY_NL open a new row only from the last array of the ring that
        // can be entered, since otherwise a later one still has to be visited.
        if (key != SCROLL_KEY_NL && !later_arrays_protected(info))
            return SCROLL_KEY_NOT_MINE;
        if (k != n - 1)
            return SCROLL_KEY_NOT_MINE;
        return array_next_entry_occurrence(info);
    }
    bool circular = info->flags & AF_CIRCULAR;
    int64_t top = static_cast<int64_t>(info->held_count) - n + 1;
    if (top < 1)
        top = 1;
    int64_t fresh = f, target = 0;
    // Past the end the scroll first stops at top, and a circular array wraps only on a key pressed
    // there. With 12 held, 5 elements and an increment of 4, top is 8: from 6 the key stops at 8,
    // and the next one goes to 1 with the cursor on occurrence 1.
    if (f > top) {
        fresh = top;
        if (circular && shown == top && top > 1) {
            fresh = 1;
            target = 1;
        }
    } else if (f < 1) {
        fresh = 1;
        // The same holds backwards: from occurrence 1 the array jumps to top and the cursor goes
        // to the last held occurrence.
        if (circular && shown == 1 && top > 1) {
            fresh = top;
            target = info->held_count;
        }
    } else if (key == SCROLL_KEY_DARR) {
        // The cursor follows to the row just uncovered: going from 3 to 4 with 5 elements, that is
        // occurrence 8. When target stays 0, the cursor is not moved here.
        target = fresh + n - 1;
    }
    // Nothing can move. The message is shown for keys other than SCROLL_KEY_DARR, and only if its
    // text is not empty.
    if (fresh == shown) {
        if (key != SCROLL_KEY_DARR) {
            const char *text = sm_msgfind(SM_MOREDATA);
            if (text && *text)
                sm_emsg(text);
        }
        return SCROLL_KEY_NOTHING;
    }
    // Exit processing must come before the scroll, while the cursor's element still shows the
    // occurrence being left. It is run only if the cursor is in the scrolled widget, and for
    // wrapped elements only if the option is 1. A hook that returns nonzero cancels the scroll.
    if (s->cur_field && s->cur_field->widget == w && (!element_wrap(e) || option(OPT_WW_COMPATIBLE) == 1)) {
        int current = elem_occurrence(s->cur_field);
        // The row exit runs only if the cursor's occurrence scrolls out of view: with 5 elements
        // and fresh = 5, occurrence 4 leaves and occurrence 9 stays.
        bool leaves = current < fresh || current > fresh + n - 1;
        int reason = page ? EXIT_REASON_PAGE : EXIT_REASON_LINE;
        int context = option(OPT_EXIT_CONTEXT);
        if (g_cells.field_exit_run && g_cells.field_exit_run(reason, context) != 0)
            return SCROLL_KEY_DONE;
        if (leaves && g_cells.grid_row_exit_run && g_cells.grid_row_exit_run(reason, context) != 0)
            return SCROLL_KEY_DONE;
    }
    int first = widget_fldno(w);
    // Asking for fresh on the widget's first element makes it the first shown occurrence.
    sm_ascroll(first, static_cast<int>(fresh));
    if (target) {
        if (g_cells.off_gofield)
            g_cells.off_gofield(first, static_cast<int>(target), w->cursor_offset);
        else
            sm_o_gofield(first, static_cast<int>(target));
    }
    return SCROLL_KEY_DONE;
}

int array_scroll_key_checked(int key)
{
    SCREEN_REC *s = model().current_screen;
    // Noted before the key is handled, because handling it may move the cursor.
    bool on_array = s && elem_array_info(s->cur_field);
    int rc = array_scroll_key(key);
    if (rc < 0)
        return rc;
    if (!on_array)
        return 1;
    cursor_field_validate(key != SCROLL_KEY_SPGD);
    return rc;
}

// Validates occurrences a to b across the ring, and returns -1 at the first failure.
int sync_rows_validate(ARRAY_INFO *info, int a, int b)
{
    std::vector<ARRAY_INFO *> ring;
    ARRAY_INFO *x = info;
    do {
        ring.push_back(x);
        x = x->ring_next;
    } while (x != info);
    // The ring was collected from info onwards, so it is sorted to find the lowest and highest
    // field numbers.
    std::sort(ring.begin(), ring.end(), [](ARRAY_INFO *l, ARRAY_INFO *r) {
        return array_first_elem(l)->field_no < array_first_elem(r)->field_no;
    });
    // A caller may come here once for each array of the ring. The work is done for the first array
    // when a is 1 and for the last array otherwise; the rest return 0 at once.
    if (!((info == ring.front() && a == 1) || (info == ring.back() && a != 1)))
        return 0;
    auto array_skipped = [](ARRAY_INFO *r) {
        return flags_protection_bits(r->element_flags, N_VPROTECT_BIT) || widget_group_member(r->widget);
    };
    if (std::all_of(ring.begin(), ring.end(), array_skipped)) {
        int last = array_last_shown(array_first_elem(info), info);
        if (a != 1 || last >= b)
            return 0;
        b = last;
    }
    for (int occ = a; occ <= b; ++occ) {
        for (ARRAY_INFO *r : ring) {
            FIELD_REC *first = array_first_elem(r);
            // A positive k is the 1-based element showing occ, judged by its own protection and
            // validated as occurrence 0. For k = 0 there is no such element, so the array's flags
            // decide, and the first field's number is passed together with occ. Negative values
            // are passed over.
            int k = occurrence_to_elem(occ, first);
            if (k > 0) {
                FIELD_REC *e = &r->widget->elements[k - 1];
                if (elem_protection_bits(e, N_VPROTECT_BIT) || widget_group_member(r->widget) || skipped_kind(e))
                    continue;
                if (occ_validate(e->field_no, 0) < 0)
                    return -1;
            } else if (k == 0) {
                if (array_skipped(r) || skipped_kind(first))
                    continue;
                if (occ_validate(first->field_no, occ) < 0)
                    return -1;
            }
        }
    }
    return 0;
}
