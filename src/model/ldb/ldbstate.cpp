/*
 * ldbstate.cpp - the block list, lookup of blocks by name and handle, twin
 * lookup with its per-widget cache, and the installer that hands these to
 * the data references and the window stack.
 */
#include <string>

#include "korv/foundation/smmem.h"
#include "korv/ldb.h"
#include "korv/model/dataref.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/model/groups.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "korv/model/ldbint.h"

// Keeps the one state that the block functions share: the list of loaded blocks from newest to
// oldest, the stack of lists set aside, the lookup switch and the generation counter. Searches by
// name or handle cover each listed block, while searches for fields, groups and twins pass over
// inactive ones and need the switch on. A widget remembers its twin along with the generation at
// which it was found, so whatever changes the outcome of a lookup must raise the counter. The
// state is created on first use.
LdbState &ldb_state()
{
    static LdbState state;
    return state;
}

void ldb_state_reset()
{
    LdbState &st = ldb_state();
    auto free_list = [](SCREEN_REC *s) {
        while (s) {
            // The link is read first, because screen_free ends the block's life.
            SCREEN_REC *older = s->below;
            s->below = s->above = nullptr;
            screen_free(s);
            s = older;
        }
    };
    free_list(st.head);
    // Each node is unlinked before its list and the node itself are freed, so the stack does not
    // point at freed memory.
    while (LdbStackNode *n = st.stack) {
        st.stack = n->next;
        free_list(n->list);
        sm_ffree(n);
    }
    st = LdbState{};
}

namespace {
bool name_matches(const SCREEN_REC *s, const char *name, const std::string &resolved)
{
    if (!s->name || !*s->name)
        return false;
    return name_compare(s->name, name) == 0 || (!resolved.empty() && name_compare(s->name, resolved.c_str()) == 0);
}

std::string resolved_name(const char *name)
{
    const char *path = sm_fi_path(name);
    return path ? std::string(path) : std::string();
}
} // namespace

// The first pass compares the name as given over the whole list, the second the path it resolves
// to. An older block with the exact name thus wins over a newer one that fits only by path.
SCREEN_REC *ldb_find_by_name(const char *name)
{
    if (!name || !*name)
        return nullptr;
    for (SCREEN_REC *s = ldb_state().head; s; s = s->below)
        if (s->name && name_compare(s->name, name) == 0)
            return s;
    std::string resolved = resolved_name(name);
    for (SCREEN_REC *s = ldb_state().head; s && !resolved.empty(); s = s->below)
        if (name_matches(s, name, resolved))
            return s;
    return nullptr;
}

SCREEN_REC *ldb_find_by_handle(int handle)
{
    for (SCREEN_REC *s = ldb_state().head; s; s = s->below)
        if (ldb_handle_of(s) == handle)
            return s;
    return nullptr;
}

bool ldb_lookup_enabled() { return ldb_state().lookup_on && ldb_state().head; }

int ldb_field_find(const char *name, SCREEN_REC **block, int *field_number)
{
    // *block is both input and output: a block given limits the search to it, null means all from
    // the newest. It is saved here because it is cleared before the first return.
    SCREEN_REC *given = *block;
    *block = nullptr;
    *field_number = 0;
    if (!ldb_state().lookup_on || !name)
        return 0;
    for (SCREEN_REC *s = given ? given : ldb_state().head; s; s = given ? nullptr : s->below) {
        if (!ldb_is_active(s))
            continue;
        int n = screen_fldno_by_name(name, s);
        // Field numbers count from 1, so field_count itself is still valid.
        if (n >= 1 && n <= s->field_count) {
            *block = s;
            *field_number = n;
            return n;
        }
    }
    return 0;
}

int ldb_group_find(const char *name, SCREEN_REC **block, int *group_number)
{
    SCREEN_REC *given = *block;
    *block = nullptr;
    *group_number = 0;
    if (!ldb_state().lookup_on || !name)
        return 0;
    for (SCREEN_REC *s = given ? given : ldb_state().head; s; s = given ? nullptr : s->below) {
        if (!ldb_is_active(s))
            continue;
        // Group numbers start at 1 and index groups directly, unlike field numbers, which are one
        // above their place in fields.
        for (int i = 1; i < s->group_count; ++i) {
            const char *g = group_name_get(s->groups[i]);
            if (g && std::string(g) == name) {
                *block = s;
                *group_number = i;
                return i;
            }
        }
    }
    return 0;
}

// Within a block a widget goes before a group of the same name, and a newer block before an older
// one. The result can be either kind, so callers must check obj_kind before casting.
void *ldb_widget_find(const char *name)
{
    if (!ldb_state().lookup_on || !name || !*name)
        return nullptr;
    for (SCREEN_REC *s = ldb_state().head; s; s = s->below) {
        if (!ldb_is_active(s))
            continue;
        if (WIDGET_REC *w = screen_widget_by_name(name, s))
            return w;
        if (GROUP_REC *g = group_find_by_name(name, s))
            return g;
    }
    return nullptr;
}

void *ldb_twin_find(void *object)
{
    if (!object || !ldb_lookup_enabled())
        return nullptr;
    LdbState &st = ldb_state();
    bool widget = obj_kind(object) == OBJ_WIDGET;
    if (widget) {
        auto *w = static_cast<WIDGET_REC *>(object);
        // A widget without a twin is remembered too: null with the current generation answers
        // without another search. Groups have no such cache and are searched each time.
        if (w->twin_generation == st.generation)
            return w->twin;
        w->twin = nullptr;
        w->twin_generation = st.generation;
    }
    const char *name = widget ? obj_name(object) : group_name_get(static_cast<GROUP_REC *>(object));
    void *twin = name && *name ? ldb_widget_find(name) : nullptr;
    if (widget)
        static_cast<WIDGET_REC *>(object)->twin = twin;
    return twin;
}

DATA_REF *ldb_twin_ref(DATA_REF *ref, void *object, int occurrence, int mode)
{
    void *twin = ldb_twin_find(object);
    return twin ? dataref_of_object(ref, twin, occurrence, mode, 0) : nullptr;
}

void ldb_twin_cache_reset(WIDGET_REC *widget)
{
    if (!widget)
        return;
    widget->twin = nullptr;
    widget->twin_generation = 0;
    // A widget in a reduced block may be cached as the twin of widgets elsewhere, so all caches
    // are made stale. ldb_reduce sets this flag last, so its own calls here do not raise the
    // counter.
    if (widget->h.owner && (widget->h.owner->flags & SF_LDB_REDUCED))
        ++ldb_state().generation;
}

FIELD_REC *ldb_field_named(const char *name)
{
    SCREEN_REC *block = nullptr;
    int n = 0;
    // Field 3 is fields[2], hence the subtraction.
    return ldb_field_find(name, &block, &n) ? block->fields[n - 1] : nullptr;
}

GROUP_REC *ldb_group_named(const char *name)
{
    SCREEN_REC *block = nullptr;
    int n = 0;
    return ldb_group_find(name, &block, &n) ? block->groups[n] : nullptr;
}

// Null starts the walk at the newest block, and null comes back after the oldest.
SCREEN_REC *ldb_block_next(SCREEN_REC *after) { return after ? after->below : ldb_state().head; }
bool ldb_block_active(const SCREEN_REC *block) { return ldb_is_active(block); }
