/*
 * wrapjoin.cpp - data entry hands the keys, typed characters and cursor
 * offsets of word-wrapped fields to the model's word-wrap engine, which
 * reaches back through its cells (filled at start-up) for cursor moves
 * and clearing.
 */
#include "actions.h"
#include "entrycells.h"
#include "inputstate.h"
#include "keyedit.h"
#include "korv/executive/execinstall.h"
#include "korv/executive.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/fieldacc.h"
#include "korv/model/wrap.h"
#include "korv/executive/modelservices.h"

int wordwrap_key(KEY_EVENT *ev, int protection) { return ww_key(&ev->key, protection); }

int wordwrap_char(KEY_EVENT *ev)
{
    int first = field_clear_pending(cursor_element());
    return ww_char_put(ev->key, first) < 0 ? KH_REFUSE : KH_HANDLED;
}

/* An offset of a wrapped element lands on its line's last text position at most. */
int wordwrap_locate(FIELD_REC *e, int offset)
{
    int column = ww_line_last_position(e, offset);
    if (column < 0)
        return -1;
    SHIFT_INFO *sh = widget_shift(e->widget);
    int shown = column - (sh ? sh->offset : 0);
    e->widget->cursor_offset = static_cast<uint16_t>(shown < 0 ? 0 : shown);
    return 0;
}

void wrap_clear_before_edit(FIELD_REC *e)
{
    if (field_clear_pending(e)) {
        sm_1clear_array(e->widget->elements[0].field_no);
        field_selection_clear();
    }
}

/* BACK away from the text's start goes to its first line. */
int wrap_back_tab(FIELD_REC *e)
{
    if (!field_start_pending(0))
        return KH_NOT_HANDLED;
    sm_o_gofield(e->widget->elements[0].field_no, 1);
    field_selection_clear();
    return KH_HANDLED;
}

void wrap_field_clear(FIELD_REC *) { curfield_clear_from(0); }
