/*
 * transfer.cpp - values between the current screen's widgets and their
 * twins: sm_allget fills a screen, sm_lstore writes it back, and the
 * single-field forms do either for one field against one block.
 */
#include <algorithm>
#include <cstdio>

#include "korv/ldb.h"
#include "korv/model/arrays.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/screenstack.h"
#include "korv/model/wrap.h"
#include "korv/foundation/smmem.h"
#include "korv/model/ldbint.h"
#include "refinternal.h"

namespace {
// Copies values both ways between the current screen's named widgets and the fields that share
// their names in other blocks. A whole-screen call walks the name index; each visit builds two
// references, one on the widget and one on its twin, then copies wrapped text as a whole and other
// data occurrence by occurrence. LdbTransfer travels through the walk: a null block means any
// block, and found and error gather the outcome. The single-field calls use the same per-widget
// functions with a block set, then turn found and error into a return code.
enum { VALUE_MAX = 255, WRAP_CHUNK = 16384 };

/* The twin of W in the request's block (when active), or anywhere. */
DATA_REF *twin_ref(LdbTransfer &request, DATA_REF *t, WIDGET_REC *w)
{
    // Without a block the choice among blocks is left to ldb_twin_ref; the tests below concern a
    // request for one block.
    if (!request.block)
        return ldb_twin_ref(t, w, 1, DR_POSITION);
    if (!ldb_is_active(request.block))
        return nullptr;
    const char *name = obj_name(w);
    // A widget without a name gets 0 here and so has no twin, the same as a name the block does
    // not hold.
    int n = name ? screen_fldno_by_name(name, request.block) : 0;
    return n > 0 ? dataref_by_number(t, request.block, n, 0, 1, DR_POSITION) : nullptr;
}

/* Occurrences in use: every held one where a filter or a null text makes
   blanks meaningful, else those that hold data. */
int in_use(DATA_REF *r)
{
    FIELD_REC *e = dataref_element(r);
    if (!e)
        return 0;
    if ((r->field_flags[0] & FB0_KIND) || dataref_null_text(r)) {
        WIDGET_REC *w = e->widget;
        // Without an array record there is no held count, so the widget's element count stands in
        // for it.
        return w->array_info ? static_cast<int>(ext_data<ARRAY_INFO>(w->array_info)->held_count) : w->elem_count;
    }
    int n = dataref_num_occurs(r);
    return n > 0 ? n : 0;
}

// Takes the larger of the two in-use counts, so that occurrences the source lacks are visited and
// blanked in the destination, then caps it by what both sides can hold. With 3 in use on the
// screen, 5 in the twin and maxima of 10 and 4, the result is 4.
int occurrences(DATA_REF *s, DATA_REF *t, int *n_s, int *n_t)
{
    *n_s = in_use(s);
    *n_t = in_use(t);
    int n = std::max(*n_s, *n_t);
    return std::min({n, dataref_max_occurs(s), dataref_max_occurs(t)});
}

// Decides whether a fill with a nonzero mode leaves occurrence i alone: it does when the field
// carries FB0_MDT or its text is not empty. The reference must already stand on i, because flags
// and text are read from it.
bool keeps_screen_value(DATA_REF *s, int i, int n_s)
{
    // Past the in-use count there is nothing of the screen's own to protect.
    if (i > n_s)
        return false;
    return (s->field_flags[0] & FB0_MDT) || (s->text && !field_text_empty(nullptr, s->text, s->length, s->field_flags));
}

/* Builds both references; false when there is nothing to carry. */
bool refs_for(LdbTransfer &request, WIDGET_REC *w, DATA_REF *s, DATA_REF *t)
{
    // s may be built although t is not, so callers release both references after false as well.
    if (!dataref_of_widget(s, w, 1, DR_POSITION) || !dataref_is_field(s))
        return false;
    return twin_ref(request, t, w) && dataref_is_field(t);
}

// Moves a reference to occurrence i; false lets the copy loops skip an occurrence that one side
// cannot reach.
bool position(DATA_REF *r, int i, int mode) { return dataref_set_occurrence(r, i, mode) != nullptr; }

/* Occurrences holding data of a widget's twin. */
int twin_data_count(LdbTransfer &request, WIDGET_REC *w)
{
    // Zeroed first, because the release below also runs when no twin was found and the reference
    // was never built.
    DATA_REF t{};
    int n = twin_ref(request, &t, w) && dataref_is_field(&t) ? dataref_num_occurs(&t) : 0;
    dataref_release(&t, 0);
    return n > 0 ? n : 0;
}

// The same count for the widget itself; an unresolved reference or a negative count gives 0.
int own_data_count(WIDGET_REC *w)
{
    DATA_REF own{};
    int n = dataref_of_widget(&own, w, 1, DR_POSITION) ? dataref_num_occurs(&own) : 0;
    dataref_release(&own, 0);
    return n > 0 ? n : 0;
}

/* A scrolling array keeps no more occurrences than its twins bring: it is
   scrolled back into that range and its ring cut to the count. */
void scrolling_array_cut(LdbTransfer &request, WIDGET_REC *w)
{
    ARRAY_INFO *info = w->array_info ? ext_data<ARRAY_INFO>(w->array_info) : nullptr;
    // Widgets without an array record, and arrays that do not scroll, keep their count.
    if (!info || info->scroll_increment == 0)
        return;
    int shown = w->elem_count;
    // The count used for this widget does not drop below its elements on show, even when the twin
    // holds less.
    int a = std::max(shown, twin_data_count(request, w));
    int n = a;
    // Arrays linked in a ring share one count, so the twin with the most data decides for them
    // all. The walk ends back at info or at a null link.
    for (ARRAY_INFO *o = info->ring_next; o && o != info; o = o->ring_next)
        n = std::max(n, twin_data_count(request, o->widget));
    int held = static_cast<int>(info->held_count);
    // Unless the merge cell is set and returns nonzero, the ring's maximum is dropped and the held
    // count is shifted by the difference between a and the widget's own data. With 10 held, 4
    // shown, 6 in the twin and 8 of its own, n is 10 + 6 - 8 = 8.
    auto merge = ldb_cells().scrolling_merge;
    if (!merge || !merge())
        n = held + a - own_data_count(w);
    // This function can shorten an array but never lengthens it.
    if (n >= held)
        return;
    // Puts occurrence n on the last element: with n 8 and 4 shown, first is 5 and occurrences 5 to
    // 8 are on show. When n is smaller than the elements shown, first falls below 1 and no scroll
    // is done.
    int first = n - shown + 1;
    if (first >= 1 && first < info->maximum)
        array_scroll_to(&w->elements[0], first);
    sync_arrays_set_count(info, n);
}

// A scroll length of 0 or more marks a wrapped array here, so an empty one still counts as
// wrapped.
bool both_wrapped(DATA_REF *s, DATA_REF *t) { return dataref_scroll_length(s) >= 0 && dataref_scroll_length(t) >= 0; }

/* The whole text of one word-wrapped array written over another's, in
   chunks; false when not even a two-byte buffer could be had. A longer
   destination text is emptied first: deleting its tail by line and column
   would move the cursor there, on whichever screen is current. */
bool wrapped_copy(DATA_REF *from, DATA_REF *to)
{
    int length = dataref_scroll_length(from);
    if (length < dataref_scroll_length(to))
        ww_clear(widget_array(dataref_element(to)->widget));
    // An empty source is done at this point, since any text in the destination was longer and has
    // just been cleared.
    if (length <= 0)
        return true;
    int size = WRAP_CHUNK + 1;
    char *buffer = nullptr;
    // Each failed allocation halves the request: 16385, 8192, 4096 and so on down to 2. At 1 the
    // loop ends without a buffer.
    while (size >= 2 && !(buffer = static_cast<char *>(sm_fmalloc(static_cast<size_t>(size)))))
        size /= 2;
    if (!buffer)
        return false;
    for (int at = 0; at < length;) {
        int n = dataref_scroll_read(from, buffer, size, at);
        // A read that yields nothing ends the copy early; at would otherwise stop advancing and
        // the loop would not end.
        if (n <= 0)
            break;
        dataref_ww_write(to, buffer, n, at);
        at += n;
    }
    sm_ffree(buffer);
    return true;
}

// Passed through the name index walk as its untyped argument. fill true copies from twin to
// screen, false from screen to twin.
struct Visit {
    LdbTransfer *request;
    bool fill;
};

int visit_widget(WIDGET_REC *w, const char *, void *data)
{
    auto *v = static_cast<Visit *>(data);
    if (v->fill)
        ldb_fill_widget(*v->request, w);
    else
        ldb_store_widget(*v->request, w);
    // A nonzero result would end the walk, so 0 is returned even after a failed store; the failure
    // stays in request->error.
    return 0;
}

void debugger_tell(int event, const void *data)
{
    // The cell may be empty, in which case the event is dropped.
    if (auto debugger = window_cells().debugger)
        debugger(LDB_DEBUG_CLASS, event, data);
}
} // namespace

// Copies the twin into the widget. found is set once both references exist, before any value
// moves, so a single-field fill succeeds even if each occurrence was kept. Mode 0 overwrites;
// another mode spares the occurrences that keeps_screen_value protects.
void ldb_fill_widget(LdbTransfer &request, WIDGET_REC *w)
{
    DATA_REF s{}, t{};
    if (refs_for(request, w, &s, &t)) {
        request.found = true;
        // Runs before the occurrences are counted, because it may lower the held count that in_use
        // reads.
        if (request.mode == 0)
            scrolling_array_cut(request, w);
        // Wrapped text is replaced as a whole whatever the mode; keeps_screen_value is not asked.
        if (both_wrapped(&s, &t)) {
            wrapped_copy(&t, &s);
            dataref_release(&s, 0);
            dataref_release(&t, 0);
            return;
        }
        int n_s = 0, n_t = 0;
        int n = occurrences(&s, &t, &n_s, &n_t);
        for (int i = 1; i <= n; ++i) {
            if (!position(&s, i, DR_WRITE) || !position(&t, i, DR_READ))
                continue;
            if (request.mode && keeps_screen_value(&s, i, n_s))
                continue;
            // Starts empty, so occurrences beyond the twin's data are stored as blanks: with 5 in
            // use on the screen and 3 in the twin, 4 and 5 are blanked. Longer converted text is
            // cut to 255 characters.
            char value[VALUE_MAX + 1] = "";
            if (i <= n_t)
                std::snprintf(value, sizeof value, "%s", ldb_convert(&t, &s));
            dataref_store(&s, value);
        }
    }
    dataref_release(&s, 0);
    dataref_release(&t, 0);
}

// The reverse copy, widget to twin. A twin without a screen, or on one flagged SF_LDB_RDONLY, is
// treated as not found. A failed store records the error and the remaining occurrences are still
// tried.
void ldb_store_widget(LdbTransfer &request, WIDGET_REC *w)
{
    DATA_REF s{}, t{};
    bool writable = refs_for(request, w, &s, &t) && t.screen && !(t.screen->flags & SF_LDB_RDONLY);
    if (writable)
        request.found = true;
    if (writable && both_wrapped(&s, &t)) {
        if (!wrapped_copy(&s, &t))
            request.error = LDB_STORE_FAILED;
    } else if (writable) {
        int n_s = 0, n_t = 0;
        int n = occurrences(&s, &t, &n_s, &n_t);
        for (int i = 1; i <= n; ++i) {
            if (!position(&s, i, DR_READ) || !position(&t, i, DR_WRITE))
                continue;
            // Stays empty past the screen's in-use count, which blanks surplus data in the twin.
            char value[VALUE_MAX + 1] = "";
            if (i <= n_s)
                std::snprintf(value, sizeof value, "%s", ldb_convert(&s, &t));
            if (dataref_store(&t, value) < 0)
                request.error = LDB_STORE_FAILED;
        }
    }
    dataref_release(&s, 0);
    dataref_release(&t, 0);
}

// Fills widgets first and groups after them. It returns LDB_OK in all cases, including no current
// screen, lookup switched off and no twin found.
extern "C" int sm_allget(int mode)
{
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return LDB_OK;
    // Cleared ahead of the lookup test, so the flag goes even when lookup is off and nothing is
    // filled.
    s->flags &= ~SF_LDB_FETCH;
    if (!ldb_lookup_enabled())
        return LDB_OK;
    LdbTransfer request{nullptr, mode, false, 0};
    LdbDebugRequest seen{request.mode, request.block};
    debugger_tell(LDB_DEBUG_ALLGET, &seen);
    Visit v{&request, true};
    name_index_foreach(s, visit_widget, &v);
    ldb_fill_groups(request, s);
    return LDB_OK;
}

// Stores the named widgets, then the groups. The walk does not stop at a failure; the error is
// returned once everything has been tried.
extern "C" int sm_lstore(void)
{
    SCREEN_REC *s = model().current_screen;
    if (!s || !ldb_lookup_enabled())
        return LDB_OK;
    debugger_tell(LDB_DEBUG_LSTORE, nullptr);
    LdbTransfer request{nullptr, 0, false, 0};
    Visit v{&request, false};
    name_index_foreach(s, visit_widget, &v);
    ldb_store_groups(request, s);
    return request.error;
}

namespace {
// Passed on to callers of the single-field functions: the first when the field cannot be found,
// the second when it has no usable twin or lookup is off.
constexpr int FIELD_UNRESOLVED = -1, NO_TWIN = -2;

/* One field of the current screen against one block. */
int one_field(SCREEN_REC *block, const char *name, int field_number, bool fill, int mode)
{
    // Tested before the lookup switch, so a bad block is reported even while lookup is off.
    if (!block)
        return LDB_BAD_BLOCK;
    if (!ldb_lookup_enabled())
        return NO_TWIN;
    DATA_REF ref{};
    // A name outranks the number, which is passed as 0 whenever a name is given.
    bool resolved = dataref_resolve(&ref, name, name ? 0 : field_number, 0, 0, DR_POSITION) && dataref_is_field(&ref);
    WIDGET_REC *w = resolved ? dataref_element(&ref)->widget : nullptr;
    dataref_release(&ref, 0);
    if (!w)
        return FIELD_UNRESOLVED;
    SCREEN_REC *screen = w->h.owner;
    // The fetch flag is off during the transfer and restored below. If it was off already, mark is
    // 0 and the final OR changes nothing.
    uint32_t mark = screen ? screen->flags & SF_LDB_FETCH : 0;
    if (screen)
        screen->flags &= ~SF_LDB_FETCH;
    LdbTransfer request{block, mode, false, 0};
    if (fill)
        ldb_fill_widget(request, w);
    else
        ldb_store_widget(request, w);
    if (screen)
        screen->flags |= mark;
    if (fill)
        return request.found ? LDB_OK : NO_TWIN;
    // A store error outranks found, since found is already set by the time a store can fail.
    return request.error ? request.error : request.found ? LDB_OK : NO_TWIN;
}
} // namespace

extern "C" {

// In this family a handle or a name picks the block, and a null lookup result becomes
// LDB_BAD_BLOCK in one_field.
int sm_h_ldb_fld_get(int mode, int handle, int field_number)
{
    return one_field(ldb_find_by_handle(handle), nullptr, field_number, true, mode);
}
int sm_n_ldb_fld_get(int mode, const char *block, int field_number)
{
    return one_field(ldb_find_by_name(block), nullptr, field_number, true, mode);
}
int sm_h_ldb_n_fld_get(int mode, int handle, const char *name)
{
    return one_field(ldb_find_by_handle(handle), name, 0, true, mode);
}
int sm_n_ldb_n_fld_get(int mode, const char *block, const char *name)
{
    return one_field(ldb_find_by_name(block), name, 0, true, mode);
}
// The store forms pass mode 0, a value the store path does not read.
int sm_h_ldb_fld_store(int handle, int field_number)
{
    return one_field(ldb_find_by_handle(handle), nullptr, field_number, false, 0);
}
int sm_n_ldb_fld_store(const char *block, int field_number)
{
    return one_field(ldb_find_by_name(block), nullptr, field_number, false, 0);
}
int sm_h_ldb_n_fld_store(int handle, const char *name) { return one_field(ldb_find_by_handle(handle), name, 0, false, 0); }
int sm_n_ldb_n_fld_store(const char *block, const char *name)
{
    return one_field(ldb_find_by_name(block), name, 0, false, 0);
}

} // extern "C"
