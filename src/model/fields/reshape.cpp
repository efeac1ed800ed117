/*
 * reshape.cpp - element length and data length of a widget: the element
 * texts reallocated with the content carried over, the shift block made or
 * dropped, and an array's information block rebuilt for the new widths.
 */
#include <cstring>

#include "arraystate.h"
#include "fsetint.h"
#include "korv/wsrequests.h"
#include "korv/model/addin.h"
#include "korv/model/containers.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/smmem.h"
#include "korv/model/datacells.h"
#include "korv/model/objects.h"
#include "korv/model/syncgroups.h"
#include "korv/model/wrap.h"
#include "korv/model/fieldacc.h"
#include "refinternal.h"

namespace {
enum { OBJ_KIND_WIDGET = 2 };
/* Add-in properties come in pairs: the platform's copy sits 26 further. */
constexpr int ADDIN_PAIR_OFFSET = 26;

// Handed to the notice by address from the caller's stack, so it is valid only until ws_notice
// returns.
struct PROPERTY_NOTICE {
    int32_t kind;
    void *object;
};

/* A new array block for the widget's element length holding the old
   block's fixed fields; ring of itself. */
EXT_BLOCK *array_block_copy(WIDGET_REC *w, const ARRAY_INFO *old)
{
    // The block ends in one byte for each character of the element, which is why a new element
    // length needs a new block.
    EXT_BLOCK *b = ext_block_new(EXT_ARRAY, EXT_HEAD + sizeof(ARRAY_INFO) + w->elem_length);
    if (!b)
        return nullptr;
    std::memset(ext_payload(b), 0, sizeof(ARRAY_INFO) + w->elem_length);
    auto *info = ext_data<ARRAY_INFO>(b);
    *info = *old;
    // The copied ring link and group would tie the new block into a ring that still holds the old
    // one; it starts alone and the callers add it to the group again.
    info->ring_next = info;
    info->sync_group = nullptr;
    return b;
}

/* Storage rebuilt for a new occurrence length: a fresh block started and
   sized to the old held count, back in the old group. */
int array_storage_rebuild(WIDGET_REC *w)
{
    // The new block is allocated before the old one is touched, so running out of memory here
    // costs nothing. Group and held count must be read before array_info_free, as they live in the
    // old block.
    ARRAY_INFO *old = widget_array(w);
    EXT_BLOCK *b = array_block_copy(w, old);
    if (!b)
        return -1;
    auto *info = ext_data<ARRAY_INFO>(b);
    // The scroll method, its handle and the counts describe storage made for the old occurrence
    // length; they are cleared so that array_scroll_init starts afresh.
    info->scroll_method = nullptr;
    info->method_handle = nullptr;
    info->held_count = info->data_bound = 0;
    info->flags &= static_cast<uint8_t>(~AF_COUNT_KNOWN);
    SYNC_REC *group = old->sync_group;
    uint32_t held = old->held_count;
    ws_notice(WSR_OCC_COUNT, w->elem_count, &w->elements[0]);
    array_info_free(old);
    ext_block_attach(w, b);
    w->array_info = b;
    if (array_scroll_init(info) != 0)
        return -1;
    if (held > 1)
        array_held_set(info, static_cast<int>(held));
    if (group)
        sync_group_add_array(group, w);
    return 0;
}

/* The information block resized for a new element length, in place in the
   extension chain. */
int array_block_resize(WIDGET_REC *w)
{
    // Here the occurrences stay: the copy carries the scroll method and its handle on, and only
    // the old block's memory is released. Compare array_storage_rebuild, which starts new storage.
    ARRAY_INFO *old = widget_array(w);
    SYNC_REC *group = old->sync_group;
    EXT_BLOCK *b = array_block_copy(w, old);
    if (!b)
        return -1;
    // Must come before the old block is freed, or the other arrays of the group would keep a ring
    // link to it.
    sync_group_remove_array(w);
    // Walking by the address of each link lets the new block take the old one's place in the chain
    // without a special case for the head.
    for (EXT_BLOCK **link = &w->h.extensions; *link; link = &(*link)->next)
        if (*link == w->array_info) {
            b->next = (*link)->next;
            sm_ffree(*link);
            *link = b;
            break;
        }
    w->array_info = b;
    if (group)
        sync_group_add_array(group, w);
    if (element_wrap(&w->elements[0]))
        ww_reposition(widget_array(w));
    array_indicators_layout(w);
    return 0;
}

/* New blank texts of n characters for every element, the content carried
   over, the data length made n. */
int texts_realloc(WIDGET_REC *w, int n)
{
    // All the new texts are allocated before the widget is touched, so a failure in this loop
    // leaves it as it was.
    int count = w->elem_count;
    auto **texts = static_cast<char **>(sm_fmalloc(sizeof(char *) * static_cast<size_t>(count)));
    if (!texts)
        return -1;
    for (int i = 0; i < count; ++i) {
        texts[i] = static_cast<char *>(sm_fmalloc(static_cast<size_t>(n) + 1));
        if (!texts[i]) {
            // If the text at index 3 fails, those at 2, 1 and 0 are freed.
            while (i-- > 0)
                sm_ffree(texts[i]);
            sm_ffree(texts);
            return -1;
        }
        std::memset(texts[i], ' ', static_cast<size_t>(n));
        texts[i][n] = 0;
    }
    // Length and content must be taken while the old texts are still in place; the restore needs
    // both.
    int old_length = widget_data_length(w);
    WIDGET_SNAPSHOT *snap = widget_snapshot_take(&w->elements[0]);
    ws_notice(WSR_WIDGET_DATA_LENGTH, old_length, w);
    for (int i = 0; i < count; ++i) {
        sm_ffree(w->elements[i].text);
        w->elements[i].text = texts[i];
    }
    sm_ffree(texts);
    // With a shift block n is only the data length and the visible length stays; without one the
    // two are the same. Callers attach or remove the block around this call accordingly.
    if (SHIFT_INFO *sh = widget_shift(w))
        sh->full_length = static_cast<uint16_t>(n);
    else
        w->elem_length = static_cast<uint8_t>(n);
    if (widget_array(w) && array_storage_rebuild(w) != 0) {
        widget_snapshot_free(snap);
        return -1;
    }
    widget_snapshot_restore(&w->elements[0], old_length, snap);
    return 0;
}

void after_length_change(WIDGET_REC *w)
{
    widget_repaint(w);
    const FieldSetCells &c = fieldset_cells();
    if (c.grid_relayout && c.is_grid_column && c.is_grid_column(w))
        c.grid_relayout(w);
    if (w->widget_type == WT_CONTAINER)
        container_reshaped(w);
}
} // namespace

bool ws_present() { return foundation_cells().ws_hook != nullptr; }

void element_steps(const WIDGET_REC *w, int *row_step, int *column_step)
{
    // With fewer than two elements there is no second element to measure from, so one row down is
    // assumed.
    if (w->elem_count < 2) {
        *row_step = 1;
        *column_step = 0;
        return;
    }
    *row_step = w->elements[1].row - w->elements[0].row;
    *column_step = w->elements[1].column - w->elements[0].column;
}

// Works from the current positions and length, so a caller that changes them marks before and
// after. The end column is inclusive: column 5 with length 10 gives 5 to 14.
void widget_rect_mark(WIDGET_REC *w)
{
    SCREEN_REC *s = w->h.owner;
    auto inval = model().cells.inval_span;
    if (!s || !inval || ws_present())
        return;
    for (int i = 0; i < w->elem_count; ++i) {
        const FIELD_REC &e = w->elements[i];
        inval(s, e.row, e.column, e.column + w->elem_length - 1);
    }
}

void widget_repaint(WIDGET_REC *w)
{
    for (int i = 0; i < w->elem_count; ++i)
        field_mark_changed(&w->elements[i]);
}

void platform_property_changed(WIDGET_REC *w, int property)
{
    if (!ws_present())
        return;
    // Both halves of the pair go before the notice, so no stale value is left to read; for the
    // width these are 14 and 40.
    addin_prop_set(&w->h.extensions, property, 0, nullptr);
    addin_prop_set(&w->h.extensions, property + ADDIN_PAIR_OFFSET, 0, nullptr);
    PROPERTY_NOTICE notice{OBJ_KIND_WIDGET, w};
    ws_notice(WSR_PROPERTY_CHANGED, property, &notice);
}

SHIFT_INFO *shift_block_attach(WIDGET_REC *w, int increment)
{
    EXT_BLOCK *b = ext_block_new(EXT_SHIFT, EXT_HEAD + sizeof(SHIFT_INFO));
    if (!b)
        return nullptr;
    std::memset(ext_payload(b), 0, sizeof(SHIFT_INFO));
    auto *sh = ext_data<SHIFT_INFO>(b);
    // The data length is taken from the present element length, so attach before changing
    // elem_length. The zeroed payload starts the shift offset at 0.
    sh->full_length = w->elem_length;
    sh->increment = static_cast<uint8_t>(increment);
    ext_block_attach(w, b);
    return sh;
}

void shift_block_remove(WIDGET_REC *w) { ext_block_detach(w, EXT_SHIFT, 1); }

// For radio buttons and check boxes n leaves out the mark: 10 becomes 14, and the limit of 255 is
// tested after the addition. A scale is passed on to data_length_set, which keeps its visible
// length.
int element_length_set(WIDGET_REC *w, int n, bool internal)
{
    if (n < 1)
        return -1;
    if (is_check_type(w))
        n += CHECK_MARK_WIDTH;
    if (n > FSET_MAX_LENGTH)
        return -1;
    if (is_scale(w))
        return data_length_set(w, n);
    if (!internal)
        platform_property_changed(w, ADDIN_WIDTH);
    if (n == w->elem_length)
        return 0;
    ws_notice(WSR_WIDGET_LENGTH, 0, w);
    widget_rect_mark(w);
    if (SHIFT_INFO *sh = widget_shift(w)) {
        // Once the element is as wide as its data there is nothing left to shift. With data length
        // 20 and n 25 the texts grow to 25 and the block goes; with n 15 only elem_length changes.
        // As the block is still attached, texts_realloc does not set elem_length, so it is set
        // here.
        if (sh->increment != 0 && n >= sh->full_length) {
            if (texts_realloc(w, n) != 0)
                return -1;
            w->elem_length = static_cast<uint8_t>(n);
            shift_block_remove(w);
        } else if (element_rtjust(&w->elements[0])) {
            /* the text stays right-aligned in the new width */
            WIDGET_SNAPSHOT *snap = widget_snapshot_take(&w->elements[0]);
            w->elem_length = static_cast<uint8_t>(n);
            widget_snapshot_restore(&w->elements[0], sh->full_length, snap);
        } else {
            w->elem_length = static_cast<uint8_t>(n);
        }
    } else if (texts_realloc(w, n) != 0) {
        return -1;
    }
    // The array's block has room for each character of the element, so it must follow the new
    // length.
    if (widget_array(w) && array_block_resize(w) != 0)
        return -1;
    after_length_change(w);
    return 0;
}

int data_length_set(WIDGET_REC *w, int n)
{
    bool scale = is_scale(w);
    // Data may not be shorter than the visible element, except in a scale.
    if (n < 1 || n > FSET_MAX_LENGTH || (!scale && n < w->elem_length))
        return -1;
    SHIFT_INFO *sh = widget_shift(w);
    if (n == widget_data_length(w)) {
        if (!scale && sh && sh->full_length == w->elem_length)
            shift_block_remove(w);
        return 0;
    }
    bool attached = false;
    // The block must exist before texts_realloc, which would otherwise store n as the visible
    // length.
    if (n != w->elem_length && !sh) {
        if (!shift_block_attach(w, scale ? 0 : 1))
            return -1;
        attached = true;
    }
    if (texts_realloc(w, n) != 0) {
        // Only a block made by this call is taken back; one the widget already had stays.
        if (attached)
            shift_block_remove(w);
        return -1;
    }
    // Data and element are equally long again, so the block is dropped; a scale keeps its own.
    if (n == w->elem_length && !scale)
        shift_block_remove(w);
    return 0;
}
