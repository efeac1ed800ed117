/*
 * linkprops.cpp - a widget's links to its field group, table view and
 * synchronised group (the row's arg is the linked object's kind), and its
 * per-occurrence control strings.
 */
#include "builtin.h"
#include "korv/foundation/smmem.h"
#include "korv/model/arrays.h"
#include "korv/model/displayattrs.h"
#include "korv/model/edits.h"
#include "korv/model/groups.h"
#include "korv/model/objects.h"
#include "korv/model/syncgroups.h"
#include "korv/props/objid.h"
#include "korv/model/runtime.h"

namespace {
// Connects a widget to a group, table view or synchronised group, and keeps its control strings by
// occurrence. Links are answered as object ids, with 0 for no link. When a get serves a set,
// prop_link_get refuses unsuitable widgets and otherwise returns an odd answer; prop_link_set then
// turns the id into an object and changes the membership. Control strings live in a store made on
// first use, by a read as well as a write.
enum { WT_PLAIN = 0, WT_TOGGLE = 5, WT_RADIO = 6, WT_CHECK = 7, WT_LIST_BOX = 9 };

WIDGET_REC *widget_of(PROP_REQUEST *r) { return static_cast<WIDGET_REC *>(r->object); }
bool grid_column(const WIDGET_REC *w) { return ext_block_find(w->h.extensions, EXT_GRID_COLUMN) != nullptr; }
bool setting(const PROP_REQUEST *r) { return r->flags & PROP_F_SETTING; }
bool setting_or_interactive(const PROP_REQUEST *r) { return r->flags & (PROP_F_SETTING | PROP_F_INTERACTIVE); }

// Id 0 means "not linked" here and is a successful answer; prop_link_set takes the same 0 as a
// request to unlink.
int32_t answer_none(PROP_REQUEST *r)
{
    r->type = PROP_T_OBJID;
    r->int_value = 0;
    return 0;
}

/* The get step of a link set answers odd so that the set always runs. */
int32_t set_always(PROP_REQUEST *r)
{
    answer_none(r);
    return 1;
}

/* The linked object found again by its name on the widget's screen. */
int32_t link_answer(PROP_REQUEST *r, int kind, void *linked)
{
    if (!linked)
        return answer_none(r);
    const char *name = obj_name(linked);
    SCREEN_REC *s = widget_of(r)->h.owner;
    void *found = name && s ? screen_object_find(name, s) : nullptr;
    // The lookup is by name alone, so the kind is compared too: an object of another kind under
    // that name must not be answered as the link.
    if (!found || obj_kind(found) != kind)
        return PR_E_OBJECT;
    return sm_prop_return_objid(r, kind, found);
}

/* The object a link set names: PR_E_OBJID for another kind,
 * PR_E_BEYOND_SCREEN for another screen's object. */
int32_t link_target(PROP_REQUEST *r, int kind, void **out)
{
    OBJID_NODE *node = sm_prop_objid_lookup(static_cast<int>(r->flags & PROP_F_SPACE), r->int_value);
    if (!node || node->kind != kind)
        return PR_E_OBJID;
    // A link may only join objects of one screen, so the owners must be the same. The output is
    // written only once both checks have passed.
    if (static_cast<OBJ_HEADER *>(node->object)->owner != widget_of(r)->h.owner)
        return PR_E_BEYOND_SCREEN;
    *out = node->object;
    return 0;
}

// Carries the wanted type into the member walk and the verdict out. The verdict starts as true, so
// a group without members accepts a widget of any type.
struct SameType {
    int type;
    bool same;
};

int32_t group_link(WIDGET_REC *w, GROUP_REC *g)
{
    if (g) {
        /* a group holds widgets of one type */
        SameType check{w->widget_type, true};
        group_member_widgets(
            g,
            [](WIDGET_REC *member, void *user) {
                auto *c = static_cast<SameType *>(user);
                // Each call overwrites the verdict, so the check relies on the return of 1 ending
                // the walk at the first mismatch.
                c->same = member->widget_type == c->type;
                return c->same ? 0 : 1;
            },
            &check);
        if (!check.same)
            return PR_E_OBJ_TYPE;
        EXT_BLOCK *b = ext_block_get_or_add(w, EXT_GROUP_MEMBER, EXT_HEAD + sizeof(GROUP_MEMBER));
        if (!b)
            return PR_E_MALLOC;
        GROUP_MEMBER *m = ext_data<GROUP_MEMBER>(b);
        // Linking again to the same group keeps the other member fields; only a move to a
        // different group resets them to 0.
        if (m->group != g)
            *m = GROUP_MEMBER{g, 0, 0, 0};
    } else if (widget_group_member(w)) {
        // The attributes are invalidated on both sides of the detach, once with the membership
        // still attached and once without it.
        widget_attrs_invalidate(w);
        ext_block_detach(w, EXT_GROUP_MEMBER, 1);
        widget_attrs_invalidate(w);
    }
    // Rebuilt after the membership block is final, whether linked or unlinked; a widget without an
    // owner screen has nothing to rebuild.
    if (w->h.owner)
        screen_groups_rebuild(w->h.owner);
    return 0;
}

int32_t tview_link(WIDGET_REC *w, TVIEW_REC *t)
{
    if (t) {
        EXT_BLOCK *b = ext_block_get_or_add(w, EXT_TVIEW, EXT_HEAD + sizeof(TVIEW_MEMBER));
        if (!b)
            return PR_E_MALLOC;
        ext_data<TVIEW_MEMBER>(b)->tview = t;
    } else {
        // Loops until no block is found, so the widget ends up unlinked even if it carries more
        // than one.
        while (ext_block_find(w->h.extensions, EXT_TVIEW))
            ext_block_detach(w, EXT_TVIEW, 1);
    }
    screen_tviews_relink(w->h.owner);
    return 0;
}
} // namespace

int32_t prop_link_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    switch (prop_row_arg(r)) {
    case OBJ_GROUP: {
        // A plain read skips the type check, so a widget of any type can report its group; only
        // setting and interactive requests are refused.
        if (setting_or_interactive(r)) {
            int t = w->widget_type;
            if (t != WT_PLAIN && t != WT_TOGGLE && t != WT_RADIO && t != WT_CHECK && t != WT_LIST_BOX)
                return PR_E_NO_SET;
            if (setting(r))
                return set_always(r);
        }
        GROUP_MEMBER *m = widget_group_member(w);
        return link_answer(r, OBJ_GROUP, m ? m->group : nullptr);
    }
    case OBJ_TVIEW: {
        if (setting(r))
            return set_always(r);
        EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_TVIEW);
        return link_answer(r, OBJ_TVIEW, b ? ext_data<TVIEW_MEMBER>(b)->tview : nullptr);
    }
    case OBJ_SYNC: {
        if (setting_or_interactive(r)) {
            // Types 0 to 7 and 9 pass, so 8 and 10 are refused. This is wider than the group rule
            // above, which leaves out 1 to 4.
            if (w->widget_type > WT_CHECK && w->widget_type != WT_LIST_BOX)
                return PR_E_NO_SET;
            if (setting(r))
                return grid_column(w) ? PR_E_NO_SET : set_always(r);
        }
        ARRAY_INFO *info = widget_array(w);
        return link_answer(r, OBJ_SYNC, info ? info->sync_group : nullptr);
    }
    default:
        return PR_E_PROP;
    }
}

int32_t prop_link_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    int kind = prop_row_arg(r);
    void *target = nullptr;
    // With id 0 the lookup is skipped and the target stays null, which each branch below treats as
    // unlinking.
    if (r->int_value)
        if (int32_t rc = link_target(r, kind, &target))
            return rc;
    switch (kind) {
    case OBJ_GROUP: return group_link(w, static_cast<GROUP_REC *>(target));
    case OBJ_TVIEW: return tview_link(w, static_cast<TVIEW_REC *>(target));
    case OBJ_SYNC: {
        if (!target) {
            sync_group_remove_array(w);
            return 0;
        }
        /* the types the model refuses never reach here (the get step
           answered PR_E_NO_SET), so a refusal is a failed allocation */
        int rc = sync_group_add_array(static_cast<SYNC_REC *>(target), w);
        // SYNC_NO_ROOM is tested ahead of the general negative test so that it keeps its own error
        // code.
        return rc == SYNC_NO_ROOM ? PR_E_PROP : rc < 0 ? PR_E_MALLOC : 0;
    }
    default:
        return PR_E_PROP;
    }
}

namespace {
/* The per-occurrence store of control strings, made when missing. */
OCC_PROP_STORE *ctrl_store(WIDGET_REC *w)
{
    OCC_PROP_STORE *store = ext_block_find_keyed(w, PR_CONTROL_STRING);
    return store ? store : occ_prop_store_new(w, PR_CONTROL_STRING);
}

/* The occurrence an item addresses (item 0 the first), -1 outside the
 * widget's occurrences. */
int ctrl_occurrence(PROP_REQUEST *r)
{
    // With 3 occurrences, items 0 and 1 both give 1, item 3 gives 3, and items 4 and -2 give -1.
    int occurrence = r->item ? r->item : 1;
    return occurrence < 1 || occurrence > widget_max_occurrences(widget_of(r)) ? -1 : occurrence;
}
} // namespace

int32_t prop_ctrl_string_get(PROP_REQUEST *r)
{
    OCC_PROP_STORE *store = ctrl_store(widget_of(r));
    if (!store)
        return PR_E_ERROR;
    int occurrence = ctrl_occurrence(r);
    if (occurrence < 0)
        return PR_E_ITEM;
    r->type = PROP_T_TEXT;
    r->text_value = "";
    // An occurrence the widget has but the store does not reach yet is no error: it answers the
    // empty text set above.
    if (occurrence > occ_prop_count(store))
        return 0;
    static_assert(int{SCRATCH_SIZE} > int{OCC_PROP_TEXT_MAX}, "a stored string fits a scratch buffer");
    char *out = scratch_buffer();
    if (scroll_get_trimmed(store, occurrence, out) < 0)
        return PR_E_ERROR;
    r->text_value = out;
    return 0;
}

int32_t prop_ctrl_string_set(PROP_REQUEST *r)
{
    // The item is checked before the store is fetched, so a bad item does not create one.
    int occurrence = ctrl_occurrence(r);
    if (occurrence < 0)
        return PR_E_ITEM;
    OCC_PROP_STORE *store = ctrl_store(widget_of(r));
    if (!store)
        return PR_E_ERROR;
    return occ_prop_put(store, occurrence, r->text_value ? r->text_value : "") < 0 ? PR_E_ERROR : 0;
}
