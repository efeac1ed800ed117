/*
 * tmbi.cpp - before-images: what each occurrence of a table view held when
 * it came from the database or was first changed, the copied ranges that
 * say which occurrences hold database rows, the comparison that tells the
 * save which occurrences to update, insert or delete, and the lookups that
 * hand before-image values to scripts and statements.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "korv/foundation/invariant.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/tm/tm.h"
#include "tmcore.h"
#include "tminfo.h"

namespace {
/* Character filter of a field that takes only digits. */
constexpr uint8_t FILTER_MASK = 0x0F, FILTER_DIGITS = 1;

// A named walk over one table view's images. The walk does not own the image that next points at,
// so image_unlink has to move next on before it frees that image. Null means the walk is at its
// end.
struct DeltaIterator {
    TM_TV_INFO *info;
    TM_BI_IMAGE *next;
};
std::map<std::string, DeltaIterator> &deltas()
{
    static std::map<std::string, DeltaIterator> d;
    return d;
}
int g_delta_counter = 0;
// Read when a walk opens, at each of its steps and when an image is unlinked, so a change during a
// walk turns that walk round from where it stands.
bool g_save_backward = false;
int g_old_context = 0;

void values_free(TM_BI_VALUE *v)
{
    while (v) {
        TM_BI_VALUE *next = v->next;
        std::free(v->text);
        std::free(v);
        v = next;
    }
}

void image_free(TM_BI_IMAGE *image)
{
    values_free(image->key_values);
    values_free(image->select_values);
    std::free(image);
}

/* The image is in the table view's list: its neighbours, or the list's
   ends, point at it. */
bool image_linked(const TM_TV_INFO *info, const TM_BI_IMAGE *image)
{
    return (image->prev ? image->prev->next == image : info->images_first == image) &&
           (image->next ? image->next->prev == image : info->images_last == image);
}

void image_unlink(TM_TV_INFO *info, TM_BI_IMAGE *image)
{
    KORV_ASSERT(image_linked(info, image));
    (image->prev ? image->prev->next : info->images_first) = image->next;
    (image->next ? image->next->prev : info->images_last) = image->prev;
    // An open walk that would visit this image next is moved to the neighbour in its direction.
    // Without this it would step onto freed memory.
    for (auto &d : deltas())
        if (d.second.next == image)
            d.second.next = g_save_backward ? image->prev : image->next;
    image_free(image);
}

// Trailing blanks are dropped, so a field padded to "AB  " equals a saved "AB". An unknown field
// or a missing occurrence gives an empty text, the same as a blank field.
std::string field_text(const char *field, int occ)
{
    int n = tm_field_number(field);
    char *p = n ? sm_o_fptr(n, occ) : nullptr;
    std::string t = p ? p : "";
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

// Decides which columns have a saved value. An image's values carry no names and are matched to
// columns by position, so the code that fills or walks them must skip columns by this same test.
bool saved_entry(const TM_COLUMN *c) { return (c->col_flags & TMC_FIELD) && c->value && *c->value; }

/* The field counts as cleared: empty, or digits only and holding none. */
bool counts_as_null(const char *field, int occ)
{
    std::string t = field_text(field, occ);
    if (t.find_first_not_of(' ') == std::string::npos)
        return true;
    int n = tm_field_number(field);
    SCREEN_REC *s = model().current_screen;
    WIDGET_REC *w = s && n ? screen_widget_of(s, n) : nullptr;
    // A digits-only field may still hold punctuation when cleared. "  /  /" has no digit and
    // counts as null, while "0 /  /" has one and does not.
    if (w && (w->elements[0].flags[0] & FILTER_MASK) == FILTER_DIGITS) {
        for (char c : t)
            if (std::isdigit(static_cast<unsigned char>(c)))
                return false;
        return true;
    }
    return false;
}

// Puts the range at the front without regard to order or overlap. The caller runs
// tm_bi_copied_merge afterwards to restore the ascending list that set_status relies on.
int insert_range(TM_TV_INFO *info, int first, int last)
{
    auto *r = static_cast<TM_BI_RANGE *>(std::malloc(sizeof(TM_BI_RANGE)));
    if (!r)
        return -1;
    *r = TM_BI_RANGE{info->copied_ranges, first, last};
    info->copied_ranges = r;
    return 0;
}
} // namespace

/* ---- values and images ---- */

TM_BI_VALUE *save_bi(TM_COLUMN *list, int occ, TM_TV_INFO *info, bool empty, int *result)
{
    *result = 0;
    TM_BI_VALUE *head = nullptr, **end = &head;
    for (TM_COLUMN *c = list; c; c = c->next) {
        if (!saved_entry(c))
            continue;
        std::string text;
        if (!empty) {
            // A column filled through a link takes the value kept in link_value, not the text of a
            // field. Links of kind TMJ_SAME_SV are read from the field like ordinary columns.
            if ((c->col_flags & TMC_LINKED) && c->join_kind != TMJ_SAME_SV) {
                text = c->link_value ? c->link_value : "";
            } else {
                int n = tm_field_number(c->value);
                int max = n ? sm_max_occur(n) : 0;
                if (n == 0 || occ < 1 || occ > max) {
                    char buffer[300];
                    std::snprintf(buffer, sizeof buffer,
                                  "Cannot reference occurrence %d of field %s in updatable tableview %s, which has "
                                  "only %d occurrence(s).",
                                  occ, c->value, info->name, max);
                    sm_tm_command_msgset("mkitso: save_bi", DM_TM_ERR_BAD_MEMBER, TM_EMSG, buffer);
                    values_free(head);
                    *result = DM_TM_ERR_BAD_MEMBER;
                    return nullptr;
                }
                const TM_TV_INFO *holder = (c->col_flags & TMC_LINKED) && c->joined_tv ? c->joined_tv : info;
                // An existing before-image is preferred to the field's present text, because the
                // field may have been changed already. For a linked column the image is looked up
                // in the joined table view.
                const char *before = tm_bi_saved_value(holder, c->value, occ);
                text = before ? before : field_text(c->value, occ);
            }
        }
        auto *v = static_cast<TM_BI_VALUE *>(std::calloc(1, sizeof(TM_BI_VALUE)));
        char *copy = static_cast<char *>(std::malloc(text.size() + 1));
        if (!v || !copy) {
            std::free(v);
            std::free(copy);
            values_free(head);
            sm_tm_msg_emsg("mkitso: save_bi", SM_MALLOC);
            *result = DM_TM_ERR_MALLOC;
            return nullptr;
        }
        std::memcpy(copy, text.c_str(), text.size() + 1);
        v->text = copy;
        *end = v;
        // end points at the last value's next link, so values keep the order of the columns.
        end = &v->next;
    }
    return head;
}

// Deleted and live images are numbered apart: occurrence 2 may have a deleted image and a live one
// at the same time, and the flag says which is wanted.
TM_BI_IMAGE *tm_bi_find(bool deleted, int occ, TM_TV_INFO *info)
{
    for (TM_BI_IMAGE *i = info ? info->images_first : nullptr; i; i = i->next)
        if (i->occ == occ && (i->status == BI_DELETED) == deleted)
            return i;
    return nullptr;
}

// The first image of an occurrence stands: a later call returns it unchanged, so further edits do
// not overwrite the earlier values. With empty set, the saved texts are empty strings and the
// fields are not read.
TM_BI_IMAGE *tm_bi_make(TM_TV_INFO *info, int occ, bool empty)
{
    if (TM_BI_IMAGE *found = tm_bi_find(false, occ, info))
        return found;
    KORV_ASSERT(!info->images_first == !info->images_last && (!info->images_last || !info->images_last->next));
    auto *image = static_cast<TM_BI_IMAGE *>(std::calloc(1, sizeof(TM_BI_IMAGE)));
    if (!image) {
        sm_tm_msg_emsg("mkitso: save_bi", SM_MALLOC);
        return nullptr;
    }
    int rc = 0;
    // The image joins the list after both value lists are complete. A failure before that can free
    // it directly, with no neighbours to mend.
    image->key_values = save_bi(info->key_cols, occ, info, empty, &rc);
    if (rc == 0)
        image->select_values = save_bi(info->select_cols, occ, info, empty, &rc);
    if (rc) {
        image_free(image);
        return nullptr;
    }
    image->occ = occ;
    image->status = BI_UNDETERMINED;
    image->prev = info->images_last;
    (info->images_last ? info->images_last->next : info->images_first) = image;
    info->images_last = image;
    KORV_ASSERT(image_linked(info, image));
    return image;
}

// A negative occ asks for the deleted image of that number, so -3 means deleted occurrence 3. The
// text belongs to the image and goes when the image is freed. Null means no image or no such
// column, while an empty saved value comes back as an empty string.
const char *tm_bi_saved_value(const TM_TV_INFO *info, const char *field, int occ)
{
    TM_BI_IMAGE *image = tm_bi_find(occ < 0, occ < 0 ? -occ : occ, const_cast<TM_TV_INFO *>(info));
    if (!image || !field)
        return nullptr;
    struct Pair {
        TM_COLUMN *list;
        TM_BI_VALUE *values;
    } pairs[] = {{info->key_cols, image->key_values}, {info->select_cols, image->select_values}};
    for (const Pair &p : pairs) {
        TM_BI_VALUE *v = p.values;
        for (TM_COLUMN *c = p.list; c && v; c = c->next) {
            if (!saved_entry(c))
                continue;
            if (std::strcmp(c->value, field) == 0)
                return v->text;
            // Moves on in step with the saved_entry columns; columns skipped above have no value
            // to pass over.
            v = v->next;
        }
    }
    return nullptr;
}

TM_BI_RANGE *tm_bi_range_find(int occ, TM_TV_INFO *info)
{
    for (TM_BI_RANGE *r = info ? info->copied_ranges : nullptr; r; r = r->next)
        if (occ >= r->first && occ <= r->last)
            return r;
    return nullptr;
}

// Works out the status once and stores it in the image. Later edits to the fields do not alter the
// answer, so the time of the first call matters.
int tm_bi_status(TM_TV_INFO *info, TM_BI_IMAGE *image)
{
    if (image->status != BI_UNDETERMINED)
        return image->status;
    int occ = image->occ;
    bool same = true;
    TM_BI_VALUE *v = image->select_values;
    for (TM_COLUMN *c = info->select_cols; c && same; c = c->next) {
        if (!saved_entry(c))
            continue;
        // The comparison covers the select columns. If none of them is a saved entry, same stays
        // true and the image counts as unchanged.
        same = v && field_text(c->value, occ) == v->text;
        v = v ? v->next : nullptr;
    }
    int status;
    if (same) {
        // The order of the tests matters: equal values win first, then an occurrence outside the
        // copied ranges is an insert. With range 1-6, a changed occurrence 4 goes on to the key
        // test and a changed occurrence 7 is inserted.
        status = BI_UNCHANGED;
    } else if (!tm_bi_range_find(occ, info)) {
        status = BI_INSERTED;
    } else {
        status = BI_UPDATED;
        v = image->key_values;
        for (TM_COLUMN *c = info->key_cols; c; c = c->next) {
            if (!saved_entry(c))
                continue;
            // The first differing key column that is not linked decides. A key going from "12" to
            // "15" gives BI_KEY_CHANGED, and from "12" to blank gives BI_KEY_NULLED. Linked
            // columns are not compared, but their values are still stepped over.
            if (!(c->col_flags & TMC_LINKED) && v && field_text(c->value, occ) != v->text) {
                status = counts_as_null(c->value, occ) ? BI_KEY_NULLED : BI_KEY_CHANGED;
                break;
            }
            v = v ? v->next : nullptr;
        }
    }
    image->status = status;
    return status;
}

void tm_bi_drop(TM_TV_INFO *info, bool ranges_too)
{
    // image_unlink moves the list's head, so this loop ends when the list is empty. Open walks are
    // carried along and finish at null.
    while (info->images_first)
        image_unlink(info, info->images_first);
    info->deleted_images = 0;
    if (ranges_too) {
        while (TM_BI_RANGE *r = info->copied_ranges) {
            info->copied_ranges = r->next;
            std::free(r);
        }
    }
}

// Sorts by first occurrence, swapping the numbers and leaving the nodes in place, then joins
// ranges that overlap. From 5-8, 1-3, 2-4 the sort gives 1-3, 2-4, 5-8 and the join gives 1-4,
// 5-8. Ranges that merely touch stay separate here.
void tm_bi_copied_merge(TM_TV_INFO *info)
{
    for (TM_BI_RANGE *a = info->copied_ranges; a; a = a->next)
        for (TM_BI_RANGE *b = a->next; b; b = b->next)
            if (b->first < a->first) {
                std::swap(a->first, b->first);
                std::swap(a->last, b->last);
            }
    for (TM_BI_RANGE *a = info->copied_ranges; a; a = a->next)
        while (a->next && a->next->first <= a->last) {
            TM_BI_RANGE *b = a->next;
            a->last = std::max(a->last, b->last);
            a->next = b->next;
            std::free(b);
        }
}

// Adds one occurrence to the copied ranges and keeps them ascending. It returns 0 when the
// occurrence is covered afterwards and -1 when memory runs out.
int set_status(TM_TV_INFO *info, int occ)
{
    TM_BI_RANGE **link = &info->copied_ranges;
    for (TM_BI_RANGE *r = *link; r; link = &r->next, r = r->next) {
        if (occ >= r->first && occ <= r->last)
            return 0;
        if (r->first == occ + 1) {
            r->first = occ;
            return 0;
        }
        if (r->last == occ - 1) {
            r->last = occ;
            // The occurrence may close the gap to the next range: with 1-3 and 5-6, adding 4 first
            // makes 1-4 and then 1-6.
            if (r->next && r->next->first == occ + 1) {
                TM_BI_RANGE *n = r->next;
                r->last = n->last;
                r->next = n->next;
                std::free(n);
            }
            return 0;
        }
        // The ranges ascend, so none further on can hold or touch occ. link now addresses the
        // place where a new range keeps the order.
        if (r->first > occ)
            break;
    }
    auto *r = static_cast<TM_BI_RANGE *>(std::malloc(sizeof(TM_BI_RANGE)));
    if (!r) {
        sm_tm_msg_emsg("mkitso: set_status", SM_MALLOC);
        return -1;
    }
    *r = TM_BI_RANGE{*link, occ, occ};
    *link = r;
    return 0;
}

/* ---- the current table view's images ---- */

int tm_tv_data_count(TM_TV_INFO *info)
{
    // The longest field decides: columns with 3 and 5 occurrences give 5. Linked columns are left
    // out of the count.
    int most = 0;
    for (TM_COLUMN *c = info ? info->insert_cols : nullptr; c; c = c->next) {
        if (!(c->col_flags & TMC_FIELD) || (c->col_flags & TMC_LINKED))
            continue;
        int n = tm_field_number(c->value);
        if (n)
            most = std::max(most, sm_num_occurs(n));
    }
    return most;
}

namespace {
/* Rebuilds the table view's non-select information in a state. */
int rebuild(TM_TV_INFO *info, int state, bool keep_ranges)
{
    // The ranges are taken off the info while it is cleared and put back afterwards, so that they
    // carry over into the new state.
    TM_BI_RANGE *ranges = keep_ranges ? info->copied_ranges : nullptr;
    if (keep_ranges)
        info->copied_ranges = nullptr;
    info->bi_state = state;
    /* inside a select's walk the state it ends with is the new one */
    if (info->saved_bi_state != -1)
        info->saved_bi_state = state;
    tm_tv_info_clear(info);
    info->copied_ranges = ranges;
    return rd_nonselect_info(info->name, info, info->link);
}
} // namespace

namespace {
/* The number of a version text, amount formatting dropped. */
std::string version_digits(const std::string &text)
{
    // "1,204.50" becomes "1204.50", which sscanf can read past the thousands comma.
    std::string out;
    for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.')
            out += c;
    return out;
}

// A text without a number counts as 0 and so gives version 1. Decimal versions are written with
// six places, "7" becoming "8.000000"; other types are read as an int, which stops at a decimal
// point.
std::string version_plus_one(const std::string &old, int type_class)
{
    char out[64];
    std::string digits = version_digits(old);
    if (type_class == TMT_DECIMAL) {
        double v = 0;
        std::sscanf(digits.c_str(), "%lf", &v);
        std::snprintf(out, sizeof out, "%lf", v + 1.0);
    } else {
        int v = 0;
        std::sscanf(digits.c_str(), "%d", &v);
        // The addition is done unsigned, because signed overflow is undefined. 2147483647 wraps
        // round to -2147483648.
        std::snprintf(out, sizeof out, "%d", static_cast<int>(static_cast<uint32_t>(v) + 1u));
    }
    return out;
}

int put(const char *field, int occ, const std::string &text)
{
    int n = tm_field_number(field);
    return n && sm_o_putfield(n, occ, text.c_str()) >= 0 ? 0 : -1;
}
} // namespace

/* After a save the version columns show what the database now holds: an
   updated row's version plus one, an inserted row's initial version. */
int tm_bi_vc_refresh(TM_TV_INFO *info)
{
    // Tracking is off while the version fields are written. The loops stop through rc and do not
    // return, so the earlier setting is restored after a failed put too.
    bool tracking = tm_tracking_set(false);
    int rc = 0;
    for (TM_BI_IMAGE *i = info->images_first; i && rc == 0; i = i->next) {
        if (i->status == BI_DELETED)
            continue;
        int status = tm_bi_status(info, i);
        if (status == BI_UPDATED) {
            for (TM_COLUMN *c = info->update_cols; c && rc == 0; c = c->next) {
                if (!(c->col_flags & TMC_VERSION) || !c->widget)
                    continue;
                // The new version is counted from the saved one, and from the field's text if no
                // saved value is found.
                const char *old = tm_bi_saved_value(info, c->widget, i->occ);
                std::string text = old ? old : field_text(c->widget, i->occ);
                rc = put(c->widget, i->occ, version_plus_one(text, c->type_class));
            }
        } else if (status == BI_INSERTED) {
            for (TM_COLUMN *c = info->insert_cols; c && rc == 0; c = c->next)
                if ((c->col_flags & TMC_VERSION) && c->widget && c->value)
                    rc = put(c->widget, i->occ, c->value);
        }
    }
    tm_tracking_set(tracking);
    return rc;
}

extern "C" int sm_bi_initialize(void)
{
    TM_TV_INFO *info = tm_cur_tv_info();
    if (!info)
        return -1;
    // The refresh reads the images and their statuses, so it has to come before the rebuild clears
    // the info. If it fails, the rebuild is not done.
    if (tm_save_in_progress() && info->special_cols)
        if (int rc = tm_bi_vc_refresh(info))
            return rc;
    return rebuild(info, 0, false);
}

extern "C" int sm_bi_reinitialize(void)
{
    TM_TV_INFO *info = tm_cur_tv_info();
    if (!info)
        return -1;
    if (tm_save_in_progress() && info->special_cols)
        if (int rc = tm_bi_vc_refresh(info))
            return rc;
    // Inserted occurrences are database rows from now on, so they join the copied ranges, which
    // the rebuild keeps. The stored status is read as it stands: an image still undetermined adds
    // no range.
    for (TM_BI_IMAGE *i = info->images_first; i; i = i->next)
        if (i->status == BI_INSERTED && set_status(info, i->occ) != 0)
            return -1;
    return rebuild(info, 0, true);
}

extern "C" int sm_bi_copy(void)
{
    TM_TV_INFO *info = tm_cur_tv_info();
    if (!info)
        return -1;
    if (!info->updatable)
        return 0;
    int first = sm_tm_inquire(TM_OCC), count = sm_tm_inquire(TM_OCC_COUNT);
    // A count of -1 means up to the last occurrence with data. Otherwise first 3 and count 4 give
    // last 6. An empty range ends the call with success.
    int last = count == -1 ? tm_tv_data_count(info) : first + count - 1;
    if (last < first)
        return 0;
    for (TM_BI_IMAGE *i = info->images_first; i;) {
        // The next image is read first, because image_unlink frees this one. Live images in the
        // range are dropped since those occurrences now hold the copied rows; deleted images stay.
        TM_BI_IMAGE *next = i->next;
        if (i->status != BI_DELETED && i->occ >= first && i->occ <= last)
            image_unlink(info, i);
        i = next;
    }
    if (insert_range(info, first, last) != 0)
        return DM_TM_ERR_MALLOC;
    tm_bi_copied_merge(info);
    return 0;
}

// Returns 0 for an occurrence that has no image. A negative occurrence refers to a deleted image,
// for which the answer can be BI_DELETED or 0. The listing hook, when set, takes the answer from
// TM_OCC_TYPE without looking at images.
extern "C" int sm_bi_compare(void)
{
    if (tm_state().listing_hook)
        return sm_tm_inquire(TM_OCC_TYPE);
    TM_TV_INFO *info = tm_cur_tv_info();
    if (!info)
        return -1;
    int occ = sm_tm_inquire(TM_OCC);
    if (occ < 0)
        return tm_bi_find(true, -occ, info) ? BI_DELETED : 0;
    TM_BI_IMAGE *image = tm_bi_find(false, occ, info);
    return image ? tm_bi_status(info, image) : 0;
}

int tm_bi_view_reset()
{
    TM_TV_INFO *info = tm_cur_tv_info();
    if (!info)
        return -1;
    // State 0 moves to 1, while another state is left as it is.
    if (info->bi_state == 0)
        info->bi_state = 1;
    tm_bi_drop(info, true);
    return 0;
}

int tm_bi_view_init()
{
    TM_TV_INFO *info = tm_cur_tv_info();
    if (!info)
        return -1;
    int rc = rebuild(info, 2, false);
    // Images and ranges are dropped even if the rebuild failed; its code is returned afterwards.
    tm_bi_drop(info, true);
    return rc;
}

// Makes the displayed rows count as new ones: the ranges are not kept, and each occurrence up to
// the longest select column gets an image with empty values.
int tm_bi_copy_init()
{
    TM_TV_INFO *info = tm_cur_tv_info();
    if (!info)
        return -1;
    if (int rc = rebuild(info, 0, false))
        return rc;
    if (!info->updatable)
        return 0;
    int most = 0;
    for (TM_COLUMN *c = info->select_cols; c; c = c->next)
        if (int n = tm_field_number(c->value))
            most = std::max(most, sm_num_occurs(n));
    for (int occ = 1; occ <= most; ++occ) {
        TM_BI_IMAGE *image = tm_bi_make(info, occ, true);
        if (!image)
            return DM_TM_ERR_MALLOC;
        // The status is set outright, so tm_bi_status returns it without comparing. An occurrence
        // with blank fields therefore counts as inserted too.
        image->status = BI_INSERTED;
    }
    return 0;
}

int tm_bi_deleted_count()
{
    TM_TV_INFO *info = tm_cur_tv_info();
    return info ? info->deleted_images : -1;
}

// Keeps the copied ranges, so the occurrences are still known as database rows when new images are
// made.
void tm_bi_images_clear()
{
    if (TM_TV_INFO *info = tm_cur_tv_info())
        tm_bi_drop(info, false);
}

/* ---- the save walk's iterators ---- */

std::string tm_bi_delta_open()
{
    TM_TV_INFO *info = tm_cur_tv_info();
    if (!info)
        return "";
    char name[16];
    std::snprintf(name, sizeof name, "Delta%4.4d", g_delta_counter);
    // The counter runs from 0 to 255 and starts again, so names repeat. A walk still open under a
    // repeated name is replaced by the new one.
    g_delta_counter = (g_delta_counter + 1) & 0xFF;
    deltas()[name] = DeltaIterator{info, g_save_backward ? info->images_last : info->images_first};
    return name;
}

// Returns the occurrence number, 0 at the end of the walk and -1 for an unknown name. Deleted
// images are passed over.
int tm_bi_delta_next(const std::string &name)
{
    auto it = deltas().find(name);
    if (it == deltas().end())
        return -1;
    DeltaIterator &d = it->second;
    while (d.next && d.next->status == BI_DELETED)
        d.next = g_save_backward ? d.next->prev : d.next->next;
    if (!d.next)
        return 0;
    int occ = d.next->occ;
    // Steps on before returning, so the caller may drop the image it was just given without
    // disturbing the walk.
    d.next = g_save_backward ? d.next->prev : d.next->next;
    return occ;
}

void tm_bi_delta_close(const std::string &name) { deltas().erase(name); }

void tm_bi_reset()
{
    deltas().clear();
    g_delta_counter = 0;
    g_save_backward = false;
    g_old_context = 0;
}

// Returns the earlier setting, which lets a caller put it back after its own save.
extern "C" int sm_tm_set_save_backward(int flag)
{
    int previous = g_save_backward ? 1 : 0;
    g_save_backward = flag != 0;
    return previous;
}

extern "C" int sm_tm_old_bi_context(int flag)
{
    int previous = g_old_context;
    // Other values change nothing, so a call with -1, for example, just reads the setting.
    if (flag == 0 || flag == 1)
        g_old_context = flag;
    return previous;
}

/* ---- lookups for scripts and statements ---- */

extern "C" char *sm_i_get_tv_bi_data(const char *field_name, int occ, const char *tv_name)
{
    if (!field_name || !*field_name)
        return nullptr;
    // Without a table view name, or with one that is not found, the table view of the field's own
    // widget is used.
    TVIEW_REC *tv = tv_name && *tv_name ? tm_tv_find(tv_name) : nullptr;
    if (!tv) {
        int n = tm_field_number(field_name);
        SCREEN_REC *s = model().current_screen;
        tv = tm_widget_tview(s && n ? screen_widget_of(s, n) : nullptr);
    }
    TM_TV_INFO *info = tm_tv_info_get(tv);
    const char *found = info ? tm_bi_saved_value(info, field_name, occ) : nullptr;
    // A field filled through a link may have no image value; the value copied over the link, kept
    // in the key or insert column, then answers.
    if (!found && info) {
        for (TM_COLUMN *list : {info->key_cols, info->insert_cols})
            for (TM_COLUMN *c = list; c && !found; c = c->next)
                if ((c->col_flags & (TMC_FIELD | TMC_LINKED)) == (TMC_FIELD | TMC_LINKED) && c->value &&
                    std::strcmp(c->value, field_name) == 0 && c->join_kind != TMJ_SAME_SV)
                    found = c->link_value;
    }
    char *out = scratch_buffer();
    if (found) {
        std::snprintf(out, SCRATCH_SIZE, "%s", found);
        return out;
    }
    // Deleted occurrences have no field on the screen to fall back on, so they give null when no
    // saved value was found.
    if (occ < 1)
        return nullptr;
    std::snprintf(out, SCRATCH_SIZE, "%s", field_text(field_name, occ).c_str());
    return out;
}

extern "C" char *sm_o_get_tv_bi_data(int field_number, int occ, const char *tv_name)
{
    SCREEN_REC *s = model().current_screen;
    WIDGET_REC *w = s ? screen_widget_of(s, field_number) : nullptr;
    if (!w)
        return nullptr;
    std::string name = tm_widget_label(w);
    return sm_i_get_tv_bi_data(name.c_str(), occ, tv_name);
}

extern "C" char *sm_i_get_bi_data(const char *field_name, int occ)
{
    return sm_i_get_tv_bi_data(field_name, occ, nullptr);
}

extern "C" char *sm_o_get_bi_data(int field_number, int occ) { return sm_o_get_tv_bi_data(field_number, occ, nullptr); }

// Reads a reference such as "@bi(name)[-3]", with blanks allowed between most parts but not
// between ")" and "[". The text has to end after the bracket; otherwise the result is null.
extern "C" char *sm_bi_getval(const char *text)
{
    if (!text)
        return nullptr;
    const char *p = text;
    auto blanks = [&] {
        while (*p == ' ' || *p == '\t')
            ++p;
    };
    blanks();
    if (nocase_compare(p, "@bi(", 4) != 0)
        return nullptr;
    p += 4;
    blanks();
    std::string name;
    while (*p && *p != ')' && *p != ' ' && *p != '\t')
        name += *p++;
    blanks();
    if (name.empty() || *p != ')' || p[1] != '[')
        return nullptr;
    p += 2;
    blanks();
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return nullptr;
    int occ = 0;
    // The limit keeps occ within an int: at most nine digits are taken. In "1234567890" the loop
    // stops before the final 0, which is not a "]", so the text is refused.
    while (std::isdigit(static_cast<unsigned char>(*p)) && occ < 100000000)
        occ = occ * 10 + (*p++ - '0');
    blanks();
    if (*p != ']')
        return nullptr;
    ++p;
    blanks();
    if (*p)
        return nullptr;
    if (negative)
        occ = -occ;
    // "#12" names field number 12. If the rest is not a whole positive number, the text is looked
    // up as a field name.
    if (name[0] == '#') {
        const char *q = name.c_str() + 1;
        int n = parse_integer(&q, 10);
        if (!*q && n > 0)
            return sm_o_get_bi_data(n, occ);
    }
    return sm_i_get_bi_data(name.c_str(), occ);
}

/* ---- the database manager's before-image references ---- */

extern "C" const char *tm_bi_value_or_text(const char *field, int occ)
{
    if (tm_state().hooks_off || !tm_state().current || occ <= 0 || !field)
        return nullptr;
    /* While a command runs the current table view's images answer, and a
       field it gets through its link gives the value copied from there. */
    const char *saved = nullptr;
    if (TM_TV_INFO *cur = tm_cur_tv_info()) {
        saved = tm_bi_saved_value(cur, field, occ);
        for (TM_COLUMN *list : {cur->key_cols, cur->insert_cols})
            for (TM_COLUMN *c = list; c && !saved; c = c->next)
                if ((c->col_flags & (TMC_FIELD | TMC_LINKED)) == (TMC_FIELD | TMC_LINKED) &&
                    c->join_kind != TMJ_SAME_SV && c->value && std::strcmp(c->value, field) == 0)
                    saved = c->link_value;
    }
    // Tried second, so that the running table view's own values win over those of the table view
    // the field belongs to.
    if (!saved)
        if (TM_TV_INFO *own = tm_tv_info_of_field(field))
            saved = tm_bi_saved_value(own, field, occ);
    char *out = scratch_buffer();
    // Cut to fit the scratch buffer. The temporary string from field_text lives until the end of
    // this statement, long enough for the copy.
    std::snprintf(out, SCRATCH_SIZE, "%s", saved ? saved : field_text(field, occ).c_str());
    return out;
}

extern "C" const char *tm_bi_deleted_value(const char *field, int n)
{
    if (tm_state().hooks_off || !tm_state().current || !field)
        return nullptr;
    // Either sign is accepted: 2 and -2 both ask for deleted occurrence 2, which tm_bi_saved_value
    // expects as -2.
    int deleted = n < 0 ? n : -n;
    /* The current table view's deleted image first: it holds the key it
       took through its link too. */
    const char *saved = nullptr;
    if (TM_TV_INFO *cur = tm_cur_tv_info())
        saved = tm_bi_saved_value(cur, field, deleted);
    if (!saved)
        if (TM_TV_INFO *info = tm_tv_info_of_field(field))
            saved = tm_bi_saved_value(info, field, deleted);
    // There is no fallback to the field's text here, since the row is gone from the screen.
    if (!saved)
        return nullptr;
    char *out = scratch_buffer();
    std::snprintf(out, SCRATCH_SIZE, "%s", saved);
    return out;
}

extern "C" const char *tm_bi_value_or_text_n(int field_number, int occ)
{
    // The number is passed on in its text form, 12 as "#12", and the lookup by name does the rest.
    std::string label = "#" + std::to_string(field_number);
    return tm_bi_value_or_text(label.c_str(), occ);
}

extern "C" const char *tm_bi_deleted_value_n(int field_number, int n)
{
    std::string label = "#" + std::to_string(field_number);
    return tm_bi_deleted_value(label.c_str(), n);
}
