/*
 * wwbind.cpp - binding a word-wrapped array to its text store: the choice
 * of the store function, the state record, and the screen reader's pass
 * that gives every word-wrapped widget its array block.
 */
#include <cstring>

#include "arraystate.h"
#include "korv/emsg.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/installed.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/inquiry.h"
#include "korv/model/objects.h"
#include "refinternal.h"
#include "wwstate.h"

namespace {
// Gives each word-wrapped widget a text store and a WW_STATE that the array block finds through
// its scroll method and method handle. ww_fields_attach walks a screen's fields, makes the array
// block first and then has ww_attach choose and create the store, allocate the state and lay the
// text out. Afterwards widget_ww_state leads from a widget to its state, and ww_store_call carries
// requests to the chosen store. State and array block point at each other, so ww_array_moved must
// run when the block is replaced.
enum { ALTWW_CPROG = 89, SLOT_DEFAULT_WRAP = 106 };

text_store_fn list_store(const char *name)
{
    int count = 0;
    FNC_ENTRY *rows = install_list(LIST_PROTO, &count);
    size_t len = std::strlen(name);
    for (int i = 0; rows && i < count; ++i) {
        const char *row = rows[i].name;
        // A row may be a bare name or a prototype: "wrap" matches "wrap" and "wrap(i,s)" but not
        // "wrapper". The equal prefix guarantees that row[len] can be read.
        if (row && std::strncmp(row, name, len) == 0 && (row[len] == 0 || row[len] == '('))
            return reinterpret_cast<text_store_fn>(rows[i].func);
    }
    return nullptr;
}

/* Installed functions first, unless functions are suppressed meanwhile. */
text_store_fn store_choose(WIDGET_REC *w)
{
    if (sm_inquire(I_INXFORM) == 0) {
        edit_item *item = edit_find(&w->h.extensions, ALTWW_CPROG);
        // The name begins two elements into the item, so an item with a first element below 3 is
        // passed over and the default slot is tried.
        if (item && item[0] >= 3)
            if (text_store_fn f = list_store(reinterpret_cast<const char *>(item + 2)))
                return f;
        const FNC_ENTRY *row = install_slot(SLOT_DEFAULT_WRAP);
        if (row && row->func)
            return reinterpret_cast<text_store_fn>(row->func);
    }
    return ww_text_store_method;
}

// Clears the bit on every element, not just the first, so that no part of the widget is still
// taken for wrapped.
void wrap_bit_drop(WIDGET_REC *w)
{
    for (int k = 0; k < w->elem_count; ++k)
        w->elements[k].flags[1] &= static_cast<uint8_t>(~FB1_WRAP);
}
} // namespace

WrapState &wrap_state()
{
    static WrapState state;
    return state;
}

WrapCells &wrap_cells() { return wrap_state().cells; }

void wrap_state_reset() { wrap_state() = WrapState{}; }

int ww_width(const WW_STATE *state)
{
    int w = array_data_length(state->info);
    return w > WW_WIDTH_MAX ? WW_WIDTH_MAX : w;
}

FIELD_REC *ww_first_element(const WW_STATE *state) { return &state->info->widget->elements[0]; }

int ww_store_call(WW_STATE *state, int operation, char *buffer, int count, int position)
{
    // The request carries values both ways: the store may change count, and that is the result on
    // success. A nonzero return from the store becomes -1.
    TEXT_STORE_REQ r{state->store_handle, buffer, count, position};
    if (state->store(operation, &r) != 0)
        return -1;
    return r.count;
}

int ww_store_read(WW_STATE *state, char *buffer, int count, int position)
{
    // Failure reads as no text, so callers can use the result as a length without testing for a
    // negative.
    int n = ww_store_call(state, TS_READ, buffer, count, position);
    return n < 0 ? 0 : n;
}

int ww_text_length(WW_STATE *state)
{
    int n = ww_store_call(state, TS_LENGTH, nullptr, 0, 0);
    return n < 0 ? 0 : n;
}

WW_STATE *widget_ww_state(const WIDGET_REC *w)
{
    // The scroll method is the type tag of method_handle: only when it is ww_scroll_method may the
    // handle be cast to WW_STATE.
    ARRAY_INFO *info = widget_array(w);
    if (!info || info->scroll_method != ww_scroll_method)
        return nullptr;
    return static_cast<WW_STATE *>(info->method_handle);
}

void ww_array_moved(ARRAY_INFO *info)
{
    if (info && info->scroll_method == ww_scroll_method)
        static_cast<WW_STATE *>(info->method_handle)->info = info;
}

int ww_attach(ARRAY_INFO *info)
{
    WIDGET_REC *w = info->widget;
    text_store_fn store = store_choose(w);
    int width = array_data_length(info);
    // The store is told the capped width and the array's maximum; its handle comes back in the
    // same request, which is why the failure path below frees the store with r.
    TEXT_STORE_REQ r{nullptr, nullptr, width > WW_WIDTH_MAX ? WW_WIDTH_MAX : width, info->maximum};
    if (store(TS_CREATE, &r) != 0)
        return -1;
    auto *state = static_cast<WW_STATE *>(sm_fmalloc(sizeof(WW_STATE)));
    if (!state) {
        store(TS_FREE, &r);
        return -1;
    }
    *state = WW_STATE{store, r.handle, 0, nullptr, 0, info};
    // The block is changed only once nothing can fail any more, so after -1 it holds no pointer to
    // a state and the caller can free it.
    info->scroll_method = ww_scroll_method;
    info->method_handle = state;
    array_held_set(info, w->elem_count);
    ww_relayout(state);
    return 0;
}

void ww_fields_attach(SCREEN_REC *s)
{
    for (int f = 0; s && f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        WIDGET_REC *w = e ? e->widget : nullptr;
        // Only a widget's first element gets through, so a five-element widget is attached once;
        // one that already has an array block is left as it is.
        if (!w || e != &w->elements[0] || !element_wrap(e) || w->array_info)
            continue;
        ARRAY_INFO *info = array_info_attach(w, w->elem_count, 0, 0);
        if (!info) {
            sm_fqui_msg(SM_MALLOC, nullptr);
            wrap_bit_drop(w);
            continue;
        }
        if (ww_attach(info) < 0) {
            /* a wrapped widget without its engine would lose what is typed */
            array_info_free(info);
            wrap_bit_drop(w);
        }
    }
}

int fio_tab_width(int n)
{
    int &width = wrap_state().tab_width;
    // width refers to the shared setting, so the old value is copied before the write. Zero or a
    // negative n only asks for the current width.
    int previous = width;
    if (n > 0)
        width = n;
    return previous;
}
