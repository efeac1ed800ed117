/*
 * reduce.cpp - the block form of a screen: widgets with neither a name nor
 * a group are removed, the others keep only the edits that transfer and
 * naming need, and the field table, groups and name index follow.
 */
#include <cstring>
#include <vector>

#include "korv/foundation/smmem.h"
#include "korv/model/edits.h"
#include "korv/model/groups.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/ldbint.h"

namespace {
enum { FTYPE = 16, ALTSC_CPROG = 51, MEMO9 = 35 };

/* Edit types a block keeps, in the order they are kept. */
std::vector<int> kept_types(EXT_BLOCK **chain)
{
    std::vector<int> types;
    types.push_back(edit_find(chain, SDATETIME) ? SDATETIME : UDATETIME);
    for (int t : {int(CURRED), int(NULLFLD), int(EDITMASK), int(FTYPE), int(ALTSC_CPROG)})
        types.push_back(t);
    for (int t = MEMO1; t <= MEMO9; ++t)
        types.push_back(t);
    types.push_back(NAMED);
    return types;
}

void keep_edits(WIDGET_REC *w)
{
    EXT_BLOCK **chain = obj_ext_chain(w);
    edit_item *items = edits_list_find(chain);
    std::vector<edit_item> kept;
    for (int type : kept_types(chain))
        for (edit_item *it = items; *it; it += *it)
            if (it[1] == type)
                kept.insert(kept.end(), it, it + it[0]);
    kept.push_back(0);
    edit_list_set(chain, kept.data(), kept.size());
    ldb_twin_cache_reset(w);
}

bool removable(WIDGET_REC *w)
{
    return !obj_name(w) && !widget_group_member(w) && !ext_block_find(w->h.extensions, EXT_TVIEW);
}

/* Drops the removed widgets' elements from the field table, numbers the
   rest again and moves the groups' member ranges with them. */
void fields_rebuild(SCREEN_REC *s, const std::vector<WIDGET_REC *> &removed)
{
    std::vector<int> new_index(static_cast<size_t>(s->field_count), -1);
    int n = 0;
    for (int f = 0; f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        bool gone = false;
        for (WIDGET_REC *w : removed)
            gone = gone || (e && e->widget == w);
        if (gone)
            continue;
        new_index[static_cast<size_t>(f)] = n;
        s->fields[n] = e;
        if (e)
            e->field_no = n + 1;
        ++n;
    }
    for (int i = 1; i < s->group_count; ++i) {
        GROUP_REC *g = s->groups[i];
        if (!g || g->first_member < 0 || g->last_member >= static_cast<int>(new_index.size()))
            continue;
        g->first_member = new_index[static_cast<size_t>(g->first_member)];
        g->last_member = new_index[static_cast<size_t>(g->last_member)];
    }
    s->field_count = n;
    s->cur_field = nullptr;
    s->cur_field_no = 0;
    for (WIDGET_REC *w : removed)
        widget_free_core(w);
    name_index_free(s);
    screen_name_index_build(s);
}
} // namespace

bool ldb_reduce(SCREEN_REC *s)
{
    if (s->flags & SF_LDB_REDUCED)
        return s->field_count > 0;
    std::vector<WIDGET_REC *> removed;
    for (int f = 0; f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        if (!e || e != &e->widget->elements[0])
            continue;
        if (removable(e->widget))
            removed.push_back(e->widget);
        else
            keep_edits(e->widget);
    }
    if (!removed.empty())
        fields_rebuild(s, removed);
    if (s->field_count == 0)
        return false;
    s->flags |= SF_LDB_REDUCED;
    return true;
}
