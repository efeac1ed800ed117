/*
 * tmnumbered.cpp - the numbered property interface (sm_tm_prop_get and its
 * forms) on the objects of the current screen, and the check that keeps a
 * running transaction's structure from changing under it.
 */
#include <cstring>

#include "korv/foundation/options.h"
#include "korv/foundation/smmem.h"
#include "korv/model/dataref.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/tm/tm.h"
#include "tmcore.h"

namespace {
/* Property numbers that describe the structure a transaction works on. */
bool structure_number(int n)
{
    // A number on this list gets the transaction checks of tm_prop_settable. One left off it falls
    // through to that function's last return and stays changeable while a transaction runs, unless
    // one of its other tests names it.
    static const int numbers[] = {10, 15, 20, 25, 30, 35, 37, 70, 75, 80, 82, 85, 95, 105, 110,
                                  125, 126, 127, 128, 135, 155, 165, 170, 172, 175, 200, 205, 210, 215};
    for (int x : numbers)
        if (x == n)
            return true;
    return false;
}

// The EXT_TM_TV_INFO block on the table view is itself the sign that a transaction works on it. A
// null table view counts as having none, so callers can pass the result of a failed lookup
// straight in.
bool tv_has_record(TVIEW_REC *tv)
{
    return tv && ext_block_find(tv->h.extensions, EXT_TM_TV_INFO) != nullptr;
}

/* The object a field number names: its widget. */
OBJ_HEADER *field_object(int field_number)
{
    SCREEN_REC *s = model().current_screen;
    WIDGET_REC *w = s ? screen_widget_of(s, field_number) : nullptr;
    return w ? &w->h : nullptr;
}

/* A field reference with element or occurrence syntax: its widget, or its
   field group. */
OBJ_HEADER *field_reference_object(const char *name)
{
    // The option is set to 1 only while the name is resolved. Both the old value and the reference
    // are given back at the single exit below, so an early return added in between would leave the
    // option changed and the reference unreleased.
    int previous = sm_option(ENTEXT_OPTION, 1);
    DATA_REF ref;
    dataref_init(&ref);
    OBJ_HEADER *out = nullptr;
    if (dataref_resolve(&ref, name, 0, 0, 0, DR_READ)) {
        // An element leads to its widget, or to null if it has none. The group is tried only when
        // the reference yields no element and its base is a group.
        if (FIELD_REC *e = dataref_element(&ref))
            out = e->widget ? &e->widget->h : nullptr;
        else if (dataref_base_kind(&ref) == DR_GROUP && ref.object)
            out = &static_cast<GROUP_REC *>(ref.object)->h;
    }
    dataref_release(&ref, 0);
    sm_option(ENTEXT_OPTION, previous);
    return out;
}

/* The object a name names: the screen, a table view, a link, a field. */
OBJ_HEADER *named_object(const char *name)
{
    // The order of the lookups decides which object wins when names coincide: a table view hides a
    // link, and either hides a field. An empty or null name means the screen itself, and without a
    // current screen no name is found.
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return nullptr;
    if (!name || !*name)
        return &s->h;
    if (TVIEW_REC *tv = tm_tv_find(name))
        return &tv->h;
    if (WIDGET_REC *l = tm_link_find(name))
        return &l->h;
    if (int f = tm_field_number(name))
        return field_object(f);
    return field_reference_object(name);
}

// Items count from 0 here, while elements in the property interface count from 1, so n = 2 is the
// item that element 3 names there. A missing object, a negative n and an absent item all give an
// empty string, never null, and the caller cannot tell them apart.
char *prop_get(OBJ_HEADER *object, int number, int n)
{
    char *out = scratch_buffer();
    out[0] = '\0';
    if (!object || n < 0)
        return out;
    const char *text = nullptr;
    // Number 47 is worked out from the kind of object and ignores n. Number 43 on a table view is
    // left empty even if an item is stored.
    if (number == 47 && object->obj_kind == OBJ_WIDGET)
        text = reinterpret_cast<WIDGET_REC *>(object)->widget_type == WT_LINK ? "link" : "field";
    else if (number == 47 && object->obj_kind == OBJ_GROUP)
        text = "field";
    else if (!(number == 43 && object->obj_kind == OBJ_TVIEW))
        text = tm_item_text(&object->extensions, number, n);
    if (text) {
        std::strncpy(out, text, SCRATCH_SIZE - 1);
        // strncpy writes no terminator when the text fills the space, so longer text is cut here
        // to SCRATCH_SIZE - 1 characters.
        out[SCRATCH_SIZE - 1] = '\0';
    }
    return out;
}

// Gives -1 both for a refused change and for a failed store. The null test must come first,
// because tm_prop_settable accepts a null object for ordinary numbers.
int prop_set(OBJ_HEADER *object, int number, int n, const char *text)
{
    if (!object || !tm_prop_settable(number, object->obj_kind, object))
        return -1;
    return tm_item_set(&object->extensions, number, n, text);
}
} // namespace

// The tests run from the special numbers to the general answer, and the first match decides. The
// object's real type must agree with kind, since the casts rely on it.
bool tm_prop_settable(int number, int kind, void *object)
{
    if (number == DM_CHTABLE || number == DM_PTABLE) {
        auto *w = static_cast<WIDGET_REC *>(object);
        // The owner is read only after the object, its kind and its widget type have been checked,
        // so the short-circuit order matters.
        return object && kind == OBJ_WIDGET && w->widget_type == WT_LINK &&
               !tm_screen_has_transaction(w->h.owner);
    }
    if (structure_number(number)) {
        if (!object)
            return false;
        switch (kind) {
        case OBJ_SCREEN:
            return !tm_screen_has_transaction(static_cast<SCREEN_REC *>(object));
        case OBJ_TVIEW:
            return !tv_has_record(static_cast<TVIEW_REC *>(object));
        case OBJ_WIDGET: {
            auto *w = static_cast<WIDGET_REC *>(object);
            if (w->widget_type == WT_LINK) {
                SCREEN_REC *s = w->h.owner;
                // The link stores its two table views by name. They are looked up on the link's
                // own screen, which need not be the current one, and a record on either of them
                // freezes the link. A name that finds nothing does not.
                TVIEW_REC *child = tm_tv_find_on(tm_item_text(&w->h.extensions, DM_CHTABLE, 0), s);
                TVIEW_REC *parent = tm_tv_find_on(tm_item_text(&w->h.extensions, DM_PTABLE, 0), s);
                return !tv_has_record(child) && !tv_has_record(parent);
            }
            // A widget outside any table view stays changeable, because tv_has_record takes null
            // as no record.
            return !tv_has_record(tm_widget_tview(w));
        }
        default:
            return false;
        }
    }
    if (number == 43 || number == 47 || number == 90)
        return false;
    if (number == DM_COUNT_THRESHOLD || number == DM_COUNT_WARNING) {
        /* Only a table view carries the counting switches these depend on. */
        if (!object || kind != OBJ_TVIEW)
            return false;
        EXT_BLOCK **chain = &static_cast<TVIEW_REC *>(object)->h.extensions;
        // The warning needs DM_COUNT_SELECT to read as yes; the threshold needs both that and
        // DM_COUNT_WARNING. tm_prop_convert_get applies the same conditions when reading, so the
        // two must change together.
        bool counting = tm_yes(chain, DM_COUNT_SELECT);
        return number == DM_COUNT_WARNING ? counting : counting && tm_yes(chain, DM_COUNT_WARNING);
    }
    return true;
}

extern "C" char *sm_tm_prop_get(int field_number, int number)
{
    return prop_get(field_object(field_number), number, 0);
}

extern "C" char *sm_tm_prop_get_m(int field_number, int number, int n)
{
    return prop_get(field_object(field_number), number, n);
}

extern "C" char *sm_n_tm_prop_get(const char *name, int number) { return prop_get(named_object(name), number, 0); }

extern "C" char *sm_n_tm_prop_get_m(const char *name, int number, int n)
{
    return prop_get(named_object(name), number, n);
}

extern "C" int sm_tm_prop_set(int field_number, int number, const char *text)
{
    return prop_set(field_object(field_number), number, 0, text);
}

extern "C" int sm_tm_prop_set_m(int field_number, int number, int n, const char *text)
{
    return prop_set(field_object(field_number), number, n, text);
}

extern "C" int sm_n_tm_prop_set(const char *name, int number, const char *text)
{
    return prop_set(named_object(name), number, 0, text);
}

extern "C" int sm_n_tm_prop_set_m(const char *name, int number, int n, const char *text)
{
    return prop_set(named_object(name), number, n, text);
}
