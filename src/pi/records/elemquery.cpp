/*
 * elemquery.cpp - element queries answered from the screen model.
 */
#include "elemquery.h"

#include "korv/model/arrays.h"
#include "korv/model/screen.h"
#include "korv/model/wrap.h"
#include "pirecords.h"

namespace {
enum { SHIFT_BAR = 0x01, QUERY_LINES = 15 };
}

int sm_pi_element_attr_flag(PI_ELEMENT *element, int which)
{
    FIELD_REC *f = element ? element->field : nullptr;
    WIDGET_REC *w = f ? f->widget : nullptr;
    if (!w)
        return 0;
    if (which == PI_ELEM_SHIFT_BAR) {
        const SHIFT_INFO *sh = widget_shift(w);
        // The bar option is ignored once the widget has a word-wrap state, so a wrapped field
        // answers 0 even with SHIFT_BAR set.
        return sh && !widget_ww_state(w) && (sh->options & SHIFT_BAR) ? 1 : 0;
    }
    if (which == PI_ELEM_SCROLL_BAR) {
        const ARRAY_INFO *a = widget_array(w);
        return a && (a->flags & AF_VSCROLL_BAR) ? 1 : 0;
    }
    return 0;
}

// Despite the name no colour is read: the answer is 1 only when the query succeeds and reports a
// line count other than 0.
int sm_pi_element_color_of(PI_ELEMENT *element)
{
    int lines = 0;
    return element && sm_pi_widget_attr_query(QUERY_LINES, &lines, PI_OBJ_ELEMENT, element, 0) == 0 && lines != 0
               ? 1
               : 0;
}
