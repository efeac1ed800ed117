/*
 * lists.cpp - option menus, combo boxes and lists through the platform.
 * The platform keeps its own copy of an option menu's items and reads it
 * through an iterator; after the application changed the items the list
 * is built again and the widget forgets that it had one.
 */
#include "lists.h"

#include <algorithm>
#include <new>
#include <vector>

#include "focus.h"
#include "korv/executive/dragsel.h"
#include "korv/executive/optmenu.h"
#include "korv/foundation/installed.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/platformops.h"
#include "lookup.h"
#include "korv/pi/access.h"
#include "pirecords.h"
#include "pistate.h"
#include "updates.h"

namespace {

// Rebuilds item lists after the application changed them, drops option menus down or closes them,
// and carries a selection made on the platform into the field data. Application calls find fields
// by number on the current screen, while selection events find them by screen id. Flags on the
// widget record tell the event code whether a list is down or an activation is queued. When the
// data refuses a selection, the platform's marks are set again from the data.
enum { WT_OPTION_MENU = 8, WT_COMBO = 12 };
enum { BAD_FIELD = -1, NO_LIST = -2 };

// Field numbers count from 1. A field without a widget counts as not found, so callers may use
// f->widget unchecked.
FIELD_REC *field_of_current(int field_number)
{
    SCREEN_REC *s = model().current_screen;
    if (!s || field_number < 1 || field_number > s->field_count || !s->fields)
        return nullptr;
    FIELD_REC *f = s->fields[field_number - 1];
    return f && f->widget ? f : nullptr;
}

const BuiltinRow k_builtins[] = {
    {"sm_upd_select(i)", builtin_fn(sm_upd_select), CALL_PROTO},
    {"sm_n_upd_select(s)", builtin_fn(sm_n_upd_select), CALL_PROTO},
};

} // namespace

int sm_pi_select_reread(int field_number)
{
    FIELD_REC *f = field_of_current(field_number);
    if (!f)
        return BAD_FIELD;
    WIDGET_REC *w = f->widget;
    if (w->widget_type != WT_OPTION_MENU && w->widget_type != WT_COMBO)
        return BAD_FIELD;
    if (!ext_block_find(w->h.extensions, EXT_ITEM_LIST))
        return NO_LIST;
    // The old list is reset before the new one is built from the widget's item list block, whose
    // presence was checked above.
    optmenu_list_reset(w, 1);
    optmenu_build_list(w, 0);
    return 0;
}

extern "C" int sm_upd_select(int field_number)
{
    try {
        int r = sm_pi_select_reread(field_number);
        // A result of 0 means the same lookup already found a field with a widget, hence no null
        // check. On failure the flag stays set.
        if (r == 0)
            if (PI_WIDGET *pw = sm_pi_widget_of(field_of_current(field_number)->widget))
                pw->flags &= ~PW_SELECTION_ITERATOR;
        return r;
    } catch (const std::bad_alloc &) {
        // Memory running out is reported as BAD_FIELD, so the exception does not leave this C
        // entry point.
        return BAD_FIELD;
    }
}

extern "C" int sm_e_upd_select(const char *name, int element)
{
    int field = name ? sm_e_fldno(name, element) : 0;
    return field > 0 ? sm_upd_select(field) : BAD_FIELD;
}

extern "C" int sm_n_upd_select(const char *name) { return sm_e_upd_select(name, 1); }

// Returns the platform's answer, or 0 when the field has no element or widget.
int sm_pi_option_menu_drop(int open, FIELD_REC *field)
{
    PI_ELEMENT *e = field ? sm_pi_element_of_field(field) : nullptr;
    if (!e || !e->widget)
        return 0;
    PI_WIDGET *w = e->widget;
    if (open) {
        // Set before the platform call, so a click handled meanwhile by sm_pi_list_event sees the
        // list as down and queues nothing. Clearing PW_ACTIVATION_QUEUED lets
        // sm_pi_widget_queue_4106 queue the next ACTIVATE.
        w->flags |= PW_DROPPED_DOWN;
        w->flags &= ~PW_ACTIVATION_QUEUED;
    } else {
        w->flags &= ~PW_DROPPED_DOWN;
    }
    int answer = pi_platform(PO_OPTION_DROP, open ? 1 : 0, e);
    /* the platform did not drop the list down */
    if (open && answer == 0)
        w->flags &= ~PW_DROPPED_DOWN;
    return answer;
}

int sm_pi_list_set_top(int occurrence, FIELD_REC *field)
{
    PI_ELEMENT *e = field ? sm_pi_element_of_field(field) : nullptr;
    if (!e)
        return PI_NO_RECORD;
    // Occurrences count from 1, the platform's positions from 0: occurrence 1 is sent as 0.
    return pi_platform(PO_LIST_TOP, occurrence - 1, e);
}

namespace {

// Unlike field_of_current this takes any screen and does not require a widget.
FIELD_REC *field_of(SCREEN_REC *s, int field_number)
{
    if (!s || field_number < 1 || field_number > s->field_count || !s->fields)
        return nullptr;
    return s->fields[field_number - 1];
}

/* The marks the platform shows made the data's again: the listed items,
   and for a single choice the item the data holds selected. */
void marks_back(PI_ELEMENT *e, const std::vector<int> &items)
{
    FIELD_REC *f = e->field;
    WIDGET_REC *w = f->widget;
    auto mark = [e](int occurrence) {
        PI_CHECK_REQ r{e, occurrence};
        pi_platform(PO_SET_CHECK, sm_pi_occ_is_selected(e, occurrence), &r);
    };
    // Each item is sent the state the data holds, not the one the user chose. If a single choice
    // holds 3 and the user picked 5, 5 is unmarked here and 3 is marked again by the loop below.
    for (int o : items)
        mark(o);
    GROUP_MEMBER *member = widget_group_member(w);
    if (!member || !member->group || !(member->group->group_flags & GP_SINGLE))
        return;
    ARRAY_INFO *a = elem_array_info(f);
    int last = a ? array_count(a) : w->elem_count;
    // Items already handled above are skipped, so each is sent once.
    for (int o = 1; o <= last; ++o)
        if (sm_pi_occ_is_selected(e, o) && std::find(items.begin(), items.end(), o) == items.end())
            mark(o);
}

} // namespace

// Returns 0 whether the selection was stored, refused or dropped. The lookups are repeated after
// the platform call, the screen first, because f may be used again only if its screen is still the
// same one.
int sm_pi_list_selection_event(int32_t screen_id, int field_number)
{
    SCREEN_REC *s = sm_pi_screen_lookup(LOOKUP_ID, screen_id);
    FIELD_REC *f = field_of(s, field_number);
    PI_ELEMENT *e = f ? sm_pi_element_of_field(pi_base_field(f)) : nullptr;
    if (!e)
        return 0;
    PI_LIST_SELECTION r{e, 0, nullptr, 0};
    pi_platform(PO_LIST_SELECTION, 0, &r);
    std::vector<int> items;
    // Sorting works on this copy and leaves the platform's array as it was.
    if (r.items && r.count > 0)
        items.assign(r.items, r.items + r.count);
    std::sort(items.begin(), items.end());
    /* the platform may have pumped: the screen and element must still be there */
    if (r.items && sm_pi_screen_lookup(LOOKUP_ID, screen_id) == s && sm_pi_element_of_field(pi_base_field(f)) == e) {
        // A result of 0 means the selection was not taken, so the marks go back; otherwise the
        // list position is stored too. An empty selection with a non-null items pointer still gets
        // here, with a count of 0.
        if (selection_range_set(e->field, RANGE_SET, 1, static_cast<int>(items.size()), items.data()) == 0)
            marks_back(e, items);
        else
            sm_pi_widget_set_list_pos(e->field, r.list_position);
    }
    // Made with the same request even when the selection was dropped, and only after the last use
    // of r.
    pi_platform(PO_LIST_SELECTION, 1, &r);
    return 0;
}

void pi_lists_builtins_install() { builtins_install(k_builtins); }
