/*
 * objcopy.cpp - objects deleted and copied by object id or reference text:
 * the kinds a target accepts, the fit of the copy inside the target's
 * rectangle, the clone by kind, and its link into the target.
 */
#include <cstring>
#include <new>

#include "korv/wsrequests.h"
#include "korv/display/rect.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/model/containers.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "korv/model/regions.h"
#include "korv/model/runtime.h"
#include "korv/model/syncgroups.h"
#include "korv/props.h"
#include "korv/props/grid.h"
#include "korv/props/objid.h"
#include "korv/props/objops.h"
#include "korv/props/chartdesc.h"
#include "fontdesc.h"

namespace {
/* Extension block of four words every copy takes along. */
enum { EXT_COPIED_WORDS = 23 };
/* Widget types that can be grid columns. */
enum { WT_DYNAMIC_LABEL = 1, WT_SINGLE_LINE = 2, WT_LIST_BOX = 9 };
/* Kinds a screen does not take: the application object and listings. */
enum { OBJ_FIRST_FOREIGN = 10, OBJ_LAST_FOREIGN = 14 };

// What the copy becomes part of, chosen by mode_of from the kinds of target and object. copy_core
// uses it twice: Screen, Container and Area have the object fitted into the target's rectangle by
// place, while Container, GridColumn and GroupBox each have their own call that links the clone to
// the target.
enum class Mode { Screen, Container, GridColumn, GroupBox, Area };

bool is_container(int kind, void *object)
{
    return kind == OBJ_WIDGET && static_cast<WIDGET_REC *>(object)->widget_type == WT_CONTAINER;
}

bool can_be_column(int kind, void *object)
{
    if (kind != OBJ_WIDGET)
        return false;
    int type = static_cast<WIDGET_REC *>(object)->widget_type;
    return type == WT_DYNAMIC_LABEL || type == WT_SINGLE_LINE || type == WT_LIST_BOX;
}

/* The copy mode, or a negative result. */
int mode_of(int t, void *target, int o, void *object, Mode *mode)
{
    if (t == OBJ_SCREEN) {
        // Listings, kind 12, fall in the refused range 10 to 14. A container widget is refused on
        // a screen too.
        if (o == OBJ_SCREEN || o == OBJ_GROUP || (o >= OBJ_FIRST_FOREIGN && o <= OBJ_LAST_FOREIGN) ||
            is_container(o, object))
            return PR_E_OBJ_TYPE;
        *mode = Mode::Screen;
        return 0;
    }
    if (is_container(t, target)) {
        // A container takes regions, boxes and widgets that are not containers themselves.
        bool accepted = (o == OBJ_WIDGET && !is_container(o, object)) || o == OBJ_REGION || o == OBJ_BOX;
        if (!accepted)
            return PR_E_OBJ_TYPE;
        // The widget type alone is not enough: without a container link there is nothing to attach
        // the clone to.
        if (!container_link_find(static_cast<WIDGET_REC *>(target)))
            return PR_E_OBJID;
        *mode = Mode::Container;
        return 0;
    }
    if (t == OBJ_BOX) {
        uint32_t flags = static_cast<BOX_REC *>(target)->box_flags;
        // A grid box given something that cannot be a column is not refused at once; its other
        // flags are still tried below.
        if ((flags & BX_GRID) && can_be_column(o, object)) {
            *mode = Mode::GridColumn;
            return 0;
        }
        if ((flags & BX_CONTAINER) && is_container(o, object)) {
            *mode = Mode::GroupBox;
            return 0;
        }
        if (flags & BX_LAYOUT) {
            *mode = Mode::Area;
            return 0;
        }
    }
    return PR_E_OBJ_TYPE;
}

/* One direction of the fit: a new start, or the old one; false when the
   object is the larger. last_inside: the object may end on the target's
   end. */
bool fit_axis(int o_start, int o_end, int t_start, int t_end, bool last_inside, int *start)
{
    if (o_end - o_start > t_end - t_start)
        return false;
    *start = o_start;
    // An object from 5 to 9 in a target from 0 to 8 starts at 4 with last_inside, so that it ends
    // on 8, and at 3 without it, so that it ends on 7.
    if (o_start < t_start)
        *start = t_start;
    else if (last_inside ? o_end > t_end : o_end >= t_end)
        *start = o_start - (o_end - (last_inside ? t_end : t_end - 1));
    return true;
}

// What place found out, kept until the clone exists; copy_core then applies it. With both flags
// false the clone stays where the copy put it.
struct Placement {
    bool chars_moved = false;
    int row = 0, column = 0;
    bool platform_send = false;
    RECT16 platform{};
};

int place(Mode mode, void *target, void *object, Placement *p)
{
    WIDGET_RECT o{}, t{};
    if (!widget_rect_get(object, &o))
        return 0; /* no position: groups, table views, synchronised groups */
    if (mode == Mode::Screen) {
        auto *s = static_cast<SCREEN_REC *>(target);
        // The order is left, top, right, bottom, so columns come before lines.
        t.chars = RECT16{0, 0, static_cast<int16_t>(s->columns), static_cast<int16_t>(s->lines)};
    } else if (!widget_rect_get(target, &t)) {
        // A target without a rectangle gives nothing to fit into, and the copy goes on unplaced.
        return 0;
    }
    int row = 0, column = 0;
    if (!fit_axis(o.chars.top, o.chars.bottom, t.chars.top, t.chars.bottom, false, &row) ||
        !fit_axis(o.chars.left, o.chars.right, t.chars.left, t.chars.right, false, &column))
        return PR_E_TOO_BIG;
    // Only a changed position is noted, so an object that already fits is not moved.
    if (row != o.chars.top || column != o.chars.left) {
        p->chars_moved = true;
        p->row = row;
        p->column = column;
    }
    // The platform rectangle is worked out only for targets other than a screen, and only when a
    // window system hook is there to receive it and the target has such a rectangle.
    if (mode == Mode::Screen || !foundation_cells().ws_hook || !t.platform_valid)
        return 0;
    if (o.platform_valid) {
        int top = 0, left = 0;
        if (!fit_axis(o.platform.top, o.platform.bottom, t.platform.top, t.platform.bottom, true, &top) ||
            !fit_axis(o.platform.left, o.platform.right, t.platform.left, t.platform.right, true, &left))
            return PR_E_TOO_BIG;
        p->platform = o.platform;
        // The far edges shift by as much as the near ones, which keeps the size: an object from
        // 100 to 140 whose top becomes 90 ends at 130.
        p->platform.bottom = static_cast<int16_t>(p->platform.bottom + top - o.platform.top);
        p->platform.right = static_cast<int16_t>(p->platform.right + left - o.platform.left);
        p->platform.top = static_cast<int16_t>(top);
        p->platform.left = static_cast<int16_t>(left);
    } else {
        // An object without a platform rectangle gets an empty one at the target's top left
        // corner.
        p->platform = RECT16{t.platform.left, t.platform.top, t.platform.left, t.platform.top};
    }
    p->platform_send = true;
    return 0;
}

SCREEN_REC *screen_of(int kind, void *object)
{
    return kind == OBJ_SCREEN ? static_cast<SCREEN_REC *>(object) : static_cast<OBJ_HEADER *>(object)->owner;
}

// The kind and fit checks come before the clone is made, so a refused copy adds nothing to the
// target's screen.
int copy_core(int space, int target_id, int object_id)
{
    OBJID_NODE *tn = sm_prop_objid_lookup(space, target_id);
    OBJID_NODE *on = tn ? sm_prop_objid_lookup(space, object_id) : nullptr;
    if (!tn || !on || !tn->object || !on->object)
        return PR_E_OBJID;
    int t = tn->kind, o = on->kind;
    void *target = tn->object, *object = on->object;
    Mode mode{};
    if (int r = mode_of(t, target, o, object, &mode); r < 0)
        return r;
    Placement p;
    if (mode == Mode::Screen || mode == Mode::Container || mode == Mode::Area)
        if (int r = place(mode, target, object, &p); r < 0)
            return r;
    // The clone is made on the target's screen, which need not be the one the object is on.
    SCREEN_REC *s = screen_of(t, target);
    if (!s)
        return PR_E_OBJID;
    void *clone = obj_copy_by_kind(o, object, s);
    if (!clone)
        return PR_E_MALLOC;
    if (p.chars_moved)
        obj_move_to(o, clone, p.row, p.column);
    // Sent only now because the hook needs the clone's address. The request carries the platform
    // rectangle alone; its character part stays zero.
    if (p.platform_send) {
        WIDGET_RECT r{};
        r.kind = o;
        r.object = clone;
        r.platform_valid = 1;
        r.platform = p.platform;
        foundation_cells().ws_hook(WSR_OBJECT_MOVED, 0, &r);
    }
    if (mode == Mode::Container)
        container_member_attach(nullptr, static_cast<WIDGET_REC *>(target), nullptr, clone);
    else if (mode == Mode::GridColumn)
        grid_member_set(static_cast<BOX_REC *>(target), static_cast<WIDGET_REC *>(clone), -1);
    else if (mode == Mode::GroupBox)
        card_attach_and_layout(static_cast<BOX_REC *>(target), static_cast<WIDGET_REC *>(clone), -1);
    // Rebuilt after the link, so that the field list is made with the clone already in its target.
    screen_fields_rebuild(s);
    return sm_prop_objid_make(space, o, clone);
}

int delete_core(int space, int id)
{
    OBJID_NODE *n = sm_prop_objid_lookup(space, id);
    // Screens and the application object are not deleted through here; splitters and their panes
    // get a type error instead.
    if (!n || !n->object || n->kind == OBJ_SCREEN || n->kind == OBJ_APPLICATION)
        return PR_E_OBJID;
    if (n->kind == OBJ_SPLITTER || n->kind == OBJ_SPLITTER_PANE)
        return PR_E_OBJ_TYPE;
    // Kind, object and owner are taken out first, because neither the node nor the object may be
    // read once the object is deleted.
    int kind = n->kind;
    void *object = n->object;
    SCREEN_REC *s = static_cast<OBJ_HEADER *>(object)->owner;
    if (obj_delete_by_kind(kind, object) == 1 && s)
        screen_fields_rebuild(s);
    return 0;
}
} // namespace

// Makes the clone on screen s but does not link it to a container, grid or group box; copy_core
// does that. The result is null both for a kind without a copy and for a copy that failed, so
// callers cannot tell the two apart.
void *obj_copy_by_kind(int kind, void *object, SCREEN_REC *s)
{
    void *clone = nullptr;
    switch (kind) {
    case OBJ_GROUP: clone = group_add(s, static_cast<GROUP_REC *>(object)); break;
    case OBJ_WIDGET:
    case OBJ_WIDGET_ALIKE: clone = widget_clone(s, static_cast<WIDGET_REC *>(object)); break;
    case OBJ_REGION: clone = region_copy(s, static_cast<REGION_REC *>(object)); break;
    case OBJ_BOX: {
        auto *from = static_cast<BOX_REC *>(object);
        BOX_REC *b = box_copy(s, from);
        // A box whose grid settings could not be copied is freed, so no half-made grid is
        // returned. The chart description below is treated the same way, but only when the source
        // has one.
        if (b && (from->box_flags & BX_GRID) && grid_copy_settings(from, b) != 0) {
            box_free(b);
            b = nullptr;
        }
        if (b && (from->box_flags & BX_CHART) && chart_desc_of(from) && chart_desc_copy_new(from, b, 0) != 0) {
            box_free(b);
            b = nullptr;
        }
        clone = b;
        break;
    }
    case OBJ_TVIEW: clone = tview_get_or_make(s, static_cast<TVIEW_REC *>(object)); break;
    case OBJ_SYNC: clone = sync_group_copy(s, static_cast<SYNC_REC *>(object)); break;
    case OBJ_REPORT:
        // Reports are copied by the report writer through its hook, which leaves the clone in
        // result. Without the hook result is never set, and the copy fails.
        if (auto hook = hook_cells().report_writer_hook) {
            struct {
                SCREEN_REC *screen;
                void *object;
                void *result;
            } req{s, object, nullptr};
            hook(RW_EVENT_COPY, 0, &req);
            clone = req.result;
        }
        break;
    default: return nullptr;
    }
    if (!clone)
        return nullptr;
    // The clone's own kind is passed on, since the kind asked for may be OBJ_WIDGET_ALIKE.
    if (kind == OBJ_WIDGET || kind == OBJ_WIDGET_ALIKE || kind == OBJ_REGION || kind == OBJ_BOX)
        font_face_apply(obj_kind(clone), clone);
    // A source without this block adds none to the clone. If the block cannot be added, the clone
    // is still returned, without it.
    if (EXT_BLOCK *b = ext_block_find(*obj_ext_chain(object), EXT_COPIED_WORDS)) {
        EXT_BLOCK *copy = ext_block_get_or_add(clone, EXT_COPIED_WORDS, EXT_HEAD + 4 * sizeof(int32_t));
        if (copy)
            std::memcpy(ext_payload(copy), ext_payload(b), 4 * sizeof(int32_t));
    }
    return clone;
}

extern "C" {

int sm_obj_delete_id(int id)
{
    try {
        return delete_core(PROP_SPACE_API, id);
    } catch (const std::bad_alloc &) {
        return PR_E_MALLOC;
    }
}

int sm_obj_delete(const char *spec)
{
    // The reference is parsed in the QPL space, and the id must be looked up in that same space
    // below.
    int id = sm_prop_id_parse(PROP_SPACE_QPL, spec);
    if (id < 0)
        return id;
    try {
        return delete_core(PROP_SPACE_QPL, id);
    } catch (const std::bad_alloc &) {
        return PR_E_MALLOC;
    }
}

int sm_obj_copy_id(int target_id, int object_id)
{
    try {
        return copy_core(PROP_SPACE_API, target_id, object_id);
    } catch (const std::bad_alloc &) {
        return PR_E_MALLOC;
    }
}

int sm_obj_copy(const char *target_spec, const char *object_spec)
{
    // The target is parsed first, so when both references are bad its error is the one returned.
    int target = sm_prop_id_parse(PROP_SPACE_QPL, target_spec);
    if (target < 0)
        return target;
    int object = sm_prop_id_parse(PROP_SPACE_QPL, object_spec);
    if (object < 0)
        return object;
    try {
        int id = copy_core(PROP_SPACE_QPL, target, object);
        // The copy works in the QPL space, but the caller gets an id of the API space, as from
        // sm_obj_copy_id.
        return id < 0 ? id : sm_prop_objid_convert(PROP_SPACE_API, PROP_SPACE_QPL, id);
    } catch (const std::bad_alloc &) {
        return PR_E_MALLOC;
    }
}

} // extern "C"
