/*
 * objscreens.cpp - ids of screens by name and number, of widgets and other
 * named objects of a screen, and the screen that owns an object.
 */
#include <cstring>

#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/props/objid.h"
#include "korv/model/runtime.h"
#include "korv/model/ldb.h"

namespace {

// Turns screen names, window numbers and special ids into SCREEN_REC pointers, and those into
// object ids made by sm_prop_objid_make. The pointer lookups answer null when nothing matches, and
// the functions that return ids report that as PR_E_OBJECT. Widget lookups first resolve their
// screen through sm_prop_objid_screen and then search it by name or field number. The id space
// travels in the flags, and the short forms without flags use PROP_SPACE_API.
const char at_current[] = "@current";

SCREEN_REC *current_screen() { return model().current_screen; }

// Probes window_by_number from 0 until it answers negative: with three windows, 0, 1 and 2 succeed
// and the result is 3.
int window_count()
{
    int n = 0;
    for (SCREEN_REC *s = nullptr; window_by_number(n, &s) >= 0;)
        ++n;
    return n;
}

/* n above 0 counts down from the top of the window stack (1 the top); 0
   and below count along the display list from its start (-1 the second). */
SCREEN_REC *screen_by_number(int n)
{
    SCREEN_REC *s = nullptr;
    // With three windows, 1 gives index 2, 3 gives index 0 and 4 gives -1, which is refused below;
    // 0 gives index 0 and -1 gives index 1.
    int index = n > 0 ? window_count() - n : -n;
    if (n < -2147483647 || index < 0)
        return nullptr;
    return window_by_number(index, &s) >= 0 ? s : nullptr;
}

} // namespace

SCREEN_REC *sm_prop_objid_screen(int flags, int screen_id)
{
    if (screen_id == 0 || screen_id == PR_CURSCREEN || screen_id == PR_CURSCREEN_OR_LDB)
        return current_screen();
    if (screen_id < 0)
        return screen_by_number(screen_id);
    // An id of another kind gives null here, not the screen that owns the object.
    OBJID_NODE *node = sm_prop_objid_lookup(flags & PROP_F_SPACE, screen_id);
    return node && node->kind == OBJ_SCREEN ? static_cast<SCREEN_REC *>(node->object) : nullptr;
}

SCREEN_REC *sm_prop_objid_owner_screen(int space, int id)
{
    // Ids outside this range are not looked up and mean the current screen, so a negative id is
    // not a window number here as it is in sm_prop_objid_screen.
    if (id <= 0 || id >= PR_CURSCREEN_OR_LDB)
        return current_screen();
    OBJID_NODE *node = sm_prop_objid_lookup(space, id);
    if (!node)
        return nullptr;
    if (node->kind == OBJ_SCREEN)
        return static_cast<SCREEN_REC *>(node->object);
    // The object is read as starting with an OBJ_HEADER, whose owner is its screen.
    return static_cast<OBJ_HEADER *>(node->object)->owner;
}

int sm_prop_owner_screen_id(int space, int id)
{
    SCREEN_REC *s = sm_prop_objid_owner_screen(space, id);
    return s ? sm_prop_objid_make(space, OBJ_SCREEN, s) : PR_E_OBJECT;
}

SCREEN_REC *sm_prop_owner_screen(int id) { return sm_prop_objid_owner_screen(PROP_SPACE_API, id); }

int sm_prop_id_owner_screen(int id) { return sm_prop_owner_screen_id(PROP_SPACE_API, id); }

int sm_prop_screen_num_id(int flags, int n)
{
    // Unlike a screen id of 0, the number 0 is not the current screen but the first window of the
    // display list.
    SCREEN_REC *s = n == PR_CURSCREEN || n == PR_CURSCREEN_OR_LDB ? current_screen() : screen_by_number(n);
    return s ? sm_prop_objid_make(flags, OBJ_SCREEN, s) : PR_E_OBJECT;
}

int sm_prop_screen_id(int flags, const char *name, int n)
{
    if (!name)
        return PR_E_OBJECT;
    SCREEN_REC *s = nullptr;
    if (std::strcmp(name, at_current) == 0)
        s = current_screen();
    else if (window_find_by_name(name, n > 0 ? n : 1, &s) < 0)
        s = nullptr;
    return s ? sm_prop_objid_make(flags, OBJ_SCREEN, s) : PR_E_OBJECT;
}

int sm_prop_ldb_id(int flags, const char *name)
{
    SCREEN_REC *s = name ? ldb_find_by_name(name) : nullptr;
    return s ? sm_prop_objid_make(flags, OBJ_SCREEN, s) : PR_E_OBJECT;
}

int sm_prop_id_ldb(const char *name) { return sm_prop_ldb_id(PROP_SPACE_API, name); }

int sm_prop_widget_id(int flags, int screen_id, const char *name)
{
    SCREEN_REC *screen = sm_prop_objid_screen(flags, screen_id);
    if (!screen || !name)
        return PR_E_OBJECT;
    void *object = nullptr;
    if (std::strcmp(name, at_current) == 0) {
        if (!screen->cur_field)
            return PR_E_OBJECT;
        object = screen->cur_field->widget;
    } else {
        object = screen_object_find(name, screen);
    }
    // Only PR_CURSCREEN_OR_LDB widens the search to the active local data blocks. An object on the
    // current screen wins over one there, and the first block that has the name ends the walk.
    if (!object && screen_id == PR_CURSCREEN_OR_LDB) {
        for (SCREEN_REC *ldb = ldb_block_next(nullptr); ldb && !object; ldb = ldb_block_next(ldb))
            if (ldb_block_active(ldb))
                object = screen_object_find(name, ldb);
        // A name with one of these characters that was found nowhere is parsed as reference text;
        // its result goes back directly, without the element check below.
        if (!object && (std::strchr(name, '!') || std::strchr(name, '#')))
            return sm_prop_id_parse(flags, name);
    }
    if (!object)
        return PR_E_OBJECT;
    if ((flags & PROP_F_ELEMENT) && obj_kind(object) != OBJ_WIDGET)
        return PR_E_OBJECT;
    return sm_prop_objid_of(flags, object);
}

int sm_prop_field_widget_id(int flags, SCREEN_REC *screen, int field_number)
{
    WIDGET_REC *w = screen ? screen_widget_of(screen, field_number) : nullptr;
    return w ? sm_prop_objid_make(flags, OBJ_WIDGET, w) : PR_E_OBJECT;
}

int sm_prop_widget_num_id(int flags, int screen_id, int field_number)
{
    return sm_prop_field_widget_id(flags, sm_prop_objid_screen(flags, screen_id), field_number);
}
