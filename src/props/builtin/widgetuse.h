/*
 * widgetuse.h - what the widget handlers share: the widget of a request,
 * its word-wrap state, the element an item addresses, and the widget's
 * screen made current for the model's calls by field number.
 */
#ifndef KORV_PROPS_WIDGETUSE_H
#define KORV_PROPS_WIDGETUSE_H

#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/props.h"
#include "screenswitch.h"

enum : uint8_t { FB0_FILTER = 0x0F, FB1_WORD_WRAP = 0x40, FB2_RIGHT_JUSTIFIED = 0x40 };

inline WIDGET_REC *request_widget(const PROP_REQUEST *r) { return static_cast<WIDGET_REC *>(r->object); }

inline bool widget_wrapped(const WIDGET_REC *w)
{
    return w->elem_count > 0 && (w->elements[0].flags[1] & FB1_WORD_WRAP);
}

/* The element an item addresses: the first for item 0, an element number
 * with PROP_F_ELEMENT, else the element showing the occurrence (none for a
 * word-wrapped widget or an occurrence not shown). */
inline FIELD_REC *request_element(const PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    if (w->elem_count < 1)
        return nullptr;
    if (r->item == 0)
        return &w->elements[0];
    int index;
    if (r->flags & PROP_F_ELEMENT) {
        index = r->item - 1;
    } else {
        if (widget_wrapped(w))
            return nullptr;
        index = occurrence_to_elem_index(w, r->item);
    }
    return index >= 0 && index < w->elem_count ? &w->elements[index] : nullptr;
}

#endif
