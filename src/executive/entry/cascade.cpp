/*
 * cascade.cpp - the exit processing of every level a jump to a target
 * element leaves, and the horizontal shift of a field's text.
 */
#include <algorithm>

#include "actions.h"
#include "cardjoin.h"
#include "entrycells.h"
#include "entryexit.h"
#include "fieldval.h"
#include "korv/executive/containerexit.h"
#include "korv/executive/gridservices.h"
#include "korv/executive/zoom.h"
#include "fieldpos.h"
#include "exitstep.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "maskref.h"
#include "navigate.h"

namespace {
// Runs the exits of the entered levels in a fixed order, field, grid row, group, grid and card,
// when the cursor is to go to a target element. The levels recorded for the screen are compared
// with those the target lies in, and the result of one level decides whether the next is
// processed. The record is read again between levels because exit processing can change it. The
// second part shifts a field's text sideways and, for the arrow keys, moves the cursor along with
// it.
enum : uint32_t { SF_DESIGN = 0x8000, SF_REPAINT = 0x400000 };
enum { FB1_WRAP = 0x40 };

SCREEN_REC *current() { return model().current_screen; }

/* The levels a target element would have entered. */
CURSOR_POS target_levels(FIELD_REC *t)
{
    // Without a target all levels stay zero, so whatever is entered differs from them and is left.
    CURSOR_POS p{};
    if (!t)
        return p;
    WIDGET_REC *w = t->widget;
    p.grid = grid_holding(w);
    p.grid_row = p.grid ? elem_occurrence(t) : 0;
    // Inside a grid the card is the one the grid lies on, not one looked up from the column's
    // widget.
    p.card = p.grid ? card_holding(p.grid) : card_of_widget(w);
    GROUP_MEMBER *m = widget_group_member(w);
    p.group = m ? m->group->group_no : 0;
    return p;
}

/* The cascade goes on after a level. */
bool goes_on(int result, SCREEN_REC *s, int validate, FIELD_REC *target)
{
    // A result other than 0 goes on only without validation and on the same screen, and a 1 then
    // still stops when there is a target. So -1 goes on with validate 0 and stops with validate 1.
    return result == 0 || (current() == s && !validate && !(result == 1 && target));
}
} // namespace

int group_exit_current(int context, int validate)
{
    SCREEN_REC *s = current();
    if (!s || !screen_entered(s).group)
        return 0;
    // Only a negative validation result keeps the group from being left; the exit step runs after
    // any other.
    if (validate) {
        int r = entered_group_validate();
        if (r < 0)
            return r;
    }
    return group_exit_step(context, 0);
}

int field_exit_cascade(int context, int validate, FIELD_REC *target)
{
    SCREEN_REC *s = current();
    if (!s)
        return 0;
    // With the design flag set the levels are just forgotten and no exit processing runs.
    if (s->flags & SF_DESIGN) {
        screen_entered_set(s, CURSOR_POS{});
        return 0;
    }
    // The screen is fetched again after suspending the zoom, and each return from here on must
    // resume it if it was suspended.
    bool suspended = zoom_suspend() != 0;
    s = current();
    CURSOR_POS entered = screen_entered(s);
    int result = 0;
    // Moving between elements of one wrapped widget leaves no level. Entered field numbers count
    // from 1, so field 3 is fields[2], and the range is tested before the lookup.
    if (target && (target->flags[1] & FB1_WRAP) && option_value(WW_COMPATIBLE) != 1 && entered.field &&
        entered.field <= s->field_count && s->fields[entered.field - 1]->widget == target->widget) {
        if (suspended)
            zoom_resume();
        return 0;
    }
    CURSOR_POS want = target_levels(target);
    result = field_exit_step(context, validate);
    if (goes_on(result, s, validate, target)) {
        entered = screen_entered(s);
        // Going from row 2 to row 3 of one grid leaves the row but not the grid. The grid is
        // compared too, as row 2 of another grid has the same number.
        if (entered.grid_row && (entered.grid_row != want.grid_row || entered.grid != want.grid)) {
            result = grid_row_exit_run(context);
            if (result >= 0 && current() == s) {
                // The record is read afresh so that changes made by the row exit survive, and only
                // the row is cleared.
                CURSOR_POS now = screen_entered(s);
                now.grid_row = 0;
                screen_entered_set(s, now);
            }
        }
    }
    if (goes_on(result, s, validate, target) && screen_entered(s).group != want.group)
        result = group_exit_current(context, validate);
    if (goes_on(result, s, validate, target) && screen_entered(s).grid && screen_entered(s).grid != want.grid) {
        result = grid_exit_run(context, validate);
        if (result >= 0 && current() == s) {
            CURSOR_POS now = screen_entered(s);
            now.grid = nullptr;
            screen_entered_set(s, now);
        }
    }
    if (goes_on(result, s, validate, target) && screen_entered(s).card && screen_entered(s).card != want.card) {
        // The answer of the leave call is not used; what counts is whether the screen is still the
        // same, and -2 reports that it is not.
        card_path_leave(want.card);
        result = current() == s ? 0 : -2;
    }
    if (suspended)
        zoom_resume();
    return result;
}

/* No target: every entered level is left; data entry enters them again
   at the field the shrink goes back to. */
void field_exit_to_container() { field_exit_cascade(K_OTHER, field_exit_validate(), nullptr); }

bool field_exit_validate() { return option_value(IN_VALID) == 0; }

int field_shift(FIELD_REC *e, int key)
{
    if (!e)
        return 0;
    WIDGET_REC *w = e->widget;
    SHIFT_INFO *sh = widget_shift(w);
    if (!sh || !sh->increment)
        return 0;
    // The text can shift until its end reaches the field's edge: 30 characters in a field of 10
    // give 20, so an increment of 8 goes 0, 8, 16, 20.
    int most = std::max(sh->full_length - w->elem_length, 0);
    int offset = sh->offset;
    if (key == LSHF || key == RARR)
        offset = std::min(offset + sh->increment, most);
    else if (key == RSHF || key == LARR)
        offset = std::max(offset - sh->increment, 0);
    int delta = offset - sh->offset;
    if (!delta)
        return 0;
    SCREEN_REC *saved = current();
    // sm_oshift takes a field number of the current screen, so the widget's own screen is made
    // current for the call and the former one put back.
    model().current_screen = w->h.owner;
    sm_oshift(e->field_no, delta);
    model().current_screen = saved;
    if (key == LSHF || key == RSHF)
        return 1;
    if (!(occurrence_protection(e->field_no, element_occurrence(e)) & EPROTECT)) {
        int step = key == RARR ? 1 : -1;
        // Taking off delta keeps the cursor on its character, and step goes on to the neighbour. A
        // right arrow in column 9 that shifts the text by 8 gives 9 - 8 + 1 = 2.
        int column = std::clamp(w->cursor_offset - delta + step, 0, w->elem_length - 1);
        while (column + step >= 0 && column + step < w->elem_length &&
               field_position_is_data(e, column + sh->offset) != 0)
            column += step;
        w->cursor_offset = static_cast<uint16_t>(column);
        if (w->h.owner)
            w->h.owner->flags |= SF_REPAINT;
    }
    return 1;
}

int field_shift_current(int key) { return field_shift(cursor_element(), key); }
