/*
 * inputprops.cpp - how a text widget converts and limits its input: case
 * conversion and the minimum and maximum value texts.
 */
#include <cstring>

#include "builtin.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "widgetuse.h"

namespace {
enum : uint8_t { FB1_UPPER = 0x02, FB1_LOWER = 0x04 };
enum { PV_MIXED = 0, PV_UPPER = 1, PV_LOWER = 2 };
constexpr size_t LIMIT_TEXT_MAX = 252;

void case_put(FIELD_REC *e, int value)
{
    e->flags[1] &= static_cast<uint8_t>(~(FB1_UPPER | FB1_LOWER));
    if (value == PV_UPPER)
        e->flags[1] |= FB1_UPPER;
    else if (value == PV_LOWER)
        e->flags[1] |= FB1_LOWER;
}
} // namespace

int32_t prop_convert_case_get(PROP_REQUEST *r)
{
    FIELD_REC *e = request_element(r);
    if (!e)
        return PR_E_ITEM;
    r->type = PROP_T_INT;
    r->int_value = (e->flags[1] & FB1_UPPER) ? int{PV_UPPER} : (e->flags[1] & FB1_LOWER) ? int{PV_LOWER} : int{PV_MIXED};
    return 0;
}

int32_t prop_convert_case_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    if (r->item == 0) {
        for (int i = 0; i < w->elem_count; ++i)
            case_put(&w->elements[i], r->int_value);
        return 0;
    }
    FIELD_REC *e = request_element(r);
    if (!e)
        return PR_E_ITEM;
    case_put(e, r->int_value);
    return 0;
}

int32_t prop_limit_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    if (widget_wrapped(w))
        return PR_E_PROP;
    const char *text = r->text_value ? r->text_value : "";
    if (std::strlen(text) > LIMIT_TEXT_MAX)
        return PR_E_ERROR;
    /* the other limit of the pair is a separate edit and stays */
    return edit_put_text(obj_ext_chain(w), prop_row_arg(r), *text ? text : nullptr) ? PR_E_MALLOC : 0;
}
