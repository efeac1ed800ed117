/*
 * fieldtable.cpp - the field table of a screen sorted and renumbered after
 * its widgets moved, and a widget taken off a screen.
 */
#include "wininternal.h"

#include <algorithm>
#include <cstring>

#include "korv/foundation/smmem.h"
#include "korv/model/groups.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"

namespace {
// Keeps the field table, the field numbers and the default and cancel button numbers of a screen
// in step when widgets move, leave or change length. The button numbers are one-based places in
// the table, so both the sort and the removal turn them into pointers before the order changes and
// read the new field_no back afterwards. A number outside 1 to field_count becomes a null pointer
// and ends up as 0. A removal first closes the gaps in the table and then goes through the sort,
// which also rebuilds the name index and the groups.
FIELD_REC *numbered(SCREEN_REC *s, int number)
{
    return number >= 1 && number <= s->field_count ? s->fields[number - 1] : nullptr;
}
} // namespace

void screen_fields_sort(SCREEN_REC *s)
{
    FIELD_REC *default_button = numbered(s, s->default_button), *cancel_button = numbered(s, s->cancel_button);
    // Fields at the same row and column keep their earlier order, so repeated sorts do not swap
    // their numbers.
    std::stable_sort(s->fields, s->fields + s->field_count, [](const FIELD_REC *a, const FIELD_REC *b) {
        return a->row != b->row ? a->row < b->row : a->column < b->column;
    });
    for (int i = 0; i < s->field_count; ++i)
        s->fields[i]->field_no = i + 1;
    s->default_button = default_button ? default_button->field_no : 0;
    s->cancel_button = cancel_button ? cancel_button->field_no : 0;
    screen_name_index_build(s);
    screen_groups_rebuild(s);
}

void screen_widget_remove(SCREEN_REC *s, WIDGET_REC *w)
{
    if (!w || w->elem_count == 0)
        return;
    FIELD_REC *default_button = numbered(s, s->default_button), *cancel_button = numbered(s, s->cancel_button);
    if (default_button && default_button->widget == w)
        default_button = nullptr;
    if (cancel_button && cancel_button->widget == w)
        cancel_button = nullptr;
    if (s->cur_field && s->cur_field->widget == w)
        s->cur_field = nullptr;
    int kept = 0;
    // The table is packed in place: kept never runs ahead of i, so no entry is overwritten before
    // it has been looked at.
    for (int i = 0; i < s->field_count; ++i)
        if (s->fields[i]->widget != w)
            s->fields[kept++] = s->fields[i];
    s->field_count = kept;
    // The numbers must be right before the final sort, because that sort finds the two buttons
    // again through them.
    for (int i = 0; i < kept; ++i)
        s->fields[i]->field_no = i + 1;
    s->default_button = default_button ? default_button->field_no : 0;
    s->cancel_button = cancel_button ? cancel_button->field_no : 0;
    for (int i = 0; i < w->elem_count; ++i) {
        sm_ffree(w->elements[i].text);
        w->elements[i].text = nullptr;
    }
    w->elem_count = 0;
    widget_free_core(w);
    screen_fields_sort(s);
}

void widget_length_set(WIDGET_REC *w, int length)
{
    // The length is stored in eight bits, hence the upper limit of 255.
    length = std::clamp(length, 1, 255);
    if (length == w->elem_length)
        return;
    // A widget with a shift block keeps its texts untouched. The others get blank-padded copies,
    // so "HELLO" becomes "HEL" at length 3 and gains two blanks at length 7.
    if (!ext_block_find(w->h.extensions, EXT_SHIFT))
        for (int i = 0; i < w->elem_count; ++i) {
            FIELD_REC *e = &w->elements[i];
            auto *text = static_cast<char *>(sm_fmalloc(static_cast<size_t>(length) + 1));
            if (!text)
                return;
            std::memset(text, ' ', static_cast<size_t>(length));
            text[length] = '\0';
            if (e->text)
                std::memcpy(text, e->text, std::min(std::strlen(e->text), static_cast<size_t>(length)));
            sm_ffree(e->text);
            e->text = text;
        }
    w->elem_length = static_cast<uint8_t>(length);
}
