/*
 * tmcmd.cpp - transaction commands: sm_tm_command reads a command word, a
 * table view and a scope, checks them against the transaction's mode, and
 * walks the table views in the order their links give, raising the PRE_
 * event for every table view, then the main event with its worker, then
 * the POST_ event.
 */
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "korv/emsg.h"
#include "korv/executive/zoom.h"
#include "korv/foundation/smmem.h"
#include "korv/ldb.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/model/objects.h"
#include "korv/model/syncgroups.h"
#include "korv/tm/tm.h"
#include "korv/props.h"
#include "tmcore.h"
#include "tminfo.h"

namespace {
// Runs one transaction command at a time from its text. sm_tm_command parses and checks the words,
// run picks the steps, and walk visits table views in link order, raising model events or calling
// a worker such as do_images or do_updates on each. Control data passes through transaction
// attributes (TM_STATUS, TM_VALUE, TM_OCC_COUNT, TM_AT_OR_BELOW) and through g_cmd, which lasts
// between calls. A walk's return code reports a failure of the machinery, while TM_STATUS carries
// what the models report, so callers test both. Before-image recording is suspended around fetches
// and restored afterwards, so that fetched rows do not count as the user's changes.
const char k_tag[] = "tm: sm_tm_command";

struct Word {
    const char *word;
    int code;
};
constexpr Word k_commands[] = {
    {"CHANGE", TM_CHANGE},
    {"CLEAR", TM_CLEAR},
    {"CLOSE", TM_CLOSE},
    {"CONTINUE", TM_CONTINUE},
    {"CONTINUE_BOTTOM", TM_CONTINUE_BOTTOM},
    {"CONTINUE_DOWN", TM_CONTINUE_DOWN},
    {"CONTINUE_TOP", TM_CONTINUE_TOP},
    {"CONTINUE_UP", TM_CONTINUE_UP},
    {"COPY", TM_COPY},
    {"COPY_FOR_UPDATE", TM_COPY_FOR_UPDATE},
    {"COPY_FOR_VIEW", TM_COPY_FOR_VIEW},
    {"FETCH", TM_FETCH},
    {"FINISH", TM_FINISH},
    {"FORCE_CLOSE", TM_FORCE_CLOSE},
    {"NEW", TM_NEW},
    {"REFRESH", TM_REFRESH},
    {"RELEASE", TM_RELEASE},
    {"SAVE", TM_SAVE},
    {"SELECT", TM_SELECT},
    {"START", TM_START},
    {"VALIDATE_LINK", TM_VAL_LINK},
    {"VIEW", TM_VIEW},
    {"WALK_DELETE", TM_WALK_DELETE},
    {"WALK_INSERT", TM_WALK_INSERT},
    {"WALK_SELECT", TM_WALK_SELECT},
    {"WALK_UPDATE", TM_WALK_UPDATE},
};
constexpr Word k_scopes[] = {
    {"BELOW_TV", TM_BELOW_TV},         {"FETCH_SIMPLE", TM_FETCH_SIMPLE}, {"FETCH_SPECIAL", TM_FETCH_SPECIAL},
    {"SV_ONLY", TM_SV_ONLY},           {"TV_AND_BELOW", TM_TV_AND_BELOW}, {"TV_ONLY", TM_TV_ONLY},
    {"VALIDATE_TV", TM_VALIDATE_TV},
};
const char *const k_mode_names[] = {"INITIAL_MODE", "NEW_MODE", "VIEW_MODE", "UPDATE_OLD_OCC_MODE", "UPDATE_MODE"};

/* Close actions a model chooses. */
enum { TM_NO_ACTION = 0, TM_DISCARD_ACTION = 1, TM_SAVE_ACTION = 2, TM_EXIT_ACTION = 3 };
/* Traversal kinds. */
enum { TK_SEQ1 = 1, TK_SEQ = 2, TK_SERVER = 3, TK_DELETE = 4, TK_UPDATE = 5, TK_INSERT = 6 };
// Links that lead back to a table view already on the path would recurse without end; build gives
// up with DM_MAX_DEPTH beyond this depth.
constexpr int k_max_depth = 80;

struct CommandState {
    bool in_progress = false;
    // The table view named in the command; empty means the command covers the whole transaction
    // from its root.
    std::string target;
    // Set for scope VALIDATE_TV when TM_LINK is 0. images_for then keeps the target's existing
    // images and copies from TM_PARENT_OCC on.
    bool validate = false;
    // Set by do_close when the close must not go on; run then leaves the rest of the command
    // undone, and walk keeps the before-images.
    bool cancel = false;
    bool parent_values = false;
    bool save_in_progress = false;
    bool first_pending = false; /* the next table view is the command's first */
    // Rows brought by the first table view. It becomes TM_OCC_COUNT at the end of the command,
    // replacing the counts that later table views left there.
    int first_count = 0;
    // Level of the sequential table view that found no rows, or -1. do_images clears deeper table
    // views instead of selecting for them.
    int empty_level = -1;
    int collecting = 0;       /* the command whose first walk groups the arrays; 0 none */
    int sync_count = 0;       /* arrays added to the pending group; -1 after a failure */
    bool cleared_once = false; /* a CLEAR cleared the synchronized arrays */
};
CommandState g_cmd;

/* Reads a word from the front of the text, advancing it. */
std::string next_word(const char *&p)
{
    // Only blanks and tabs separate words. At the end of the text the result is empty, which
    // callers take as a word not given.
    while (*p == ' ' || *p == '\t')
        ++p;
    std::string w;
    while (*p && *p != ' ' && *p != '\t')
        w += *p++;
    return w;
}

// Matching ignores case. 0 means not found, so a table entry whose code is 0 could not be told
// from an unknown word.
int lookup(const Word *table, size_t n, const std::string &word)
{
    for (size_t i = 0; i < n; ++i)
        if (nocase_compare(table[i].word, word.c_str(), -1) == 0)
            return table[i].code;
    return 0;
}

/* ---- traversals ---- */

struct Entry {
    WIDGET_REC *link;
    std::string name;
    int level;
};

bool is_server(WIDGET_REC *link)
{
    const char *t = tm_item_text(&link->h.extensions, DM_LTYPE, 0);
    return t && nocase_compare(t, "srv", -1) == 0;
}

// A link whose type is missing or is neither seq nor srv fails both tests: a sequential walk
// passes through it without listing its child, and a server walk does not follow it.
bool is_sequential(WIDGET_REC *link)
{
    const char *t = tm_item_text(&link->h.extensions, DM_LTYPE, 0);
    return t && nocase_compare(t, "seq", -1) == 0;
}

/* The links whose parent is the table view, in field order. */
std::vector<WIDGET_REC *> child_links(const std::string &name)
{
    std::vector<WIDGET_REC *> out;
    for (WIDGET_REC *l = tm_link_first_on(nullptr); l; l = tm_link_next(l)) {
        const char *p = tm_item_text(&l->h.extensions, DM_PTABLE, 0);
        if (p && name == p)
            out.push_back(l);
    }
    return out;
}

// An empty result covers both a link without a child name and a child that tm_tv_find does not
// know; build skips that branch either way.
std::string child_of(WIDGET_REC *link)
{
    const char *c = tm_item_text(&link->h.extensions, DM_CHTABLE, 0);
    return c && tm_tv_find(c) ? c : "";
}

// True puts the parent before the child for this kind of walk. A missing property counts as y, so
// parent first is the default.
bool order_first(WIDGET_REC *link, int kind)
{
    int number = kind == TK_DELETE ? DM_DELPFIRST : kind == TK_UPDATE ? DM_UPDPFIRST : DM_INSPFIRST;
    const char *v = tm_item_text(&link->h.extensions, number, 0);
    return !v || nocase_compare(v, "y", -1) == 0;
}

/* Throws the message number of a failure. */
void build(std::vector<Entry> &out, WIDGET_REC *via, const std::string &name, int kind, int level, int depth)
{
    if (depth > k_max_depth)
        throw static_cast<int>(DM_MAX_DEPTH);
    std::vector<WIDGET_REC *> links = child_links(name);
    switch (kind) {
    case TK_SEQ1:
    case TK_SEQ:
        // Only heads of server views are listed, but the recursion also passes through server
        // links. If A has a sequential child B and a server child C, and C has a sequential child
        // D, the list is A at 0, B at 1 and D at 1; C is reached later by the server walk of A.
        if (!via || is_sequential(via))
            out.push_back({via, name, level});
        for (WIDGET_REC *l : links) {
            std::string c = child_of(l);
            if (!c.empty())
                build(out, l, c, kind, level + (is_sequential(l) ? 1 : 0), depth + 1);
        }
        break;
    case TK_SERVER:
        out.push_back({via, name, level});
        for (WIDGET_REC *l : links) {
            std::string c = child_of(l);
            // Stopping at links that are not server links keeps the list within one server view.
            if (!c.empty() && is_server(l))
                build(out, l, c, kind, level + 1, depth + 1);
        }
        break;
    default: {
        // Two passes over the same links put the parent between its children: those whose property
        // is not y come before it, the rest after. Links of any type are followed here.
        for (WIDGET_REC *l : links) {
            std::string c = child_of(l);
            if (!c.empty() && !order_first(l, kind))
                build(out, l, c, kind, level + 1, depth + 1);
        }
        out.push_back({via, name, level});
        for (WIDGET_REC *l : links) {
            std::string c = child_of(l);
            if (!c.empty() && order_first(l, kind))
                build(out, l, c, kind, level + 1, depth + 1);
        }
    }
    }
}

/* The link a walk's start table view hangs on: the one its record keeps,
   else the link whose child it is; null at the root. */
WIDGET_REC *link_into(const std::string &name)
{
    // The kept link wins over the search, which would return the first link that names this table
    // view as child.
    if (WIDGET_REC *kept = tm_cur_link())
        return kept;
    for (WIDGET_REC *l = tm_link_first_on(nullptr); l; l = tm_link_next(l)) {
        const char *c = tm_item_text(&l->h.extensions, DM_CHTABLE, 0);
        if (c && name == c && tm_item_text(&l->h.extensions, DM_PTABLE, 0))
            return l;
    }
    return nullptr;
}

/* 0 with the entries, or a DM_TM_ERR_ code (recorded). */
int traverse_init(int kind, std::vector<Entry> &out)
{
    static const char tag[] = "tm: do_traverse_init";
    out.clear();
    if (kind < TK_SEQ1 || kind > TK_INSERT) {
        tm_report_number(tag, DM_TM_INTERNAL, kind, TM_ERROR);
        return -1;
    }
    try {
        // The start is whatever TM_TV_NAME holds, so callers set that attribute before they
        // traverse.
        build(out, nullptr, text_attr(TM_TV_NAME), kind, 0, 0);
    } catch (int message) {
        // The list is emptied on failure, so a partly built order cannot be walked.
        out.clear();
        return sm_tm_command_errset(tag, sm_tm_sqlgen_check(message)), sm_tm_sqlgen_check(message);
    } catch (const std::bad_alloc &) {
        out.clear();
        sm_quiet_err(tm_message_text(SM_MALLOC));
        sm_tm_command_errset(tag, DM_TM_ERR_MALLOC);
        return DM_TM_ERR_MALLOC;
    }
    return 0;
}

using worker_fn = int (*)(int event, int kind, int level);

// What a walk moves and has to put back. TM_OCC_COUNT and TM_SV_NAME are not among it, so callers
// that need those keep them themselves.
struct Context {
    std::string tv;
    int occ;
    WIDGET_REC *link;
    int scope;
};

void tm_context_save(Context *record)
{
    *record = Context{text_attr(TM_TV_NAME), attr(TM_OCC), tm_cur_link(), attr(TM_AT_OR_BELOW)};
}

void tm_context_restore(const Context *record)
{
    tm_attr_store_text(TM_TV_NAME, record->tv.c_str());
    tm_attr_store_int(TM_OCC, record->occ);
    sm_tm_set_cur_link(record->link);
    tm_attr_store_int(TM_AT_OR_BELOW, record->scope);
}

/* A server view walked below its head shares the head's level. */
int walk(int event, int kind, worker_fn worker, bool request, const std::string &enclosing = "",
         int head_level = -1)
{
    Context saved;
    tm_context_save(&saved);
    int scope = saved.scope;
    std::vector<Entry> entries;
    // Nothing has been changed yet at this point, so this return needs no restore.
    if (int rc = traverse_init(kind, entries))
        return rc;
    int result = 0;
    for (size_t i = 0; i < entries.size() && result == 0; ++i) {
        const Entry &e = entries[i];
        if (e.name.empty())
            break;
        bool start = i == 0;
        // TM_BELOW_TV drops the start, and on a sequential walk its server view too, since the
        // nested walk further down is skipped with it. TM_TV_ONLY and TM_SV_ONLY drop all but the
        // start.
        if ((start && scope == TM_BELOW_TV) || (!start && (scope == TM_TV_ONLY || scope == TM_SV_ONLY)))
            continue;
        tm_attr_store_text(TM_TV_NAME_CREATE, e.name.c_str());
        // An entry's own link is used where it has one; the start was listed without a link, so
        // its link is looked up, and stays null at the root.
        sm_tm_set_cur_link(e.link ? e.link : start ? link_into(e.name) : nullptr);
        if (kind == TK_SEQ1 || kind == TK_SEQ) {
            tm_attr_store_text(TM_SV_NAME_CREATE, e.name.c_str());
            // On a sequential walk each table view heads its own server view; the nested server
            // walk names the head it was called for instead.
            tm_attr_store_text(TM_SV_NAME, e.name.c_str());
        } else if (kind == TK_SERVER && !enclosing.empty()) {
            tm_attr_store_text(TM_SV_NAME, enclosing.c_str());
        }
        // Active only during the opening walk of run, when synchronization is on. Each head starts
        // a pending group, the nested server walk adds its members, and the head closes the group
        // afterwards.
        bool collect = !request && g_cmd.collecting && (kind == TK_SEQ || kind == TK_SERVER);
        if (collect) {
            if (kind == TK_SEQ) {
                sync_array(nullptr, false);
                g_cmd.sync_count = 0;
            }
            bool reporting = g_cmd.collecting != TM_VIEW && g_cmd.collecting != TM_COPY_FOR_VIEW;
            int added = sync_array(tm_cur_tv_widget(), reporting);
            // A failure sticks at -1 for the rest of the server view, so later additions cannot
            // make the group look complete.
            if (g_cmd.sync_count >= 0)
                g_cmd.sync_count = added < 0 ? -1 : g_cmd.sync_count + added;
        }
        if (request) {
            // The image state is saved before the PRE_ event and restored before the POST_ event,
            // so the rows arriving between the two leave no before-images.
            if (event == TM_PRE_SELECT || event == TM_PRE_VIEW)
                tm_tv_bi_state(-1);
            if (event == TM_POST_SELECT || event == TM_POST_VIEW)
                tm_tv_bi_state(-2);
            sm_tm_trans_model(event);
            // The images go only after a save or close that succeeded. After a failure or a
            // cancelled close they stay, so the changes are still known for another try.
            if ((event == TM_POST_SAVE || event == TM_POST_CLOSE) && attr(TM_STATUS) == 0 && !g_cmd.cancel)
                tm_bi_images_clear();
        } else if (attr(TM_STATUS) == 0 && worker) {
            // Views inside a server view report their head's level, which makes do_images treat
            // the server view as one step in the hierarchy.
            result = worker(event, kind, head_level >= 0 ? head_level : e.level);
        }
        if (result == 0 && kind == TK_SEQ && scope != TM_TV_ONLY) {
            // The head has just had its event; TM_BELOW_TV keeps the nested walk from raising it
            // there again. With TM_SV_ONLY this descent still happens, with TM_TV_ONLY it does
            // not.
            tm_attr_store_int(TM_AT_OR_BELOW, TM_BELOW_TV);
            result = walk(event, TK_SERVER, worker, request, e.name, e.level);
            tm_attr_store_int(TM_AT_OR_BELOW, scope);
        }
        if (collect && kind == TK_SEQ) {
            // 0 completes the group; 1 is passed when nothing was added, an addition failed or the
            // walk failed. A failure here is reported but does not stop the walk.
            int rc = sync_pending_finish(g_cmd.sync_count > 0 && result == 0 ? 0 : 1);
            if (rc)
                sm_tm_msg_emsg("tm: do_request", rc == SYNC_REFUSED ? static_cast<int>(SM_MALLOC) : static_cast<int>(DM_TM_SYNCH_SV));
            g_cmd.sync_count = 0;
        }
        if (scope == TM_TV_ONLY || scope == TM_SV_ONLY)
            break;
    }
    tm_context_restore(&saved);
    return result;
}

// For PRE_ and POST_ events. They go on to later table views after a model fails, so what a PRE_
// event began can be ended by its POST_ event.
int do_request(int event, int kind) { return walk(event, kind, nullptr, true); }
// For main events. Once a model leaves TM_STATUS nonzero, the remaining table views get no call.
int do_general(int event, int kind, worker_fn worker) { return walk(event, kind, worker, false); }

// Returns 0 even when the model fails; that shows in TM_STATUS. Event 0 raises nothing and serves
// walks made just for what walk itself does on each visit.
int tm_raise_event(int event, int, int)
{
    if (event != 0)
        sm_tm_trans_model(event);
    return 0;
}

// Unlike order_first, a missing property means no, and a longer word such as yes does not match.
bool member_selected(WIDGET_REC *w)
{
    const char *v = tm_item_text(&w->h.extensions, DM_INSELECT, 0);
    return v && (v[0] == 'y' || v[0] == 'Y') && !v[1];
}

/* Clears the selected members of every table view of the current server
   view, whole arrays with their synchronized arrays. */
int clear_server_view()
{
    std::vector<Entry> entries;
    Context saved;
    tm_context_save(&saved);
    std::string head = text_attr(TM_SV_NAME);
    // The traversal starts at TM_TV_NAME, so that is pointed at the head for a moment and put back
    // before the clearing.
    if (!head.empty())
        tm_attr_store_text(TM_TV_NAME, head.c_str());
    int rc = traverse_init(TK_SERVER, entries);
    tm_context_restore(&saved);
    if (rc)
        return rc;
    for (const Entry &e : entries)
        for (WIDGET_REC *w = tm_tv_first_member(tm_tv_find(e.name.c_str())); w; w = tm_tv_next_member(w))
            if (member_selected(w) && sm_clear_array(widget_fldno(w)) < 0)
                return -1;
    return 0;
}

/* Styles of update mode on the members of the walk's table views, and of
   the old-occurrence mode on their copied ranges; 0 or the first failure. */
int tm_restyle_ranges(int kind)
{
    std::vector<Entry> entries;
    if (int rc = traverse_init(kind, entries))
        return rc;
    Context saved;
    tm_context_save(&saved);
    int scope = saved.scope;
    int result = 0;
    for (size_t i = 0; i < entries.size() && result == 0; ++i) {
        if (i == 0 && scope == TM_BELOW_TV)
            continue;
        // Here TM_SV_ONLY is not tested, so of the narrow scopes only TM_TV_ONLY ends the loop
        // after the start.
        if (i > 0 && scope == TM_TV_ONLY)
            break;
        TVIEW_REC *tv = tm_tv_find(entries[i].name.c_str());
        TM_TV_INFO *info = tv ? tm_tv_info_of(tv) : nullptr;
        if (!info)
            continue;
        // The whole table view is styled first and the copied ranges after it; in the other order
        // the update styles would cover those of the old occurrences.
        int rc = tm_styles_apply_tv(TM_UPDATE_MODE, tv, 0, 0);
        for (TM_BI_RANGE *r = info->copied_ranges; r && !rc; r = r->next)
            rc = tm_styles_apply_tv(TM_UPDATE_OLD_OCC_MODE, tv, r->first, r->last - r->first + 1);
        result = sm_tm_modalities_check(rc);
        if (result == 0 && kind == TK_SEQ) {
            // A sequential pass restyles a head, then the rest of its server view through a nested
            // call. The scope below the head prevents styling it twice.
            tm_attr_store_text(TM_TV_NAME, entries[i].name.c_str());
            tm_attr_store_int(TM_AT_OR_BELOW, TM_BELOW_TV);
            result = tm_restyle_ranges(TK_SERVER);
            tm_attr_store_int(TM_AT_OR_BELOW, scope);
        }
    }
    tm_context_restore(&saved);
    return result;
}

/* Copies the images of the rows just fetched: only in update mode. */
int copy_images(int first, int count)
{
    if (tm_cur_mode() != TM_UPDATE_MODE)
        return 0;
    // sm_bi_copy takes its rows from these two attributes, so they are set before the call. first
    // is 1-based, and a count of 0 skips the styling of old occurrences further down.
    tm_attr_store_int(TM_OCC, first);
    tm_attr_store_int(TM_OCC_COUNT, count);
    if (int rc = sm_bi_copy())
        return rc;
    TVIEW_REC *tv = tm_cur_tv_widget();
    int rc = tm_styles_apply_tv(TM_UPDATE_MODE, tv, 0, 0);
    if (rc == 0 && count > 0)
        rc = tm_styles_apply_tv(TM_UPDATE_OLD_OCC_MODE, tv, first, count);
    return sm_tm_modalities_check(rc);
}

/* The before-images of a table view after its main event. */
int images_for(int event, int raised, int kind, int rows)
{
    // The table view lies under a parent that found no rows. Its images are started afresh and its
    // data cleared with sm_tm_clear(1), which records no images of the rows it removes.
    if (raised == TM_CLEAR && event != TM_CLEAR) {
        if (event == TM_VIEW) {
            int rc = tm_bi_view_init();
            return rc ? rc : sm_tm_clear(1);
        }
        int rc = sm_bi_initialize();
        return rc ? rc : sm_tm_clear(1);
    }
    switch (event) {
    case TM_SELECT:
    case TM_COPY_FOR_UPDATE: {
        int first = 1;
        // When rows are looked up again for the validated target, its other rows keep their images
        // and copying starts at the parent's occurrence. In the other cases the images start over
        // and copying begins at row 1.
        if (g_cmd.validate && text_attr(TM_SV_NAME) == g_cmd.target)
            first = attr(TM_PARENT_OCC);
        else if (int rc = sm_bi_initialize())
            return rc;
        // A select uses the number of rows the model reported; COPY_FOR_UPDATE fetches nothing and
        // takes the rows the table view already holds.
        int count = event == TM_SELECT ? rows : tm_tv_data_count(tm_cur_tv_info());
        return copy_images(first, count);
    }
    case TM_VIEW:
    case TM_COPY_FOR_VIEW: {
        int rc = tm_bi_view_reset();
        return rc ? rc : tm_bi_view_init();
    }
    case TM_NEW: {
        int rc = sm_bi_initialize();
        return rc ? rc : sm_tm_clear(1);
    }
    case TM_COPY:
        return tm_bi_copy_init();
    case TM_CLEAR:
        // A new head allows the next ring of synchronized arrays to be cleared; members of the
        // same server view share that single clear.
        if (kind == TK_SEQ1 || kind == TK_SEQ)
            g_cmd.cleared_once = false;
        return sm_tm_clear(tm_state().clear_fast == 1 ? -1 : 0);
    default:
        return 0;
    }
}

// Worker for SELECT, VIEW, NEW, the copies and CLEAR: raises the event, or CLEAR in its place
// under an empty parent, then has images_for bring the before-images in line. Its result includes
// TM_STATUS, so a failing model ends the walk.
int do_images(int event, int kind, int level)
{
    static const char tag[] = "tm: do_images";
    bool first = g_cmd.first_pending;
    int raised = event;
    bool select_like = event == TM_SELECT || event == TM_VIEW;
    if (g_cmd.empty_level >= 0) {
        if (select_like && !first) {
            // With A at level 0, B and D at 1 and C at 2 under B, no rows for B sets the level to
            // 1. C is deeper and is cleared; D is not, so it resets the level and is selected
            // normally.
            if (level > g_cmd.empty_level)
                raised = TM_CLEAR;
            else if (kind == TK_SEQ1 || kind == TK_SEQ)
                g_cmd.empty_level = -1;
        } else {
            // The level may be left over from an earlier command, so the first table view of a
            // select, or a command of another kind, discards it.
            g_cmd.empty_level = -1;
        }
    }
    int parent_occ = attr(TM_PARENT_OCC);
    tm_attr_store_int(TM_OCC, 1);
    // Zeroed before the event, so a model that fetches nothing leaves 0 and not the count of the
    // table view before.
    tm_attr_store_int(TM_OCC_COUNT, 0);
    tm_attr_store_int(TM_PARENTING_OCC, parent_occ);
    sm_tm_trans_model(raised);
    // While SQL is only listed no rows come back; counting 1 keeps the table views below from
    // being taken for children of an empty parent, so their statements are listed too.
    int rows = dm_tm_listing_sql() ? 1 : attr(TM_OCC_COUNT);
    if (first) {
        g_cmd.first_pending = false;
        g_cmd.first_count = rows;
    }
    int rc = 0;
    // Only the head of a server view decides that a branch is empty. With clear_no_select set, the
    // selected members of the whole server view are cleared as well.
    if (raised == event && select_like && (kind == TK_SEQ1 || kind == TK_SEQ) && rows == 0) {
        g_cmd.empty_level = level;
        if (tm_state().clear_no_select)
            rc = clear_server_view();
    }
    if (rc == 0)
        rc = images_for(event, raised, kind, rows);
    if (rc) {
        sm_tm_command_errset(tag, rc);
        return rc;
    }
    return attr(TM_STATUS);
}

int tm_close_worker(int event, int, int)
{
    // The first model that puts a nonzero action in TM_VALUE decides; the table views after it are
    // not asked.
    if (attr(TM_VALUE) == 0)
        sm_tm_trans_model(event);
    return 0;
}

void add_save_count(int n) { tm_attr_store_int(TM_SAVE_COUNT, attr(TM_SAVE_COUNT) + n); }

/* Raises the event for every occurrence whose image says it changed. */
int do_updates(int event, int, int)
{
    static const char tag[] = "tm: do_updates";
    // Listing needs one statement per table view, so the event is raised once for occurrence 1
    // without reading any images.
    if (dm_tm_listing_sql()) {
        tm_attr_store_int(TM_OCC, 1);
        tm_attr_store_int(TM_OCC_TYPE, event == TM_DELETE ? 3 : event == TM_UPDATE ? 1 : 2);
        sm_tm_trans_model(event);
        add_save_count(1);
        return 0;
    }
    if (!tm_cur_tv_info()) {
        sm_tm_command_errset(tag, -1);
        return -1;
    }
    std::string it = tm_bi_delta_open();
    int counted = 0, rc = 0;
    for (int occ; (occ = tm_bi_delta_next(it)) > 0;) {
        tm_attr_store_int(TM_OCC, occ);
        int state = sm_bi_compare();
        if (state == -1) {
            sm_tm_command_errset(tag, -1);
            rc = -1;
            break;
        }
        // Unchanged rows get no event. A changed row gets this event whatever its state, and the
        // model sees the state in TM_OCC_TYPE.
        if (state == 0)
            continue;
        tm_attr_store_int(TM_OCC_TYPE, state);
        sm_tm_trans_model(event);
        if (attr(TM_STATUS) != 0)
            break;
        // A row is counted under one event only: inserted rows under INSERT, other surviving
        // changes under UPDATE. Deletions are counted by tm_delete_worker.
        if ((event == TM_UPDATE && state != BI_INSERTED && state != BI_DELETED) ||
            (event == TM_INSERT && state == BI_INSERTED))
            ++counted;
    }
    // The failures above break out of the loop and do not return, so that the cursor is closed on
    // those paths too.
    tm_bi_delta_close(it);
    if (event != TM_DELETE)
        add_save_count(counted);
    return rc;
}

/* Deletes the rows of the deleted images, then the changed ones. */
int tm_delete_worker(int event, int kind, int level)
{
    if (!dm_tm_listing_sql()) {
        int n = tm_bi_deleted_count();
        int done = 0;
        // Deleted images carry negative occurrence numbers: with 3 of them the loop takes -3, -2
        // and -1. It stops as soon as a model fails.
        for (int occ = -n; occ <= -1 && attr(TM_STATUS) == 0; ++occ) {
            tm_attr_store_int(TM_OCC, occ);
            tm_attr_store_int(TM_OCC_TYPE, sm_bi_compare());
            sm_tm_trans_model(event);
            ++done;
        }
        add_save_count(done);
        if (attr(TM_STATUS) != 0)
            return attr(TM_STATUS);
    }
    return do_updates(event, kind, level);
}

// Raises SAVE, then DELETE, UPDATE and INSERT, each in its own link order and each only while
// nothing has failed. Deletes come first, so a key they free can be used by a later insert.
int tm_save_all()
{
    tm_attr_store_int(TM_SAVE_COUNT, 0);
    int rc = do_general(TM_SAVE, TK_SEQ, tm_raise_event);
    if (rc == 0 && attr(TM_STATUS) == 0)
        rc = do_general(TM_DELETE, TK_DELETE, tm_delete_worker);
    if (rc == 0 && attr(TM_STATUS) == 0)
        rc = do_general(TM_UPDATE, TK_UPDATE, do_updates);
    if (rc == 0 && attr(TM_STATUS) == 0)
        rc = do_general(TM_INSERT, TK_INSERT, do_updates);
    // Raised after a failure as well, so models can end what they began on SAVE. The earlier
    // failure keeps precedence in rc.
    int ending = do_request(TM_SAVE_ENDING, TK_SEQ);
    if (rc == 0)
        rc = ending;
    // The count is dropped as a whole on failure, so it does not report rows of a save that did
    // not complete.
    if (rc || attr(TM_STATUS))
        tm_attr_store_int(TM_SAVE_COUNT, 0);
    // -1 means that no mode has been chosen; a model may store one during the events that follow.
    tm_attr_store_int(TM_VALUE, -1);
    return rc;
}

/* Asks the models about the changes of a table view, when it has any. */
int do_decide2(int event, int, int)
{
    static const char tag[] = "tm: do_decide2";
    // Once an action is known, further table views are neither compared nor asked.
    if (attr(TM_VALUE) || attr(TM_QUERY_ACTION))
        return attr(TM_STATUS);
    if (!tm_cur_tv_info()) {
        sm_tm_command_errset(tag, -1);
        return -1;
    }
    bool changed = false;
    std::string it = tm_bi_delta_open();
    // One changed row is enough, so the loop stops there. Deleted images are not met by the cursor
    // and are counted separately below.
    for (int occ; !changed && (occ = tm_bi_delta_next(it)) > 0;) {
        tm_attr_store_int(TM_OCC, occ);
        int state = sm_bi_compare();
        if (state == -1) {
            tm_bi_delta_close(it);
            sm_tm_command_errset(tag, -1);
            return -1;
        }
        changed = state != BI_UNCHANGED;
    }
    tm_bi_delta_close(it);
    if (!changed) {
        int deleted = tm_bi_deleted_count();
        if (deleted < 0) {
            sm_tm_command_errset(tag, deleted);
            return deleted;
        }
        changed = deleted > 0;
    }
    if (changed)
        sm_tm_trans_model(event);
    return attr(TM_STATUS);
}

// Settles pending changes before a command replaces or drops the data. The action comes from a
// failing PRE_CLOSE, a model's answer to CLOSE or the later query; then the save, discard or exit
// is carried out and POST_CLOSE raised. Callers test g_cmd.cancel before the returned code.
int do_close(int command)
{
    static const char tag[] = "tm: do_close";
    g_cmd.cancel = false;
    tm_attr_store_int(TM_VALUE, -1);
    int mode = tm_cur_mode();
    // Only new and update mode can hold unsaved changes, so in other modes no close events are
    // raised and 0 is returned.
    if (mode != TM_NEW_MODE && mode != TM_UPDATE_MODE)
        return 0;
    if (int rc = do_request(TM_PRE_CLOSE, TK_SEQ)) {
        sm_tm_command_errset(tag, rc);
        return rc;
    }
    int action = TM_NO_ACTION;
    bool failed = false;
    if (attr(TM_STATUS) != 0) {
        action = TM_EXIT_ACTION;
    } else if (command != TM_FORCE_CLOSE) {
        tm_attr_store_int(TM_VALUE, 0);
        if (do_general(TM_CLOSE, TK_SEQ, tm_close_worker) != 0) {
            action = TM_EXIT_ACTION;
            failed = true;
        } else {
            action = attr(TM_VALUE);
        }
        if (!failed && action == TM_NO_ACTION) {
            /* changes that would go are not thrown away without a question */
            tm_attr_store_int(TM_QUERY_ACTION, 0);
            int in_web = sm_prop_get_int(PR_APPLICATION, sm_prop_name_to_id("in_web"));
            // In the web setting the changes are discarded without a question; elsewhere
            // do_decide2 asks about table views that have changes.
            if (in_web > 0)
                tm_attr_store_int(TM_QUERY_ACTION, TM_DISCARD_ACTION);
            else if (do_general(TM_QUERY, TK_SEQ, do_decide2) != 0)
                failed = true;
            if (failed) {
                action = TM_EXIT_ACTION;
            } else {
                // An action stored by the query takes the place of TM_VALUE. If neither was set
                // the action remains TM_NO_ACTION, and the discard branch runs.
                if (int query = attr(TM_QUERY_ACTION))
                    tm_attr_store_int(TM_VALUE, query);
                action = attr(TM_VALUE);
            }
        }
    }
    switch (action) {
    case TM_SAVE_ACTION:
        if (!failed) {
            g_cmd.save_in_progress = true;
            // The result is not needed here: a model's failure stays in TM_STATUS, which is tested
            // after POST_CLOSE.
            tm_save_all();
        }
        break;
    case TM_EXIT_ACTION:
        g_cmd.cancel = true;
        break;
    case TM_NO_ACTION:
    case TM_DISCARD_ACTION:
        if (!failed && command != TM_COPY)
            do_general(TM_DISCARD, TK_SEQ, tm_raise_event);
        break;
    default:
        sm_tm_msg_error(tag, DM_TM_BAD_CLOSE_ACTION);
    }
    // Cleared of the close action, so a value found after POST_CLOSE is a mode chosen by a model.
    // restore_mode_from_value relies on this.
    tm_attr_store_int(TM_VALUE, -1);
    int rc = do_request(TM_POST_CLOSE, TK_SEQ);
    g_cmd.save_in_progress = false;
    if (attr(TM_STATUS) != 0)
        tm_attr_store_int(TM_SAVE_COUNT, 0);
    if (rc) {
        sm_tm_command_errset(tag, rc);
        return rc;
    }
    return attr(TM_STATUS);
}

// Makes a command without a target cover the whole tree. It overwrites the current table view,
// scope and link, so callers that need those save a Context first.
void tm_set_root_current()
{
    tm_attr_store_text(TM_TV_NAME_CREATE, text_attr(TM_ROOT_NAME).c_str());
    tm_attr_store_int(TM_AT_OR_BELOW, TM_TV_AND_BELOW);
    sm_tm_set_cur_link(nullptr);
}

/* Restores the mode chosen by a model in TM_VALUE; 0 or a code. */
int restore_mode_from_value()
{
    int value = attr(TM_VALUE);
    if (value != -1 && attr(TM_SUPPRESS_MODE_CHANGE) == 0)
        return sm_tm_set_mode(value);
    return 0;
}

void reset_reporting(const char *text)
{
    tm_attr_store_int(TM_STATUS, 0);
    tm_attr_store_int(TM_MSG, 0);
    tm_attr_store_text(TM_MSG_TEXT, "");
    tm_attr_store_int(TM_EMSG_USED, 0);
    tm_attr_store_text(TM_COMMAND_PARM, text);
}

// The numbers are positions in k_mode_names: 0 initial, 1 new, 2 view, 3 old occurrences, 4
// update. Commands not listed are allowed in any mode.
bool mode_allows(int command, int mode, bool target)
{
    switch (command) {
    case TM_SELECT: case TM_VIEW:
        return mode == 0 || mode == 1 || mode == 2 || mode == 4;
    case TM_SAVE:
        return mode == 1 || mode == 4;
    case TM_CLOSE: case TM_CLEAR: case TM_FORCE_CLOSE:
        return mode != 3;
    case TM_NEW:
        return !target || mode == 1;
    case TM_FETCH:
        return mode == 2 || mode == 4;
    case TM_CONTINUE: case TM_CONTINUE_BOTTOM: case TM_CONTINUE_DOWN: case TM_CONTINUE_TOP: case TM_CONTINUE_UP:
        return mode == 2 || mode == 4 || (target && mode == 1);
    default:
        return true;
    }
}

/* The three phases of SELECT, VIEW, NEW, COPY and the others like them. */
int phases(int code, worker_fn worker)
{
    // Relies on the numbering of events: code + 1 is the PRE_ event and code + 2 the POST_ event
    // of the same command.
    int rc = do_request(code + 1, TK_SEQ);
    if (rc == 0) {
        if (attr(TM_STATUS) == 0)
            rc = do_general(code, TK_SEQ, worker);
        // Runs even when the main event was skipped or failed, because the POST_ walk restores the
        // image state that the PRE_ walk saved. Only a PRE_ walk that itself fails skips it.
        int post = do_request(code + 2, TK_SEQ);
        if (rc == 0)
            rc = post;
    }
    return rc;
}

/* Steps of tm_sv_walk besides saving and restoring the image state. */
enum { SV_COPY = 24 };

/* Saves (-1) or restores (-2) the before-image state of every table view
   of the current server view, or copies the images of the rows TM_OCC and
   TM_OCC_COUNT name (SV_COPY); the first failure ends it. */
int tm_sv_walk(int step)
{
    if (step != -1 && step != -2 && step != SV_COPY)
        return -1;
    std::vector<Entry> entries;
    Context saved;
    tm_context_save(&saved);
    // Read before the loop, since copy_images stores into both attributes.
    int first = saved.occ, count = attr(TM_OCC_COUNT);
    int rc = traverse_init(TK_SERVER, entries);
    for (size_t i = 0; rc == 0 && i < entries.size(); ++i) {
        TVIEW_REC *tv = tm_tv_find(entries[i].name.c_str());
        if (!tv || !tm_tv_info_of(tv))
            break;
        tm_attr_store_text(TM_TV_NAME, entries[i].name.c_str());
        rc = step == SV_COPY ? copy_images(first, count) : tm_tv_bi_state(step);
    }
    tm_context_restore(&saved);
    return rc;
}

/* The rows a FETCH brings: the server views' images rest while they come,
   and in any mode but view mode the rows that came are copied. */
int fetcher(int scope)
{
    static const char tag[] = "tm: fetcher";
    if (scope == TM_FETCH_SIMPLE) {
        tm_attr_store_int(TM_OCC, 1);
        tm_attr_store_int(TM_OCC_COUNT, 0);
    }
    // Remembered because the model may move TM_OCC while it stores rows; the copy must begin where
    // the fetch began.
    int first = attr(TM_OCC);
    if (int rc = tm_sv_walk(-1))
        return rc;
    sm_tm_trans_model(TM_FETCH);
    int rc = 0;
    // copy_images narrows this further: it does nothing outside update mode.
    if (attr(TM_OCC_COUNT) > 0 && tm_cur_mode() != TM_VIEW_MODE) {
        tm_attr_store_int(TM_OCC, first);
        if ((rc = tm_sv_walk(SV_COPY)) != 0)
            sm_tm_command_errset(tag, rc);
    }
    int restored = tm_sv_walk(-2);
    return restored ? restored : rc ? rc : attr(TM_STATUS);
}

/* The rows after (or before) the ones shown, into the first occurrences. */
int do_continue(int event, int, int)
{
    static const char tag[] = "tm: do_continue";
    bool first = g_cmd.first_pending;
    tm_attr_store_int(TM_OCC, 1);
    tm_attr_store_int(TM_OCC_COUNT, 0);
    sm_tm_trans_model(event);
    if (first) {
        g_cmd.first_pending = false;
        g_cmd.first_count = attr(TM_OCC_COUNT);
    }
    if (attr(TM_STATUS) != 0)
        return attr(TM_STATUS);
    int count = attr(TM_OCC_COUNT);
    // No further rows: the images of the rows still shown are left as they are.
    if (count == 0)
        return 0;
    int rc;
    if (tm_cur_mode() == TM_UPDATE_MODE) {
        // The new rows replace the old ones from occurrence 1, so the old images are dropped
        // before the new rows are copied.
        rc = sm_bi_initialize();
        if (rc == 0)
            rc = copy_images(1, count);
    } else {
        rc = tm_bi_view_init();
    }
    if (rc) {
        sm_tm_command_errset(tag, rc);
        return rc;
    }
    return attr(TM_STATUS);
}

// What sm_tm_command needs to choose the final message and result: check for refusals, rc for
// walks and mode_rc for mode changes, kept apart because each is reported differently.
struct Outcome {
    int check = 0;          /* a failure before the command ran */
    bool scope_refused = false;
    int rc = 0;             /* a failure of a walk or worker */
    bool mode_changed = false;
    int mode_rc = 0;
    int mode_at_check = 0;
};

// Carries out a command that passed the checks. The return value becomes Outcome::rc; refusals
// found here go into o.check with 0 returned, and a cancelled close also returns 0.
int run(int command, const char *rest, const std::string &text, Outcome &o)
{
    bool target = !g_cmd.target.empty();
    int mode = tm_cur_mode();
    switch (command) {
    case TM_SELECT: case TM_VIEW: case TM_NEW: case TM_COPY: case TM_COPY_FOR_UPDATE: case TM_COPY_FOR_VIEW: {
        // A partial select must not bring updatable rows into a transaction in view mode, so it
        // runs as a VIEW.
        if (command == TM_SELECT && mode == TM_VIEW_MODE && target)
            command = TM_VIEW;
        bool view_like = command == TM_VIEW || command == TM_COPY_FOR_VIEW;
        // Leaving initial mode, or leaving view mode for an updating command, first walks the
        // whole tree with event 0 to group synchronized arrays. The target's context is saved
        // around it because that walk has to start at the root.
        if (mode == TM_INITIAL_MODE || (mode == TM_VIEW_MODE && !view_like)) {
            Context saved;
            tm_context_save(&saved);
            tm_set_root_current();
            if (tm_state().synchronization)
                g_cmd.collecting = command;
            int rc = do_general(0, TK_SEQ, tm_raise_event);
            g_cmd.collecting = 0;
            tm_context_restore(&saved);
            if (rc)
                return rc;
            if (!target)
                tm_set_root_current();
        } else if (!target) {
            tm_set_root_current();
        }
        if (mode != TM_INITIAL_MODE && mode != TM_VIEW_MODE) {
            int rc = do_close(command);
            // The close was called off, so the old data and mode stay and no new rows are fetched.
            if (g_cmd.cancel)
                return 0;
            if (rc) {
                sm_tm_msg_error("tm: sm_tm_command", DM_TM_CLOSE_ERROR);
                restore_mode_from_value();
                return rc;
            }
        }
        if (!target || mode == TM_INITIAL_MODE) {
            int to = command == TM_SELECT || command == TM_COPY_FOR_UPDATE ? TM_UPDATE_MODE
                     : view_like                                           ? TM_VIEW_MODE
                                                                           : TM_NEW_MODE;
            // The mode is set before the events because copy_images tests it: rows selected before
            // the change to update mode would get no images.
            o.mode_rc = sm_tm_set_mode(to);
            o.mode_changed = true;
        }
        if (command == TM_SELECT || command == TM_VIEW) {
            g_cmd.parent_values = true;
            g_cmd.first_pending = true;
        }
        return phases(command, do_images);
    }
    case TM_SAVE: {
        if (!target)
            tm_set_root_current();
        int rc = do_request(TM_PRE_SAVE, TK_SEQ);
        if (rc == 0) {
            if (attr(TM_STATUS) == 0) {
                g_cmd.save_in_progress = true;
                rc = tm_save_all();
            }
            // POST_SAVE follows even a failed save. walk then leaves the before-images in place,
            // as TM_STATUS tells it to.
            int post = do_request(TM_POST_SAVE, TK_SEQ);
            if (rc == 0)
                rc = post;
            if (attr(TM_STATUS) != 0)
                tm_attr_store_int(TM_SAVE_COUNT, 0);
            g_cmd.save_in_progress = false;
        }
        int value = attr(TM_VALUE);
        // Without a mode chosen by a model the mode stays, but a full save restyles the screen,
        // since saved rows have changed their standing.
        if (value == -1 || attr(TM_SUPPRESS_MODE_CHANGE)) {
            if (!target)
                tm_restyle_all();
        } else {
            o.mode_rc = sm_tm_set_mode(value);
            o.mode_changed = o.mode_rc == 0;
        }
        return rc;
    }
    case TM_CLOSE: case TM_FORCE_CLOSE: {
        if (!target)
            tm_set_root_current();
        int rc = do_close(command);
        if (!g_cmd.cancel) {
            if (rc)
                sm_tm_msg_error("tm: sm_tm_command", DM_TM_CLOSE_ERROR);
            // A partial close leaves the mode alone unless a model chose one, because the rest of
            // the transaction is still open; a full close returns to initial mode.
            o.mode_rc = target ? restore_mode_from_value() : sm_tm_set_mode(TM_INITIAL_MODE);
        }
        return rc;
    }
    case TM_CLEAR:
        if (!target)
            tm_set_root_current();
        return phases(command, do_images);
    case TM_RELEASE:
        if (!target)
            tm_set_root_current();
        return phases(command, tm_raise_event);
    case TM_WALK_DELETE:
        // The WALK_ commands raise their own code as the event, in the order of the matching save
        // or select walk, with no PRE_ or POST_ phase and no move to the root.
        return do_general(command, TK_DELETE, tm_raise_event);
    case TM_WALK_INSERT:
        return do_general(command, TK_INSERT, tm_raise_event);
    case TM_WALK_SELECT:
        return do_general(command, TK_SEQ, tm_raise_event);
    case TM_WALK_UPDATE:
        return do_general(command, TK_UPDATE, tm_raise_event);
    case TM_FINISH:
        tm_set_root_current();
        // The transaction is freed later, at the end of sm_tm_command, so models can still use it
        // during this event.
        do_request(TM_FINISH, TK_SEQ);
        sm_tm_errorlog(TM_ERR_KEEP, 0, nullptr);
        return 0;
    case TM_START: {
        if (int rc = tm_styles_save_screen()) {
            o.check = rc == SM_MALLOC ? DM_TM_ERR_MALLOC : DM_TM_ERR_GENERAL;
            return 0;
        }
        // All the remaining text is handed to sm_tm_get_transaction, not just its first word.
        std::string rest_text = skip_blanks(rest);
        if (rest_text.empty()) {
            o.check = DM_TM_ERR_ARGS;
            return 0;
        }
        TM_TRANSACTION *t = sm_tm_get_transaction(rest_text.c_str());
        if (!t) {
            o.check = DM_TM_ERR_NO_TRANSACTION;
            return 0;
        }
        tm_state().current = t;
        // sm_tm_command skips this step for START, so it is done here once the new transaction is
        // current. The mode and root follow before the START event is raised.
        reset_reporting(text.c_str());
        sm_tm_set_mode(TM_INITIAL_MODE);
        int model = sm_tm_get_model();
        tm_set_root_current();
        tm_attr_store_text(TM_COMMAND_ROOT, text_attr(TM_ROOT_NAME).c_str());
        if (model == 0)
            return do_request(TM_START, TK_SEQ);
        return 0;
    }
    case TM_CHANGE: {
        std::string name = next_word(rest);
        TM_TRANSACTION *t = name.empty() ? nullptr : sm_tm_find_transaction(name.c_str());
        if (!t) {
            o.check = DM_TM_ERR_NO_TRANSACTION;
            return 0;
        }
        tm_state().current = t;
        tm_attr_store_text(TM_COMMAND_ROOT, t->root_name);
        return sm_tm_modalities_check(tm_restyle_all());
    }
    case TM_REFRESH:
        return sm_tm_modalities_check(tm_restyle_all());
    case TM_VAL_LINK: {
        /* the looked-up row must not make images in any table view of
           the server view it fills */
        g_cmd.parent_values = true;
        // The three events are raised directly on the current table view, without a walk.
        // Recording resumes before the POST_ event, as it does for SELECT.
        int rc = tm_sv_walk(-1);
        sm_tm_trans_model(TM_PRE_VAL_LINK);
        if (attr(TM_STATUS) == 0) {
            sm_tm_trans_model(TM_VAL_LINK);
            if (attr(TM_STATUS) == 0)
                g_cmd.first_count = attr(TM_OCC_COUNT);
        }
        int restored = tm_sv_walk(-2);
        sm_tm_trans_model(TM_POST_VAL_LINK);
        return rc ? rc : restored;
    }
    case TM_FETCH: {
        g_cmd.parent_values = true;
        if (!target) {
            o.check = DM_TM_ERR_ARGS;
            return 0;
        }
        // Here TM_AT_OR_BELOW says how to fetch, not how far to walk; only the server view of the
        // target is touched.
        int rc = fetcher(attr(TM_AT_OR_BELOW));
        g_cmd.first_count = attr(TM_OCC_COUNT);
        return rc;
    }
    case TM_CONTINUE: case TM_CONTINUE_BOTTOM: case TM_CONTINUE_DOWN: case TM_CONTINUE_TOP: case TM_CONTINUE_UP: {
        if (!target)
            tm_set_root_current();
        // Kept because the scope attribute is changed twice below and must be put back for the
        // caller.
        int scope = attr(TM_AT_OR_BELOW);
        int rc = do_close(command);
        if (g_cmd.cancel)
            return 0;
        if ((o.mode_rc = restore_mode_from_value()) != 0)
            return 0;
        if (rc) {
            sm_tm_msg_error("tm: sm_tm_command", DM_TM_CLOSE_ERROR);
            return rc;
        }
        g_cmd.parent_values = true;
        if (scope != TM_BELOW_TV) {
            // Plain CONTINUE reuses the FETCH event; the variants with a direction raise their own
            // code.
            int event = command == TM_CONTINUE ? TM_FETCH : command;
            g_cmd.first_pending = true;
            // Only this server view moves to other rows; the table views below it are selected
            // afresh afterwards.
            tm_attr_store_int(TM_AT_OR_BELOW, TM_SV_ONLY);
            rc = tm_sv_walk(-1);
            if (rc == 0)
                rc = do_general(event, TK_SEQ, do_continue);
            // Resumed even when the walk failed, since otherwise the server view would go on
            // without recording the user's changes.
            int restored = tm_sv_walk(-2);
            if (rc == 0)
                rc = restored;
            tm_attr_store_int(TM_AT_OR_BELOW, scope);
            if (rc)
                return rc;
            // No rows came, so the old ones are still shown and the table views below still match
            // them. In update mode their styles are applied again.
            if (g_cmd.first_count == 0) {
                if (tm_cur_mode() == TM_UPDATE_MODE)
                    if (int styled = tm_restyle_ranges(TK_SEQ))
                        sm_tm_command_errset("tm: sm_tm_command", styled);
                return 0;
            }
        }
        if (scope == TM_SV_ONLY || scope == TM_TV_ONLY)
            return 0;
        /* the table views below follow the rows now shown */
        int below = tm_cur_mode() == TM_UPDATE_MODE ? TM_SELECT : TM_VIEW;
        int first_count = g_cmd.first_count;
        tm_attr_store_int(TM_AT_OR_BELOW, TM_BELOW_TV);
        rc = phases(below, do_images);
        tm_attr_store_int(TM_AT_OR_BELOW, scope);
        g_cmd.first_count = first_count;
        return rc;
    }
    default:
        o.check = DM_TM_ERR_CMD;
        return 0;
    }
}

// Tries the transaction manager's own error codes first, then the general messages. The result may
// be null, so callers test it.
const char *message_of(int code)
{
    const char *t = tm_error_code_text(code);
    return t ? t : tm_message_text(code);
}

/* The closing text of a failed check: "%s %s %s" within 250 characters. */
std::string check_text(const Outcome &o, const std::string &text)
{
    int message = 0;
    std::string prefix;
    switch (o.check) {
    case DM_TM_ERR_WRONG_FORM: message = DM_TM_WRONG_FORM; break;
    case DM_TM_ERR_ARGS: message = o.scope_refused ? DM_TM_NO_SUCH_SCOPE : DM_TM_NO_SUCH_TV; break;
    case DM_TM_ERR_MODE:
        message = DM_TM_CMD_MODE;
        prefix = k_mode_names[o.mode_at_check >= 0 && o.mode_at_check <= 4 ? o.mode_at_check : 0];
        break;
    case DM_TM_ERR_CMD: message = DM_TM_NO_SUCH_CMD; break;
    default: return "";
    }
    const char *m = tm_message_text(message);
    std::string head = prefix + " " + (m ? m : "") + " ";
    std::string cmd = text;
    // With a head of 40 characters the command keeps 210. The head itself is not cut, so a head of
    // 250 or more drops the command text entirely.
    if (head.size() + cmd.size() > 250)
        cmd.resize(head.size() < 250 ? 250 - head.size() : 0);
    return head + cmd;
}
} // namespace

// Returns 0 on success, otherwise TM_STATUS or, where that does not apply, -1 or the status from
// freeing the transaction. A missing screen or null text returns -1 without touching the
// transaction.
extern "C" int sm_tm_command(const char *text)
{
    g_cmd.validate = false;
    if (!model().current_screen || !text)
        return -1;
    std::string whole = text;
    /* a command given in a zoom view works on the screen under it, with
       what was typed in the view; the view comes back showing the result */
    bool zoom_left = zoom_suspend() != 0;
    tm_debugger_text(TM_DBG_ENTER, whole);
    /* a screen still being opened has not taken its block values yet: the
       command must see them, not the empty fields */
    if (model().current_screen->flags & SF_LDB_FETCH)
        sm_allget(0);
    Outcome o;
    const char *p = text;
    int command = 0;
    // A model that issues a command from inside an event is refused here. The flag is left set at
    // the end, since it belongs to the command still running.
    if (g_cmd.in_progress) {
        sm_tm_msg_error(k_tag, DM_TM_IN_PROGRESS);
        o.check = DM_TM_ERR_IN_PROGRESS;
    } else {
        command = lookup(k_commands, sizeof k_commands / sizeof k_commands[0], next_word(p));
        if (!command)
            o.check = DM_TM_ERR_CMD;
    }
    if (!o.check) {
        sm_tm_errorlog(TM_ERR_NEW_COMMAND, 0, nullptr);
        g_cmd.target.clear();
        // START and CHANGE pick the transaction themselves, so they work without a current one,
        // and run does their checks.
        if (command != TM_START && command != TM_CHANGE) {
            TM_TRANSACTION *t = tm_state().current;
            if (!t)
                o.check = DM_TM_ERR_NO_TRANSACTION;
            else if (t->screen != model().current_screen)
                o.check = DM_TM_ERR_WRONG_FORM;
            else {
                reset_reporting(text);
                tm_attr_store_text(TM_COMMAND_ROOT, t->root_name);
                tm_attr_store_int(TM_CURRENT_COMMAND, command);
                // The default matters to FETCH. For walks it matches none of the limiting scopes,
                // so a target without a scope word covers the table view and all below it.
                tm_attr_store_int(TM_AT_OR_BELOW, TM_FETCH_SIMPLE);
                std::string target = next_word(p);
                if (!target.empty()) {
                    tm_attr_store_text(TM_TV_NAME, target.c_str());
                    // The name is read back after storing; a difference means it was not accepted,
                    // and the command fails with DM_TM_ERR_ARGS.
                    if (text_attr(TM_TV_NAME) != target || target.size() >= TM_NAME_SIZE) {
                        o.check = DM_TM_ERR_ARGS;
                    } else {
                        g_cmd.target = target;
                        tm_attr_store_text(TM_COMMAND_ROOT, target.c_str());
                        std::string scope = next_word(p);
                        if (!scope.empty()) {
                            int s = lookup(k_scopes, sizeof k_scopes / sizeof k_scopes[0], scope);
                            if (!s) {
                                o.check = DM_TM_ERR_ARGS;
                                o.scope_refused = true;
                            } else {
                                tm_attr_store_int(TM_AT_OR_BELOW, s);
                            }
                        }
                    }
                }
                if (!o.check) {
                    tm_attr_store_int(TM_FULL, g_cmd.target.empty());
                    if (attr(TM_AT_OR_BELOW) == TM_VALIDATE_TV && attr(TM_LINK) == 0)
                        g_cmd.validate = true;
                    g_cmd.first_count = 0;
                    g_cmd.first_pending = false;
                    o.mode_at_check = tm_cur_mode();
                    bool has_target = !g_cmd.target.empty();
                    // These two copies work on the whole transaction, so naming a table view is
                    // refused as an unknown command.
                    if ((command == TM_COPY_FOR_UPDATE || command == TM_COPY_FOR_VIEW) && has_target)
                        o.check = DM_TM_ERR_CMD;
                    else if (!mode_allows(command, o.mode_at_check, has_target))
                        o.check = DM_TM_ERR_MODE;
                }
            }
        }
    }
    if (!o.check) {
        g_cmd.in_progress = true;
        o.rc = run(command, p, whole, o);
    }
    /* the end of every command */
    std::string closing;
    if (o.mode_rc)
        sm_tm_command_errset(k_tag, o.mode_rc);
    else if (o.check)
        closing = check_text(o, whole);
    bool failed = o.check || o.rc || o.mode_rc || (tm_state().current && attr(TM_STATUS));
    // The command changed the mode and then failed, so data and mode may disagree; initial mode is
    // the one state that expects no data.
    if (o.mode_changed && failed && tm_state().current && sm_tm_set_mode(TM_INITIAL_MODE) == 0)
        sm_tm_msg_error(k_tag, DM_TM_INITIAL_MODE);
    int finish_status = 0, finish_message = 0;
    char *finish_text = nullptr;
    // Status and message come out through the arguments because the attributes are not available
    // once the transaction is gone.
    if (command == TM_FINISH && !o.check && tm_state().current)
        tm_transaction_free(&finish_status, &finish_message, &finish_text);
    if (tm_state().current)
        tm_attr_store_int(TM_OCC_COUNT, g_cmd.first_count);
    if (o.check != DM_TM_ERR_IN_PROGRESS) {
        g_cmd.in_progress = false;
        g_cmd.parent_values = false;
    }
    if (failed && tm_state().current)
        sm_tm_iset(TM_PROPOSE_STATUS, -1);
    int result;
    int code = o.check ? o.check : o.rc ? o.rc : o.mode_rc;
    // CHANGE is judged by its own code. TM_STATUS now belongs to the transaction switched to and
    // may stem from an earlier command there.
    if (command == TM_CHANGE && !o.check) {
        result = code ? -1 : 0;
        if (code)
            sm_quiet_err(message_of(code));
    } else if (!tm_state().current) {
        if (o.check) {
            result = -1;
            sm_quiet_err(!closing.empty() ? closing.c_str() : message_of(o.check));
        } else {
            result = finish_status ? finish_status : finish_message;
            if (result) {
                const char *m = finish_text && *finish_text ? finish_text : tm_message_text(finish_message);
                if (m)
                    sm_quiet_err(m);
            }
        }
    } else if (command == TM_VAL_LINK || attr(TM_EMSG_USED)) {
        result = attr(TM_STATUS);
    } else {
        result = attr(TM_STATUS);
        if (result) {
            std::string detail = text_attr(TM_MSG_TEXT);
            if (!closing.empty()) {
                sm_quiet_err(closing.c_str());
            } else if (code && message_of(code)) {
                /* a code's text alone does not say what failed */
                std::string text = message_of(code);
                // If the detail already begins with the code's text it is shown alone. For the
                // text Save failed, a detail of Save failed: row 2 replaces it, while a detail of
                // row 2 gives Save failed row 2.
                if (detail.rfind(text, 0) == 0)
                    text = detail;
                else if (!detail.empty())
                    text += " " + detail;
                sm_quiet_err(text.c_str());
            } else if (!detail.empty())
                sm_quiet_err(text_attr(TM_MSG_TEXT).c_str());
            else if (const char *m = tm_message_text(attr(TM_MSG)))
                sm_quiet_err(m);
        }
    }
    tm_debugger_text(TM_DBG_EXIT, whole);
    if (zoom_left)
        zoom_resume();
    return result;
}

// Clears the members of the current table view. A positive how suppresses before-images while
// clearing; -1 lets an updatable table view clear synchronized arrays together; 0 clears member by
// member. A failure does not stop the loop, so the other members are still cleared, and -1 is
// returned.
extern "C" int sm_tm_clear(int how)
{
    TVIEW_REC *tv = tm_cur_tv_widget();
    if (!tv)
        return 0;
    /* No images of what the clearing changes or drops, also inside a
       command that keeps the state saved already (a select finding
       nothing): they would be saved as changes of the rows cleared. */
    TM_TV_INFO *quiet = how > 0 ? tm_cur_tv_info() : nullptr;
    int quiet_state = quiet ? quiet->bi_state : 0;
    if (quiet)
        quiet->bi_state = 1;
    int rc = 0;
    bool updatable = tm_tv_updatable(tv);
    for (WIDGET_REC *w = tm_tv_first_member(tv); w; w = tm_tv_next_member(w)) {
        /* The styles protect fetched keys from the user's clearing, not from
           this one: rows out of sight would keep them and be saved again. */
        if (ARRAY_INFO *info = widget_array(w))
            if (array_clear(info, CLEAR_THIS_ONLY | CLEAR_REGARDLESS) < 0)
                rc = -1;
        int member_class = how == -1 && updatable ? tm_member_class(w, true) : 0;
        if (member_class != 0 && member_class != 4) {
            /* one clear takes the whole ring; the other members went with it */
            if (!g_cmd.cleared_once && sm_clear_array(widget_fldno(w)) < 0)
                rc = -1;
            g_cmd.cleared_once = true;
        } else if (sm_1clear_array(widget_fldno(w)) < 0) {
            rc = -1;
        }
    }
    // Put back to the earlier value, not to a fixed one, because an enclosing select may have
    // suspended recording already.
    if (quiet)
        quiet->bi_state = quiet_state;
    if (rc)
        sm_tm_command_errset("tm: sm_tm_clear", DM_TM_ERR_GENERAL);
    return rc;
}

// Values other than 0 and 1 change nothing, so such a call just reads the setting. The return
// value is the one before the call.
extern "C" int sm_tm_clear_no_select(int flag)
{
    int previous = tm_state().clear_no_select;
    if (flag == 0 || flag == 1)
        tm_state().clear_no_select = flag;
    return previous;
}

// Returns the setting now in force, unlike sm_tm_clear_no_select. A mode outside the accepted
// three leaves it unchanged.
extern "C" int dm_set_tm_clear_fast(int mode)
{
    if (mode == 0 || mode == 1 || mode == 9999)
        tm_state().clear_fast = mode;
    return tm_state().clear_fast;
}

// Also drops the in-progress flag and the remembered empty level, so it must not be called from
// within a command.
void tm_command_reset() { g_cmd = CommandState{}; }

bool tm_save_in_progress() { return g_cmd.save_in_progress; }

bool tm_command_running() { return g_cmd.in_progress; }
