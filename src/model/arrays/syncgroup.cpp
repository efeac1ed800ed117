/*
 * syncgroup.cpp - synchronised-scrolling groups: the group objects of a
 * screen, membership in field-number order, the shared settings and their
 * capacity checks, rebuilding and copying.
 */
#include <cstdio>
#include <cstring>
#include <new>

#include "arraystate.h"
#include "korv/wsrequests.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "korv/model/watchers.h"
#include "syncstate.h"

namespace {
/* Widget types that never scroll with others: option menus, scales and
   combo boxes. */
enum { WT_OPTION_MENU = 8, WT_HSCALE = 10, WT_VSCALE = 11, WT_COMBO = 12 };
/* Lines a widget may reach below its first element with a window system. */
enum { PLATFORM_LINES = 256 };
constexpr const char *UNIQUE_PREFIX = "sync";
enum { NAME_BUFFER = 64 };

int fldno_of(const ARRAY_INFO *info) { return info->widget->elements[0].field_no; }

/* The member before `info` in its ring (itself when alone). */
ARRAY_INFO *ring_before(ARRAY_INFO *info)
{
    // Links go one way only, so the member before is found by walking round; this ends only if
    // info is in a closed ring.
    ARRAY_INFO *p = info;
    while (p->ring_next != info)
        p = p->ring_next;
    return p;
}

/* Takes an array out of its ring, leaving a ring of one. */
void ring_unlink(ARRAY_INFO *info)
{
    ARRAY_INFO *p = ring_before(info);
    p->ring_next = info->ring_next;
    info->ring_next = info;
}

// Keeps the ring in ascending field-number order with first_array at the lowest. In a ring of 3, 7
// and 12, number 9 goes after 7, while 15 and 1 both stop at 12 and go between 12 and 3.
void ring_link_in_order(SYNC_REC *g, ARRAY_INFO *info)
{
    ARRAY_INFO *first = g->first_array;
    if (!first) {
        info->ring_next = info;
        g->first_array = info;
        return;
    }
    int f = fldno_of(info);
    ARRAY_INFO *m = first;
    while (!(fldno_of(m) < f && f <= fldno_of(m->ring_next)) && m->ring_next != first)
        m = m->ring_next;
    info->ring_next = m->ring_next;
    m->ring_next = info;
    // Both a new lowest and a new highest number land just before the old first member; only the
    // lowest becomes the first.
    if (info->ring_next == first && f < fldno_of(first))
        g->first_array = info;
}

/* Every member detached: each a ring of one without its group. */
void members_detach(SYNC_REC *g, const std::vector<ARRAY_INFO *> &members)
{
    // The caller must collect the members beforehand, since the links that lead to them are cut
    // here. The group's own settings are left alone.
    for (ARRAY_INFO *a : members) {
        a->ring_next = a;
        a->sync_group = nullptr;
    }
    g->first_array = nullptr;
}

// The group usually has rows set by now, so even the first array to rejoin takes the group's
// settings instead of giving its own.
void members_add(SYNC_REC *g, const std::vector<ARRAY_INFO *> &members)
{
    /* the widgets are taken first: adding may give a member a new block */
    std::vector<WIDGET_REC *> widgets;
    for (ARRAY_INFO *a : members)
        widgets.push_back(a->widget);
    for (WIDGET_REC *w : widgets)
        sync_group_add_array(g, w);
}

// Returns the address of the head link, so that a caller can change it when the first group is
// removed; null when the screen has no list block.
SYNC_REC **list_head(SCREEN_REC *s)
{
    EXT_BLOCK *b = ext_block_find(s->h.extensions, EXT_SYNC_LIST);
    return b ? &ext_data<SYNC_LIST>(b)->first : nullptr;
}

/* The settings of a group applied to a widget joining it. */
int settings_apply(SYNC_REC *g, WIDGET_REC *w)
{
    ARRAY_INFO *info = widget_array(w);
    if (w->elem_count != g->rows) {
        // Room is checked before the widget is changed, so a widget that cannot hold the rows
        // keeps its size.
        if (widget_row_capacity(w) < g->rows)
            return SYNC_NO_ROOM;
        if (widget_field_modify(w, FD_ASIZE, g->rows) != FSET_OK)
            return SYNC_REFUSED;
        // Changing the number of elements may replace the array block, so the old pointer must not
        // be used after it.
        info = widget_array(w);
        if (!info)
            return SYNC_REFUSED;
    }
    // sm_sc_max looks the field up on the current screen, which sync_group_add_array has switched
    // to the widget's owner.
    if (info->maximum != g->maximum && sm_sc_max(widget_fldno(w), g->maximum) <= 0)
        return SYNC_REFUSED;
    // The increment is kept in one byte, so a larger group value is held at 255.
    info->scroll_increment = static_cast<uint8_t>(g->increment > 255 ? 255 : g->increment);
    info->flags = static_cast<uint8_t>((g->flags & SYNC_FLAG_CIRCULAR) ? info->flags | AF_CIRCULAR
                                                                      : info->flags & ~AF_CIRCULAR);
    if (ARRAY_INFO *first = g->first_array) {
        // Counts are evened out upwards: 4 and 9 held both become 9. This comes before the scroll,
        // because the group may be showing a position that the shorter array does not reach yet.
        if (info->held_count < first->held_count)
            sync_arrays_set_count(info, static_cast<int>(first->held_count));
        else if (info->held_count > first->held_count)
            sync_arrays_set_count(first, static_cast<int>(info->held_count));
        fldno_scroll_position(widget_fldno(w), first->first_shown, -1);
    }
    return 0;
}

struct NameSearch {
    const char *name;
    bool found;
};
int name_visit(int, void *object, void *user)
{
    auto *search = static_cast<NameSearch *>(user);
    const char *n = obj_name(object);
    if (n && std::strcmp(n, search->name) == 0)
        search->found = true;
    // The nonzero result tells the visitor's caller that the name was found; found is not cleared
    // again by later objects.
    return search->found ? 1 : 0;
}

// Regions, boxes and groups are walked from their own lists after the general visit, so the name
// is checked against them too. The comparison is exact, including case.
bool name_taken(SCREEN_REC *s, const char *name)
{
    NameSearch search{name, false};
    screen_visit_objects(s, name_visit, &search);
    for (REGION_REC *r = s->regions; r && !search.found; r = r->next)
        name_visit(OBJ_REGION, r, &search);
    for (BOX_REC *b = s->boxes; b && !search.found; b = b->next)
        name_visit(OBJ_BOX, b, &search);
    for (SYNC_REC *g = screen_sync_groups(s); g && !search.found; g = g->next)
        name_visit(OBJ_SYNC, g, &search);
    return search.found;
}
} // namespace

std::vector<ARRAY_INFO *> sync_members(SYNC_REC *g)
{
    // The copy lets callers unlink arrays while going through the members. A group without a first
    // array gives an empty list.
    std::vector<ARRAY_INFO *> out;
    ARRAY_INFO *first = g->first_array;
    for (ARRAY_INFO *a = first; a;) {
        out.push_back(a);
        a = a->ring_next;
        if (a == first)
            break;
    }
    return out;
}

ARRAY_INFO *sync_array_create(WIDGET_REC *w, SYNC_REC *g)
{
    uint8_t flags = 0;
    // A page step of one row less than shown keeps one row in view: 5 elements give 4, and a
    // single element gives 1. With a group that has members, its first array supplies increment
    // and flags instead.
    int increment = w->elem_count > 1 ? w->elem_count - 1 : 1;
    if (g && g->first_array) {
        flags = g->first_array->flags;
        increment = g->first_array->scroll_increment;
    }
    ARRAY_INFO *info = array_info_attach(w, w->elem_count, flags, static_cast<uint8_t>(increment));
    // An array whose storage cannot be set up is released again, so the caller gets either a
    // usable array or null.
    if (info && array_scroll_init(info) < 0) {
        array_info_free(info);
        return nullptr;
    }
    return info;
}

SYNC_REC *screen_sync_groups(SCREEN_REC *s)
{
    SYNC_REC **head = s ? list_head(s) : nullptr;
    return head ? *head : nullptr;
}

SYNC_REC *sync_group_alloc(SCREEN_REC *s)
{
    // The list block is secured before the group is made, so a failure there leaves no group
    // behind. New groups go to the head, which puts the latest first.
    EXT_BLOCK *b = ext_block_get_or_add(s, EXT_SYNC_LIST, EXT_HEAD + sizeof(SYNC_LIST));
    if (!b)
        return nullptr;
    auto *g = static_cast<SYNC_REC *>(screen_obj_alloc(OBJ_SYNC, s));
    if (!g)
        return nullptr;
    auto *list = ext_data<SYNC_LIST>(b);
    g->next = list->first;
    list->first = g;
    return g;
}

SYNC_REC *sync_group_new_named(SCREEN_REC *s, const char *name)
{
    SYNC_REC *g = sync_group_alloc(s);
    if (g && edit_put_text(&g->h.extensions, NAMED, name) != 0) {
        // sync_group_free also takes the group off the screen's list, where sync_group_alloc has
        // already put it.
        sync_group_free(g);
        return nullptr;
    }
    return g;
}

// Tries the prefix with 1, 2, 3 and so on until a name is free, such as sync3 when sync1 and sync2
// are taken. A name that does not fit the buffer ends the search with false, so a cut-off name is
// not accepted.
bool screen_unique_name(SCREEN_REC *s, const char *prefix, char *out, int size)
{
    for (int k = 1; k > 0; ++k) {
        int n = std::snprintf(out, static_cast<size_t>(size), "%s%d", prefix, k);
        if (n < 0 || n >= size)
            return false;
        if (!name_taken(s, out))
            return true;
    }
    return false;
}

SYNC_REC *sync_group_new_unique(SCREEN_REC *s)
{
    char name[NAME_BUFFER];
    if (!screen_unique_name(s, UNIQUE_PREFIX, name, sizeof name))
        return nullptr;
    return sync_group_new_named(s, name);
}

SYNC_REC *sync_group_find(const char *name, SCREEN_REC *s)
{
    if (!name || !*name)
        return nullptr;
    for (SYNC_REC *g = screen_sync_groups(s); g; g = g->next) {
        const char *n = obj_name(g);
        if (n && std::strcmp(n, name) == 0)
            return g;
    }
    return nullptr;
}

// Counts rows from the first element to the limit. A grid answers for itself if it can; otherwise
// the limit is 256 lines with the window hook or the screen's lines without it. On 24 lines, row
// 20 leaves room for 4.
int widget_row_capacity(WIDGET_REC *w)
{
    const SyncCells &c = sync_state().cells;
    if (void *grid = c.grid_of_column ? c.grid_of_column(w) : nullptr)
        if (c.grid_row_capacity)
            return c.grid_row_capacity(grid);
    int row = w->elements[0].row;
    if (foundation_cells().ws_hook)
        return PLATFORM_LINES - row;
    SCREEN_REC *s = w->h.owner;
    return (s ? s->lines : 0) - row;
}

// Returns 0 once the widget is a member, or a SYNC_ code when it cannot join. A widget without an
// array is given one on the way.
int sync_group_add_array(SYNC_REC *g, WIDGET_REC *w)
{
    switch (w->widget_type) {
    case WT_OPTION_MENU:
    case WT_COMBO:
    case WT_HSCALE:
    case WT_VSCALE: return SYNC_REFUSED;
    default: break;
    }
    ARRAY_INFO *info = widget_array(w);
    if (!info && !(info = sync_array_create(w, g)))
        return SYNC_REFUSED;
    // The old ring is left before the settings are applied, so that those changes do not reach its
    // other arrays.
    if (info->ring_next != info || info->sync_group)
        sync_group_remove_array(w);
    // A group with members or with rows already set imposes its settings; otherwise the first
    // array to join supplies them.
    if (g->first_array || g->rows > 0) {
        SCREEN_REC *saved = model().current_screen;
        model().current_screen = w->h.owner;
        int rc = settings_apply(g, w);
        // The current screen is put back before the result is tested, so the refusal path restores
        // it as well.
        model().current_screen = saved;
        if (rc)
            return rc;
        // The settings may have given the widget a new array block, and that is the one to link.
        info = widget_array(w);
    } else {
        g->rows = w->elem_count;
        g->maximum = info->maximum;
        g->increment = info->scroll_increment;
        g->flags = (info->flags & AF_CIRCULAR) ? g->flags | SYNC_FLAG_CIRCULAR : g->flags & ~SYNC_FLAG_CIRCULAR;
    }
    // Linking comes last, so a widget refused above does not end up in the ring.
    ring_link_in_order(g, info);
    info->sync_group = g;
    return 0;
}

void sync_group_remove_array(WIDGET_REC *w)
{
    ARRAY_INFO *info = widget_array(w);
    if (!info)
        return;
    if (SYNC_REC *g = info->sync_group) {
        ws_notice(WSR_VSCROLL, 0, w);
        // first_array moves on while ring_next still leads to the other members; after the unlink
        // it would point back to info. The widget keeps its array, which then scrolls alone.
        if (g->first_array == info)
            g->first_array = info->ring_next != info ? info->ring_next : nullptr;
        info->sync_group = nullptr;
    }
    ring_unlink(info);
}

// The tightest member limits the whole group; an empty group gives -1.
int sync_group_min_capacity(SYNC_REC *g)
{
    int least = -1;
    for (ARRAY_INFO *a : sync_members(g)) {
        int c = widget_row_capacity(a->widget);
        if (least < 0 || c < least)
            least = c;
    }
    return least;
}

// Changes one setting by detaching the members, storing the value and adding them back, which
// applies it to each. The checks come first, so a refused value leaves the ring as it was.
int sync_group_set(SYNC_REC *g, int code, int v)
{
    // Values below 1 are accepted for SYNC_SET_CIRCULAR alone, where 0 turns wrapping off.
    if (code < SYNC_SET_ROWS || code > SYNC_SET_CIRCULAR || (code != SYNC_SET_CIRCULAR && v < 1))
        return SYNC_REFUSED;
    std::vector<ARRAY_INFO *> members;
    try {
        members = sync_members(g);
    } catch (const std::bad_alloc &) {
        return SYNC_REFUSED;
    }
    if (code == SYNC_SET_ROWS) {
        int least = sync_group_min_capacity(g);
        if (least > 0 && least < v)
            return SYNC_REFUSED;
    }
    // The maximum may not be smaller than the rows shown.
    if (code == SYNC_SET_MAXIMUM && v < g->rows)
        return SYNC_REFUSED;
    // Members must be detached first: while sync_group is set, sm_sc_max would hand the change
    // back to this function.
    members_detach(g, members);
    switch (code) {
    case SYNC_SET_ROWS:
        g->rows = v;
        // The other settings follow the new row count: the maximum is at least the rows, and the
        // increment stays below them. Going from 10 rows to 6 turns an increment of 9 into 5; 1
        // row gives 1.
        if (g->maximum < v)
            g->maximum = v;
        if (g->increment < 1)
            g->increment = 1;
        if (g->increment >= v)
            g->increment = v < 2 ? 1 : v - 1;
        break;
    case SYNC_SET_MAXIMUM: g->maximum = v; break;
    case SYNC_SET_INCREMENT: g->increment = v; break;
    default: g->flags = v ? g->flags | SYNC_FLAG_CIRCULAR : g->flags & ~SYNC_FLAG_CIRCULAR; break;
    }
    members_add(g, members);
    const SyncCells &c = sync_state().cells;
    if (c.grid_of_column && c.grid_sync_apply) {
        /* consecutive columns of one grid give it the settings once */
        void *last_grid = nullptr;
        for (ARRAY_INFO *a : sync_members(g)) {
            void *grid = c.grid_of_column(a->widget);
            if (grid && grid != last_grid)
                c.grid_sync_apply(grid, g);
            last_grid = grid;
        }
    }
    return 0;
}

void sync_group_clear(SYNC_REC *g)
{
    // sync_members returns a copy, which is needed because each removal changes the ring.
    for (ARRAY_INFO *a : sync_members(g))
        sync_group_remove_array(a->widget);
}

// Members are detached before the memory is released, so no array is left pointing to the group.
// The owner is read at the start because it is still needed for the list.
void sync_group_free(SYNC_REC *g)
{
    if (!g)
        return;
    SCREEN_REC *s = g->h.owner;
    obj_release_links(g);
    sync_group_clear(g);
    ext_chain_free(g, &g->h.extensions);
    if (SYNC_REC **head = s ? list_head(s) : nullptr) {
        // p points to the link that leads to the group, so removing the head needs no special
        // case.
        for (SYNC_REC **p = head; *p; p = &(*p)->next)
            if (*p == g) {
                *p = g->next;
                break;
            }
        // When the last group is gone, the list block is detached from the screen too.
        if (!*head)
            ext_block_detach(s, EXT_SYNC_LIST, 1);
    }
    sm_ffree(g);
}

// Adding the members again applies the group's settings to widgets that have changed since they
// joined.
void sync_group_rebuild(SYNC_REC *g)
{
    std::vector<ARRAY_INFO *> members = sync_members(g);
    members_detach(g, members);
    members_add(g, members);
}

void screen_sync_groups_rebuild(SCREEN_REC *s)
{
    for (SYNC_REC *g = screen_sync_groups(s); g; g = g->next)
        sync_group_rebuild(g);
}

// Compares the four settings only; names and members play no part.
int sync_group_same_settings(const SYNC_REC *a, const SYNC_REC *b)
{
    return a->rows == b->rows && a->maximum == b->maximum && a->increment == b->increment && a->flags == b->flags;
}

// Returns the group of the same name if its settings match, otherwise a new group holding a copy
// of the edit list. A name used by some other kind of object gives null.
SYNC_REC *sync_group_copy(SCREEN_REC *s, SYNC_REC *o)
{
    const char *name = obj_name(o);
    SYNC_REC *same = sync_group_find(name, s);
    if (!same && name && *name && name_taken(s, name))
        return nullptr;
    if (same && sync_group_same_settings(same, o))
        return same;
    SYNC_REC *g = sync_group_alloc(s);
    if (!g)
        return nullptr;
    edit_item *items = edits_list_find(&o->h.extensions);
    if (items && edit_list_set(&g->h.extensions, items, edits_list_size(items)) != 0) {
        sync_group_free(g);
        return nullptr;
    }
    // A group with this name but other settings exists, so the copy gets a fresh name. This
    // follows the list copy, which may bring the old name along.
    if (same) {
        char unique[NAME_BUFFER];
        if (!screen_unique_name(s, UNIQUE_PREFIX, unique, sizeof unique) ||
            edit_put_text(&g->h.extensions, NAMED, unique) != 0) {
            sync_group_free(g);
            return nullptr;
        }
    }
    return g;
}
