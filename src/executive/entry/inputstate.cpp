/*
 * inputstate.cpp - the data-entry loop's state record, the entered levels
 * of a screen and small readers of the cursor element.
 */
#include "inputstate.h"

#include "korv/bitop.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"

namespace {
/* Slots of the entered levels beside the entered field number. */
enum { ENT_GROUP = 0, ENT_OCCURRENCE = 1, ENT_GRID = 2, ENT_GRID_ROW = 3, ENT_CARD = 4 };

WIDGET_REC *widget_by_fldno(SCREEN_REC *s, int f) { return f > 0 ? screen_widget_of(s, f) : nullptr; }
int fldno_of(WIDGET_REC *w) { return w ? widget_fldno(w) : 0; }
/* A grid is a box, which has no field number: its place in the box list,
   from 1. */
BOX_REC *box_by_number(SCREEN_REC *s, int n)
{
    BOX_REC *b = n > 0 ? s->boxes : nullptr;
    while (b && --n > 0)
        b = b->next;
    return b;
}
int number_of(SCREEN_REC *s, const BOX_REC *box)
{
    int n = 1;
    for (BOX_REC *b = box ? s->boxes : nullptr; b; b = b->next, ++n)
        if (b == box)
            return n;
    return 0;
}
} // namespace

INPUT_STATE &input_state()
{
    static INPUT_STATE state;
    return state;
}

void input_state_reset() { input_state() = INPUT_STATE{}; }

CURSOR_POS screen_entered(SCREEN_REC *s)
{
    CURSOR_POS p{};
    if (!s)
        return p;
    p.field = s->cur_field_no;
    p.occurrence = s->entry_record[ENT_OCCURRENCE];
    p.group = s->entry_record[ENT_GROUP];
    p.grid = box_by_number(s, s->entry_record[ENT_GRID]);
    p.grid_row = s->entry_record[ENT_GRID_ROW];
    p.card = widget_by_fldno(s, s->entry_record[ENT_CARD]);
    return p;
}

void screen_entered_set(SCREEN_REC *s, const CURSOR_POS &p)
{
    if (!s)
        return;
    s->cur_field_no = p.field;
    s->entry_record[ENT_OCCURRENCE] = p.occurrence;
    s->entry_record[ENT_GROUP] = p.group;
    s->entry_record[ENT_GRID] = number_of(s, p.grid);
    s->entry_record[ENT_GRID_ROW] = p.grid_row;
    s->entry_record[ENT_CARD] = fldno_of(p.card);
}

FIELD_REC *cursor_element()
{
    SCREEN_REC *s = model().current_screen;
    return s && s->cur_field && s->cur_field->widget ? s->cur_field : nullptr;
}

int element_occurrence(const FIELD_REC *e) { return e && e->widget ? elem_occurrence(e) : 0; }

int occurrence_protection(int field, int occurrence)
{
    static const struct {
        int bit, mask;
    } bits[] = {{N_EPROTECT, EPROTECT}, {N_TPROTECT, TPROTECT}, {N_CPROTECT, CPROTECT}, {N_VPROTECT, VPROTECT}};
    int answer = 0;
    for (const auto &b : bits)
        if (sm_o_bitop(field, occurrence, BIT_TST, b.bit) == 1)
            answer |= b.mask;
    return answer;
}
