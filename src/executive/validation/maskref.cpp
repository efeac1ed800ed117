/*
 * maskref.cpp - edit masks applied to the texts of fields through their data
 * references and elements.
 *
 * A reference's text is its length of blank-padded characters; the mask
 * functions want terminated texts, so each works on a bounded copy.
 */
#include "maskref.h"

#include <cstring>
#include <string>
#include <vector>

#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/foundation/fcells.h"
#include "korv/model/objects.h"

namespace {
// Looks up a widget's stored mask and runs the mask functions on the text behind a data reference.
// Strip and merge rewrite that text in place, while check and filled only read it. The offset
// helpers pack an element's mask, length and justification into a MASK_VIEW and pass it to the
// overloads that take a view. When a mask is replaced, editmask_reexpress saves the data of the
// occurrences, changes the edit and then writes the data back through new references.
enum { KIND_BITS = 0x0F };

bool rtjust(const uint8_t *flags) { return flags[2] & FB2_RTJUST; }

// The character edit is taken from the reference's own flags, not from the element's; the element
// only leads to the widget.
const char *ref_mask(DATA_REF *ref)
{
    FIELD_REC *e = dataref_element(ref);
    return e ? field_mask(e->widget, ref->field_flags) : nullptr;
}

/* The reference's text as a terminated copy of its length. */
void text_copy(const DATA_REF *ref, char *out)
{
    // A reference without text reads as all blanks, so check and filled treat it as an empty
    // field. The buffer needs length + 1 bytes; the callers' 256 bytes serve lengths up to 255.
    int n = ref->length;
    if (ref->text)
        std::memcpy(out, ref->text, static_cast<size_t>(n));
    else
        std::memset(out, ' ', static_cast<size_t>(n));
    out[n] = '\0';
}

int view_length(WIDGET_REC *w)
{
    int n = widget_data_length(w);
    return n > 255 ? 255 : n;
}

void field_change_notice(FIELD_REC *e)
{
    if (auto hook = foundation_cells().ws_hook) {
        WS_ELEM_VALUE change{e, -1, -1}; /* the whole element */
        hook(WSR_FIELD_TEXT, 0, &change);
    }
}
} // namespace

const char *field_mask(WIDGET_REC *widget, const uint8_t *flags)
{
    // Only the low four bits of the first flag byte hold the character edit, so the others are
    // masked off before comparing.
    if (!widget || !flags || (flags[0] & KIND_BITS) != EDMASK)
        return nullptr;
    edit_item *item = edit_find(obj_ext_chain(widget), EDITMASK);
    // item[0] counts the whole item with its two leading bytes, so 3 is the least that leaves a
    // text byte. An item of 6 has 4 text bytes: a mask of up to 3 characters and its terminator.
    if (!item || item[0] < 3)
        return nullptr;
    /* A mask without its terminator within the item is no mask. */
    const char *text = reinterpret_cast<const char *>(item + 2);
    return std::memchr(text, 0, item[0] - 2u) ? text : nullptr;
}

// A null element gives a view without mask and with length 0, which lets the offset helpers below
// pass their argument on untested.
MASK_VIEW editmask_view(FIELD_REC *element)
{
    if (!element)
        return MASK_VIEW{nullptr, 0, false};
    WIDGET_REC *w = element->widget;
    return MASK_VIEW{field_mask(w, element->flags), view_length(w), rtjust(element->flags)};
}

void editmask_strip(DATA_REF *ref)
{
    const char *mask = ref ? ref_mask(ref) : nullptr;
    if (!mask || !ref->text)
        return;
    char in[256], out[256];
    text_copy(ref, in);
    editmask_strip_into(mask, in, out, ref->length, rtjust(ref->field_flags));
    // Only the length is copied back, without the terminator, as the reference's text is
    // blank-padded and need not have room for one.
    std::memcpy(ref->text, out, ref->length);
}

void editmask_merge(DATA_REF *ref)
{
    const char *mask = ref ? ref_mask(ref) : nullptr;
    if (!mask || !ref->text)
        return;
    char in[256], out[256];
    text_copy(ref, in);
    editmask_merge_into(mask, in, out, ref->length, rtjust(ref->field_flags));
    std::memcpy(ref->text, out, ref->length);
    FIELD_REC *e = dataref_element(ref);
    int kind = dataref_base_kind(ref);
    // A reference to an element may work on a text of its own; the merged text is then copied to
    // the element as well. Private references leave the element alone. e is not null here, since
    // the mask was found through it.
    if (!(ref->kind & DR_PRIVATE) && (kind == DR_ELEMENT || kind == DR_SHOWN) && e->text != ref->text)
        std::memcpy(e->text, out, ref->length);
}

int editmask_check(DATA_REF *ref)
{
    const char *mask = ref ? ref_mask(ref) : nullptr;
    if (!mask)
        return 0;
    char data[256];
    text_copy(ref, data);
    return editmask_check_data(mask, data, ref->length, rtjust(ref->field_flags));
}

int editmask_filled(DATA_REF *ref)
{
    if (!ref)
        return 0;
    char data[256];
    text_copy(ref, data);
    // A missing mask is passed on as null rather than answered here, because filled then has to
    // look at every character.
    return editmask_filled_data(ref_mask(ref), data, ref->length, rtjust(ref->field_flags));
}

int editmask_literal_count(FIELD_REC *element, int n) { return editmask_literal_count(editmask_view(element), n); }

int editmask_data_offset(FIELD_REC *element, int display_offset)
{
    return editmask_data_offset(editmask_view(element), display_offset);
}

int editmask_data_offset_at(FIELD_REC *element, int display_offset)
{
    return editmask_data_offset_at(editmask_view(element), display_offset);
}

int editmask_display_offset(FIELD_REC *element, int data_offset)
{
    return editmask_display_offset(editmask_view(element), data_offset);
}

int field_position_is_data(FIELD_REC *element, int position)
{
    if (!element)
        return -1;
    MASK_VIEW view = editmask_view(element);
    // A position outside the data, or an element without text, is judged as if it held a blank.
    int ch = ' ';
    if (element->text && position >= 0 && position < view.length)
        ch = static_cast<unsigned char>(element->text[position]);
    return field_position_is_data(view, element->flags[0] & KIND_BITS, ch, position);
}

int editmask_reexpress(WIDGET_REC *widget, const char *stored)
{
    if (!widget)
        return -1;
    struct Kept {
        int occurrence;
        std::string data;
    };
    std::vector<Kept> kept;
    try {
        // Occurrences count from 1 until no reference can be made. All are read before the edit is
        // replaced, because afterwards the widget's edit list would supply the new mask for the
        // old data.
        for (int occurrence = 1;; ++occurrence) {
            DATA_REF ref{};
            dataref_init(&ref);
            if (!dataref_of_widget(&ref, widget, occurrence, DR_READ))
                break;
            if (!(ref.ref_flags & RF_NO_DATA) && ref.text)
                kept.push_back({occurrence, std::string(ref.text, ref.length)});
            dataref_release(&ref, 0);
        }
    } catch (const std::bad_alloc &) {
        // The edit has not been touched yet, so the widget keeps its old mask.
        return -1;
    }
    EXT_BLOCK **chain = obj_ext_chain(widget);
    // A null and an empty stored mask both count as no mask.
    int put = stored && *stored ? edit_put_text(chain, EDITMASK, stored)
                                : edit_put_item(chain, EDITMASK, -1, 0, nullptr, 0);
    if (put < 0)
        return -1;
    /* Without a mask the data goes into the elements as it is. */
    for (const Kept &k : kept) {
        DATA_REF ref{};
        dataref_init(&ref);
        if (!dataref_of_widget(&ref, widget, k.occurrence, DR_WRITE))
            continue;
        // Data goes back only into a reference of the length it was read with: 9 saved characters
        // need a length of 9. Otherwise the occurrence is passed over.
        if (ref.text && ref.length == static_cast<int>(k.data.size())) {
            std::memcpy(ref.text, k.data.data(), k.data.size());
            int kind = dataref_base_kind(&ref);
            if (kind == DR_ELEMENT || kind == DR_SHOWN)
                field_change_notice(dataref_element(&ref));
            dataref_commit(&ref, 0);
        }
        dataref_release(&ref, 0);
    }
    return 0;
}
