/*
 * answers.h - what every handler puts into a request's answer, and the
 * window-system hook the handlers tell (nothing happens without one).
 */
#ifndef KORV_PROPS_ANSWERS_H
#define KORV_PROPS_ANSWERS_H

#include "korv/foundation/fcells.h"
#include "korv/props.h"

inline int32_t prop_answer(PROP_REQUEST *r, int32_t value, int type = PROP_T_INT)
{
    r->type = type;
    r->int_value = value;
    return 0;
}

inline int32_t prop_answer_text(PROP_REQUEST *r, const char *text)
{
    r->type = PROP_T_TEXT;
    r->text_value = text ? text : "";
    return 0;
}

inline int prop_ws(int request, int value, void *data)
{
    ws_hook_fn hook = foundation_cells().ws_hook;
    return hook ? hook(request, value, data) : 0;
}

#endif
