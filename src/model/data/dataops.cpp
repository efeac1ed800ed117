/*
 * dataops.cpp - questions every kind of data reference answers: how many
 * occurrences it can have and how many hold data; and the edit list behind
 * a reference.
 */
#include <cstring>

#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/objects.h"
#include "refinternal.h"

// Gives 0 for a null reference and -1 for a kind that has no notion of a maximum, so callers must
// check for a negative result before looping.
int dataref_max_occurs(const DATA_REF *ref)
{
    if (!ref)
        return 0;
    // The kind field may also carry the DR_LDB flag, so the switch works on the base kind.
    switch (dataref_base_kind(ref)) {
    case DR_ELEMENT:
    case DR_SHOWN:
    case DR_OFFSCREEN: return widget_max_occurrences(dataref_element(ref)->widget);
    case DR_GROUP: {
        auto *g = static_cast<const GROUP_REC *>(ref->object);
        return (g->group_flags & GP_SINGLE) ? 1 : g->total_occurrences;
    }
    case DR_VARIABLE: return static_cast<const VAR_DESC *>(ref->object)->count;
    case DR_CONSTANT: return 1;
    case DR_PROPERTY: {
        auto max = data_cells().prop_max_items;
        // For a property, object is not a pointer: dataref_from_parsed_core stores the property
        // number in it, and it is turned back here.
        int prop = static_cast<int>(reinterpret_cast<intptr_t>(ref->object));
        return max ? max(ref->object_id, prop) : 1;
    }
    default: return -1;
    }
}

/* Occurrences with data of a widget without scrolling storage: the highest
   element that is not null and has content for its character kind. */
static int element_widget_num_occurs(WIDGET_REC *w)
{
    // Counting down makes gaps count: with elements 1 and 3 of 5 filled the answer is 3.
    for (int k = w->elem_count; k >= 1; --k) {
        DATA_REF ref{};
        if (!dataref_fill_element(&ref, &w->elements[k - 1], k, DR_READ))
            continue;
        const char *null_text = dataref_null_text(&ref);
        // A null field can still show its null text, which would pass for content, so null is
        // tested before the text is looked at.
        bool empty = null_text && dataref_is_null(&ref) == 1;
        if (!empty) {
            char text[256];
            int n = dataref_copy_text(text, &ref);
            empty = !field_kind_has_content(ref.field_flags, text, n);
        }
        // The element's text may be owned by the record, so it is released on both outcomes. Mode
        // 0 leaves the record on the stack alone.
        dataref_release(&ref, 0);
        if (!empty)
            return k;
    }
    return 0;
}

// Gives -1 when the count cannot be told, including for a null reference, where dataref_max_occurs
// gives 0. reference_value relies on the negative result to fall back to the reference's own text.
int dataref_num_occurs(const DATA_REF *ref)
{
    if (!ref)
        return -1;
    DataCells &c = data_cells();
    switch (dataref_base_kind(ref)) {
    case DR_ELEMENT:
    case DR_SHOWN:
    case DR_OFFSCREEN: {
        WIDGET_REC *w = dataref_element(ref)->widget;
        if (!w->array_info)
            return element_widget_num_occurs(w);
        return array_count(widget_array(w));
    }
    case DR_GROUP: {
        if (!c.group_ref_value)
            return -1;
        auto *g = static_cast<GROUP_REC *>(ref->object);
        int n = 0;
        // Groups are counted from the front and stop at the first blank value, because that ends
        // the selections: values in 1 and 2 and a blank 3 give 2. A separate record is filled so
        // the caller's reference keeps its position.
        for (int k = 1; k <= dataref_max_occurs(ref); ++k) {
            DATA_REF r{};
            r.kind = DR_GROUP;
            r.object = g;
            r.length = ref->length;
            if (!c.group_ref_value(&r, k))
                break;
            bool blank = !r.text || text_trim_copy(nullptr, r.text, r.length, 1, 1) == 0;
            dataref_release(&r, 0);
            if (blank)
                break;
            n = k;
        }
        return n;
    }
    case DR_VARIABLE: {
        /* The last occurrence whose first byte is not NUL. */
        auto *d = static_cast<const VAR_DESC *>(ref->object);
        // Occurrences lie one after another, elem_length bytes apart: with length 10, occurrence 3
        // starts at byte 20. Empty occurrences before the last filled one are included.
        for (int k = d->count; k >= 1; --k)
            if (d->data[static_cast<size_t>(d->elem_length) * (k - 1)])
                return k;
        return 0;
    }
    case DR_CONSTANT: return ref->text && *ref->text ? 1 : 0;
    case DR_PROPERTY: {
        int prop = static_cast<int>(reinterpret_cast<intptr_t>(ref->object));
        return c.prop_num_items ? c.prop_num_items(ref->object_id, prop) : -1;
    }
    default: return -1;
    }
}

// For a field this is the number of elements in its widget, not the occurrences that scrolling can
// reach. Other kinds have no elements and give their maximum; a null reference gives 0.
int dataref_elem_span(const DATA_REF *ref)
{
    if (FIELD_REC *e = ref ? dataref_element(ref) : nullptr)
        return e->widget->elem_count;
    return dataref_max_occurs(ref);
}

// The edits belong to the widget, so references to different elements of one widget reach the same
// list. Variables, constants and properties have none and give null.
EXT_BLOCK **dataref_edit_chain(DATA_REF *ref)
{
    if (!ref)
        return nullptr;
    if (FIELD_REC *e = dataref_element(ref))
        return obj_ext_chain(e->widget);
    if (dataref_base_kind(ref) == DR_GROUP && ref->object)
        return obj_ext_chain(ref->object);
    return nullptr;
}

unsigned char *dataref_edit_find(DATA_REF *ref, int type)
{
    EXT_BLOCK **chain = dataref_edit_chain(ref);
    return chain ? edit_find(chain, type) : nullptr;
}
