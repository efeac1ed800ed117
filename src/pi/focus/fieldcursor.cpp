/*
 * fieldcursor.cpp - a field's shift and cursor column, its widget's first
 * element, and whether it wraps words.
 */
#include "fieldcursor.h"

#include "korv/model/arrays.h"
#include "korv/model/screen.h"
#include "korv/model/wrap.h"

FIELD_REC *pi_base_field(FIELD_REC *element)
{
    return element && element->widget && element->widget->elements ? &element->widget->elements[0] : nullptr;
}

int pi_field_wrapped(const FIELD_REC *element)
{
    return element && element->widget && widget_ww_state(element->widget) ? 1 : 0;
}

int sm_pi_field_shift_offset(FIELD_REC *element)
{
    if (!element || !element->widget)
        return 0;
    const SHIFT_INFO *shift = widget_shift(element->widget);
    return shift ? shift->offset : 0;
}

int sm_pi_field_cursor_column(FIELD_REC *element)
{
    return element && element->widget ? sm_pi_field_shift_offset(element) + element->widget->cursor_offset : 0;
}
