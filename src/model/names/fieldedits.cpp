/*
 * fieldedits.cpp - edit lists of a field, group or screen found by name or
 * number on the current screen; above the name index and the groups, which
 * themselves read edit lists.
 */
#include "korv/model/edits.h"
#include "korv/model/ldb.h"

#include "korv/model.h"
#include "korv/model/groups.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"

/* The object a name or number stands for on the current screen: a widget,
   or (names only) a field group. */
static void *field_object(int field_number, const char *name)
{
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return nullptr;
    // A widget hides a group of the same name, because the group is looked up only when no widget
    // matches. A null name falls through to the number.
    if (name) {
        if (WIDGET_REC *w = screen_widget_by_name(name, s))
            return w;
        return group_find_by_name(name, s);
    }
    return screen_widget_of(s, field_number);
}

// Replaces the edit and then refreshes what depends on its kind. The result is that of
// edit_replace, or 0 when there is no object.
static int object_edit_replace(void *object, int type, const edit_item *items)
{
    if (!object)
        return 0;
    int r = edit_replace(obj_ext_chain(object), type, items);
    // The low byte of type holds the kind of edit. A changed name makes the cached twin stale, and
    // the sorted index holds its own copies of names, so both are renewed; otherwise lookups would
    // go on comparing with the old name.
    if (obj_kind(object) == OBJ_WIDGET && (type & 0xFF) == NAMED) {
        auto *w = static_cast<WIDGET_REC *>(object);
        ldb_twin_cache_reset(w);
        if (model().current_screen)
            screen_name_index_build(model().current_screen);
    }
    // Applies to widgets and groups alike, and only when the refresh cell is set.
    if ((type & 0xFF) == STATUSTEXT && model().cells.status_refresh)
        model().cells.status_refresh();
    return r;
}

int field_edit_replace(int field_number, int type, const edit_item *items)
{
    return object_edit_replace(field_object(field_number, nullptr), type, items);
}

int n_field_edit_replace(const char *name, int type, const edit_item *items)
{
    return object_edit_replace(field_object(0, name), type, items);
}

// Works directly on the screen's own extension chain, so no twin cache, name index or status
// refresh follows.
int screen_edit_replace(int type, const edit_item *items)
{
    SCREEN_REC *s = model().current_screen;
    return s ? edit_replace(&s->h.extensions, type, items) : 0;
}

extern "C" char *sm_edit_ptr(int field_number, int type)
{
    void *object = field_object(field_number, nullptr);
    return object ? reinterpret_cast<char *>(edit_find(obj_ext_chain(object), type)) : nullptr;
}

extern "C" char *sm_n_edit_ptr(const char *name, int type)
{
    // Without this test a null name would be looked up as field number 0.
    void *object = name ? field_object(0, name) : nullptr;
    return object ? reinterpret_cast<char *>(edit_find(obj_ext_chain(object), type)) : nullptr;
}

extern "C" char *sm_fedit_ptr(int type)
{
    SCREEN_REC *s = model().current_screen;
    return s ? reinterpret_cast<char *>(edit_find(&s->h.extensions, type)) : nullptr;
}

// Makes another screen current while f runs, because the sm_ functions look only at the current
// one, and puts the old one back afterwards. A null screen gives null and leaves the current one
// untouched.
template <class F> static char *with_current(SCREEN_REC *screen, F f)
{
    if (!screen)
        return nullptr;
    SCREEN_REC *saved = model().current_screen;
    model().current_screen = screen;
    char *r = f();
    model().current_screen = saved;
    return r;
}

char *screen_edit_ptr(SCREEN_REC *screen, int field_number, int type)
{
    return with_current(screen, [&] { return sm_edit_ptr(field_number, type); });
}

char *screen_n_edit_ptr(SCREEN_REC *screen, const char *name, int type)
{
    return with_current(screen, [&] { return sm_n_edit_ptr(name, type); });
}
