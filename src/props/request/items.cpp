/*
 * items.cpp - item counts of multi-valued properties: the largest item
 * number a property may take, the number in use, and member counts.
 */
#include <climits>

#include "korv/executive/exec.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/settings.h"
#include "korv/model/containers.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/modelstate.h"
#include "korv/props/cells.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "propids.h"
#include "propstate.h"
#include "webprops.h"

namespace {

// Answers how many items a property may have and how many are in use. Both questions go first to
// the database, middleware and web hooks, and the built-in rules count only when no hook gives 0
// or more. The number in use comes from a key table, member list or comment edit where one
// applies; otherwise elements are fetched one by one through sm_prop_dispatch, up to the limit
// from sm_prop_max_items. Those fetches also rewrite the shared last-error cell.
enum { GRAPH_SERIES = 12, EDIT_COMMENTS = 58 };

/* The first answer of 0 or more from the hooks, else -1. */
int ask_hooks(int db_request, int mw_request, int web_request, PROP_HOOK_QUERY *query)
{
    if (dbi_hook_fn db = dbi_hook()) {
        int n = db(db_request, 0, query);
        // 0 is a real answer and stops the search; only a negative number passes the question on.
        if (n >= 0)
            return n;
    }
    if (middleware_hook_fn mw = hook_cells().middleware_hook) {
        int n = mw(mw_request, query);
        if (n >= 0)
            return n;
    }
    return web_hook(web_request, 0, query);
}

bool is_graph_series(int prop_id)
{
    switch (prop_id) {
    case PR_X_VALUE_SOURCE:
    case PR_Y_VALUE_SOURCE:
    case PR_LEGEND:
    case PR_XY_STYLE:
    case PR_BAR_STYLE:
    case PR_LINE_STYLE:
    case PR_POINT_MARKER:
    case PR_LINE_WIDTH:
    case PR_Y_AXIS:
    case PR_DATA_VALUE_LOCATION:
    case PR_DATA_BASIC_COLOR: return true;
    default: return false;
    }
}

// Gives the highest key, not the number of rows: keys 2 and 7 give 7. A row with key 0 ends the
// table, and a null table gives 0.
int max_key_of(const CTRL_ENTRY *table)
{
    int most = 0;
    for (const CTRL_ENTRY *row = table; row && row->key; ++row)
        if (row->key > most)
            most = row->key;
    return most;
}

int count_visit(int, void *, void *user)
{
    ++*static_cast<int *>(user);
    return 0;
}

/* Members of a synchronised group: its ring of array blocks. */
int sync_member_count(SYNC_REC *group)
{
    if (!group->first_array)
        return 0;
    int n = 0;
    const ARRAY_INFO *first = group->first_array;
    // The walk ends on returning to the first block or at a null link; the INT_MAX bound keeps n
    // from overflowing.
    for (const ARRAY_INFO *a = first; a && n < INT_MAX;) {
        ++n;
        a = a->ring_next;
        if (a == first)
            break;
    }
    return n;
}

// An unknown id gives -1, which matches no object kind, so callers take their branch for other
// kinds.
int node_kind(int flags, int id)
{
    OBJID_NODE *node = sm_prop_objid_lookup(flags & PROP_F_SPACE, id);
    return node ? node->kind : -1;
}

} // namespace

// A null screen selects the application's own key table.
int sm_prop_ctrl_max_key(SCREEN_REC *screen)
{
    if (screen)
        return max_key_of(static_cast<const CTRL_ENTRY *>(screen->ctrl_table));
    return max_key_of(app_ctrl_table());
}

// -1 means that no count can be given, as for an unknown id or a kind without members; 0 is a true
// count.
int sm_prop_member_count(int flags, int id)
{
    OBJID_NODE *node = sm_prop_objid_lookup(flags & PROP_F_SPACE, id);
    if (!node)
        return -1;
    switch (node->kind) {
    case OBJ_SCREEN: {
        int visits = 0;
        screen_visit_objects(static_cast<SCREEN_REC *>(node->object), count_visit, &visits);
        // One visit is not counted as a member, so a walk of 6 visits gives 5.
        return visits - 1;
    }
    case OBJ_GROUP: return static_cast<GROUP_REC *>(node->object)->member_count;
    case OBJ_TVIEW: {
        int n = 0;
        // Counts this record and those linked after it, not any that come before it.
        for (auto *t = static_cast<TVIEW_REC *>(node->object); t; t = t->next)
            ++n;
        return n;
    }
    case OBJ_SYNC: return sync_member_count(static_cast<SYNC_REC *>(node->object));
    case OBJ_FRAMESET: {
        int rows = sm_prop_fetch_int(flags, id, 0, PR_SPLITTER_ROWS, 0);
        int cols = sm_prop_fetch_int(flags, id, 0, PR_SPLITTER_COLS, 0);
        // Two rows and three columns give 6 members; if either number is 0 or less, there is no
        // count.
        return rows > 0 && cols > 0 ? rows * cols : -1;
    }
    case OBJ_WIDGET: {
        auto *w = static_cast<WIDGET_REC *>(node->object);
        CARD_LIST *c = w->widget_type == WT_CONTAINER ? container_link_find(w) : nullptr;
        return c ? static_cast<int>(c->members.size()) : -1;
    }
    case OBJ_BOX: {
        DECK_LIST *d = box_member_list(static_cast<BOX_REC *>(node->object));
        return d ? static_cast<int>(d->cards.size()) : -1; /* grids: their layer counts them */
    }
    default: return -1;
    }
}

// INT_MAX stands for no fixed limit. Properties that no rule covers are single-valued and end at
// 1.
int sm_prop_max_items(int flags, int id, int prop_id)
{
    PROP_HOOK_QUERY query{id, 0, prop_id, flags};
    int n = ask_hooks(DBHOOK_MAX_ITEMS, MWHOOK_MAX_ITEMS, WEBHOOK_MAX_ITEMS, &query);
    if (n >= 0)
        return n;
    switch (prop_id) {
    case PR_CONTROL_STRING: return node_kind(flags, id) == OBJ_WIDGET ? 1 : 32767;
    case PR_MEMBER: return node_kind(flags, id) == OBJ_FRAMESET ? sm_prop_member_count(flags, id) : INT_MAX;
    case PR_DROP_DOWN_DATA:
    case PR_MESSAGE:
    case PR_COMMENTS:
    case PR_OTHER_PROPS: return INT_MAX;
    case PR_SPLITTER_ROW_HEIGHT: return sm_prop_fetch_int(flags, id, 0, PR_SPLITTER_ROWS, 0);
    case PR_SPLITTER_COL_WIDTH: return sm_prop_fetch_int(flags, id, 0, PR_SPLITTER_COLS, 0);
    default: break;
    }
    if (is_graph_series(prop_id))
        return GRAPH_SERIES;
    // Decided before the items hook, which is therefore not asked about these ids.
    if (prop_id >= AX_PROP_BASE)
        return 1;
    if (prop_items_hook_fn hook = family_state().items_hook) {
        int count = hook(prop_id);
        // Unlike the request hooks above, 0 is no answer here and falls through to 1.
        if (count > 0)
            return count;
    }
    return 1;
}

int sm_prop_num_items(int flags, int id, int item, int prop_id)
{
    PROP_HOOK_QUERY query{id, item, prop_id, flags};
    int n = ask_hooks(DBHOOK_NUM_ITEMS, MWHOOK_NUM_ITEMS, WEBHOOK_NUM_ITEMS, &query);
    if (n >= 0)
        return n;
    if (prop_id == PR_MESSAGE)
        return INT_MAX;
    OBJID_NODE *node = sm_prop_objid_lookup(flags & PROP_F_SPACE, id);
    // The node can be null for an unknown id, so each use of it is guarded; the element loop then
    // ends at its first dispatch.
    if (prop_id == PR_CONTROL_STRING && node) {
        if (node->kind == OBJ_SCREEN)
            return sm_prop_ctrl_max_key(static_cast<SCREEN_REC *>(node->object));
        if (node->kind == OBJ_APPLICATION)
            return sm_prop_ctrl_max_key(nullptr);
    }
    if (prop_id == PR_MEMBER)
        return sm_prop_member_count(flags, id);
    if (prop_id == PR_COMMENTS && node && node->kind != OBJ_APPLICATION)
        return edit_last_nonblank(obj_ext_chain(node->object), EDIT_COMMENTS, -1);

    int most = sm_prop_max_items(flags, id, prop_id);
    int answer = 0;
    // The answer is the last element in use, not the number of filled ones: texts "a", "", "c"
    // give 3. Values that are not texts always count as in use, and the first failing get ends the
    // loop.
    for (int element = 1; element <= most; ++element) {
        PROP_REQUEST r;
        if (sm_prop_dispatch(flags, id, item, prop_id, element, &r) < 0)
            break;
        if (r.type != PROP_T_TEXT || (r.text_value && *r.text_value))
            answer = element;
        // Leaves before ++element would overflow the int, since most itself may be INT_MAX.
        if (element == INT_MAX)
            break;
    }
    return answer;
}
