/*
 * widgetcopy.cpp - widgets copied onto a screen at run time, with their
 * edits, shift and array blocks, group and table-view membership,
 * synchronised group, values and occurrence texts; and widgets taken away.
 */
#include <cstring>

#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/smmem.h"
#include "korv/model/arrays.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/fieldset.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/runtime.h"
#include "korv/model/syncgroups.h"
#include "korv/model/watchers.h"
#include "korv/model/build.h"

namespace {
void ws_tell(int request, void *object)
{
    if (ws_hook_fn hook = foundation_cells().ws_hook)
        hook(request, 0, object);
}

// Repaints each element's span by itself, not the space between elements. Skipped when a ws_hook
// is installed.
void widget_area_repaint(WIDGET_REC *w)
{
    SCREEN_REC *s = w->h.owner;
    if (!s || foundation_cells().ws_hook || !model().cells.inval_span)
        return;
    for (int i = 0; i < w->elem_count; ++i) {
        const FIELD_REC &e = w->elements[i];
        model().cells.inval_span(s, e.row, e.column, e.column + w->elem_length - 1);
    }
}

/* A widget shaped like source: elements at source's places, blank texts of
   the data length, the source's flag bytes and attributes, shift block and
   widget option. */
WIDGET_REC *clone_build(SCREEN_REC *s, WIDGET_REC *src)
{
    auto *w = static_cast<WIDGET_REC *>(screen_obj_alloc(OBJ_WIDGET, s));
    if (!w)
        return nullptr;
    size_t n = src->elem_count;
    w->elements = static_cast<FIELD_REC *>(sm_fmalloc(sizeof(FIELD_REC) * n));
    if (!w->elements) {
        sm_ffree(w);
        return nullptr;
    }
    // Zeroed so that elements not yet reached have null texts if building stops halfway.
    std::memset(static_cast<void *>(w->elements), 0, sizeof(FIELD_REC) * n);
    // Just the hidden bits are taken over from ext_bits; the blocks copied below are attached one
    // by one.
    w->ext_bits = static_cast<uint16_t>(src->ext_bits & (HIDDEN | HIDDEN_SECOND));
    w->elem_length = src->elem_length;
    w->widget_type = src->widget_type;
    w->widget_flags = widget_build_flags();
    // Starts at 0 and rises as each text is allocated, so a failing build passes widget_free_core
    // a count of finished elements.
    w->elem_count = 0;
    if (EXT_BLOCK *sb = (src->ext_bits & 1) ? ext_block_find(src->h.extensions, EXT_SHIFT) : nullptr) {
        const SHIFT_INFO *from = ext_data<SHIFT_INFO>(sb);
        EXT_BLOCK *b = ext_block_new(EXT_SHIFT, EXT_HEAD + sizeof(SHIFT_INFO));
        if (!b) {
            widget_free_core(w);
            return nullptr;
        }
        SHIFT_INFO *to = ext_data<SHIFT_INFO>(b);
        to->full_length = from->full_length;
        to->increment = from->increment;
        to->options = from->options;
        // A right-justified field starts shifted to its end: full length 30 shown in 10 columns
        // gives offset 20. Otherwise the source's current offset is not copied.
        if (src->elements[0].flags[2] & FB2_RTJUST)
            to->offset = static_cast<uint16_t>(from->full_length - src->elem_length);
        ext_block_attach(w, b);
    }
    if (EXT_BLOCK *ob = ext_block_find(src->h.extensions, EXT_WIDGET_OPTION)) {
        EXT_BLOCK *b = ext_block_new(EXT_WIDGET_OPTION, EXT_HEAD + sizeof(WIDGET_OPTION));
        if (!b) {
            widget_free_core(w);
            return nullptr;
        }
        *ext_data<WIDGET_OPTION>(b) = *ext_data<WIDGET_OPTION>(ob);
        ext_block_attach(w, b);
    }
    size_t data_length = static_cast<size_t>(widget_data_length(src));
    // Spacing is taken from the first two elements and applied to all: rows 3 and 5 give a step of
    // 2, so the fourth element lands on row 9.
    int line_step = n > 1 ? src->elements[1].row - src->elements[0].row : 0;
    int column_step = n > 1 ? src->elements[1].column - src->elements[0].column : 0;
    const FIELD_REC &t = src->elements[0];
    for (size_t i = 0; i < n; ++i) {
        FIELD_REC &e = w->elements[i];
        e.row = static_cast<uint8_t>(t.row + static_cast<int>(i) * line_step);
        e.column = static_cast<uint8_t>(t.column + static_cast<int>(i) * column_step);
        e.base_attribute = e.attribute = t.attribute;
        // Flags, like the attribute, come from the source's first element for every element of the
        // copy.
        std::memcpy(e.flags, t.flags, 4);
        e.widget = w;
        e.text = static_cast<char *>(sm_fmalloc(data_length + 1));
        if (!e.text) {
            widget_free_core(w);
            return nullptr;
        }
        w->elem_count = static_cast<uint8_t>(i + 1);
        // Blank for now; widget_values_copy brings the values once the widget is on the screen.
        std::memset(e.text, ' ', data_length);
        e.text[data_length] = 0;
    }
    return w;
}

/* Links the copy into the group and table view of source's names, gives it
   the array block and synchronised group; -1 when any of it fails. */
int clone_links(SCREEN_REC *s, WIDGET_REC *w, WIDGET_REC *src)
{
    // The copy joins a group belonging to the target screen, which group_add gives for the
    // source's group, as the source may be on another screen.
    if (GROUP_MEMBER *m = widget_group_member(src); m && m->group) {
        GROUP_REC *g = group_add(s, m->group);
        EXT_BLOCK *b = g ? ext_block_new(EXT_GROUP_MEMBER, EXT_HEAD + sizeof(GROUP_MEMBER)) : nullptr;
        if (!b)
            return -1;
        ext_data<GROUP_MEMBER>(b)->group = g;
        ext_block_attach(w, b);
    }
    if (EXT_BLOCK *tb = ext_block_find(src->h.extensions, EXT_TVIEW)) {
        TVIEW_REC *t = tview_get_or_make(s, ext_data<TVIEW_MEMBER>(tb)->tview);
        EXT_BLOCK *b = t ? ext_block_new(EXT_TVIEW, EXT_HEAD + sizeof(TVIEW_MEMBER)) : nullptr;
        if (!b)
            return -1;
        ext_data<TVIEW_MEMBER>(b)->tview = t;
        // Put at the head of the chain, not in field order. clone_unlink_tview relies on this
        // place when a later step fails.
        ext_data<TVIEW_MEMBER>(b)->next_member = t->first_member;
        ext_block_attach(w, b);
        t->first_member = w;
    }
    if (ARRAY_INFO *from = widget_array(src)) {
        ARRAY_INFO *info = array_info_attach(w, from->maximum, from->flags, from->scroll_increment);
        if (!info || array_scroll_init(info) != 0)
            return -1;
        if (from->sync_group) {
            // A synchronised group of that name on the target screen is joined if there is one;
            // otherwise the source's group is copied there first.
            SYNC_REC *g = sync_group_find(obj_name(from->sync_group), s);
            if (!g)
                g = sync_group_copy(s, from->sync_group);
            if (!g || sync_group_add_array(g, w) < 0)
                return -1;
        }
    }
    return 0;
}

/* Takes the copy out of the table view it was put at the head of. */
void clone_unlink_tview(WIDGET_REC *w)
{
    // Without this the table view's first_member would point at a widget about to be freed. No
    // block means clone_links failed before reaching the table view, and there is nothing to undo.
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_TVIEW);
    if (!b)
        return;
    TVIEW_REC *t = ext_data<TVIEW_MEMBER>(b)->tview;
    if (t && t->first_member == w)
        t->first_member = ext_data<TVIEW_MEMBER>(b)->next_member;
}

int fields_append(SCREEN_REC *s, WIDGET_REC *w)
{
    size_t count = static_cast<size_t>(s->field_count) + w->elem_count;
    // The new table is complete before the old one is freed, so running out of memory leaves the
    // screen's fields unchanged.
    auto *table = static_cast<FIELD_REC **>(sm_fmalloc(sizeof(FIELD_REC *) * count));
    if (!table)
        return -1;
    if (s->field_count > 0)
        std::memcpy(table, s->fields, sizeof(FIELD_REC *) * static_cast<size_t>(s->field_count));
    for (int i = 0; i < w->elem_count; ++i) {
        table[s->field_count + i] = &w->elements[i];
        // Field numbers count from 1: three elements added to five fields become 6, 7 and 8.
        w->elements[i].field_no = s->field_count + i + 1;
    }
    sm_ffree(s->fields);
    s->fields = table;
    s->field_count = static_cast<int32_t>(count);
    return 0;
}

WIDGET_REC *clone_on(SCREEN_REC *s, WIDGET_REC *src)
{
    const char *name = obj_name(src);
    // Asked before the edits are copied, since they can bring the same name onto the screen.
    bool name_taken = name && screen_object_exists(name, s);
    WIDGET_REC *w = clone_build(s, src);
    if (!w)
        return nullptr;
    w->widget_type = src->widget_type;
    if (edit_item *items = edits_list_find(&src->h.extensions)) {
        if (edit_list_set(&w->h.extensions, items, edits_list_size(items)) != 0) {
            widget_free_core(w);
            return nullptr;
        }
    }
    if (name_taken)
        edit_put_item(&w->h.extensions, NAMED, -1, 0, nullptr, 0);
    // fields_append comes last of the steps that can fail, so undoing never has to take the copy
    // out of the field table.
    if (clone_links(s, w, src) != 0 || fields_append(s, w) != 0) {
        clone_unlink_tview(w);
        widget_free_core(w);
        return nullptr;
    }
    // The copy brought a new name, so the state of the screen's name index is set to -1, as
    // widget_free does when a named widget goes.
    if (!name_taken && name)
        s->name_index_state = -1;
    // Results of both copies are ignored: a value or property that cannot be copied does not undo
    // the clone.
    widget_values_copy(w, src);
    widget_occ_props_copy(w, src);
    // Called just for copies made within one screen.
    if (src->h.owner == s && model().cells.grid_copy_join)
        model().cells.grid_copy_join(w, src);
    // Sent last, when links, values and properties are in place.
    ws_tell(WSR_WIDGET_NEW, w);
    return w;
}
} // namespace

WIDGET_REC *widget_clone(SCREEN_REC *s, WIDGET_REC *src)
{
    if (!s || !src || !src->elements || src->elem_count < 1)
        return nullptr;
    // The target is the current screen while the copy is made, and the previous one is put back
    // whether or not it succeeds.
    SCREEN_REC *previous = screen_make_current(s);
    WIDGET_REC *w = clone_on(s, src);
    screen_make_current(previous);
    return w;
}

WIDGET_REC *widget_new(SCREEN_REC *s)
{
    /* the template lives only for the copy */
    FIELD_REC element{};
    // The template has no owner, so clone_on does not take it for a widget of s and grid_copy_join
    // is not called. With no edits or extensions either, the result is a bare widget of one
    // element and one column.
    WIDGET_REC templ{};
    char text[2] = " ";
    templ.h.obj_kind = OBJ_WIDGET;
    templ.elements = &element;
    templ.elem_count = 1;
    templ.elem_length = 1;
    element.attribute = element.base_attribute = 7;
    element.text = text;
    element.widget = &templ;
    // A null screen is turned away there and gives null.
    return widget_clone(s, &templ);
}

int widget_values_copy(WIDGET_REC *target, WIDGET_REC *source)
{
    DATA_REF from{}, to{};
    int copied = 0;
    if (dataref_first_element(&from, source, DR_READ) && dataref_first_element(&to, target, DR_WRITE)) {
        char text[256];
        // Occurrences count from 1 and stop at the first one that either side lacks or that cannot
        // be stored. A source of 5 copied to a target of 3 returns 3 if each store succeeds.
        for (int occurrence = 1;; ++occurrence) {
            if (!dataref_set_occurrence(&from, occurrence, DR_READ) || (from.ref_flags & RF_NO_DATA))
                break;
            if (!dataref_set_occurrence(&to, occurrence, DR_WRITE))
                break;
            dataref_copy_text(text, &from);
            if (dataref_store_one(&to, text) < 0)
                break;
            ++copied;
        }
    }
    // Both are released on every path, also when the first element of one was not found; they
    // start zeroed for that reason.
    dataref_release(&from, 0);
    dataref_release(&to, 0);
    return copied;
}

int widget_occ_props_copy(WIDGET_REC *target, WIDGET_REC *source)
{
    for (EXT_BLOCK *b = ext_block_find(source->h.extensions, EXT_OCC_PROPS); b;
         b = ext_block_find(b->next, EXT_OCC_PROPS)) {
        OCC_PROP_STORE *from = ext_data<OCC_PROP_STORE>(b);
        // A store with the same key on the target is reused, so its entries are overwritten from 1
        // up.
        OCC_PROP_STORE *to = ext_block_find_keyed(target, from->key);
        if (!to)
            to = occ_prop_store_new(target, from->key);
        if (!to)
            return -1;
        char text[OCC_PROP_TEXT_MAX + 6];
        int count = occ_prop_count(from);
        // A failing entry ends the copying of this store, and the next store is still tried. The
        // result is -1 just when a store cannot be made.
        for (int i = 1; i <= count; ++i)
            if (scroll_get_trimmed(from, i, text) < 0 || occ_prop_put(to, i, text) < 0)
                break;
    }
    return 0;
}

// Frees the widget but leaves the screen's field table alone, so its entries must be gone or
// replaced by then, as widget_destroy arranges.
void widget_free(WIDGET_REC *w)
{
    if (!w)
        return;
    ws_tell(WSR_WIDGET_REBUILD, w);
    SCREEN_REC *s = w->h.owner;
    // A named widget leaving the screen sets the name index state to -1, unless that state is 0.
    if (s && s->name_index_state != 0 && obj_name(w)) {
        s->name_index_state = -1;
        w->twin = nullptr;
        w->twin_generation = 0;
    }
    // Watchers run while the elements and extension blocks still exist.
    obj_release_links(w);
    // The current field must not go on pointing into elements that are about to be freed.
    for (int i = 0; s && i < w->elem_count; ++i)
        if (s->cur_field == &w->elements[i]) {
            s->cur_field = nullptr;
            s->cur_field_no = 0;
        }
    /* the table view's chain skips it */
    if (EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_TVIEW)) {
        TVIEW_MEMBER *m = ext_data<TVIEW_MEMBER>(b);
        if (TVIEW_REC *t = m->tview) {
            if (t->first_member == w) {
                t->first_member = m->next_member;
            } else {
                // Finds the member before this one and joins it to the one after: in A, B, C
                // freeing B makes A point to C. The block still has to exist for this, so it comes
                // before widget_free_core.
                for (WIDGET_REC *p = t->first_member; p; p = tview_next_member(p, t)) {
                    EXT_BLOCK *pb = ext_block_find(p->h.extensions, EXT_TVIEW);
                    if (pb && ext_data<TVIEW_MEMBER>(pb)->next_member == w) {
                        ext_data<TVIEW_MEMBER>(pb)->next_member = m->next_member;
                        break;
                    }
                }
            }
        }
    }
    if (hook_cells().report_writer_hook)
        hook_cells().report_writer_hook(RW_OP_FREED, 0, w);
    widget_free_core(w);
}

void widget_destroy(WIDGET_REC *w)
{
    if (!w)
        return;
    SCREEN_REC *s = w->h.owner;
    // Done while the elements' places are still known.
    widget_area_repaint(w);
    if (!s) {
        widget_free(w);
        return;
    }
    // The widget's elements are taken to have consecutive numbers, so first to last tells whether
    // a button is one of them.
    int first = widget_fldno(w), last = w->elements[w->elem_count - 1].field_no;
    if (s->default_button >= first && s->default_button <= last) {
        s->default_button = s->default_button_occ = 0;
        edit_put_item(&s->h.extensions, DEFAULT_BTTN, -1, 0, nullptr, 0);
    }
    if (s->cancel_button >= first && s->cancel_button <= last) {
        s->cancel_button = s->cancel_button_occ = 0;
        edit_put_item(&s->h.extensions, CANCEL_BTTN, -1, 0, nullptr, 0);
    }
    int remaining = 0;
    for (int i = 0; i < s->field_count; ++i)
        if (s->fields[i] && s->fields[i]->widget != w)
            ++remaining;
    FIELD_REC **table = nullptr;
    if (remaining > 0) {
        // With no fields left the table stays null and nothing is allocated.
        table = static_cast<FIELD_REC **>(sm_fmalloc(sizeof(FIELD_REC *) * static_cast<size_t>(remaining)));
        if (!table)
            return; /* the widget stays whole rather than half-removed */
        // Filled from the back, which keeps the field order: A, W, W, B gives B at 1, then A at 0.
        int k = remaining;
        for (int i = s->field_count - 1; i >= 0; --i)
            if (s->fields[i] && s->fields[i]->widget != w)
                table[--k] = s->fields[i];
    }
    /* a clock left running would fire for whatever field takes the number */
    if (auto stop = model().cells.field_timer_stop)
        for (int i = w->elem_count - 1; i >= 0; --i)
            if (w->elements[i].field_no > 0)
                stop(s, w->elements[i].field_no);
    // The table is swapped before the widget is freed, so s->fields does not point at freed
    // elements. The remaining fields keep their old numbers; screen_fields_renumber closes the
    // gaps.
    sm_ffree(s->fields);
    s->fields = table;
    s->field_count = remaining;
    widget_free(w);
}

// Returns the screen that was current, null included, so the caller can put it back with a second
// call.
SCREEN_REC *screen_make_current(SCREEN_REC *s)
{
    SCREEN_REC *previous = model().current_screen;
    model().current_screen = s;
    return previous;
}

void screen_fields_renumber(SCREEN_REC *s)
{
    // The old numbers are kept aside because they are compared with each field_no before it is
    // overwritten. With fields 1, 2, 5, 6 and current number 5, the new current number is 3.
    int cur = s->cur_field_no, def = s->default_button, can = s->cancel_button;
    s->cur_field_no = s->default_button = s->cancel_button = 0;
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *e = s->fields[i];
        if (cur && e->field_no == cur)
            s->cur_field_no = i + 1;
        // A button number is carried over if its field is still a push button; otherwise it stays
        // 0.
        if (def && e->field_no == def && e->widget->widget_type == WT_PUSH_BUTTON)
            s->default_button = i + 1;
        if (can && e->field_no == can && e->widget->widget_type == WT_PUSH_BUTTON)
            s->cancel_button = i + 1;
        e->field_no = i + 1;
    }
}

void screen_button_edits_store(SCREEN_REC *s)
{
    auto store = [s](int type, int32_t field, int32_t occurrence) {
        // A button number of 0 writes nothing, so an edit already there is not cleared here.
        if (!field)
            return;
        // Two 16-bit numbers, high byte first: field 300, occurrence 2 is stored as 1, 44, 0, 2.
        const unsigned char payload[4] = {static_cast<unsigned char>(field >> 8), static_cast<unsigned char>(field),
                                          static_cast<unsigned char>(occurrence >> 8),
                                          static_cast<unsigned char>(occurrence)};
        edit_put(&s->h.extensions, type, payload, sizeof payload);
    };
    store(DEFAULT_BTTN, s->default_button, s->default_button_occ);
    store(CANCEL_BTTN, s->cancel_button, s->cancel_button_occ);
}
