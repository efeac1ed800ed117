/*
 * elements.cpp - the number of onscreen elements of a widget changed: the
 * element array and the screen's field table rebuilt, the current field and
 * an array's window carried over.
 */
#include <cstring>

#include "arraystate.h"
#include "fsetint.h"
#include "korv/bitop.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/containers.h"
#include "korv/model/dataref.h"
#include "bits.h"
#include "korv/model/groups.h"
#include "korv/model/objects.h"
#include "korv/model/syncgroups.h"

namespace {
constexpr uint8_t GP_ZERO_OR_ONE_FLAG = 16;
/* Word of the executive's entry record that names the occurrence entered. */
enum { ENTRY_OCCURRENCE = 1 };
/* Second flag byte: a word-wrapped element. */
constexpr uint8_t FB1_WRAP_BIT = 0x40;
/* Flag bits an element carries per occurrence, cleared in new elements. */
constexpr uint8_t OCC_BITS_0 = 0x60, OCC_BITS_2 = 0x90, OCC_BITS_3 = 0x0F;

/* The current field of the screen while the widget is rebuilt. */
struct CurrentKept {
    int index = -1;        /* element index of the current field in the widget, -1 none */
    int32_t field_no = 0;  /* the screen's current field number */
    int32_t entry[5] = {}; /* the executive's entry record */
};

CurrentKept current_forget(SCREEN_REC *s, WIDGET_REC *w)
{
    CurrentKept kept;
    if (s->cur_field && s->cur_field->widget == w) {
        kept.index = static_cast<int>(s->cur_field - w->elements);
        kept.field_no = s->cur_field_no;
        std::memcpy(kept.entry, s->entry_record, sizeof kept.entry);
        s->cur_field = nullptr;
        s->cur_field_no = 0;
        std::memset(s->entry_record, 0, sizeof s->entry_record);
    }
    if (s->remembered_widget == w)
        s->remembered_widget = nullptr;
    return kept;
}

void current_restore(SCREEN_REC *s, WIDGET_REC *w, const CurrentKept &kept)
{
    if (kept.index < 0)
        return;
    int index = kept.index < w->elem_count ? kept.index : w->elem_count - 1;
    /* scrolled before the field is current, so the cursor is not moved along */
    if (kept.index >= w->elem_count && widget_array(w) && kept.entry[ENTRY_OCCURRENCE] > 0)
        array_scroll_to(&w->elements[index], kept.entry[ENTRY_OCCURRENCE]);
    s->cur_field = &w->elements[index];
    std::memcpy(s->entry_record, kept.entry, sizeof kept.entry);
    s->cur_field_no = s->cur_field->field_no;
    s->flags |= SF_CURSOR_UPDATE;
}

/* A field number kept across the table rebuild as widget and element. */
struct FieldPlace {
    WIDGET_REC *widget = nullptr;
    int index = 0;
};

FieldPlace place_of(SCREEN_REC *s, int number)
{
    if (number < 1 || number > s->field_count || !s->fields[number - 1])
        return {};
    FIELD_REC *e = s->fields[number - 1];
    return {e->widget, static_cast<int>(e - e->widget->elements)};
}

int number_of(const FieldPlace &p)
{
    return p.widget && p.index < p.widget->elem_count ? p.widget->elements[p.index].field_no : 0;
}

/* A group member without array information loses its selections beyond n;
   a group that must keep one selects n instead. */
void selections_trim(WIDGET_REC *w, int n)
{
    GROUP_MEMBER *m = widget_group_member(w);
    if (!m || !m->group || widget_array(w))
        return;
    uint8_t flags = m->group->group_flags;
    bool keeps_one = (flags & GP_SINGLE) && !(flags & GP_ZERO_OR_ONE_FLAG);
    int f = widget_fldno(w);
    for (int o = w->elem_count; o > n; --o) {
        if (sm_o_bitop(f, o, BIT_TST, N_SELECTED) <= 0)
            continue;
        if (keeps_one) {
            sm_o_bitop(f, n, BIT_SET, N_SELECTED);
            return;
        }
        sm_o_bitop(f, o, BIT_CLR, N_SELECTED);
        if (flags & GP_ZERO_OR_ONE_FLAG)
            return;
    }
}

/* The new element array: the first records kept, new ones copies of the
   first moved by the steps with blank texts. Null on failure. */
FIELD_REC *elements_make(WIDGET_REC *w, int n)
{
    int old = w->elem_count, keep = n < old ? n : old;
    auto *fresh = static_cast<FIELD_REC *>(sm_fmalloc(sizeof(FIELD_REC) * static_cast<size_t>(n)));
    if (!fresh)
        return nullptr;
    std::memcpy(static_cast<void *>(fresh), w->elements, sizeof(FIELD_REC) * static_cast<size_t>(keep));
    int row_step, column_step;
    element_steps(w, &row_step, &column_step);
    size_t length = static_cast<size_t>(widget_data_length(w));
    for (int i = keep; i < n; ++i) {
        FIELD_REC &e = fresh[i];
        e = w->elements[0];
        e.row = static_cast<uint8_t>(w->elements[0].row + i * row_step);
        e.column = static_cast<uint8_t>(w->elements[0].column + i * column_step);
        e.flags[0] &= static_cast<uint8_t>(~OCC_BITS_0);
        e.flags[2] &= static_cast<uint8_t>(~OCC_BITS_2);
        e.flags[3] &= static_cast<uint8_t>(~OCC_BITS_3);
        e.attr_override = 0;
        e.text = static_cast<char *>(sm_fmalloc(length + 1));
        if (!e.text) {
            for (int j = keep; j < i; ++j)
                sm_ffree(fresh[j].text);
            sm_ffree(fresh);
            return nullptr;
        }
        std::memset(e.text, ' ', length);
        e.text[length] = 0;
    }
    return fresh;
}

/* The storage sized to the last occurrence with a text, an attribute
   override or its own protection. */
void storage_trim(WIDGET_REC *w, ARRAY_INFO *info)
{
    int last = 0;
    for (int o = static_cast<int>(info->held_count); o >= 1 && !last; --o) {
        DATA_REF ref{};
        if (dataref_of_widget(&ref, w, o, DR_READ) && ref.text) {
            bool text = false;
            for (int i = 0; i < ref.length && !text; ++i)
                text = ref.text[i] != ' ';
            if (text || ref.attr_override || (ref.field_flags[2] & FB2_OPROTECT))
                last = o;
        }
        dataref_release(&ref, 0);
    }
    if (static_cast<uint32_t>(last) != info->held_count)
        array_held_set(info, last);
}

/* Whether the widget's last element would leave the screen with n elements. */
bool fits(WIDGET_REC *w, int n)
{
    SCREEN_REC *s = w->h.owner;
    int row_step, column_step;
    element_steps(w, &row_step, &column_step);
    int last_row = w->elements[0].row + (n - 1) * row_step;
    int last_column = w->elements[0].column + (n - 1) * column_step;
    return last_row < s->lines && last_column + w->elem_length <= s->columns;
}
} // namespace

int element_count_set(WIDGET_REC *w, int n, bool internal)
{
    SCREEN_REC *s = w->h.owner;
    int old = w->elem_count;
    if (n < 1 || n > FSET_MAX_LENGTH || !s)
        return -1;
    if (n == old)
        return 0;
    if (ws_present())
        ws_notice(WSR_WIDGET_RECREATE, old, w);
    else if (!internal && !fits(w, n))
        return -1;
    int table_size = s->field_count - old + n;
    auto **table = static_cast<FIELD_REC **>(sm_fmalloc(sizeof(FIELD_REC *) * static_cast<size_t>(table_size)));
    if (!table)
        return -1;
    if (n < old) {
        SCREEN_REC *saved = model().current_screen;
        model().current_screen = s;
        selections_trim(w, n);
        model().current_screen = saved;
    }
    FIELD_REC *fresh = elements_make(w, n);
    if (!fresh) {
        sm_ffree(table);
        return -1;
    }
    CurrentKept kept = current_forget(s, w);
    ARRAY_INFO *info = widget_array(w);
    if (info)
        array_elements_save(info);
    widget_rect_mark(w);
    FieldPlace default_button = place_of(s, s->default_button), cancel_button = place_of(s, s->cancel_button);

    int k = 0;
    for (int f = 0; f < s->field_count; ++f)
        if (s->fields[f] && s->fields[f]->widget != w)
            table[k++] = s->fields[f];
    for (int i = n; i < old; ++i)
        sm_ffree(w->elements[i].text);
    sm_ffree(w->elements);
    w->elements = fresh;
    w->elem_count = static_cast<uint8_t>(n);
    for (int i = 0; i < n; ++i)
        table[k++] = &w->elements[i];
    sm_ffree(s->fields);
    s->fields = table;
    s->field_count = k;
    for (int f = 0; f < k; ++f)
        s->fields[f]->field_no = f + 1;
    s->default_button = number_of(default_button);
    s->cancel_button = number_of(cancel_button);
    if (s->cur_field)
        s->cur_field_no = s->cur_field->field_no;

    if (info) {
        sync_group_remove_array(w);
        screen_fields_order(s);
        SCREEN_REC *saved = model().current_screen;
        model().current_screen = s;
        info = widget_array(w);
        if (info->maximum < n)
            sm_sc_max(widget_fldno(w), n);
        array_elements_load(info);
        if (!(w->elements[0].flags[1] & FB1_WRAP_BIT)) /* the engine counts its own lines */
            storage_trim(w, info);
        array_mark_scroll_redraw(&w->elements[0]);
        model().current_screen = saved;
    } else {
        screen_fields_order(s);
    }
    widget_shift_indicator_update(w);
    widget_repaint(w);
    current_restore(s, w, kept);
    if (!ws_present() && !(w->widget_flags & WF_NO_CONTAINER))
        container_member_rehome(w, 0);
    return 0;
}
