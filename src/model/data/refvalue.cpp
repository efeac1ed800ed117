/*
 * refvalue.cpp - the value of a data reference: filled from the element
 * that shows it, from scrolling storage for an occurrence no element shows,
 * from a property, or through a local-data-block twin; moved to another
 * occurrence; copied out trimmed; and written back.
 */
#include <cstring>

#include "korv/model/colon.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/invariant.h"
#include "korv/model/dataref.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "refinternal.h"
#include "korv/foundation/smmem.h"
#include "korv/model/ldb.h"

// Fills a data reference with the text, length, flags and attribute of one occurrence, and writes
// edits back. A filled reference either points at the live buffer of an element or variable or
// holds an allocated copy, and RF_OWNS_TEXT records which, so that moving the reference frees only
// what it owns. Element references may first be offered to the local-data-block functions and fall
// back to the element itself. After an edit, dataref_commit carries flags and text back to the
// element and, for arrays, on to array storage.
int widget_ref_length(WIDGET_REC *w)
{
    int n = widget_data_length(w);
    if (w->widget_type == 6 || w->widget_type == 7)
        n = n > 4 ? n - 4 : 0;
    return n > 255 ? 255 : n;
}

static bool edit_mask_kind(const uint8_t *flags) { return (flags[0] & FB0_KIND) == N_EDMASK; }

/* A private blank-filled buffer of the reference's length, owned by it. */
static char *own_buffer(DATA_REF *ref)
{
    auto *buffer = static_cast<char *>(sm_fmalloc(static_cast<size_t>(ref->length) + 1));
    if (!buffer)
        return nullptr;
    std::memset(buffer, ' ', ref->length);
    buffer[ref->length] = 0;
    ref->text = buffer;
    ref->ref_flags |= RF_OWNS_TEXT;
    return buffer;
}

// Does nothing unless the character kind is an edit mask and a strip callback is installed.
static void strip_mask(DATA_REF *ref)
{
    if (!edit_mask_kind(ref->field_flags) || !data_cells().editmask_strip)
        return;
    if (!(ref->ref_flags & RF_OWNS_TEXT)) {
        /* The element's own buffer keeps its literals. */
        const char *shown = ref->text;
        // own_buffer replaces ref->text, which is why the shown text was remembered first.
        if (!own_buffer(ref))
            return;
        std::memcpy(ref->text, shown, ref->length);
    }
    data_cells().editmask_strip(ref);
}

// Occurrence 0 stands for the one the given element shows. Null is returned for an occurrence out
// of range, a failed allocation or a failed fetch.
DATA_REF *dataref_fill_element(DATA_REF *ref, FIELD_REC *e, int occurrence, int mode)
{
    WIDGET_REC *w = e->widget;
    ref->length = static_cast<uint8_t>(widget_ref_length(w));
    ref->screen = w->h.owner;
    int kind = DR_ELEMENT;
    bool shown = true;
    if (!w->array_info) {
        // Without array information an occurrence is simply the element's position: the element at
        // index 2 is occurrence 3.
        int position = static_cast<int>(e - w->elements) + 1;
        if (occurrence && occurrence != position) {
            if (occurrence < 1 || occurrence > w->elem_count)
                return nullptr;
            e = &w->elements[occurrence - 1];
        }
        if (!occurrence)
            occurrence = position;
    } else {
        if (occurrence) {
            if (occurrence < 1 || occurrence > widget_max_occurrences(w))
                return nullptr;
            // When the index falls outside the elements, no element shows this occurrence; e then
            // stays the element passed in and merely identifies the widget.
            int k = occurrence_to_elem_index(w, occurrence);
            shown = k >= 0 && k < w->elem_count;
            if (shown)
                e = &w->elements[k];
        } else {
            occurrence = elem_occurrence(e);
        }
        kind = shown && mode != DR_OFFSCREEN_MODE ? DR_SHOWN : DR_OFFSCREEN;
    }
    ref->occurrence = occurrence;
    ref->object = e;
    // These cases cannot use an element's buffer directly, so the value is fetched from the array
    // into a private one.
    if (w->array_info && (!shown || mode == DR_OFFSCREEN_MODE || element_wrap(e))) {
        // A wrapped array keeps its flags in the first element, and dataref_commit writes them
        // back there.
        FIELD_REC *flags_from = element_wrap(e) ? &w->elements[0] : e;
        std::memcpy(ref->field_flags, flags_from->flags, 4);
        ref->attr_override = flags_from->attr_override;
        ref->ref_flags &= ~RF_NO_DATA;
        // A position-only request allocates and fetches no text.
        if (mode != DR_POSITION) {
            if (!own_buffer(ref))
                return nullptr;
            int got = widget_occ_fetch(w, occurrence, ref->text, ref->field_flags, &ref->attr_override);
            if (got < 0)
                return nullptr;
            if (got == OCC_NO_DATA)
                ref->ref_flags |= RF_NO_DATA;
            strip_mask(ref);
        }
    } else {
        std::memcpy(ref->field_flags, e->flags, 4);
        ref->attr_override = e->attr_override;
        ref->text = e->text;
        // Has to be cleared before strip_mask, which would otherwise take the element's live
        // buffer for a private copy and strip it in place.
        ref->ref_flags &= ~RF_OWNS_TEXT;
        if (mode != DR_POSITION)
            strip_mask(ref);
    }
    ref->kind = static_cast<uint8_t>(kind | ((ref->screen && (ref->screen->flags & SF_LDB)) ? DR_LDB : 0));
    return ref;
}

// Holds only while neither suspend setting is on, and only for a screen that takes part in block
// transfer without being a block's screen itself.
static bool shadowing_applies(FIELD_REC *e)
{
    DataState &st = data_state();
    SCREEN_REC *s = e->widget->h.owner;
    return !st.shadow_suspend && !st.shadow_suspend_cursor && s &&
           (s->flags & SF_LDB_TRANSFER) && !(s->flags & SF_LDB);
}

DATA_REF *dataref_of_element_shadowed(DATA_REF *ref, FIELD_REC *element, int occurrence, int mode)
{
    if (shadowing_applies(element))
        if (DATA_REF *r = ldb_shadow_fill(ref, element, occurrence, mode))
            return r;
    return dataref_fill_element(ref, element, occurrence, mode);
}

// Goes by the flag already in the reference, not by the current suspend settings, so a reference
// keeps its twin when it is moved to another occurrence.
DATA_REF *dataref_fill_flagged(DATA_REF *ref, FIELD_REC *element, int occurrence, int mode)
{
    if (ref->ref_flags & RF_SHADOWED)
        if (DATA_REF *r = ldb_shadow_fill(ref, element, occurrence, mode))
            return r;
    return dataref_fill_element(ref, element, occurrence, mode);
}

// Asks for occurrence 1 explicitly, so a scrolled array yields its first occurrence and not the
// one its first element currently shows.
DATA_REF *dataref_of_object_first(DATA_REF *ref, WIDGET_REC *widget, int mode)
{
    if (!widget || widget->elem_count == 0)
        return nullptr;
    return dataref_fill_flagged(ref, &widget->elements[0], 1, mode);
}

int dataref_prop_occurrence(DATA_REF *ref, int occurrence, int mode)
{
    DataCells &c = data_cells();
    // For a property reference the object pointer holds the property number itself, not an
    // address.
    int prop = static_cast<int>(reinterpret_cast<intptr_t>(ref->object));
    // Occurrences above 1 need a known item limit; 0 and 1 pass without a check.
    if (occurrence > 1 && (!c.prop_max_items || occurrence > c.prop_max_items(ref->object_id, prop)))
        return -7;
    if (occurrence)
        ref->ref_flags |= RF_ITEM_GIVEN;
    ref->occurrence = occurrence ? occurrence : 1;
    ref->text = nullptr;
    ref->length = 255;
    ref->ref_flags |= RF_OWNS_TEXT;
    if (!c.prop_fetch_str)
        return -1;
    int space = ((ref->ref_flags & RF_ELEMENT_FORM) ? 65 : 1) | (mode == DR_WRITE ? 1024 : 0);
    const char *value = c.prop_fetch_str(space, ref->object_id, ref->item, prop, ref->occurrence);
    if (!value) {
        int error = c.prop_last_error ? c.prop_last_error() : 0;
        // Error -7 is not treated as a failure: a write continues with an empty value, while other
        // modes succeed with a null text, and a read is also marked as having no data.
        if (error && error != -7)
            return error;
        if (error == -7 && mode != DR_WRITE) {
            ref->ref_flags &= ~RF_OWNS_TEXT;
            if (mode == DR_READ)
                ref->ref_flags |= RF_NO_DATA;
            return 0;
        }
        value = "";
    }
    auto *buffer = static_cast<char *>(fmalloc_zeroed(256));
    if (!buffer) {
        ref->ref_flags &= ~RF_OWNS_TEXT;
        return SM_MALLOC;
    }
    // Copies at most 255 bytes into the 256 zeroed ones, so longer values are cut and the last
    // byte remains the terminator.
    std::strncpy(buffer, value, 255);
    ref->text = buffer;
    return 0;
}

// Moves the reference by dropping its old text and filling it again according to its kind. A
// private reference keeps its own buffer throughout and receives a copy of the new value.
DATA_REF *dataref_set_occurrence(DATA_REF *ref, int occurrence, int mode)
{
    if (occurrence < 1)
        return nullptr;
    int kind = dataref_base_kind(ref);
    // A constant has a single occurrence and cannot be written.
    if (kind == DR_CONSTANT)
        return occurrence == 1 && mode != DR_WRITE ? ref : nullptr;
    bool is_private = ref->kind & DR_PRIVATE;
    char *kept = is_private ? ref->text : nullptr;
    if ((ref->ref_flags & RF_OWNS_TEXT) && !is_private)
        sm_ffree(ref->text);
    // Cleared before the refill so that the freed or set-aside buffer is not taken for the new
    // text.
    ref->ref_flags &= ~RF_OWNS_TEXT;
    ref->text = nullptr;
    ref->occurrence = occurrence;
    DATA_REF *r = nullptr;
    if (kind <= DR_OFFSCREEN) {
        r = dataref_fill_flagged(ref, static_cast<FIELD_REC *>(ref->object), occurrence, mode);
    } else if (kind == DR_GROUP) {
        auto value = data_cells().group_ref_value;
        r = mode == DR_POSITION ? ref : value ? value(ref, occurrence) : nullptr;
    } else if (kind == DR_VARIABLE) {
        auto *d = static_cast<VAR_DESC *>(ref->object);
        if (occurrence <= d->count) {
            ref->text = d->data + static_cast<size_t>(d->elem_length) * (occurrence - 1);
            r = ref;
        }
    } else if (kind == DR_PROPERTY) {
        r = dataref_prop_occurrence(ref, occurrence, mode) == 0 ? ref : nullptr;
    }
    if (is_private) {
        if (r && r->text)
            std::memcpy(kept, r->text, ref->length);
        // The refill may have allocated its own buffer, which is no longer needed once its
        // contents are copied.
        if (r && (r->ref_flags & RF_OWNS_TEXT) && r->text != kept)
            sm_ffree(r->text);
        // Put back even when the move failed, so the reference still owns its buffer.
        ref->text = kept;
        ref->kind |= DR_PRIVATE;
        ref->ref_flags |= RF_OWNS_TEXT;
    }
    return r;
}

// Returns the trimmed length; a null out only measures, otherwise out needs room for that length
// plus a terminator. The text ends at length or at an earlier null byte. With "  ab " and length
// 5, trimming both ends gives 2, trimming only the trailing blanks gives 4.
int text_trim_copy(char *out, const char *text, int length, int trim_leading, int trim_trailing)
{
    int n = 0;
    while (n < length && text[n])
        ++n;
    int from = 0;
    if (trim_leading)
        while (from < n && text[from] == ' ')
            ++from;
    if (trim_trailing)
        while (n > from && text[n - 1] == ' ')
            --n;
    if (out) {
        std::memcpy(out, text + from, static_cast<size_t>(n - from));
        out[n - from] = 0;
    }
    return n - from;
}

int dataref_copy_text(char *out, const DATA_REF *ref)
{
    if (!ref)
        return -1;
    if (!ref->text) {
        if (out)
            *out = 0;
        return 0;
    }
    bool leading = false, trailing = true;
    // Padding sits on both sides of centred text and before right-justified text, so the blanks to
    // drop depend on the element; everything else loses trailing blanks only.
    if (FIELD_REC *e = dataref_element(ref)) {
        if (widget_centred(e->widget)) {
            leading = true;
        } else if (ref->field_flags[2] & FB2_RTJUST) {
            leading = true;
            trailing = false;
        }
    }
    return text_trim_copy(out, ref->text, ref->length, leading, trailing);
}

int field_copy_text(char *out, FIELD_REC *element)
{
    if (!element)
        return -1;
    DATA_REF ref{};
    if (!dataref_fill_element(&ref, element, 0, DR_READ))
        return -1;
    int n = dataref_copy_text(out, &ref);
    // Needed even for a local reference, because the fill may have allocated a private text.
    dataref_release(&ref, 0);
    return n;
}

int dataref_commit(DATA_REF *ref, int changed)
{
    // A commit accepted by the local data block ends here and leaves the element untouched.
    if ((ref->ref_flags & RF_SHADOWED) && ldb_shadow_commit(ref))
        return 0;
    FIELD_REC *e = dataref_element(ref);
    if (!e)
        return 0;
    WIDGET_REC *w = e->widget;
    int kind = dataref_base_kind(ref);
    // Runs before the copy below, so the element receives the merged text.
    if (edit_mask_kind(ref->field_flags) && data_cells().editmask_merge)
        data_cells().editmask_merge(ref);
    bool wrap = element_wrap(e);
    if (wrap && w->array_info) {
        std::memcpy(w->elements[0].flags, ref->field_flags, 4);
    } else if (kind == DR_ELEMENT || kind == DR_SHOWN) {
        /* the value fits the element it is committed to */
        KORV_ASSERT(ref->text && ref->length >= 0 && ref->length <= widget_data_length(w));
        // The reference may still point at the element's own buffer, and memcpy must not be given
        // overlapping memory.
        if (ref->text != e->text)
            std::memcpy(e->text, ref->text, ref->length);
        std::memcpy(e->flags, ref->field_flags, 4);
    }
    // An unchanged wrapped array skips the storage step; other arrays go through it even when
    // unchanged.
    if ((kind == DR_SHOWN || kind == DR_OFFSCREEN) && !(changed == 0 && wrap)) {
        // The hook is told of the change before the value reaches array storage.
        if (changed)
            if (auto hook = data_cells().data_change)
                hook(DCH_STORE, ref->length, e->field_no, ref->occurrence, e);
        return array_ref_commit(ref) < 0 ? -1 : 0;
    }
    return 0;
}
