/*
 * tmoccstate.cpp - what an occurrence of a table view holds (database data,
 * nothing, a changed row) and the measures of a table view's occurrences,
 * read from its member fields and its before-images.
 */
#include <algorithm>

#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/tm/tm.h"
#include "tmcore.h"
#include "tminfo.h"

namespace {
/* Member fields are read on the table view's own screen. */
struct ScreenOf {
    SCREEN_REC *previous;
    explicit ScreenOf(TVIEW_REC *tv) : previous(model().current_screen)
    {
        // A table view without an owning screen is read on whatever screen is current; the
        // destructor restores the earlier screen on every return path.
        if (tv->h.owner)
            model().current_screen = tv->h.owner;
    }
    ~ScreenOf() { model().current_screen = previous; }
};

// Takes the largest answer of f over the members' field numbers. The start value of 0 is also the
// answer when the table view has no members.
template <typename F> int over_members(TVIEW_REC *tv, F f)
{
    int most = 0;
    for (WIDGET_REC *w = tm_tv_first_member(tv); w; w = tm_tv_next_member(w))
        most = std::max(most, f(widget_fldno(w)));
    return most;
}

// Highest occurrence whose before-image is not deleted and counts as updated, or 0 when there is
// none or info is null.
int last_updated(TM_TV_INFO *info)
{
    int last = 0;
    for (TM_BI_IMAGE *i = info ? info->images_first : nullptr; i; i = i->next)
        if (i->status != BI_DELETED && tm_bi_status(info, i) == BI_UPDATED)
            last = std::max(last, i->occ);
    return last;
}
} // namespace

// Answers a set of PV_BI_ bits, or a negative code: -1 for a missing record, -2 for a negative
// occurrence, -3 when a member's length can't be read.
int tm_occ_state(TVIEW_REC *tv, TM_TV_INFO *info, int occ)
{
    if (!tv || !info)
        return -1;
    if (occ < 0)
        return -2;
    ScreenOf on(tv);
    int state = 0;
    // With bi_state 0 the recorded ranges decide; otherwise the fullest member does. With members
    // holding 3 and 5 occurrences, occurrence 4 counts as fetched.
    if (info->bi_state == 0 ? tm_bi_range_find(occ, info) != nullptr : over_members(tv, sm_num_occurs) >= occ)
        state |= PV_BI_FETCHED;
    bool empty = true;
    // The first member with data ends the loop. Members too short for the occurrence are skipped,
    // so if none reaches it the occurrence stays empty.
    for (WIDGET_REC *w = tm_tv_first_member(tv); w && empty; w = tm_tv_next_member(w)) {
        int n = widget_fldno(w);
        if (occ > sm_max_occur(n))
            continue;
        int length = sm_o_dlength(n, occ);
        if (length < 0)
            return -3;
        empty = length == 0 || sm_o_null(n, occ) == 1;
    }
    if (empty)
        state |= PV_BI_EMPTY;
    TM_BI_IMAGE *image = tm_bi_find(false, occ, info);
    if (image && tm_bi_status(info, image) == BI_UPDATED)
        state |= PV_BI_CHANGED;
    return state;
}

int tm_occ_state_by_name(const char *tv_name, int occ)
{
    // An unknown name passes on as a null table view and so answers -1.
    TVIEW_REC *tv = tm_tv_find(tv_name);
    return tm_occ_state(tv, tv ? tm_tv_info_get(tv) : nullptr, occ);
}

int tm_tv_occ_measure(TVIEW_REC *tv, int kind)
{
    if (!tv)
        return -1;
    if (kind < 1 || kind > 4)
        return -2;
    ScreenOf on(tv);
    TM_TV_INFO *info = tm_tv_info_get(tv);
    switch (kind) {
    case 1:
        if (info && info->bi_state == 0) {
            int last = 0;
            // The maximum is taken over the whole chain, so the ranges need not be in order.
            for (TM_BI_RANGE *r = info->copied_ranges; r; r = r->next)
                last = std::max(last, r->last);
            return last;
        }
        return over_members(tv, sm_num_occurs);
    case 2: return over_members(tv, sm_num_occurs);
    case 3: return last_updated(info);
    default: return over_members(tv, sm_max_occur);
    }
}
