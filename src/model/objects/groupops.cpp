/*
 * groupops.cpp - field groups and table views added and taken away at run
 * time, and the lookup of any named object of a screen with the names made
 * up for new objects.
 */
#include <cctype>
#include <cstdio>
#include <cstring>

#include "korv/model/build.h"
#include "korv/emsg.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/smmem.h"
#include "korv/model/edits.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/regions.h"
#include "korv/model/runtime.h"
#include "korv/model/syncgroups.h"
#include "korv/model/watchers.h"

namespace {
/* Report-writer and splitter operations asking for a named object. */
enum { RW_OP_FIND = 18, SPLIT_OP_FIND = 5 };
// Longest names kept, without the terminator. Longer ones are cut, not refused: a table view name
// of 40 characters is stored as its first 31.
enum { GROUP_NAME_MAX = 252, TVIEW_NAME_MAX = 31 };

// An object for which obj_name gives null matches no name, not even an empty one.
bool same_name(void *object, const char *name)
{
    const char *n = obj_name(object);
    return n && std::strcmp(n, name) == 0;
}

// Returns 0 when there is nothing to copy as well as after a copy, so callers take a nonzero
// result as failure and throw the new object away.
int copy_edits(void *to, void *from)
{
    edit_item *items = from ? edits_list_find(obj_ext_chain(from)) : nullptr;
    return items ? edit_list_set(obj_ext_chain(to), items, edits_list_size(items)) : 0;
}

// Skipped when a ws_hook is installed. The last column passed is inclusive, hence the -1: an
// element at column 10 of length 5 gives the span 10 to 14.
void widget_area_repaint(WIDGET_REC *w)
{
    SCREEN_REC *s = w->h.owner;
    if (!s || foundation_cells().ws_hook || !model().cells.inval_span)
        return;
    for (int i = 0; i < w->elem_count; ++i)
        model().cells.inval_span(s, w->elements[i].row, w->elements[i].column,
                                 w->elements[i].column + w->elem_length - 1);
}
} // namespace

// The first match wins, so the order of the lookups decides which kind is returned if two kinds
// share a name. Null, an empty name or no screen finds nothing.
void *screen_object_find(const char *name, SCREEN_REC *s)
{
    if (!name || !*name || !s)
        return nullptr;
    if (WIDGET_REC *w = screen_widget_by_name(name, s))
        return w;
    if (GROUP_REC *g = group_find_by_name(name, s))
        return g;
    if (TVIEW_REC *t = tview_find(name, s))
        return t;
    if (BOX_REC *b = box_find_by_name(name, s))
        return b;
    if (REGION_REC *r = region_find_by_name(name, s))
        return r;
    if (SYNC_REC *g = sync_group_find(name, s))
        return g;
    // The hooks answer by writing through the pointer in the request; their return values are
    // ignored here. The splitter is asked only if the report writer left found null.
    void *found = nullptr;
    OBJ_FIND_REQ req{s, name, &found};
    if (hook_cells().report_writer_hook)
        hook_cells().report_writer_hook(RW_OP_FIND, 0, &req);
    if (!found && hook_cells().splitter_hook)
        hook_cells().splitter_hook(SPLIT_OP_FIND, &req);
    return found;
}

int screen_object_exists(const char *name, SCREEN_REC *s) { return screen_object_find(name, s) ? 1 : 0; }

// The result lies in the shared scratch buffer, so a caller must copy it before anything else uses
// that buffer. Numbers are tried from 1: with stem "tview" and tview1 and tview2 taken, the answer
// is tview3. Null means that the name did not fit.
char *unique_object_name(SCREEN_REC *s, const char *stem)
{
    char *out = scratch_buffer();
    for (int k = 1; k > 0; ++k) {
        int n = std::snprintf(out, SCRATCH_SIZE, "%s%d", stem, k);
        if (n < 0 || n >= SCRATCH_SIZE)
            return nullptr;
        if (!screen_object_exists(out, s))
            return out;
    }
    return nullptr;
}

// Returns 0 only if the whole text is one token of at most 31 characters. For "ab c" it returns 1
// with rest at the blank; a token of 32 characters returns 1 and leaves rest unset. Empty text
// counts as a token and returns 0.
int name_token_split(const char *text, const char **rest)
{
    const char *p = text;
    while (*p && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '@' || *p == '$' ||
                  *p == '#'))
        ++p;
    if (p - text > 31)
        return 1;
    if (rest)
        *rest = p;
    return *p ? 1 : 0;
}

// A group that already has the name is returned unchanged, without taking the source's flags or
// edits. A name held by another kind of object gives null, while a source without a name gets a
// new group each time.
GROUP_REC *group_add(SCREEN_REC *s, GROUP_REC *source)
{
    const char *name = obj_name(source);
    if (GROUP_REC *g = name ? group_find_by_name(name, s) : nullptr)
        return g;
    if (name && screen_object_exists(name, s))
        return nullptr;
    GROUP_REC *g = group_create(s, source->group_flags, nullptr, 0);
    if (!g) {
        sm_fqui_msg(SM_MALLOC, nullptr);
        return nullptr;
    }
    // The new group starts empty: the source lends its flags and edits, not its members.
    g->member_count = 0;
    g->total_occurrences = 0;
    if (copy_edits(g, source) != 0) {
        group_delete(g);
        return nullptr;
    }
    return g;
}

// The group is built from a temporary record on the stack, which group_add reads for its flags,
// name and edits. The record's extension chain is allocated separately, so it must be freed on
// both ways out.
GROUP_REC *group_add_named(SCREEN_REC *s, const char *name)
{
    GROUP_REC temp{};
    temp.h.obj_kind = OBJ_GROUP;
    char cut[GROUP_NAME_MAX + 1];
    std::snprintf(cut, sizeof cut, "%s", name ? name : "");
    if (edit_put_text(&temp.h.extensions, NAMED, cut) != 0) {
        ext_chain_free(&temp, &temp.h.extensions);
        return nullptr;
    }
    GROUP_REC *g = group_add(s, &temp);
    ext_chain_free(&temp, &temp.h.extensions);
    return g;
}

void group_members_release(GROUP_REC *g)
{
    SCREEN_REC *s = g->h.owner;
    for (int i = 0; s && i < s->field_count; ++i) {
        // The field table has an entry per element; acting at a widget's first element handles a
        // widget with several occurrences once.
        WIDGET_REC *w = s->fields[i]->widget;
        if (s->fields[i] != &w->elements[0])
            continue;
        GROUP_MEMBER *m = widget_group_member(w);
        if (!m || m->group != g)
            continue;
        widget_area_repaint(w);
        ext_block_detach(w, EXT_GROUP_MEMBER, 1);
        widget_area_repaint(w);
    }
}

void group_free(GROUP_REC *g) { group_free_core(g); }

// Members are released while the group still exists, since they are recognised by their pointer to
// it. Slots start at 1 and group_no must equal the slot, so later groups are renumbered: deleting
// group 2 of 1 to 4 turns 3 and 4 into 2 and 3, and group_count drops from 5 to 4.
void group_delete(GROUP_REC *g)
{
    if (!g)
        return;
    SCREEN_REC *s = g->h.owner;
    group_members_release(g);
    int slot = -1;
    for (int i = 1; s && i < s->group_count; ++i)
        if (s->groups[i] == g)
            slot = i;
    group_free(g);
    if (slot < 0)
        return;
    for (int i = slot; i + 1 < s->group_count; ++i) {
        s->groups[i] = s->groups[i + 1];
        s->groups[i]->group_no = i;
    }
    --s->group_count;
}

TVIEW_REC *tview_find(const char *name, SCREEN_REC *s)
{
    if (!name || !s)
        return nullptr;
    for (TVIEW_REC *t = screen_tviews(s); t; t = t->next)
        if (same_name(t, name))
            return t;
    return nullptr;
}

// Makes a view without checking its name; callers do that. It is linked last, so the failure paths
// before that can use tview_free_core, which does not touch the screen's list.
TVIEW_REC *tview_make(SCREEN_REC *s, TVIEW_REC *source)
{
    auto *t = static_cast<TVIEW_REC *>(screen_obj_alloc(OBJ_TVIEW, s));
    if (!t) {
        sm_fqui_msg(SM_MALLOC, nullptr);
        return nullptr;
    }
    if (copy_edits(t, source) != 0) {
        tview_free_core(t);
        return nullptr;
    }
    EXT_BLOCK *lb = ext_block_get_or_add(s, EXT_TVIEW, EXT_HEAD + sizeof(TVIEW_LIST));
    if (!lb) {
        tview_free_core(t);
        return nullptr;
    }
    // Walking to the end keeps the views in the order they were made, which is also the order
    // screen_visit_objects reports them.
    TVIEW_REC **link = &ext_data<TVIEW_LIST>(lb)->first;
    while (*link)
        link = &(*link)->next;
    *link = t;
    return t;
}

TVIEW_REC *tview_get_or_make(SCREEN_REC *s, TVIEW_REC *source)
{
    const char *name = obj_name(source);
    if (TVIEW_REC *t = name ? tview_find(name, s) : nullptr)
        return t;
    if (name && screen_object_exists(name, s))
        return nullptr;
    return tview_make(s, source);
}

TVIEW_REC *tview_get_or_make_by_name(SCREEN_REC *s, const char *name)
{
    TVIEW_REC temp{};
    temp.h.obj_kind = OBJ_TVIEW;
    char cut[TVIEW_NAME_MAX + 1];
    std::snprintf(cut, sizeof cut, "%s", name ? name : "");
    if (edit_put_text(&temp.h.extensions, NAMED, cut) != 0) {
        ext_chain_free(&temp, &temp.h.extensions);
        return nullptr;
    }
    TVIEW_REC *t = tview_get_or_make(s, &temp);
    ext_chain_free(&temp, &temp.h.extensions);
    return t;
}

TVIEW_REC *tview_new_named(SCREEN_REC *s, TVIEW_REC *source)
{
    const char *name = unique_object_name(s, "tview");
    if (!name)
        return nullptr;
    // The name is copied out of the scratch buffer before tview_make runs, as calls made there may
    // use the buffer again.
    char kept[SCRATCH_SIZE];
    std::snprintf(kept, sizeof kept, "%s", name);
    TVIEW_REC *t = tview_make(s, source);
    if (t && edit_put_text(&t->h.extensions, NAMED, kept) != 0) {
        // The view is already on the screen's list here, so it takes tview_free to unlink it.
        tview_free(t);
        return nullptr;
    }
    return t;
}

void tview_members_release(TVIEW_REC *t)
{
    for (WIDGET_REC *w = t->first_member; w;) {
        // The next member is fetched while w still has its EXT_TVIEW block, which the detach then
        // frees.
        WIDGET_REC *next = tview_next_member(w, t);
        ext_block_detach(w, EXT_TVIEW, 1);
        w = next;
    }
    t->first_member = nullptr;
}

// Unlike tview_free_core, this also takes the view off the screen's list and releases its members,
// so neither keeps a pointer to the freed record.
void tview_free(TVIEW_REC *t)
{
    if (!t)
        return;
    obj_release_links(t);
    if (SCREEN_REC *s = t->h.owner)
        if (EXT_BLOCK *lb = ext_block_find(s->h.extensions, EXT_TVIEW))
            for (TVIEW_REC **link = &ext_data<TVIEW_LIST>(lb)->first; *link; link = &(*link)->next)
                if (*link == t) {
                    *link = t->next;
                    // The loop must stop here: after the last view is removed *link is null, and
                    // the loop step would follow it.
                    break;
                }
    tview_members_release(t);
    ext_chain_free(t, &t->h.extensions);
    sm_ffree(t);
}
