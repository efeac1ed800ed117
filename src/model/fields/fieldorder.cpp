/*
 * fieldorder.cpp - a screen's field table put back in position order after
 * widgets were reshaped: numbers, the button edits, groups, the name
 * index, attributes and synchronised groups follow.
 */
#include <algorithm>

#include "attrs.h"
#include "fsetint.h"
#include "korv/model/edits.h"
#include "korv/model/groups.h"
#include "korv/model/nameindex.h"
#include "korv/model/syncgroups.h"

namespace {
// Field numbers count from 1, so number 3 is fields[2]; 0 or a number past the table gives null,
// which stands for "no field".
FIELD_REC *numbered(SCREEN_REC *s, int number)
{
    return number >= 1 && number <= s->field_count ? s->fields[number - 1] : nullptr;
}

} // namespace

/* Member ranges and counts of every field group from the table. */
void screen_groups_rebuild(SCREEN_REC *s)
{
    for (int g = 1; g < s->group_count; ++g)
        if (GROUP_REC *group = s->groups[g]) {
            // The range starts inside out so that min and max settle it. In a table of 10 fields,
            // members at indexes 4 and 7 turn 10..0 into 4..7; a group without members keeps the
            // reversed range.
            group->first_member = s->field_count;
            group->last_member = 0;
            group->member_count = 0;
        }
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *e = s->fields[i];
        GROUP_MEMBER *m = widget_group_member(e->widget);
        if (!m || !m->group)
            continue;
        GROUP_REC *g = m->group;
        g->first_member = std::min(g->first_member, i);
        g->last_member = std::max(g->last_member, i);
        // Widgets are counted, not elements: a widget with three elements widens the range three
        // times but adds one member.
        if (e == &e->widget->elements[0])
            ++g->member_count;
    }
    for (int g = 1; g < s->group_count; ++g)
        if (GROUP_REC *group = s->groups[g]; group && group->member_count)
            group_shares_compute(group);
}

namespace {
/* A button's field number and occurrence, 16 bits each, high byte first. */
void button_edit_store(SCREEN_REC *s, int type, int32_t field, int32_t occurrence)
{
    if (!field)
        return;
    // Field 300, occurrence 2 is stored as 1, 44, 0, 2.
    const unsigned char payload[4] = {static_cast<unsigned char>(field >> 8), static_cast<unsigned char>(field),
                                      static_cast<unsigned char>(occurrence >> 8),
                                      static_cast<unsigned char>(occurrence)};
    edit_put(&s->h.extensions, type, payload, sizeof payload);
}
} // namespace

void screen_fields_order(SCREEN_REC *s)
{
    // The numbers are table positions and the sort changes them, so the fields are held by pointer
    // and their new numbers read back afterwards.
    FIELD_REC *current = numbered(s, s->cur_field_no);
    FIELD_REC *default_button = numbered(s, s->default_button), *cancel_button = numbered(s, s->cancel_button);
    std::stable_sort(s->fields, s->fields + s->field_count, [](const FIELD_REC *a, const FIELD_REC *b) {
        if (a->row != b->row)
            return a->row < b->row;
        if (a->column != b->column)
            return a->column < b->column;
        // The grid hook decides only between fields on the same row and column. Without it they
        // compare equal and the stable sort keeps their order.
        auto order = fieldset_cells().grid_column_order;
        return order && order(a, b) < 0;
    });
    for (int i = 0; i < s->field_count; ++i)
        s->fields[i]->field_no = i + 1;
    if (s->cur_field_no)
        s->cur_field_no = current ? current->field_no : 0;
    s->default_button = default_button ? default_button->field_no : 0;
    s->cancel_button = cancel_button ? cancel_button->field_no : 0;
    screen_groups_rebuild(s);
    screen_name_index_build(s);
}

// Ordering comes first because the button edits must store the new field numbers, not those from
// before the sort.
void screen_fields_rebuild(SCREEN_REC *s)
{
    if (!s)
        return;
    screen_fields_order(s);
    button_edit_store(s, DEFAULT_BTTN, s->default_button, s->default_button_occ);
    button_edit_store(s, CANCEL_BTTN, s->cancel_button, s->cancel_button_occ);
    screen_attrs_invalidate(s);
    screen_sync_groups_rebuild(s);
    s->flags |= SF_FULL_REFRESH;
}
