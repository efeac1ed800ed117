/*
 * entryexit.cpp - what runs when the cursor arrives at or leaves a field
 * or a field group: the hooks, the application's entry and exit functions
 * and the validation of a field on exit.
 */
#include "entryexit.h"

#include <string>

#include "entrycells.h"
#include "korv/executive/zoom.h"
#include "fieldval.h"
#include "inputstate.h"
#include "korv/wsrequests.h"
#include "korv/display/display.h"
#include "korv/executive.h"
#include "korv/executive/optmenu.h"
#include "korv/foundation/fcells.h"
#include "korv/model.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "selgroup.h"
#include "valstate.h"

namespace {

// Runs the hooks and application functions due when the cursor enters or leaves a field or group
// of the current screen. Entry stores the place in the screen's entered position, and exit reads
// that record, not the cursor, to know what is being left, so entry has to run first. Exit clears
// the record before calling out. A called function may move the cursor, scroll or change the
// screen, so results and field numbers are judged again after calls. Negative results tell the
// caller to stop; 0 lets the next step run.
enum { CPROG = 7, FE_CPROG = 37, FX_CPROG = 50, TEXT_MAX = 256, WT_LIST_BOX = 9,
       WT_OPTION_MENU = 8, KIND_EXACTLY_ONE = 1 };
enum { GF_VALIDED = 0x20, GF_MDT = 0x40 };

ValidationCells &cells() { return validation_state().cells; }
SCREEN_REC *current() { return model().current_screen; }

const char *edit_text(void *object, int type)
{
    // The text begins two bytes into the edit item, hence the + 2. A missing object or a missing
    // edit both give null, which callers read as "nothing to run".
    edit_item *item = object ? edit_find(obj_ext_chain(object), type) : nullptr;
    return item ? reinterpret_cast<const char *>(item + 2) : nullptr;
}

void debug(int cls, int event, void *object, int value)
{
    if (cells().debugger)
        cells().debugger(cls, event, object, value);
}

int java(int request, void *object, int value1, int value2, int context)
{
    // Without a hook the answer is 0, the same as a hook that has no objection, so callers go on
    // to the application functions.
    return cells().java_event ? cells().java_event(request, object, value1, value2, context) : 0;
}

bool zoom_views_suspend() { return zoom_suspend() != 0; }
void zoom_views_resume(bool suspended)
{
    // Takes the answer of zoom_views_suspend, so that a view is resumed here only if that call
    // suspended one. Every return after a suspend has to pass through here first.
    if (suspended)
        zoom_resume();
}

FIELD_REC *element_of(SCREEN_REC *s, int field)
{
    // Field numbers count from 1 and the array from 0: field 3 is fields[2]. Field 0, meaning
    // none, gives null.
    return s && field >= 1 && field <= s->field_count ? s->fields[field - 1] : nullptr;
}

/* The default-button look of an element, for a window system. */
void default_button_look(SCREEN_REC *s, FIELD_REC *e)
{
    ws_hook_fn ws = foundation_cells().ws_hook;
    // Nothing is sent unless there is a window system hook, the element is a push button and the
    // screen names a default button.
    if (!ws || !e || e->widget->widget_type != WT_PUSH_BUTTON || !s->default_button)
        return;
    ws(WSR_DEFAULT_STATE, e->field_no, e);
    // When the button is not the default one itself, the default button has to be redrawn too. The
    // widget is remembered so that the next field entry can refresh its look once the cursor is
    // elsewhere.
    if (e->field_no != s->default_button) {
        if (FIELD_REC *d = element_of(s, s->default_button))
            ws(WSR_DEFAULT_STATE, d->field_no, d);
        s->remembered_widget = e->widget;
    }
}

std::string text_of(int field, int occurrence)
{
    char buffer[TEXT_MAX] = {};
    sm_o_getfield(buffer, field, occurrence);
    return buffer;
}

int function_with_text(const char *name, int field, int occurrence, int context)
{
    // With neither a name nor a default function installed, the field's text is not even fetched.
    if (!name && !install_slot(SLOT_FIELD_DEFAULT))
        return 0;
    // The function gets a scratch copy of at most 255 characters and a terminating zero. What it
    // writes there is not stored back into the field by this call.
    char buffer[TEXT_MAX] = {};
    std::string t = text_of(field, occurrence);
    t.copy(buffer, TEXT_MAX - 1);
    return field_function_call(name, field, buffer, occurrence, context);
}

GROUP_REC *group_by_id(SCREEN_REC *s, int id)
{
    for (int i = 1; s && i < s->group_count; ++i)
        if (s->groups[i] && s->groups[i]->group_no == id)
            return s->groups[i];
    return nullptr;
}

// The two flags have the values 32 and 64, the same as the validated and changed bits of a field's
// context, so they can be or-ed into a group's context unshifted.
int group_bits(GROUP_REC *g) { return g->group_flags & (GF_VALIDED | GF_MDT); }

} // namespace

int field_entry_run(int context)
{
    SCREEN_REC *s = current();
    FIELD_REC *e = s ? s->cur_field : nullptr;
    if (!e || !e->widget)
        return 0;
    INPUT_STATE &st = input_state();
    st.whole_selected = 1;
    st.exit_context = K_OTHER;
    // Suspending a zoom can change the current screen, so the screen and element are read again
    // below before anything is recorded or called.
    bool suspended = zoom_views_suspend();
    /* A zoom column's field is entered as the array below. */
    if (suspended) {
        s = current();
        e = s->cur_field;
    }
    if (!e || !e->widget) {
        zoom_views_resume(suspended);
        return 0;
    }
    int field = e->field_no, occurrence = elem_occurrence(e);
    // The entered position is recorded before any hook runs, so the field counts as entered, and
    // its exit processing will run, even if an entry function fails.
    CURSOR_POS p = screen_entered(s);
    p.field = field;
    p.occurrence = occurrence;
    screen_entered_set(s, p);
    WIDGET_REC *w = e->widget;
    // An exactly-one list box in a group whose field tests as unselected gets its selection here,
    // ahead of the entry hooks, so that they run with the selection made.
    if (w->widget_type == WT_LIST_BOX && (w->ext_bits & EXT_BITS_GROUP_MEMBER) &&
        field_selection_kind(w) == KIND_EXACTLY_ONE && !field_selected_bit_op(field, 0, BIT_TST))
        field_select_item(field, 0);
    debug(DBG_FIELD, DBG_ENTRY, e, occurrence);
    context |= occurrence_context_bits(field, occurrence) | K_ENTRY;
    // This event's answer is not looked at; the result comes from the calls below.
    if (cells().tm_field_event)
        cells().tm_field_event(TM_FIELD_ENTRY, context, field, occurrence, nullptr);
    // Three callers in turn: the event hook, the default field function, then the function named
    // by the field's entry edit. The first nonzero answer, positive or negative, ends the chain.
    // Exit differs: there the later functions still run.
    int result = java(JV_FIELD_ENTRY, e, field, occurrence, context);
    if (result == 0)
        result = function_with_text(nullptr, field, occurrence, context);
    if (result == 0)
        if (const char *name = edit_text(w, FE_CPROG))
            result = function_with_text(name, field, occurrence, context);
    // Button looks are touched only if the entry succeeded and no function replaced the screen,
    // since s would otherwise no longer be the current one.
    if (result >= 0 && current() == s) {
        if (s->remembered_widget) {
            // The call can set remembered_widget again itself, so the pointer has to be cleared
            // after it and not before.
            default_button_look(s, &s->remembered_widget->elements[0]);
            s->remembered_widget = nullptr;
        }
        if (!(context & K_EXPOSE))
            default_button_look(s, s->cur_field);
    }
    zoom_views_resume(suspended);
    return result;
}

int field_exit_functions_run(int context)
{
    SCREEN_REC *s = current();
    CURSOR_POS p = screen_entered(s);
    if (!s || !p.field)
        return 0;
    int field = p.field, occurrence = p.occurrence;
    // The record is cleared before the functions run, so a nested exit started by one of them
    // finds no entered field and returns 0 instead of running them a second time.
    p.field = p.occurrence = 0;
    screen_entered_set(s, p);
    FIELD_REC *e = element_of(s, field);
    if (!e)
        return 0;
    WIDGET_REC *w = e->widget;
    debug(DBG_FIELD, DBG_EXIT, e, occurrence);
    context |= occurrence_context_bits(field, occurrence) | K_EXIT;
    int result = java(JV_FIELD_EXIT, e, field, occurrence, context);
    // The hook may have scrolled the array or changed the screen. The field number is looked up
    // again by occurrence, and 0 means the screen is no longer current.
    field = field_elem_find(occurrence, s, w);
    // The named function runs first and the default one after it, whatever the hook answered, but
    // the earliest nonzero result is kept. With a hook answer of 0, a named result of 1 and a
    // default result of -2, the caller gets 1.
    if (const char *name = edit_text(w, FX_CPROG)) {
        if (!field)
            return -1;
        int r = function_with_text(name, field, occurrence, context);
        if (result == 0)
            result = r;
        field = field_elem_find(occurrence, s, w);
    }
    if (install_slot(SLOT_FIELD_DEFAULT)) {
        if (!field)
            return -1;
        int r = function_with_text(nullptr, field, occurrence, context);
        if (result == 0)
            result = r;
    }
    if (result >= 0 && w->widget_type == WT_OPTION_MENU)
        optmenu_list_reset(w, 0);
    return result;
}

int field_exit_run(int context, int validate)
{
    // Only the low three bits of the context, the reason for leaving, are kept; the entry, exit
    // and state bits are dropped.
    input_state().exit_context = context & 7;
    SCREEN_REC *s = current();
    // This local copy keeps the field and occurrence after field_exit_functions_run has cleared
    // the screen's record, and the lookup after that call relies on it.
    CURSOR_POS p = screen_entered(s);
    if (!s || !p.field)
        return 0;
    bool suspended = zoom_views_suspend();
    /* What is left is the array's field on the screen below. */
    if (suspended) {
        s = current();
        p = screen_entered(s);
    }
    FIELD_REC *e = element_of(s, p.field);
    WIDGET_REC *w = e ? e->widget : nullptr;
    int result = 0;
    int type = w ? w->widget_type : 0;
    bool exempt = type == 4 || type == 5 || type == 6 || type == 7 || type == 9;
    // Validation is skipped in menu mode, for group members, which are checked with their group,
    // and for the exempt widget types. The exit functions still run for all of these.
    if (validate && w && !(s->flags & SF_MENU_MODE) && !widget_group_member(w) && !exempt) {
        result = field_occ_validate(p.field, p.occurrence, context);
        // A valid field whose screen is no longer current counts as a failure, which also keeps
        // the exit functions from running on the wrong screen.
        if (result == 0 && !field_elem_find(p.occurrence, s, w))
            result = -1;
    }
    if (result == 0) {
        result = field_exit_functions_run(context);
        if (result >= 0 && w && !field_elem_find(p.occurrence, s, w))
            result = -1;
    }
    if (!(context & K_EXPOSE) && result >= 0 && current() == s && e) {
        field_mark_changed(e);
        default_button_look(s, e);
    }
    zoom_views_resume(suspended);
    return result;
}

int field_exit_check(int context)
{
    SCREEN_REC *s = current();
    FIELD_REC *e = s ? s->cur_field : nullptr;
    if (!e)
        return 0;
    WIDGET_REC *w = e->widget;
    int occurrence = elem_occurrence(e);
    // Occurrence 0 stands for the one the element now shows. The grid around the field is checked
    // only after the field itself has passed.
    int r = field_occ_validate(e->field_no, 0, context);
    if (r == 0 && current() == s && s->cur_field)
        r = grid_validate(s->cur_field, context);
    // The result 1 means that validation passed but the screen the field was on is no longer the
    // current one.
    if (r == 0 && !field_elem_find(occurrence, s, w))
        return 1;
    return r;
}

int group_function_call(const char *name, GROUP_REC *g, int context)
{
    SCREEN_REC *s = current();
    if (!s || !g || !cells().func_call)
        return 0;
    // The default function is not run on system screens; a function named by an edit still is.
    if (!name && (s->flags & SF_SYSTEM_SCREEN))
        return 0;
    FNC_ENTRY *row = name ? (cells().func_lookup ? cells().func_lookup(CALL_GROUP, name) : nullptr)
                          : const_cast<FNC_ENTRY *>(install_slot(SLOT_GROUP_DEFAULT));
    if (!row)
        return 0;
    GROUP_REC *before = s->cur_group;
    const char *group_name = group_name_get(g);
    int ctx = context | group_bits(g);
    ValidationState &vs = validation_state();
    // The active group and its context are saved and put back around the call, so a function that
    // triggers another group's function finds its own group active again afterwards.
    const char *saved_name = vs.active_group;
    int saved_context = vs.active_group_context;
    vs.active_group = group_name;
    vs.active_group_context = ctx;
    ++vs.active_group_depth;
    intptr_t answer = cells().func_call(CALL_GROUP, row, ctx, const_cast<char *>(group_name));
    --vs.active_group_depth;
    vs.active_group = saved_name;
    vs.active_group_context = saved_context;
    if (current() != s)
        return -1;
    // Answers 0 and 1 leave the cursor alone; any other sends it to the group's first member. The
    // + 1 turns the member index into a field number.
    if (answer != 0 && answer != 1 && g->member_count > 0)
        sm_gofield(g->first_member + 1);
    // The result joins the answer with whether the current group changed. Answer 0 gives 0 if it
    // stayed and 1 if it moved; a nonzero answer gives -2 if it stayed and -1 if it moved.
    if (s->cur_group == before)
        return answer ? -2 : 0;
    return answer ? -1 : 1;
}

int group_validate(GROUP_REC *g, int context)
{
    SCREEN_REC *s = current();
    if (!s || !g || (s->flags & SF_DESIGN))
        return 0;
    debug(DBG_GROUP, DBG_VALIDATE, g, 0);
    int result = java(JV_GROUP_VALIDATE, g, 0, 0, context);
    if (result < 0)
        return -1;
    // Each step runs only while the result is 0, so a positive answer from the hook or the named
    // function skips the rest, yet the group is still marked validated below.
    if (result == 0)
        if (const char *name = edit_text(g, CPROG))
            if ((result = group_function_call(name, g, context)) < 0)
                return -1;
    if (result == 0 && install_slot(SLOT_GROUP_DEFAULT))
        if ((result = group_function_call(nullptr, g, context)) < 0)
            return -1;
    g->group_flags |= GF_VALIDED;
    return result;
}

int group_entry_run(int context)
{
    SCREEN_REC *s = current();
    GROUP_REC *g = s ? s->cur_group : nullptr;
    if (!g)
        return 0;
    auto record = [&] {
        CURSOR_POS p = screen_entered(s);
        p.group = g->group_no;
        screen_entered_set(s, p);
    };
    if (s->flags & SF_DESIGN) {
        record();
        return 0;
    }
    debug(DBG_GROUP, DBG_ENTRY, g, 0);
    context |= K_ENTRY;
    int result = java(JV_GROUP_ENTRY, g, 0, 0, context);
    if (result == 0 && install_slot(SLOT_GROUP_DEFAULT))
        result = group_function_call(nullptr, g, context);
    if (result == 0)
        if (const char *name = edit_text(g, FE_CPROG))
            result = group_function_call(name, g, context);
    // A result of 1 means the function moved the cursor to another group, so this group is not
    // recorded as entered. A -2, with the cursor still inside, is passed back after recording, so
    // the group's exit will run.
    if (result == 1)
        result = -1;
    if (current() != s || result == -1)
        return current() != s ? -1 : result;
    record();
    return result;
}

int group_exit_run(int context)
{
    SCREEN_REC *s = current();
    if (!s || (s->flags & SF_DESIGN))
        return 0;
    CURSOR_POS p = screen_entered(s);
    GROUP_REC *g = group_by_id(s, p.group);
    if (!p.group || !g)
        return 0;
    debug(DBG_GROUP, DBG_EXIT, g, 0);
    // Cleared before the calls, so the group counts as left even when an exit function fails, and
    // a nested exit does not run it again.
    p.group = 0;
    screen_entered_set(s, p);
    context |= K_EXIT;
    int result = 0;
    if (const char *name = edit_text(g, FX_CPROG))
        if ((result = group_function_call(name, g, context)) < 0)
            return -1;
    if (install_slot(SLOT_GROUP_DEFAULT)) {
        int r = group_function_call(nullptr, g, context);
        if (r < 0)
            return -1;
        result |= r;
    }
    // At this point the result is 0 or 1. Or-ing in a negative answer keeps it negative, for
    // instance 1 | -2 is -1, so a refusal by the hook is not lost.
    result |= java(JV_GROUP_EXIT, g, 0, 0, context);
    return result < 0 ? -1 : result;
}

int entered_group_validate()
{
    SCREEN_REC *s = current();
    GROUP_REC *g = s ? group_by_id(s, screen_entered(s).group) : nullptr;
    return g ? group_validate(g, K_NORMAL) : 0;
}

int group_exit_validated(int context, int validate)
{
    // Failing here returns before group_exit_run, so the group stays recorded as entered. The -2
    // sets this case apart from the -1 of a failed exit function.
    if (validate && entered_group_validate() < 0)
        return -2;
    return group_exit_run(context);
}
