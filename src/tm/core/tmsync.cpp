/*
 * tmsync.cpp - the members of a table view that scroll together: their
 * class (what the table view does with each), and the collection of a
 * table view's arrays into the pending synchronized group while a command
 * first walks the table views.
 */
#include <new>
#include <string>

#include "korv/model.h"
#include "korv/model/objects.h"
#include "korv/model/syncgroups.h"
#include "korv/tm/tm.h"
#include "tmcore.h"
#include "tminfo.h"

namespace {
/* Element flag byte 1: the widget's text wraps over all its elements. */
enum { FB1_WRAP = 0x40 };

struct SyncFlags {
    bool wrapped = false; /* a word-wrapped member was met */
    bool multi = false;   /* a member of more than one element was met */
};
SyncFlags g_sync;

bool begins_with_y(const char *text) { return text && (text[0] == 'Y' || text[0] == 'y'); }
bool begins_with_n(const char *text) { return text && (text[0] == 'N' || text[0] == 'n'); }


bool listed(int member_class) { return member_class != 0 && member_class != 4; }

void report(TVIEW_REC *tv, int failure)
{
    static const char tag[] = "tm: sync_array";
    if (failure == SYNC_REFUSED) {
        sm_tm_error(tag, tm_message_text(SM_MALLOC), nullptr, TM_EMSG);
        return;
    }
    try {
        const char *m = tm_message_text(DM_TM_SYNCH_SV);
        const char *name = tm_tv_name(tv);
        std::string text = std::string(m ? m : "") + ": " + (name ? name : "");
        if (text.size() > 252)
            text.resize(252);
        sm_tm_error(tag, text.c_str(), nullptr, TM_EMSG);
    } catch (const std::bad_alloc &) {
        sm_tm_error(tag, tm_message_text(SM_MALLOC), nullptr, TM_EMSG);
    }
}
} // namespace

bool tm_member_wrapped(const WIDGET_REC *w) { return w->elem_count > 0 && (w->elements[0].flags[1] & FB1_WRAP); }

bool tm_tv_updatable(TVIEW_REC *tv) { return tv && begins_with_y(tm_tv_prop_text(tv, DM_UPDATABLE, 0)); }

int tm_member_class(WIDGET_REC *member, bool updatable)
{
    EXT_BLOCK **chain = &member->h.extensions;
    const char *sync = tm_item_text(chain, DM_SYNC, 0);
    if (begins_with_y(sync))
        return 5;
    if (begins_with_n(sync))
        return 4;
    if (updatable) {
        if (begins_with_y(tm_item_text(chain, DM_INUPDATE, 0)))
            return 3;
        if (begins_with_y(tm_item_text(chain, DM_ININSERT, 0)))
            return 2;
    }
    return begins_with_y(tm_item_text(chain, DM_INSELECT, 0)) ? 1 : 0;
}

int sync_array(TVIEW_REC *tv, bool reporting)
{
    if (!tv) {
        g_sync = SyncFlags{};
        sync_pending_finish(1);
        return 0;
    }
    bool updatable = tm_tv_updatable(tv);
    int added = 0, last_class = 0, failure = 0;
    for (WIDGET_REC *w = tm_tv_first_member(tv); w && !failure; w = tm_tv_next_member(w)) {
        if (tm_member_wrapped(w)) {
            /* a wrapped text cannot scroll row by row with other arrays */
            if (g_sync.multi)
                failure = SYNC_NO_ROOM;
            g_sync.wrapped = true;
            continue;
        }
        last_class = tm_member_class(w, updatable);
        if (!listed(last_class))
            continue;
        if (w->elem_count > 1) {
            if (g_sync.wrapped) {
                failure = SYNC_NO_ROOM;
                break;
            }
            g_sync.multi = true;
        }
        if (int rc = sync_pending_add(w))
            failure = rc;
        else
            ++added;
    }
    if (!failure)
        return added;
    if (failure == SYNC_REFUSED || (reporting && (last_class != 1 || updatable)))
        report(tv, failure);
    return -1;
}

void tm_sync_delete_clear(WIDGET_REC *w)
{
    TVIEW_REC *tv = tm_widget_tview(w);
    TM_TV_INFO *info = tv ? tm_tv_info_of(tv) : nullptr;
    if (!info || !info->sv_head || !listed(tm_member_class(w, tm_tv_updatable(tv))))
        return;
    for (TM_TV_INFO *v = info->transaction ? info->transaction->tv_list : nullptr; v; v = v->next) {
        if (v->sv_head != info->sv_head || !v->tv_object)
            continue;
        bool updatable = tm_tv_updatable(v->tv_object);
        for (WIDGET_REC *m = tm_tv_first_member(v->tv_object); m; m = tm_tv_next_member(m))
            if (tm_member_wrapped(m) && listed(tm_member_class(m, updatable)))
                sm_clear_array(widget_fldno(m));
    }
}

void tm_sync_reset() { g_sync = SyncFlags{}; }
