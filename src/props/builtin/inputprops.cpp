/*
 * inputprops.cpp - how a text widget converts and limits its input: case
 * conversion and the minimum and maximum value texts.
 */
#include <cstring>

#include "builtin.h"
#include "korv/model/edits.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"

namespace {
enum : uint8_t { FB1_UPPER = 0x02, FB1_LOWER = 0x04, FB1_WRAP = 0x40 };
enum { PV_MIXED = 0, PV_UPPER = 1, PV_LOWER = 2 };
constexpr size_t LIMIT_TEXT_MAX = 252;

WIDGET_REC *widget_of(PROP_REQUEST *r) { return static_cast<WIDGET_REC *>(r->object); }
bool wrapped(const WIDGET_REC *w) { return w->elem_count > 0 && (w->elements[0].flags[1] & FB1_WRAP); }

/* The element an item addresses: the first for item 0, an element number
 * with PROP_F_ELEMENT, else the element showing the occurrence. */
FIELD_REC *element_of(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    if (w->elem_count < 1)
        return nullptr;
    if (r->item == 0)
        return &w->elements[0];
    int index;
    if (r->flags & PROP_F_ELEMENT) {
        index = r->item - 1;
    } else {
        if (wrapped(w))
            return nullptr;
        index = occurrence_to_elem_index(w, r->item);
    }
    return index >= 0 && index < w->elem_count ? &w->elements[index] : nullptr;
}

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
    FIELD_REC *e = element_of(r);
    if (!e)
        return PR_E_ITEM;
    r->type = PROP_T_INT;
    r->int_value = (e->flags[1] & FB1_UPPER) ? int{PV_UPPER} : (e->flags[1] & FB1_LOWER) ? int{PV_LOWER} : int{PV_MIXED};
    return 0;
}

int32_t prop_convert_case_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    if (r->item == 0) {
        for (int i = 0; i < w->elem_count; ++i)
            case_put(&w->elements[i], r->int_value);
        return 0;
    }
    FIELD_REC *e = element_of(r);
    if (!e)
        return PR_E_ITEM;
    case_put(e, r->int_value);
    return 0;
}

int32_t prop_limit_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    if (wrapped(w))
        return PR_E_PROP;
    const char *text = r->text_value ? r->text_value : "";
    if (std::strlen(text) > LIMIT_TEXT_MAX)
        return PR_E_ERROR;
    /* the other limit of the pair is a separate edit and stays */
    return edit_put_text(obj_ext_chain(w), prop_row_arg(r), *text ? text : nullptr) ? PR_E_MALLOC : 0;
}
