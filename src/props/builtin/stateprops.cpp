/*
 * stateprops.cpp - whether a widget or group widget is hidden, and whether
 * an occurrence of a selection widget is selected.
 */
#include "builtin.h"
#include "korv/bitop.h"
#include "korv/executive/fieldforms.h"
#include "korv/model/groups.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "widgetuse.h"

namespace {
enum { STATE_SHOWN = 0, STATE_SECOND = 2, STATE_READ = -1 };

/* The occurrence a request names: an element item stands for the
 * occurrence that element shows; 0 the one the first element shows. */
int occurrence_of(const PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    if (!(r->flags & PROP_F_ELEMENT))
        return r->item;
    if (r->item < 1 || r->item > w->elem_count)
        return -1;
    return elem_occurrence(&w->elements[r->item - 1]);
}
} // namespace

int32_t prop_hidden_get(PROP_REQUEST *r)
{
    r->type = PROP_T_INT;
    r->int_value = obj_hidden_state_set(request_widget(r), STATE_READ);
    return 0;
}

int32_t prop_hidden_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    if (r->int_value < STATE_SHOWN || r->int_value > STATE_SECOND)
        return PR_E_PROP_VAL;
    /* the second hidden state belongs to the designer */
    SCREEN_REC *s = w->h.owner;
    if (obj_hidden_state_set(w, STATE_READ) == STATE_SECOND && !(s && (s->flags & SF_DESIGN_MODE)))
        return PR_E_PROP_VAL;
    obj_hidden_state_set(w, r->int_value);
    return 0;
}

int32_t prop_box_hidden_get(PROP_REQUEST *r)
{
    r->type = PROP_T_INT;
    r->int_value = box_hidden_state_set(static_cast<BOX_REC *>(r->object), STATE_READ);
    return 0;
}

int32_t prop_box_hidden_set(PROP_REQUEST *r)
{
    auto *b = static_cast<BOX_REC *>(r->object);
    if (r->int_value < STATE_SHOWN || r->int_value > STATE_SECOND)
        return PR_E_PROP_VAL;
    SCREEN_REC *s = b->h.owner;
    if (box_hidden_state_set(b, STATE_READ) == STATE_SECOND && !(s && (s->flags & SF_DESIGN_MODE)))
        return PR_E_PROP_VAL;
    box_hidden_state_set(b, r->int_value);
    return 0;
}

int32_t prop_selected_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    int occurrence = occurrence_of(r);
    if (occurrence < 0 || w->elem_count < 1)
        return PR_E_ITEM;
    ScreenSwitch use(w);
    int state = select_state_get(widget_fldno(w), occurrence);
    if (state < 0)
        return PR_E_PROP;
    r->type = PROP_T_BOOL;
    r->int_value = state;
    return 0;
}

int32_t prop_selected_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    int occurrence = occurrence_of(r);
    ScreenSwitch use(w);
    int field = widget_fldno(w);
    if (occurrence == 0)
        occurrence = elem_occurrence(&w->elements[0]);
    if (r->int_value)
        return field_select_item(field, occurrence) < 0 ? PR_E_PROP_VAL : 0;
    /* exactly one item stays selected: it can only be replaced */
    if (field_selection_kind(w) == SEL_EXACTLY_ONE)
        return PR_E_PROP_VAL;
    return sm_o_bitop(field, occurrence, BIT_CLR, N_SELECTED) < 0 ? PR_E_ERROR : 0;
}
