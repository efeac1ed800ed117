/*
 * tmnotify.cpp - change tracking: the screen model tells the manager when
 * a field occurrence is about to change and when occurrences are inserted
 * or deleted, and the manager keeps the before-images of the table views
 * in step: the first change of an occurrence saves what it held, a
 * deleted row that came from the database becomes a deleted image, and
 * the images and copied ranges behind an insertion or deletion move.
 */
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "korv/dm/dmtm.h"
#include "korv/executive/zoom.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/tm/tm.h"
#include "korv/tm/tmstart.h"
#include "korv/model/datacells.h"
#include "tmcore.h"
#include "tminfo.h"

namespace {
/* Second flag byte of an element: its text wraps across the occurrences. */
constexpr unsigned char FB1_WORD_WRAP = 0x40;
/* Operations of the screen model's data-change notice. */
enum {
    // Values 9 and 10 are handed on unchanged to dm_db_menu_update, so renumbering them changes
    // what that function receives.
    OP_FIELD_CHANGED = 1, OP_CUR_FIELD_CHANGED = 2, OP_RUN_CHANGED = 3, OP_INSDEL = 4,
    OP_SCREEN = 5, OP_FIELD_VALIDATE = 6, OP_UPDATE_MODE = 7, OP_FIELD_ENTRY = 8, OP_MENU_STYLES = 11, OP_LISTING = 12,
    OP_SORT_BEGIN = 14, OP_SORT_END = 15, OP_CONN_DECLARED = 9, OP_CONN_CLOSED = 10,
};

// Both flags live in one shared instance and last between notices. Insertions, deletions and sorts
// switch tracking off in one call and on again in a later one, so an opening notice without its
// closing one leaves field changes unrecorded.
struct NotifyState {
    bool tracking = true;   /* field changes make images */
    bool suppress_run = false; /* run notices are ignored */
};
NotifyState g_notify;

// An item that is absent or empty counts as no; any other text counts as yes unless it starts with
// N or n.
bool yes_not_n(WIDGET_REC *w, int number)
{
    const char *v = tm_item_text(&w->h.extensions, number, 0);
    return v && *v && *v != 'N' && *v != 'n';
}

/* The tracked table view of a widget, or null. */
TM_TV_INFO *tracked_tv(WIDGET_REC *w, bool own)
{
    // A field is tracked when its table view is updatable with bi_state 0, it has a column name,
    // the transaction is in new or update mode, and it takes part in inserts or updates. With own
    // the mode is that of the table view's own transaction, otherwise that of the current one.
    TVIEW_REC *tv = w ? tm_widget_tview(w) : nullptr;
    TM_TV_INFO *info = tv ? tm_tv_info_of(tv) : nullptr;
    if (!info || !info->updatable || info->bi_state != 0)
        return nullptr;
    const char *column = tm_item_text(&w->h.extensions, DM_COLUMN, 0);
    if (!column || !*column)
        return nullptr;
    TM_TRANSACTION *t = own ? info->transaction : tm_state().current;
    if (!t || (t->mode != TM_NEW_MODE && t->mode != TM_UPDATE_MODE))
        return nullptr;
    if (!yes_not_n(w, DM_ININSERT) && !yes_not_n(w, DM_INUPDATE))
        return nullptr;
    return info;
}

WIDGET_REC *widget_of_field(int field_number)
{
    SCREEN_REC *s = model().current_screen;
    return s && field_number > 0 ? screen_widget_of(s, field_number) : nullptr;
}

/* Makes a screen current for the length of a notice. */
struct ScreenSwap {
    SCREEN_REC *saved;
    explicit ScreenSwap(SCREEN_REC *s) : saved(model().current_screen)
    {
        // A null screen changes nothing here, yet the destructor still puts the saved screen back.
        if (s)
            model().current_screen = s;
    }
    /* a screen the notice closed is not made current again */
    ~ScreenSwap()
    {
        // The flag is used up here, so that one closing cancels one restore and the next notice
        // restores as usual.
        if (tm_state().screen_closed)
            tm_state().screen_closed = false;
        else
            model().current_screen = saved;
    }
};

/* Makes a transaction current for the length of a call. */
struct TransactionSwap {
    TM_TRANSACTION *saved;
    explicit TransactionSwap(TM_TRANSACTION *t) : saved(tm_state().current)
    {
        if (t)
            tm_state().current = t;
    }
    ~TransactionSwap() { tm_state().current = saved; }
};

// An image without a neighbour on one side is an end of the list, so images_first or images_last
// is moved instead. The values and their texts belong to the image and go with it; nothing may
// keep a pointer to them.
void image_unlink_free(TM_TV_INFO *info, TM_BI_IMAGE *image)
{
    (image->prev ? image->prev->next : info->images_first) = image->next;
    (image->next ? image->next->prev : info->images_last) = image->prev;
    for (TM_BI_VALUE *list : {image->key_values, image->select_values})
        while (list) {
            TM_BI_VALUE *next = list->next;
            std::free(list->text);
            std::free(list);
            list = next;
        }
    std::free(image);
}

/* The server views one level below the table view's own hang on its
   occurrences: their parent occurrence follows the rows. A child of a
   deleted row hangs on that row's deleted image (a negative number). */
void insdel_children(TM_TV_INFO *info, int count, int first, const std::map<int, int> &deletion_number,
                     std::set<TM_TV_INFO *> &server_views_done)
{
    TM_TRANSACTION *t = info->transaction;
    TM_TV_INFO *own_sv = info->sv_head ? info->sv_head : info;
    // Several table views of one array group can share a server view. Its children may move only
    // once per notice, or an insertion of one row would push them down twice.
    if (!server_views_done.insert(own_sv).second)
        return;
    int n = std::abs(count);
    for (TM_TV_INFO *v = t ? t->tv_list : nullptr; v; v = v->next) {
        TM_TV_INFO *head = v->sv_head;
        TM_TV_INFO *parent = head ? head->parent : nullptr;
        if (!parent || head == own_sv || (parent->sv_head ? parent->sv_head : parent) != own_sv)
            continue;
        // With count -2 and first 3, a child on row 6 moves to 4 and one on row 2 stays. If rows 4
        // and 3 became deleted images 1 and 2, a child on row 3 gets -2. A deleted row without an
        // image gives 0. Negative parents from earlier deletions lie below first and are left
        // alone.
        int p = v->parenting_occ;
        if (count < 0 && p >= first && p < first + n) {
            auto it = deletion_number.find(p);
            v->parenting_occ = it == deletion_number.end() ? 0 : -it->second;
        } else if (p >= first) {
            v->parenting_occ = p + count;
        }
    }
}

int insdel_tv(TM_TV_INFO *info, int count, int first, std::set<TM_TV_INFO *> &server_views_done)
{
    static const char tag[] = "mkitso: dm_insdel";
    if (!info->updatable || info->bi_state != 0)
        return 0;
    int n = std::abs(count);
    std::map<int, int> deletion_number; /* deleted occurrence -> its deleted image */
    // An insertion only renumbers: with two rows inserted at 3, the image of row 5 becomes that of
    // row 7. Deleted images are skipped because their occ is a deletion number, not a row.
    if (count > 0) {
        for (TM_BI_IMAGE *i = info->images_first; i; i = i->next)
            if (i->status != BI_DELETED && i->occ >= first)
                i->occ += n;
    } else {
        // Deleted images must be made before the renumbering below, while occ still names the old
        // row. Rows outside the copied ranges are passed over. An image that already exists is
        // reused, so the values saved at the first change survive. Going from the last row up,
        // deleting 3 and 4 with no earlier deletions gives row 4 number 1 and row 3 number 2.
        for (int occ = first + n - 1; occ >= first; --occ) {
            if (!tm_bi_range_find(occ, info))
                continue;
            TM_BI_IMAGE *image = tm_bi_make(info, occ, false);
            if (!image) {
                sm_tm_msg_emsg(tag, SM_MALLOC);
                return -1;
            }
            image->status = BI_DELETED;
            image->occ = ++info->deleted_images;
            deletion_number[occ] = image->occ;
        }
        // What is still live inside the deleted rows belongs to rows outside the copied ranges, so
        // those images are dropped. The next pointer is read first because the image may be freed.
        for (TM_BI_IMAGE *i = info->images_first; i;) {
            TM_BI_IMAGE *next = i->next;
            if (i->status != BI_DELETED) {
                if (i->occ >= first && i->occ < first + n)
                    image_unlink_free(info, i);
                else if (i->occ >= first + n)
                    i->occ -= n;
            }
            i = next;
        }
    }
    /* The copied ranges follow the rows. */
    if (count < 0) {
        // Each deleted row shortens its range by one at the front, and the shift below then moves
        // both ends. Deleting 3 and 4 from the range 1 to 10 makes it 3 to 10, then 1 to 8.
        for (int occ = first; occ < first + n; ++occ)
            if (TM_BI_RANGE *r = tm_bi_range_find(occ, info))
                ++r->first;
    } else {
        // Inserted rows are not copied ones, so a range they fall inside is split. Two rows
        // inserted at 4 in the range 1 to 10 leave 1 to 3 and a tail 4 to 10, which the shift
        // below turns into 6 to 12. An insertion at the very start of a range needs no split, as
        // the whole range moves.
        for (TM_BI_RANGE *r = info->copied_ranges; r; r = r->next)
            if (first > r->first && first <= r->last) {
                auto *tail = static_cast<TM_BI_RANGE *>(std::malloc(sizeof(TM_BI_RANGE)));
                if (!tail) {
                    sm_tm_msg_emsg(tag, SM_MALLOC);
                    return -1;
                }
                *tail = TM_BI_RANGE{r->next, first, r->last};
                r->last = first - 1;
                r->next = tail;
                break;
            }
    }
    // Holding the address of the link lets a range that has become empty be taken out without
    // treating the first one specially.
    TM_BI_RANGE **link = &info->copied_ranges;
    while (TM_BI_RANGE *r = *link) {
        if (r->last >= first) {
            r->first += count;
            r->last += count;
        }
        if (r->last < r->first) {
            *link = r->next;
            std::free(r);
            continue;
        }
        link = &r->next;
    }
    tm_bi_copied_merge(info);
    insdel_children(info, count, first, deletion_number, server_views_done);
    return 0;
}
} // namespace

// Called when a sort begins. A null notice or fewer than two rows means nothing can move.
void tm_sort_images(WIDGET_REC *w, const DCH_SORT_NOTICE *notice)
{
    if (!notice || notice->count < 2)
        return;
    TM_TV_INFO *info = tracked_tv(w, false);
    if (!info)
        return;
    /* the sort of one array of a group is told once: by its first select entry */
    TM_COLUMN *first = nullptr;
    for (TM_COLUMN *c = info->select_cols; c && !first; c = c->next)
        if (c->widget && *c->widget)
            first = c;
    if (!first || std::string(first->widget) != tm_widget_label(w))
        return;
    // order[i] is the zero-based old place of the row now at place i, while occurrences count from
    // 1. With the order 2, 0, 1, old row 3 becomes 1, row 1 becomes 2 and row 2 becomes 3. An
    // entry left at 0 means the order does not name that row, and its image stays put.
    int n = notice->count;
    std::vector<int> new_occ(static_cast<size_t>(n) + 1, 0);
    for (int i = 0; i < n; ++i) {
        int old = notice->order[i];
        if (old >= 0 && old < n)
            new_occ[static_cast<size_t>(old) + 1] = i + 1;
    }
    for (TM_BI_IMAGE *i = info->images_first; i; i = i->next)
        if (i->status != BI_DELETED && i->occ >= 1 && i->occ <= n && new_occ[static_cast<size_t>(i->occ)])
            i->occ = new_occ[static_cast<size_t>(i->occ)];
    // A single range covering exactly the sorted rows is the same after any reordering, so the
    // rebuild can be skipped.
    TM_BI_RANGE *r = info->copied_ranges;
    if (r && !r->next && r->first == 1 && r->last == n)
        return;
    /* the copied rows are where the sort put them: the ranges are rebuilt */
    std::vector<bool> copied(static_cast<size_t>(n) + 1, false);
    std::vector<TM_BI_RANGE *> beyond;
    for (TM_BI_RANGE *x = info->copied_ranges; x; x = x->next)
        for (int occ = x->first; occ <= x->last; ++occ)
            if (occ >= 1 && occ <= n)
                copied[static_cast<size_t>(new_occ[static_cast<size_t>(occ)])] = true;
    for (TM_BI_RANGE *x = info->copied_ranges; x;) {
        TM_BI_RANGE *next = x->next;
        std::free(x);
        x = next;
    }
    info->copied_ranges = nullptr;
    TM_BI_RANGE **tail = &info->copied_ranges;
    for (int occ = 1; occ <= n; ++occ) {
        if (!copied[static_cast<size_t>(occ)])
            continue;
        // Neighbouring copied rows are joined into one range. If rows 1 and 2 of three were copied
        // and the order is 2, 0, 1, they land on 2 and 3 and give the range 2 to 3.
        int last = occ;
        while (last + 1 <= n && copied[static_cast<size_t>(last) + 1])
            ++last;
        auto *range = static_cast<TM_BI_RANGE *>(std::malloc(sizeof(TM_BI_RANGE)));
        if (!range) {
            sm_tm_msg_emsg("mkitso: tm_sort_images", SM_MALLOC);
            return;
        }
        *range = TM_BI_RANGE{nullptr, occ, last};
        *tail = range;
        tail = &range->next;
        occ = last;
    }
}

// Returns 0 when the occurrence has an image afterwards, 1 when the field is not tracked or no
// image could be made. It has to run while the field still holds its old value, since a new image
// is filled from the current values.
extern "C" int dm_fld_changed(int field_number, int occ, int own_transaction)
{
    WIDGET_REC *w = widget_of_field(field_number);
    TM_TV_INFO *info = tracked_tv(w, own_transaction != 0);
    if (!info)
        return 1;
    TransactionSwap swap(own_transaction ? info->transaction : nullptr);
    /* a word-wrapped field's text spans its occurrences: it is one row */
    if (occ < 1 || (w->elements[0].flags[1] & FB1_WORD_WRAP))
        occ = 1;
    // Later changes keep the values saved by the first one; only the status is reset, as an
    // earlier verdict on the row may no longer hold.
    if (TM_BI_IMAGE *image = tm_bi_find(false, occ, info)) {
        image->status = BI_UNDETERMINED;
        return 0;
    }
    return tm_bi_make(info, occ, false) ? 0 : 1;
}

extern "C" int dm_insdel(int count, int field_number, int first_occ)
{
    // A nonzero count switches tracking off and a closing call with count 0 switches it on again,
    // so that values shifted between rows in the meantime do not count as field changes. This
    // comes before the checks below so the pairing holds even when no transaction is active.
    g_notify.tracking = count == 0;
    TM_TRANSACTION *t = tm_state().current;
    if (count == 0 || !t || (t->mode != TM_NEW_MODE && t->mode != TM_UPDATE_MODE))
        return 0;
    WIDGET_REC *w = widget_of_field(field_number);
    if (!w)
        return 0;
    if (tm_state().synchronization && count < 0 && !tm_member_wrapped(w) && w->elem_count == 1)
        tm_sync_delete_clear(w);
    // Several widgets of the group may belong to one table view. Without the first set, one row
    // inserted at 3 would move the image of row 5 to 7 instead of 6. The second set does the same
    // for the children of a server view.
    std::set<TM_TV_INFO *> done, server_views;
    std::vector<WIDGET_REC *> widgets;
    if (ARRAY_INFO *a = widget_array(w)) {
        ARRAY_INFO *x = a;
        // The ring leads back to its starting array, which ends the walk; a null link ends it too.
        do {
            widgets.push_back(x->widget);
            x = x->ring_next;
        } while (x && x != a);
    } else {
        widgets.push_back(w);
    }
    for (WIDGET_REC *member : widgets) {
        TVIEW_REC *tv = tm_widget_tview(member);
        TM_TV_INFO *info = tv ? tm_tv_info_of(tv) : nullptr;
        if (!info || !done.insert(info).second)
            continue;
        if (insdel_tv(info, count, first_occ, server_views) != 0)
            return -1;
    }
    return 0;
}

int tm_notify(int operation, int a, int b, int c, FIELD_REC *element)
{
    if (tm_state().hooks_off)
        return 0;
    // Answered before any screen is looked up, so tracking is restored even if the screen has no
    // table view. Passing back the result of OP_SORT_BEGIN as a restores the state from before the
    // sort.
    if (operation == OP_SORT_END) {
        g_notify.tracking = a != 0;
        return 0;
    }
    if (operation == OP_LISTING)
        return dm_tm_listing_sql();
    if (operation == OP_CONN_DECLARED || operation == OP_CONN_CLOSED)
        return dm_db_menu_update(operation);
    // For these four operations the owner of the element decides the screen, which need not be the
    // current one; the others work on the current screen.
    SCREEN_REC *screen = element && element->widget ? element->widget->h.owner : nullptr;
    if (operation != OP_FIELD_CHANGED && operation != OP_INSDEL && operation != OP_UPDATE_MODE &&
        operation != OP_SORT_BEGIN)
        screen = nullptr;
    /* a zoom window stands for the screen under it, its cursor for the
       array and occurrence it shows there */
    SCREEN_REC *chosen = screen ? screen : model().current_screen;
    int zoom_field = 0, zoom_occ = 0;
    SCREEN_REC *under = chosen ? zoom_windows_skip(chosen, &zoom_field, &zoom_occ) : nullptr;
    if (under != chosen)
        screen = under;
    bool mapped = under != chosen && zoom_field > 0;
    ScreenSwap swap(screen);
    // A sort still gets the real tracking state here, since a plain 0 handed back at its end would
    // switch tracking off.
    if (!tm_tv_first_on(model().current_screen))
        return operation == OP_SORT_BEGIN ? g_notify.tracking : 0;
    switch (operation) {
    case OP_FIELD_CHANGED:
        // Tracking is off during the call so that notices raised while the image is made do not
        // start another one. The table view's own transaction is used, as the changed field may
        // not belong to the current one.
        if (g_notify.tracking) {
            g_notify.tracking = false;
            dm_fld_changed(mapped ? zoom_field : b, mapped ? zoom_occ : c, 1);
            g_notify.tracking = true;
        }
        return 0;
    case OP_CUR_FIELD_CHANGED:
        if (g_notify.tracking)
            dm_fld_changed(mapped ? zoom_field : sm_getcurno(), mapped ? zoom_occ : sm_occur_no(), 0);
        return 0;
    case OP_RUN_CHANGED:
        // Three zeros toggle the suppression of run notices, so they must be sent in pairs.
        if (a == 0 && b == 0 && c == 0) {
            g_notify.suppress_run = !g_notify.suppress_run;
            return 0;
        }
        // Here a is the number of occurrences, b the field and c a zero-based start: a 3 and c 4
        // report occurrences 5, 6 and 7.
        if (g_notify.tracking && !g_notify.suppress_run)
            for (int occ = c + 1; occ <= c + a; ++occ)
                dm_fld_changed(b, occ, 0);
        return 0;
    case OP_INSDEL:
        return dm_insdel(a, b, c);
    case OP_SCREEN:
        return sm_tm_scr_func(model().current_screen, a);
    case OP_FIELD_VALIDATE:
        return sm_fkeyval(mapped ? zoom_field : a, nullptr, mapped ? zoom_occ : b, c);
    case OP_FIELD_ENTRY:
        return dm_set_ptocc(mapped ? zoom_field : a, nullptr, mapped ? zoom_occ : b, c);
    case OP_MENU_STYLES:
        return tm_menu_styles();
    case OP_UPDATE_MODE:
        return tm_state().current && tm_state().current->mode == TM_UPDATE_MODE ? 1 : 0;
    case OP_SORT_BEGIN: {
        /* the images move with their rows; tracking stops until it ends */
        int was = g_notify.tracking;
        // The row order comes through the shared data cells rather than the arguments, so it must
        // be in place before this notice is sent.
        if (element && element->widget)
            tm_sort_images(element->widget, data_cells().sort_notice);
        g_notify.tracking = false;
        return was;
    }
    default:
        return 0;
    }
}

void tm_notify_reset() { g_notify = NotifyState{}; }

// Returns the former state, so a caller can switch tracking off for a while and then put back what
// it found.
bool tm_tracking_set(bool on)
{
    bool was = g_notify.tracking;
    g_notify.tracking = on;
    return was;
}
