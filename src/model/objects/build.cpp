/*
 * build.cpp - constructors for screens, widgets, groups and table views.
 */
#include "korv/model/build.h"

#include <climits>
#include <cstring>

#include "korv/model/groups.h"
#include "korv/model/objects.h"
#include "korv/foundation/options.h"
#include "korv/foundation/smmem.h"

namespace {
// Allocates the records of a screen and links them together. A screen comes first, then its field
// table, then widgets, whose elements get their numbers when they are entered into that table.
// Groups must come after that step, because they work out their span from the element numbers.
// Groups sit in a table on the screen, table views in a list in an extension block of it, and
// widgets carry extension blocks that point back to both.
enum { QOR5_COMPATIBLE_OPTION = 81, QOR5_COMPATIBLE_ON = 1 };
}

// Both options must agree: selection has to be 1, and the compatibility option being on switches
// the flag off again.
uint16_t widget_build_flags()
{
    bool on = option_value(LISTBOX_SELECTION) == 1 && option_value(QOR5_COMPATIBLE_OPTION) != QOR5_COMPATIBLE_ON;
    return on ? WF_LISTBOX_SELECTION : 0;
}

SCREEN_REC *screen_new(int lines, int columns)
{
    auto *s = static_cast<SCREEN_REC *>(screen_obj_alloc(OBJ_SCREEN, nullptr));
    if (!s)
        return nullptr;
    s->vp_top = s->vp_left = s->vp_bottom = s->vp_right = 255;
    s->lines = static_cast<uint8_t>(lines);
    s->columns = static_cast<uint8_t>(columns);
    s->origin_line = s->origin_column = 255;
    // Slot 0 of the group table stays null, so real groups are numbered from 1.
    s->group_count = 1;
    s->groups = static_cast<GROUP_REC **>(sm_fmalloc(sizeof(GROUP_REC *)));
    if (!s->groups) {
        sm_ffree(s);
        return nullptr;
    }
    s->groups[0] = nullptr;
    s->screen_id = model().next_screen_id++;
    return s;
}

// Replaces the table with an empty one; old entries are not carried over. The new table is
// allocated before the old one is freed, so a failure leaves the screen as it was. A count of 0
// leaves a null table.
int screen_fields_alloc(SCREEN_REC *s, int count)
{
    if (count < 0)
        return -1;
    FIELD_REC **table = nullptr;
    if (count > 0) {
        table = static_cast<FIELD_REC **>(sm_fmalloc(sizeof(FIELD_REC *) * static_cast<size_t>(count)));
        if (!table)
            return -1;
        std::memset(table, 0, sizeof(FIELD_REC *) * static_cast<size_t>(count));
    }
    sm_ffree(s->fields);
    s->fields = table;
    s->field_count = count;
    return 0;
}

WIDGET_REC *widget_build(SCREEN_REC *screen, const WIDGET_SPEC &spec)
{
    // The count is kept in one byte, hence the upper limit.
    if (spec.elements < 1 || spec.elements > 255)
        return nullptr;
    auto *w = static_cast<WIDGET_REC *>(screen_obj_alloc(OBJ_WIDGET, screen));
    if (!w)
        return nullptr;
    size_t n = static_cast<size_t>(spec.elements);
    w->elements = static_cast<FIELD_REC *>(sm_fmalloc(sizeof(FIELD_REC) * n));
    if (!w->elements) {
        sm_ffree(w);
        return nullptr;
    }
    std::memset(static_cast<void *>(w->elements), 0, sizeof(FIELD_REC) * n);
    w->elem_count = static_cast<uint8_t>(n);
    w->elem_length = static_cast<uint8_t>(spec.elem_length);
    w->widget_flags = widget_build_flags();
    size_t data_length = static_cast<size_t>(spec.data_length > 0 ? spec.data_length : spec.elem_length);
    for (size_t i = 0; i < n; ++i) {
        FIELD_REC &e = w->elements[i];
        e.row = static_cast<uint8_t>(spec.row + static_cast<int>(i) * spec.line_step);
        e.column = static_cast<uint8_t>(spec.column + static_cast<int>(i) * spec.column_step);
        e.base_attribute = e.attribute = spec.attribute;
        std::memcpy(e.flags, spec.flags, 4);
        e.widget = w;
        e.text = static_cast<char *>(sm_fmalloc(data_length + 1));
        if (!e.text) {
            // Lowers the count to the elements that already have a text, so that freeing the
            // widget does not count the one that failed.
            w->elem_count = static_cast<uint8_t>(i);
            widget_free_core(w);
            return nullptr;
        }
        std::memset(e.text, ' ', data_length);
        e.text[data_length] = 0;
    }
    return w;
}

// Checks each number before writing, so -1 leaves the table unchanged. Numbers start at 1 and go
// to slot number - 1. They must differ from one another, since the check sees only slots filled
// earlier.
int widget_enter_fields(SCREEN_REC *s, WIDGET_REC *w, const int *field_numbers)
{
    for (int i = 0; i < w->elem_count; ++i)
        if (field_numbers[i] < 1 || field_numbers[i] > s->field_count || s->fields[field_numbers[i] - 1])
            return -1;
    for (int i = 0; i < w->elem_count; ++i) {
        w->elements[i].field_no = field_numbers[i];
        s->fields[field_numbers[i] - 1] = &w->elements[i];
    }
    return 0;
}

GROUP_REC *group_create(SCREEN_REC *s, uint8_t flags, WIDGET_REC *const *members, int count)
{
    auto *g = static_cast<GROUP_REC *>(screen_obj_alloc(OBJ_GROUP, s));
    if (!g)
        return nullptr;
    // The table grows by one slot per group: with a count of 1 it gets two slots, and the new
    // group takes index and number 1.
    size_t slots = static_cast<size_t>(s->group_count) + 1;
    auto *table = static_cast<GROUP_REC **>(sm_fmalloc(sizeof(GROUP_REC *) * slots));
    if (!table) {
        sm_ffree(g);
        return nullptr;
    }
    if (s->groups)
        std::memcpy(table, s->groups, sizeof(GROUP_REC *) * (slots - 1));
    table[0] = nullptr;
    table[slots - 1] = g;
    sm_ffree(s->groups);
    s->groups = table;
    s->group_count = static_cast<int32_t>(slots);
    g->group_no = static_cast<int32_t>(slots - 1);
    g->group_flags = flags;
    g->member_count = count;
    // Starting values for the minimum and maximum below, as zero-based field indexes. A widget
    // whose elements are fields 4 to 6 gives 3 and 5; without members the span stays empty, with
    // first at the field count.
    g->first_member = s->field_count;
    g->last_member = 0;
    for (int i = 0; i < count; ++i) {
        WIDGET_REC *w = members[i];
        EXT_BLOCK *b = ext_block_attach(w, ext_block_new(EXT_GROUP_MEMBER, EXT_HEAD + sizeof(GROUP_MEMBER)));
        if (!b)
            return nullptr;
        ext_data<GROUP_MEMBER>(b)->group = g;
        // Reads only the first and last elements, so the widget must have been entered with
        // ascending field numbers.
        int first = w->elements[0].field_no - 1;
        int last = w->elements[w->elem_count - 1].field_no - 1;
        if (first < g->first_member)
            g->first_member = first;
        if (last > g->last_member)
            g->last_member = last;
    }
    group_shares_compute(g);
    return g;
}

TVIEW_REC *tview_create(SCREEN_REC *s, WIDGET_REC *const *members, int count)
{
    EXT_BLOCK *lb = ext_block_get_or_add(s, EXT_TVIEW, EXT_HEAD + sizeof(TVIEW_LIST));
    if (!lb)
        return nullptr;
    auto *t = static_cast<TVIEW_REC *>(screen_obj_alloc(OBJ_TVIEW, s));
    if (!t)
        return nullptr;
    // Walking the address of the link lets an empty list and a filled one be handled alike, and
    // new views go to the end in creation order.
    TVIEW_REC **link = &ext_data<TVIEW_LIST>(lb)->first;
    while (*link)
        link = &(*link)->next;
    *link = t;
    WIDGET_REC *previous = nullptr;
    for (int i = 0; i < count; ++i) {
        EXT_BLOCK *b = ext_block_attach(members[i], ext_block_new(EXT_TVIEW, EXT_HEAD + sizeof(TVIEW_MEMBER)));
        if (!b)
            return nullptr;
        ext_data<TVIEW_MEMBER>(b)->tview = t;
        if (previous) {
            EXT_BLOCK *pb = ext_block_find(previous->h.extensions, EXT_TVIEW);
            ext_data<TVIEW_MEMBER>(pb)->next_member = members[i];
        } else {
            t->first_member = members[i];
        }
        previous = members[i];
    }
    return t;
}

// A widget can carry one block for each view it belongs to, so the blocks are searched for the one
// of this view. Null is also the answer for a widget that is not a member.
WIDGET_REC *tview_next_member(WIDGET_REC *w, TVIEW_REC *t)
{
    for (EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_TVIEW); b; b = ext_block_find(b->next, EXT_TVIEW))
        if (ext_data<TVIEW_MEMBER>(b)->tview == t)
            return ext_data<TVIEW_MEMBER>(b)->next_member;
    return nullptr;
}
