/*
 * dataref.cpp - resolution of data references: from a field number, from a
 * reference text through the calculator's reference reader, from a parsed
 * reference with its scope (current screen, windows by name or number, all
 * windows, local data blocks), and on to the next screen of a multi-screen
 * reference.
 */
#include "korv/model/dataref.h"

#include <cstring>

#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/foundation/fname.h"
#include "korv/model/globals.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "korv/foundation/records.h"
#include "refinternal.h"
#include "korv/foundation/smmem.h"
#include "korv/model/ldb.h"

// Plain overwrite: text the record owns is not freed, so a record in use must go through
// dataref_release first.
void dataref_init(DATA_REF *ref) { *ref = DATA_REF{}; }

// The record comes zeroed from sm_fmalloc, or null when memory runs out. Its owner ends it with
// dataref_release in mode 1.
DATA_REF *dataref_new()
{
    auto *ref = static_cast<DATA_REF *>(sm_fmalloc(sizeof(DATA_REF)));
    if (ref)
        std::memset(static_cast<void *>(ref), 0, sizeof(DATA_REF));
    return ref;
}

// Mode 1 also frees the record and is meant for those made by dataref_new; a record on the stack
// needs mode 0. Text without RF_OWNS_TEXT belongs to someone else and is left alone. Clearing the
// flag makes a second mode 0 call harmless.
void dataref_release(DATA_REF *ref, int mode)
{
    if (!ref)
        return;
    if (ref->ref_flags & RF_OWNS_TEXT) {
        sm_ffree(ref->text);
        ref->text = nullptr;
        ref->ref_flags &= ~RF_OWNS_TEXT;
    }
    if (mode == 1)
        sm_ffree(ref);
}

// The screen stored in the reference wins, then the owner of its element or group. Kinds without
// an owner, such as variables, fall back to the current screen.
SCREEN_REC *dataref_screen(const DATA_REF *ref)
{
    if (ref->screen)
        return ref->screen;
    if (FIELD_REC *e = dataref_element(ref))
        return e->widget->h.owner;
    if (dataref_base_kind(ref) == DR_GROUP && ref->object)
        return static_cast<GROUP_REC *>(ref->object)->h.owner;
    return model().current_screen;
}

int current_field_number()
{
    SCREEN_REC *s = model().current_screen;
    return s && s->cur_field ? s->cur_field->field_no : 0;
}

/* ---- windows ---- */

SCREEN_REC *display_top()
{
    return window_state().display_top;
}

static int window_count()
{
    int n = 0;
    for (SCREEN_REC *s = display_top(); s; s = s->below)
        ++n;
    return n;
}

int window_by_number(int n, SCREEN_REC **out)
{
    /* Window 0 is the bottom screen; the top is the highest number. */
    int count = window_count();
    // On failure the result is -1 and *out is not touched.
    if (n < 0 || n >= count)
        return -1;
    SCREEN_REC *s = display_top();
    // With three windows, n = 0 takes two steps down from the top, n = 2 takes none.
    for (int k = count - 1; k > n; --k)
        s = s->below;
    *out = s;
    return n;
}

namespace {
/* Name completed with the default screen extension, in new memory. Resolving
   along the search path completes a name the same way, so one comparison of
   completed names covers the three ways of matching. */
char *completed(const char *name)
{
    return file_name_build_alloc(name, "", kind_default_ext(KIND_SCREEN), FNB_ADD_IF_NONE);
}

bool names_match(const char *screen_name, const char *sought)
{
    if (!screen_name || !sought)
        return false;
    char *a = completed(screen_name);
    char *b = completed(sought);
    // If either name could not be completed, the names count as different.
    bool same = a && b && name_compare(a, b) == 0;
    sm_ffree(a);
    sm_ffree(b);
    return same;
}
} // namespace

// Searches from the top down and returns the window's number, or -1. With n of 0 or less the first
// match is taken; n = 2 takes the second.
int window_find_by_name(const char *name, int n, SCREEN_REC **out)
{
    int count = window_count();
    int number = count - 1;
    int seen = 0;
    // number falls in step with s, so the result uses the numbering of window_by_number: the
    // bottom window is 0.
    for (SCREEN_REC *s = display_top(); s; s = s->below, --number) {
        if (!names_match(s->name, name))
            continue;
        if (n > 0 && ++seen < n)
            continue;
        *out = s;
        return number;
    }
    return -1;
}

/* ---- by number, element, object ---- */

static int position_in_widget(const FIELD_REC *e) { return static_cast<int>(e - e->widget->elements) + 1; }

DATA_REF *dataref_by_number(DATA_REF *ref, SCREEN_REC *screen, int field_number, int element, int occurrence,
                            int mode)
{
    // Field numbers start at 1, so the table index is one less.
    if (!screen || field_number < 1 || field_number > screen->field_count)
        return nullptr;
    FIELD_REC *e = screen->fields[field_number - 1];
    if (!e)
        return nullptr;
    WIDGET_REC *w = e->widget;
    // An element picks another member of the same widget, counted from 1; 0 keeps the field that
    // the number named.
    if (element) {
        if (element < 1 || element > w->elem_count)
            return nullptr;
        e = &w->elements[element - 1];
        ref->ref_flags |= RF_ELEMENT_FORM;
    }
    // Without a given occurrence, a scrolling array uses the occurrence its element now shows, and
    // other widgets use the position in the widget. Only a given occurrence sets RF_OCC_GIVEN,
    // which dataref_next_match later depends on.
    if (occurrence)
        ref->ref_flags |= RF_OCC_GIVEN;
    else if (w->array_info)
        occurrence = elem_occurrence(e);
    else
        occurrence = element ? element : position_in_widget(e);
    return dataref_of_element_shadowed(ref, e, occurrence, mode);
}

DATA_REF *dataref_of_element(DATA_REF *ref, FIELD_REC *element, int occurrence, int mode)
{
    if (!element)
        return nullptr;
    // The screen is taken from the widget's owner, so the reference does not depend on which
    // screen is current.
    ref->screen = element->widget->h.owner;
    return dataref_of_element_shadowed(ref, element, occurrence, mode);
}

DATA_REF *dataref_first_element(DATA_REF *ref, WIDGET_REC *widget, int mode)
{
    return dataref_of_widget(ref, widget, 1, mode);
}

DATA_REF *dataref_of_widget(DATA_REF *ref, WIDGET_REC *widget, int occurrence, int mode)
{
    // Tested before elements[0] is addressed, since a widget may have no elements.
    if (!widget || widget->elem_count == 0)
        return nullptr;
    return dataref_of_element(ref, &widget->elements[0], occurrence, mode);
}

// The length is the number of decimal digits in the total: 120 is divided to 12 and then 1, giving
// 3. A total of 0 still gives 1.
int group_value_length(const GROUP_REC *g)
{
    int digits = 1;
    for (int v = g->total_occurrences; v >= 10; v /= 10)
        ++digits;
    return digits;
}

DATA_REF *dataref_of_object(DATA_REF *ref, void *object, int occurrence, int mode, int check_shadow)
{
    if (!object)
        return nullptr;
    int kind = obj_kind(object);
    if (kind == OBJ_WIDGET) {
        auto *w = static_cast<WIDGET_REC *>(object);
        if (w->elem_count == 0)
            return nullptr;
        // Without the shadow check the element is filled directly; otherwise the request goes
        // through dataref_of_element_shadowed. An occurrence of 0 is taken as 1 on both paths.
        if (!check_shadow) {
            ref->screen = w->h.owner;
            return dataref_fill_element(ref, &w->elements[0], occurrence ? occurrence : 1, mode);
        }
        return dataref_of_widget(ref, w, occurrence ? occurrence : 1, mode);
    }
    if (kind != OBJ_GROUP)
        return nullptr;
    auto *g = static_cast<GROUP_REC *>(object);
    ref->kind = DR_GROUP;
    ref->object = g;
    ref->screen = g->h.owner;
    ref->length = static_cast<uint8_t>(group_value_length(g));
    ref->occurrence = occurrence ? occurrence : 1;
    if (g->h.owner && (g->h.owner->flags & SF_LDB))
        ref->kind |= DR_LDB;
    // A position request needs no value, so it succeeds even when no group_ref_value function is
    // installed. Other modes fail without one.
    if (mode == DR_POSITION)
        return ref;
    auto value = data_cells().group_ref_value;
    if (!value)
        return nullptr;
    return value(ref, ref->occurrence);
}

/* ---- local data blocks ---- */

DATA_REF *ldb_ref_by_name(DATA_REF *ref, const char *name, int occurrence, int mode)
{
    // Fields are tried before groups. A field that is found but cannot be resolved does not end
    // the search; the group lookup still follows.
    if (FIELD_REC *e = ldb_field_named(name)) {
        int fldno = e->field_no;
        DATA_REF *r = dataref_by_number(ref, e->widget->h.owner, fldno, 0, occurrence, mode);
        if (r)
            return r;
    }
    if (GROUP_REC *g = ldb_group_named(name)) {
        // The shadow check is off because the block's own value is wanted here.
        DATA_REF *r = dataref_of_object(ref, g, occurrence, mode, 0);
        if (r) {
            r->kind |= DR_LDB;
            r->ref_flags |= RF_LDB_GROUP;
            return r;
        }
    }
    return nullptr;
}

/* ---- by name on one screen ---- */

DATA_REF *screen_ref_by_name(DATA_REF *ref, SCREEN_REC *screen, const char *name, int number, int element,
                             int occurrence, int mode, bool element_form)
{
    if (!screen)
        return nullptr;
    if (!name)
        return dataref_by_number(ref, screen, number, element, occurrence, mode);
    // A field is preferred to a group of the same name. An element form can only mean a field, so
    // it ends the search before the groups.
    int fldno = screen_fldno_by_name(name, screen);
    if (fldno > 0)
        return dataref_by_number(ref, screen, fldno, element, occurrence, mode);
    if (element_form)
        return nullptr;
    GROUP_REC *g = group_find_by_name(name, screen);
    return g ? dataref_of_object(ref, g, occurrence, mode, 1) : nullptr;
}

static SCREEN_REC *scope_first_screen(const PARSED_REF *p)
{
    SCREEN_REC *s = nullptr;
    switch (p->scope) {
    case SCOPE_CURRENT: return model().current_screen;
    case SCOPE_WINDOW_NAME: return window_find_by_name(p->scope_name, 0, &s) >= 0 ? s : nullptr;
    case SCOPE_WINDOW_NUMBER: {
        // A negative number counts down from the top window: with three windows -1 becomes 1 and
        // -2 becomes 0, while -3 becomes -1 and is refused by window_by_number.
        int n = p->scope_number;
        if (n < 0)
            n += window_count() - 1;
        return window_by_number(n, &s) >= 0 ? s : nullptr;
    }
    case SCOPE_LDB_NAME: return ldb_find_by_name(p->scope_name);
    case SCOPE_LDB_HANDLE: return ldb_find_by_handle(p->scope_number);
    case SCOPE_ALL_WINDOWS: return display_top();
    case SCOPE_ALL_LDBS: return ldb_block_next(nullptr);
    default: return nullptr;
    }
}

// For a name in the current scope the order is variables when variables_first is set, then the
// screen, then the local data blocks, then variables again with a different last argument. The
// first hit wins.
static DATA_REF *dataref_from_name(PARSED_REF *p, DATA_REF *ref, int mode, int variables_first)
{
    bool element_form = (p->sub_kind & PS_INDEX) && (p->sub_kind & PS_ELEMENT);
    int occurrence = 0, element = 0;
    if (p->sub_kind & PS_INDEX) {
        // An index selects either an element or an occurrence, never both; the other stays 0.
        if (element_form)
            element = p->index;
        else
            occurrence = p->index;
    }
    const char *name = (p->kind & PR_NAME) ? p->name : nullptr;
    int number = name ? 0 : p->field_no;
    // An empty name or field number 0 cannot refer to anything.
    if (name ? !*name : number == 0)
        return nullptr;
    bool multi = p->scope == SCOPE_ALL_WINDOWS || p->scope == SCOPE_ALL_LDBS;
    uint16_t extra = 0;
    if (multi) {
        // These flags are kept in the reference so that dataref_next_match can repeat the search
        // on later screens, by number when there was no name.
        extra = RF_MULTI | (name ? 0 : RF_MULTI_FLDNO);
        if (name && name[0] == '@')
            return nullptr;
    }
    if (p->scope == SCOPE_ALL_LDBS) {
        if (!name || element_form)
            return nullptr;
        DATA_REF *r = ldb_ref_by_name(ref, name, occurrence, mode);
        if (r)
            r->ref_flags |= RF_MULTI;
        return r;
    }
    SCREEN_REC *screen = scope_first_screen(p);
    if (!screen)
        return nullptr;
    if (name && name[0] == '@') {
        // "@current" is turned into the number of the screen's current field and then follows the
        // normal path by number.
        if (std::strcmp(name, "@current") == 0) {
            if (!screen->cur_field)
                return nullptr;
            number = screen->cur_field->field_no;
            name = nullptr;
        } else {
            // Other names with "@" are globals. They belong to no window and have no elements, so
            // another scope or an element form is refused.
            if (p->scope != SCOPE_CURRENT || element_form)
                return nullptr;
            return global_var_lookup(ref, name, occurrence ? occurrence : 1);
        }
    }
    if (name && variables_first && p->scope == SCOPE_CURRENT && !element_form) {
        if (auto find = data_cells().var_find)
            if (DATA_REF *r = find(ref, name, occurrence ? occurrence : 1, 1))
                return r;
    }
    // A single scope tries one screen. For all windows the search goes down from the top until
    // something matches.
    for (SCREEN_REC *s = screen; s;) {
        DATA_REF *r = screen_ref_by_name(ref, s, name, number, element, occurrence, mode, element_form);
        if (r) {
            r->ref_flags |= extra;
            if (element_form)
                r->ref_flags |= RF_OCC_GIVEN | RF_ELEMENT_FORM;
            return r;
        }
        if (!multi)
            break;
        s = s->below;
    }
    // A search in one particular window or block must not wander off to another place, and blocks
    // are searched by name only, so these cases end here.
    if ((p->scope != SCOPE_CURRENT && p->scope != SCOPE_ALL_WINDOWS) || element_form || !name)
        return nullptr;
    if (DATA_REF *r = ldb_ref_by_name(ref, name, occurrence, mode)) {
        r->ref_flags |= extra;
        return r;
    }
    if (p->scope == SCOPE_CURRENT)
        if (auto find = data_cells().var_find)
            return find(ref, name, occurrence ? occurrence : 1, 2);
    return nullptr;
}

/* ---- parsed records ---- */

DATA_REF *dataref_from_parsed_core(PARSED_REF *p, DATA_REF *ref, int occurrence, int mode, int variables_first)
{
    DataCells &c = data_cells();
    bool element_form = (p->sub_kind & PS_INDEX) && (p->sub_kind & PS_ELEMENT);
    DATA_REF *r = nullptr;
    // A property number takes priority over a plain object id, and both take priority over name
    // and field number. The object id is required for a property.
    if (p->prop_id) {
        if (!p->object_id)
            return nullptr;
        ref->kind = DR_PROPERTY;
        ref->screen = nullptr;
        // The property number travels in the object pointer; code that handles DR_PROPERTY must
        // convert it back and never follow it.
        ref->object = reinterpret_cast<void *>(static_cast<intptr_t>(p->prop_id));
        ref->item = p->index;
        ref->object_id = p->object_id;
        if (element_form)
            ref->ref_flags |= RF_ELEMENT_FORM;
        if (dataref_prop_occurrence(ref, p->prop_index, mode) != 0)
            return nullptr;
        r = ref;
    } else if (p->object_id) {
        if (!c.prop_objid_object)
            return nullptr;
        int single = 0;
        void *object = c.prop_objid_object(1, p->object_id, &single);
        if (!object)
            return nullptr;
        int index = (p->sub_kind & PS_INDEX) ? p->index : 0;
        if (obj_kind(object) == OBJ_WIDGET) {
            auto *w = static_cast<WIDGET_REC *>(object);
            int element = 0, occ = 0;
            // When the id stands for a single element, an index picks an element; otherwise it is
            // an occurrence unless the element form was written. A single element without an index
            // becomes element 1.
            if (index && (single || element_form))
                element = index;
            else if (index)
                occ = index;
            else if (single)
                element = 1;
            r = dataref_by_number(ref, w->h.owner, widget_fldno(w), element, occ, mode);
        } else {
            if (element_form)
                return nullptr;
            r = dataref_of_object(ref, object, index, mode, 1);
        }
    } else {
        r = dataref_from_name(p, ref, mode, variables_first);
        // The caller's occurrence is only a default: a written index overrides it, and it is not
        // used for multi-screen scopes or for fields with one occurrence. Asking for occurrence 3
        // with a plain array name gives its third occurrence.
        if (r && !(p->sub_kind & PS_INDEX) && occurrence && p->scope != SCOPE_ALL_WINDOWS &&
            p->scope != SCOPE_ALL_LDBS && dataref_is_field(r) && dataref_max_occurs(r) > 1)
            r = dataref_set_occurrence(r, occurrence, mode);
    }
    if (!r)
        return nullptr;
    r->sub_start = p->sub_start;
    // A negative length is stored as 0.
    r->sub_length = p->sub_length < 0 ? 0 : p->sub_length;
    p->ref = r;
    return r;
}

DATA_REF *dataref_from_parsed(PARSED_REF *parsed, DATA_REF *ref, int occurrence, int mode)
{
    return dataref_from_parsed_core(parsed, ref, occurrence, mode, 1);
}

DATA_REF *dataref_resolve(DATA_REF *ref, const char *name, int field_number, int element, int occurrence, int mode)
{
    // Without a name the field number is looked up on the current screen and the reference reader
    // is not needed.
    if (!name || !*name)
        return dataref_by_number(ref, model().current_screen, field_number, element, occurrence, mode);
    auto parse = data_cells().ref_parse;
    if (!parse || element < 0 || occurrence < 0)
        return nullptr;
    PARSED_REF p{};
    const char *cursor = name;
    // The whole name must be read as one reference; leftover text after it makes the call fail.
    if (parse(&p, &cursor, current_field_number(), occurrence, 0, nullptr) != 0 || *cursor)
        return nullptr;
    // A property has no elements, and its item index may come from the text or from the occurrence
    // argument, but not from both.
    if (p.prop_id) {
        if (element)
            return nullptr;
        if (occurrence) {
            if (p.prop_index)
                return nullptr;
            p.prop_index = occurrence;
        }
    } else if (element || occurrence) {
        // An index written in the name conflicts with one passed as an argument, so the pair is
        // refused. If both arguments are given, occurrence wins; element 2 alone becomes index 2
        // with PS_ELEMENT.
        if (p.sub_kind & PS_INDEX)
            return nullptr;
        p.sub_kind = PS_INDEX | (occurrence ? 0 : PS_ELEMENT);
        p.index = occurrence ? occurrence : element;
    }
    // The occurrence is already in the parsed record, so 0 is passed for it. The final 0 makes
    // screen fields come before variables, unlike dataref_from_parsed.
    return dataref_from_parsed_core(&p, ref, 0, mode, 0);
}

DATA_REF *dataref_resolve_on_screen(DATA_REF *ref, SCREEN_REC *screen, const char *name, int field_number,
                                    int element, int occurrence, int mode)
{
    // The lookup reads the current screen from the model in several places, so it is switched for
    // the duration of the call and put back whether or not a match is found. A null screen leaves
    // it as it is.
    SCREEN_REC *previous = model().current_screen;
    if (screen)
        model().current_screen = screen;
    DATA_REF *r = dataref_resolve(ref, name, field_number, element, occurrence, mode);
    model().current_screen = previous;
    return r;
}

/* ---- multi-screen references ---- */

DATA_REF *dataref_next_match(DATA_REF *ref, int mode)
{
    FIELD_REC *e = dataref_element(ref);
    const char *name = nullptr;
    int number = 0;
    // The search key is taken from the present match: its field number if the search was by
    // number, otherwise the name of its widget or group. Without a key there is nothing to
    // continue with.
    if (ref->ref_flags & RF_MULTI_FLDNO) {
        if (!e)
            return nullptr;
        number = e->field_no;
    } else if (e) {
        name = obj_name(e->widget);
    } else if (dataref_base_kind(ref) == DR_GROUP) {
        name = obj_name(ref->object);
    }
    if (!name && !number)
        return nullptr;
    SCREEN_REC *from = dataref_screen(ref);
    int occurrence = ref->occurrence;
    // The new record starts empty, so the flags that steer the search are saved here and put back
    // after a match.
    uint16_t flags = ref->ref_flags & (RF_MULTI | RF_MULTI_FLDNO | RF_OCC_GIVEN | RF_ELEMENT_FORM);
    // The search resumes just after the present match: down the windows first, then through the
    // local data blocks. Once in the blocks it does not return to the windows.
    bool in_blocks = from && (from->flags & SF_LDB);
    SCREEN_REC *s = from ? (in_blocks ? ldb_block_next(from) : from->below) : model().current_screen;
    for (;;) {
        if (!s) {
            if (in_blocks)
                return nullptr;
            in_blocks = true;
            s = ldb_block_next(nullptr);
            if (!s)
                return nullptr;
        }
        // Inactive blocks are passed over; windows need no such test.
        if (!in_blocks || ldb_block_active(s)) {
            DATA_REF next{};
            // Only an explicitly given occurrence is carried over; 0 lets the next screen choose
            // its own default.
            int occ = (flags & RF_OCC_GIVEN) ? occurrence : 0;
            if (screen_ref_by_name(&next, s, name, number, 0, occ, mode, false)) {
                // The old text is released only once a new match is certain, so when the function
                // returns null the caller's reference is unchanged and still has to be released.
                dataref_release(ref, 0);
                *ref = next;
                ref->ref_flags |= flags;
                return ref;
            }
        }
        s = in_blocks ? ldb_block_next(s) : s->below;
    }
}
