/*
 * arrayinfo.cpp - the array information of a scrolling array and its
 * occurrence storage: starting the scroll method, the blank occurrence,
 * reading and writing one occurrence, the count of occurrences with data
 * and the size of the storage.
 */
#include <cstring>

#include "arraystate.h"
#include "korv/model/arrays.h"
#include "korv/wsrequests.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/installed.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/objects.h"
#include "refinternal.h"
#include "syncstate.h"
#include "korv/model/scrollkeys.h"
#include "korv/model/wrap.h"

namespace {
enum { ALTSC_CPROG = 51, FB2_CPROTECT = 0x04 };
/* Per-occurrence bits of the four flag bytes. */
constexpr uint8_t OCC_MASK[4] = {0x60, 0, 0x90, 0x0F};

// The three non-zero masks (0x60, 0x90, 0x0F) share no bit and together fill one byte, so bits
// from bytes 0, 2 and 3 pack without collision. With f[0]=0x65, f[2]=0x91 and f[3]=0x32 the answer
// is 0x60|0x90|0x02 = 0xF2.
uint8_t occ_flags_of(const uint8_t *f)
{
    return static_cast<uint8_t>((f[0] & OCC_MASK[0]) | (f[2] & OCC_MASK[2]) | (f[3] & OCC_MASK[3]));
}

// Inverse of occ_flags_of: replaces just the masked bits and keeps the rest of each byte. Byte 1
// has mask 0 and stays as it is; an occ of 0 strips the per-occurrence bits.
void occ_flags_merge(uint8_t *f, uint8_t occ)
{
    for (int i = 0; i < 4; ++i)
        f[i] = static_cast<uint8_t>((f[i] & ~OCC_MASK[i]) | (occ & OCC_MASK[i]));
}

// The extra byte holds the terminator. Answers null when the allocation fails; otherwise the
// caller owns the buffer and gives it back with sm_ffree.
char *blank_buffer(int length)
{
    auto *b = static_cast<char *>(sm_fmalloc(static_cast<size_t>(length) + 1));
    if (b) {
        std::memset(b, ' ', static_cast<size_t>(length));
        b[length] = 0;
    }
    return b;
}

/* A text placed in a blank buffer: at the right end for right-justified. */
void place(char *out, int length, const char *text, bool right)
{
    int n = static_cast<int>(std::strlen(text));
    if (n > length)
        n = length;
    // Trailing blanks go after the cut to length, so the last visible character lands on the right
    // edge: "12 " in a length of 6 shrinks to 2 characters, copied to out + 4. No terminator is
    // written, so the buffer must already be blank and terminated.
    if (right)
        while (n > 0 && text[n - 1] == ' ')
            --n;
    std::memcpy(right ? out + length - n : out, text, static_cast<size_t>(n));
}

/* The function of the installed scroll-function row of that name. */
scroll_method_fn scroll_list_find(const char *name)
{
    int count = 0;
    FNC_ENTRY *rows = install_list(LIST_SCROLL, &count);
    size_t len = std::strlen(name);
    for (int i = 0; rows && i < count; ++i) {
        const char *row = rows[i].name;
        // A row may carry an argument list after its name, so "foo(i)" matches "foo" while
        // "foobar" does not. The first match wins.
        if (row && std::strncmp(row, name, len) == 0 && (row[len] == 0 || row[len] == '('))
            return reinterpret_cast<scroll_method_fn>(rows[i].func);
    }
    return nullptr;
}

scroll_method_fn installed_method(WIDGET_REC *w)
{
    edit_item *item = edit_find(&w->h.extensions, ALTSC_CPROG);
    // The name is read from the third byte on, so a first byte below 3 is taken as no name. Null
    // here makes array_scroll_init fall back to the default method.
    if (!item || item[0] < 3)
        return nullptr;
    return scroll_list_find(reinterpret_cast<const char *>(item + 2));
}
} // namespace

ArrayState &array_state()
{
    static ArrayState state;
    return state;
}

occurrence_gofield_fn &array_off_gofield_cell() { return array_state().cells.off_gofield; }
ArrayCells &array_cells() { return array_state().cells; }

void array_state_reset()
{
    // The new state is assigned over the old object, so references handed out earlier by
    // array_state and array_cells stay valid and see the emptied cells.
    array_state() = ArrayState{};
    grid_row_cells() = GridRowCells{};
    sync_state_reset();
    scroll_key_cells_reset();
}

int ws_notice(int request, int value, void *data)
{
    ws_hook_fn hook = foundation_cells().ws_hook;
    return hook ? hook(request, value, data) : 0;
}

int ws_elem_notice(int request, int value, FIELD_REC *element, int32_t number, int32_t extra)
{
    // The payload lives on this stack frame, so the hook can use the pointer only until it
    // returns.
    WS_ELEM_VALUE payload{element, number, extra};
    return ws_notice(request, value, &payload);
}

int data_change_notify(int operation, int length, int field_number, int occurrence, FIELD_REC *element)
{
    auto hook = data_cells().data_change;
    return hook ? hook(operation, length, field_number, occurrence, element) : 0;
}

scroll_method_fn default_scroll_method()
{
    const FNC_ENTRY *row = install_slot(SLOT_DEFAULT_SCROLL);
    auto method = row ? reinterpret_cast<scroll_method_fn>(row->func) : nullptr;
    // An empty slot and a row without a function both lead to the built-in method, so callers get
    // a usable method without a null test.
    return method ? method : sm_mbscroll;
}

ARRAY_INFO *widget_array(const WIDGET_REC *w)
{
    return w && w->array_info ? ext_data<ARRAY_INFO>(w->array_info) : nullptr;
}

ARRAY_INFO *elem_array_info(const FIELD_REC *e) { return e ? widget_array(e->widget) : nullptr; }

FIELD_REC *array_first_elem(ARRAY_INFO *info) { return info ? &info->widget->elements[0] : nullptr; }

WIDGET_REC *array_widget(ARRAY_INFO *info) { return info ? info->widget : nullptr; }

int array_data_length(ARRAY_INFO *info)
{
    int n = widget_data_length(info->widget);
    // References and scroll requests keep the length in one byte. Without the cap a length of 300
    // would turn into 44 in the casts to uint8_t; here it becomes 255, which also fits the
    // 256-byte text buffers with a terminator.
    return n > 255 ? 255 : n;
}

// Makes the array information without storage: scroll_method stays null and held_count 0 until
// array_scroll_init runs. A maximum of 0 or less means no limit. Answers null, with the widget
// unchanged, when the block cannot be made.
ARRAY_INFO *array_info_attach(WIDGET_REC *w, int32_t maximum, uint8_t flags, uint8_t increment)
{
    size_t size = EXT_HEAD + sizeof(ARRAY_INFO) + w->elem_length;
    EXT_BLOCK *b = ext_block_new(EXT_ARRAY, size);
    if (!b)
        return nullptr;
    std::memset(ext_payload(b), 0, size - EXT_HEAD);
    auto *info = ext_data<ARRAY_INFO>(b);
    // An array without partners is a ring of one, so the do-while walks over ring_next end after
    // one step instead of meeting null.
    info->ring_next = info;
    info->first_shown = 1;
    info->widget = w;
    info->maximum = maximum > 0 ? maximum : OCCUR_NO_LIMIT;
    std::memcpy(info->element_flags, w->elements[0].flags, 4);
    // Nothing has been counted yet, so a caller's AF_COUNT_KNOWN is dropped; kept, it would make
    // array_count answer the zeroed data_bound.
    info->flags = static_cast<uint8_t>(flags & ~AF_COUNT_KNOWN);
    info->scroll_increment = increment;
    ext_block_attach(w, b);
    w->array_info = b;
    return info;
}

void scroll_req_build(SCROLL_REQ *r, ARRAY_INFO *info, DATA_REF *ref)
{
    *r = SCROLL_REQ{};
    r->handle = info->method_handle;
    r->held_count = info->held_count;
    r->maximum = static_cast<uint32_t>(info->maximum);
    // The method gets the counted bound only while it is known to be exact; otherwise it is told
    // that data may reach the last held occurrence.
    r->data_bound = (info->flags & AF_COUNT_KNOWN) ? info->data_bound : info->held_count;
    if (!ref)
        return;
    // A reference without text is turned into a blank occurrence first, which also resets its
    // length, flags and attribute but not its occurrence number. The blank builds its own request
    // with a null ref, so the two methods do not recurse without end.
    if (!ref->text)
        array_blank_occurrence(ref, info);
    r->occurrence = ref->occurrence;
    r->length = ref->length;
    r->attribute = ref->attr_override & 0xFFFF;
    r->text = ref->text;
    r->flags = occ_flags_of(ref->field_flags);
}

// Rebuilds ref as a blank occurrence, frees the text it owned and leaves ref->occurrence to the
// caller. A date edit supplies the text first, then the null text, then the punctuation of
// occurrence 1. The new text belongs to ref and needs dataref_release. On -1 ref->text is null.
int array_blank_occurrence(DATA_REF *ref, ARRAY_INFO *info)
{
    FIELD_REC *e = array_first_elem(info);
    int length = array_data_length(info);
    if (ref->ref_flags & RF_OWNS_TEXT)
        sm_ffree(ref->text);
    ref->text = nullptr;
    ref->ref_flags &= ~RF_OWNS_TEXT;
    ref->kind = static_cast<uint8_t>(DR_OFFSCREEN | (ref->kind & DR_LDB));
    ref->object = e;
    ref->screen = info->widget->h.owner;
    ref->length = static_cast<uint8_t>(length);
    std::memcpy(ref->field_flags, info->element_flags, 4);
    // The element flags are copied whole, then the per-occurrence bits are cleared, so a blank
    // starts without protection or other marks kept per occurrence.
    occ_flags_merge(ref->field_flags, 0);
    ref->attr_override = 0;
    char *text = blank_buffer(length);
    if (!text)
        return -1;
    ref->text = text;
    ref->ref_flags |= RF_OWNS_TEXT;
    bool right = ref->field_flags[2] & FB2_RTJUST;
    unsigned char *date = dataref_edit_find(ref, SDATETIME);
    const char *null_text = date ? nullptr : dataref_null_text(ref);
    if (date) {
        const char *now = data_cells().sdtime ? data_cells().sdtime(reinterpret_cast<const char *>(date + 2)) : nullptr;
        if (now)
            place(text, length, now, right);
    } else if (null_text) {
        char filled[256];
        null_text_fill(ref, filled, null_text);
        place(text, length, filled, right);
    } else {
        int kind = ref->field_flags[0] & FB0_KIND;
        if (kind != N_DIGIT && kind != N_ALPHA && kind != N_ALPHNUM)
            return 0;
        /* the punctuation of occurrence 1 stands in every blank occurrence */
        const char *first = nullptr;
        char stored[256];
        // With the window at the top, occurrence 1 can be read from the first element. Once
        // scrolled away it has to come from storage, through a request with its own buffer so that
        // ref stays untouched.
        if (info->first_shown == 1) {
            first = e->text;
        } else if (info->scroll_method && info->held_count >= 1) {
            SCROLL_REQ r;
            scroll_req_build(&r, info, nullptr);
            r.occurrence = 1;
            r.length = static_cast<uint8_t>(length);
            r.text = stored;
            if (info->scroll_method(&r, SCROLL_GET) >= 0)
                first = stored;
        }
        for (int i = 0; first && i < length; ++i) {
            // The unsigned type keeps characters above 127 from reaching the test as negative
            // numbers. A first occurrence of "12-34" leaves "  -  " in the blank.
            unsigned char c = static_cast<unsigned char>(first[i]);
            if (c != ' ' && sm_ispunct(c))
                text[i] = static_cast<char>(c);
        }
    }
    return 0;
}

int array_scroll_init(ARRAY_INFO *info)
{
    WIDGET_REC *w = info->widget;
    scroll_method_fn method = installed_method(w);
    // Word-wrapped arrays take their storage from ww_attach, so neither the installed nor the
    // default method is started for them.
    if (element_wrap(&w->elements[0]))
        return ww_attach(info);
    if (!method)
        method = default_scroll_method();
    SCROLL_REQ r;
    scroll_req_build(&r, info, nullptr);
    r.length = static_cast<uint8_t>(array_data_length(info));
    info->scroll_method = method;
    if (method(&r, SCROLL_INIT) < 0) {
        // A null method is how the other methods see that there is no storage; left set, they
        // would call a method whose start failed.
        info->scroll_method = nullptr;
        return -1;
    }
    // The handle comes back in the request and must be kept before the next call, because
    // array_held_set builds a new request from info. The count of 1 is raised there to the number
    // of elements.
    info->method_handle = r.handle;
    return array_held_set(info, 1);
}

// Order matters: the request for SCROLL_FREE carries the handle and counts, so it is built before
// they are cleared. The ring and the sync group stay as they are.
static void storage_free(ARRAY_INFO *info)
{
    if (info->scroll_method) {
        SCROLL_REQ r;
        scroll_req_build(&r, info, nullptr);
        info->scroll_method(&r, SCROLL_FREE);
    }
    info->scroll_method = nullptr;
    info->method_handle = nullptr;
    info->held_count = 0;
    info->data_bound = 0;
    info->flags &= static_cast<uint8_t>(~AF_COUNT_KNOWN);
}

// Throws away the stored occurrences and starts again with the widget's current flags, while the
// array keeps its place in its ring.
int array_info_reinit(WIDGET_REC *w)
{
    ARRAY_INFO *info = widget_array(w);
    if (!info)
        return -1;
    storage_free(info);
    std::memcpy(info->element_flags, w->elements[0].flags, 4);
    return array_scroll_init(info);
}

void array_storage_release(ARRAY_INFO *info)
{
    storage_free(info);
    // The neighbour is remembered before ring_next is turned back on itself, since the sync group
    // may need it as its new first array. In a ring of one it equals info and the group's first
    // array becomes null.
    ARRAY_INFO *next = info->ring_next;
    /* a block made by hand may never have joined a ring */
    for (ARRAY_INFO *p = info->ring_next; p && p != info; p = p->ring_next)
        if (p->ring_next == info) {
            p->ring_next = info->ring_next;
            break;
        }
    info->ring_next = info;
    if (SYNC_REC *g = info->sync_group) {
        /* the group keeps the rest of its ring */
        if (g->first_array == info)
            g->first_array = next && next != info ? next : nullptr;
        info->sync_group = nullptr;
    }
}

void array_info_free(ARRAY_INFO *info)
{
    if (!info)
        return;
    // info lies inside the block being detached, so the widget is read first and info is not
    // touched after the detach.
    WIDGET_REC *w = info->widget;
    array_storage_release(info);
    w->array_info = nullptr;
    ext_block_detach(w, EXT_ARRAY, 1);
}

void screen_arrays_free(SCREEN_REC *s)
{
    for (int f = 0; s && f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        // A widget with several elements can appear in the field list once for each; acting on
        // element 0 alone frees its array once.
        if (e && e == &e->widget->elements[0])
            array_info_free(widget_array(e->widget));
    }
}

// Reads one held occurrence into ref. The element flags are set even when the answer is -1. A ref
// without text gets a buffer it owns, so a caller may reuse one ref in a loop and release it once
// at the end.
int array_occ_fetch(DATA_REF *ref)
{
    FIELD_REC *e = dataref_element(ref);
    ARRAY_INFO *info = elem_array_info(e);
    if (!info)
        return -1;
    std::memcpy(ref->field_flags, info->element_flags, 4);
    if (ref->occurrence < 1 || static_cast<uint32_t>(ref->occurrence) > info->held_count || !info->scroll_method)
        return -1;
    if (!ref->length)
        ref->length = static_cast<uint8_t>(array_data_length(info));
    // The buffer must exist before the request is built; otherwise scroll_req_build would turn ref
    // into a blank occurrence.
    if (!ref->text) {
        ref->text = blank_buffer(ref->length);
        if (!ref->text)
            return -1;
        ref->ref_flags |= RF_OWNS_TEXT;
    }
    SCROLL_REQ r;
    scroll_req_build(&r, info, ref);
    int rc = info->scroll_method(&r, SCROLL_GET);
    if (rc >= 0) {
        ref->attr_override = r.attribute;
        occ_flags_merge(ref->field_flags, r.flags);
    } else if (ref->ref_flags & RF_OWNS_TEXT) {
        sm_ffree(ref->text);
        ref->text = nullptr;
        ref->ref_flags &= ~RF_OWNS_TEXT;
    }
    return rc;
}

int array_occ_store(DATA_REF *ref)
{
    FIELD_REC *e = dataref_element(ref);
    ARRAY_INFO *info = elem_array_info(e);
    if (!info || ref->occurrence < 1 || ref->occurrence > info->maximum)
        return -1;
    // Storing past the held count grows every array of the ring, keeping their counts equal. If
    // one of them cannot grow, nothing is stored.
    if (static_cast<uint32_t>(ref->occurrence) > info->held_count &&
        sync_arrays_set_count(info, ref->occurrence) < 0)
        return -1;
    if (!info->scroll_method)
        return -1;
    if (dataref_base_kind(ref) == DR_OFFSCREEN)
        ws_elem_notice(WSR_FIELD_TEXT, ref->occurrence, e, -1);
    SCROLL_REQ r;
    scroll_req_build(&r, info, ref);
    return info->scroll_method(&r, SCROLL_PUT);
}

int array_occ_commit(DATA_REF *ref)
{
    if (ref->kind & DR_PRIVATE)
        return 0;
    int rc = array_occ_store(ref);
    ARRAY_INFO *info = elem_array_info(dataref_element(ref));
    // data_bound is raised as an upper limit, and the exact count is left to array_count. With a
    // bound of 5, a store into 5 may have emptied it and forces a recount, while a store into 3
    // cannot change the count.
    if (rc >= 0 && info && static_cast<uint32_t>(ref->occurrence) >= info->data_bound) {
        info->data_bound = static_cast<uint32_t>(ref->occurrence);
        info->flags &= static_cast<uint8_t>(~AF_COUNT_KNOWN);
    }
    return rc;
}

int array_count(ARRAY_INFO *info)
{
    if (!info)
        return 0;
    if (info->flags & AF_COUNT_KNOWN)
        return static_cast<int>(info->data_bound);
    // The search runs down from the highest place data can be. A bound of 0 that is not known to
    // be exact says nothing, so it starts at the last held occurrence.
    uint32_t n = info->data_bound ? info->data_bound : info->held_count;
    if (n > info->held_count)
        n = info->held_count;
    // Set before the search, so that a call back into array_count while occurrences are being
    // fetched answers at once instead of starting a second search.
    info->flags |= AF_COUNT_KNOWN;
    DATA_REF ref{};
    ref.kind = DR_OFFSCREEN;
    ref.object = array_first_elem(info);
    ref.screen = info->widget->h.owner;
    ref.length = static_cast<uint8_t>(array_data_length(info));
    const char *null_text = dataref_null_text(&ref);
    for (; n > 0; --n) {
        ref.occurrence = static_cast<int32_t>(n);
        // An occurrence that cannot be fetched counts as empty, and the search goes on below it.
        if (array_occ_fetch(&ref) >= 0 && !field_text_empty(null_text, ref.text, ref.length, info->element_flags))
            break;
    }
    dataref_release(&ref, 0);
    info->data_bound = n;
    return static_cast<int>(n);
}

int array_data_count(DATA_REF *ref) { return array_count(elem_array_info(dataref_element(ref))); }

int array_held_set(ARRAY_INFO *info, int n)
{
    ArrayState &st = array_state();
    // The scroll method and the hooks called below may lead back here; a nested call is refused
    // with -1 instead of resizing storage in the middle of a change.
    if (st.held_set_busy)
        return -1;
    st.held_set_busy = true;
    FIELD_REC *e = array_first_elem(info);
    WIDGET_REC *w = info->widget;
    if (n > info->maximum)
        n = info->maximum;
    if (n < 0)
        n = 0;
    if (static_cast<uint32_t>(n) < info->data_bound) {
        data_change_notify(DCH_LOST, static_cast<int>(info->data_bound) - n, e->field_no, n, e);
        info->flags &= static_cast<uint8_t>(~AF_COUNT_KNOWN);
    }
    // The element count wins over the other limits, so each element on screen has a stored
    // occurrence. With 4 elements and a maximum of 10, a request for 2 gives 4 and one for 15
    // gives 10.
    if (n < w->elem_count)
        n = w->elem_count;
    if (info->scroll_method) {
        DATA_REF blank{};
        array_blank_occurrence(&blank, info);
        // The first sizing, made while the array is being started, sends no notice.
        if (info->held_count != 0)
            ws_notice(WSR_OCC_COUNT, n, e);
        SCROLL_REQ r;
        scroll_req_build(&r, info, &blank);
        r.count = n;
        int got = info->scroll_method(&r, SCROLL_SET_COUNT);
        if (got >= 0)
            info->held_count = static_cast<uint32_t>(got);
        dataref_release(&blank, 0);
    }
    // The highest first row that still fills the window: 10 held and 4 elements give 7. With 2
    // held the result is -1, which needs signed 64-bit arithmetic and is raised to 1 below.
    int64_t top = static_cast<int64_t>(info->held_count) - w->elem_count + 1;
    // Cleared before the scroll, so that work it sets off may size the storage again.
    st.held_set_busy = false;
    /* The window moves back only: storage that could not grow would be asked
       for the rows again, without end. */
    if (top < info->first_shown)
        scroll_position_set(w->h.owner, e->field_no, top < 1 ? 1 : static_cast<int>(top), -1, false);
    if (info->held_count < info->data_bound) {
        info->data_bound = info->held_count;
        info->flags &= static_cast<uint8_t>(~AF_COUNT_KNOWN);
    }
    // Success means the method holds the count after limiting, not the count first asked for; a
    // request cut to the maximum still answers 0.
    return info->held_count == static_cast<uint32_t>(n) ? 0 : -1;
}

int sync_arrays_set_count(ARRAY_INFO *info, int n)
{
    uint32_t old = info->held_count;
    bool failed = false;
    ARRAY_INFO *a = info;
    do {
        if (array_held_set(a, n) < 0)
            failed = true;
        a = a->ring_next;
    } while (a != info);
    if (failed) {
        // After a partial failure the whole ring falls back to the smallest count reached: asked
        // for 10, with one array at 10 and one at 6, both are set to 6. Only held_count is
        // lowered; the methods are not called again.
        uint32_t smallest = static_cast<uint32_t>(n);
        a = info;
        do {
            if (a->held_count < smallest)
                smallest = a->held_count;
            a = a->ring_next;
        } while (a != info);
        a = info;
        do {
            a->held_count = smallest;
            a = a->ring_next;
        } while (a != info);
    }
    if (info->held_count != old)
        array_mark_scroll_redraw(array_first_elem(info));
    return failed ? -1 : 0;
}
