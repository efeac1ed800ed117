/*
 * shift.cpp - horizontal shifting of a widget whose elements hold more
 * text than they show.
 */
#include "arraystate.h"
#include "korv/wsrequests.h"
#include "korv/model.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"

// Returns the change actually made, with its sign, or 0 if nothing moved. With full length 30 and
// 10 shown, the offset stays within 0 to 20: from 15, an amount of 8 stops at 20 and returns 5.
extern "C" int sm_oshift(int field_number, int amount)
{
    SCREEN_REC *s = model().current_screen;
    WIDGET_REC *w = screen_widget_of(s, field_number);
    SHIFT_INFO *sh = widget_shift(w);
    if (!sh || sh->increment == 0)
        return 0;
    int top = sh->full_length - w->elem_length;
    if (top < 0)
        top = 0;
    // The sum is 64-bit so that a huge amount cannot overflow before it is limited.
    int64_t wanted = static_cast<int64_t>(sh->offset) + amount;
    int fresh = static_cast<int>(wanted < 0 ? 0 : wanted > top ? top : wanted);
    int old = sh->offset;
    if (fresh == old)
        return 0;
    // Stored before the indicator update, which is handed only the widget.
    sh->offset = static_cast<uint16_t>(fresh);
    ws_elem_notice(WSR_SHIFT_OFFSET, 0, s->fields[field_number - 1], fresh);
    widget_shift_indicator_update(w);
    return fresh - old;
}

extern "C" int sm_n_oshift(const char *name, int amount) { return sm_oshift(sm_e_fldno(name, 0), amount); }

extern "C" int sm_t_shift(int field_number)
{
    SHIFT_INFO *sh = widget_shift(screen_widget_of(model().current_screen, field_number));
    return sh && sh->increment != 0 ? 1 : 0;
}
