/*
 * fieldstore.cpp - the one path by which field data changes: text laid out
 * (left, right-justified or centred), compared with the current value, the
 * change mark set and the window system and data-change hook told only on a
 * real change; clearing from a position with date and null defaults.
 */
#include <cctype>
#include <cstdio>
#include <cstring>

#include "korv/model/cursor.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/shorttext.h"
#include "korv/model/fieldacc.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "refinternal.h"
#include "korv/foundation/smmem.h"

namespace {
// Carries a text into a field and reports the change. dataref_store calls dataref_store_one for
// each match; that refuses read-only screens, gives the reference a text if it has none, and sends
// an empty text to dataref_clear_from and any other to dataref_store_text. Both lay the result out
// in a caller's buffer, which needs the field's length plus one byte, and hand it to
// dataref_commit_value, which compares it with the old value, runs the hooks and copies it in.
// Clearing turns back to dataref_store_text when a date or null text is due.
bool screen_read_only(const SCREEN_REC *s) { return s && (s->flags & SF_LDB) && (s->flags & SF_LDB_READ_ONLY); }

bool ref_read_only(const DATA_REF *ref) { return screen_read_only(dataref_screen(ref)); }

// The limit of 128 keeps the locale from adding punctuation of its own.
bool kept_punct(unsigned char c) { return c != ' ' && c < 128 && std::ispunct(c); }

// In fields of these kinds punctuation is treated as part of the layout and survives clearing.
bool field_alnum_kind(const uint8_t *flags)
{
    int k = flags[0] & FB0_KIND;
    return k == N_DIGIT || k == N_ALPHA || k == N_ALPHNUM;
}

void ws_field_change(FIELD_REC *e)
{
    if (auto hook = foundation_cells().ws_hook) {
        WS_ELEM_VALUE change{e, -1, -1}; /* the whole element */
        hook(WSR_FIELD_TEXT, 0, &change);
    }
}
} // namespace

int dataref_store(DATA_REF *ref, const char *text)
{
    if (!ref)
        return -1;
    int answer = dataref_store_one(ref, text);
    if (ref->ref_flags & RF_MULTI) {
        int mode = DR_WRITE;
        // Each answer is 0 or -1, so joining them with OR gives -1 if any store failed, while the
        // remaining matches are still written.
        while (dataref_next_match(ref, mode))
            answer |= dataref_store_one(ref, text);
    }
    return answer;
}

namespace {
/* A field reference without a text of its own gets a blank one to store into. */
bool ensure_text(DATA_REF *ref)
{
    if (!dataref_is_field(ref) || ref->text)
        return true;
    auto *buffer = static_cast<char *>(sm_fmalloc(static_cast<size_t>(ref->length) + 1));
    if (!buffer)
        return false;
    std::memset(buffer, ' ', ref->length);
    buffer[ref->length] = 0;
    ref->text = buffer;
    // Marks the buffer as allocated here for the reference, not borrowed from the field.
    ref->ref_flags |= RF_OWNS_TEXT;
    return true;
}
} // namespace

int dataref_store_one(DATA_REF *ref, const char *text)
{
    if (ref_read_only(ref))
        return -1;
    char work[256];
    // For anything but a field, an empty text is stored like any other and does not clear.
    bool clearing = dataref_is_field(ref) && (!text || !*text);
    // This has to come before ensure_text, which would otherwise allocate a text just to blank it.
    if (clearing && (ref->ref_flags & RF_NO_DATA))
        return 0;
    if (!ensure_text(ref))
        return -1;
    int answer = clearing ? dataref_clear_from(ref, 0, work, 0) : dataref_store_text(ref, text ? text : "", 0, work);
    // The helpers may answer 0, 1 or 2 on success; they are folded to 0 because dataref_store
    // joins the answers bit by bit.
    return answer < 0 ? -1 : 0;
}

// Answers the number of bytes stored, or -1. A text that fills the variable gets no closing zero:
// "HELLO" in a length of 5 ends at the last byte.
int dataref_variable_store(char *data, int length, const char *text, int n)
{
    /* A variable's reference has no screen of its own: the current one's. */
    if (screen_read_only(model().current_screen) || !data)
        return -1;
    if (n > length)
        n = length;
    n = static_cast<int>(short_length(text, static_cast<size_t>(n)));
    /* The text may be part of the same variable (a substring of itself). */
    short_move(data, text, static_cast<size_t>(n));
    if (n < length)
        data[n] = 0;
    return n;
}

// Constants are refused, properties go to their own store function and variables are written
// directly. Only groups and fields pass through work and the commit.
int dataref_store_text(DATA_REF *ref, const char *text, int validated, char *work)
{
    int kind = dataref_base_kind(ref);
    if (kind == DR_CONSTANT)
        return -1;
    if (kind == DR_PROPERTY) {
        auto store = data_cells().prop_store_str;
        if (!store)
            return -1;
        int space = (ref->ref_flags & RF_ELEMENT_FORM) ? 65 : 1;
        // For a property reference the object member carries the property number itself, not an
        // address.
        int prop = static_cast<int>(reinterpret_cast<intptr_t>(ref->object));
        return store(space, ref->object_id, ref->item, prop,
                     (ref->ref_flags & RF_ITEM_GIVEN) ? ref->occurrence : 0, text);
    }
    int length = ref->length;
    // The scan stops at the field's length, so a longer text is cut.
    int n = static_cast<int>(strnlen(text, static_cast<size_t>(length)));
    if (kind == DR_VARIABLE) {
        if (!ref->text)
            return -1;
        std::memcpy(ref->text, text, static_cast<size_t>(n));
        if (n < length)
            ref->text[n] = 0;
        return 1;
    }
    if (kind == DR_GROUP) {
        std::memcpy(work, text, static_cast<size_t>(n));
        work[n] = 0;
        return dataref_commit_value(ref, validated, work);
    }
    FIELD_REC *e = dataref_element(ref);
    // A text that fills the field is taken as it stands, so its own blanks are not shifted by
    // centring or justification.
    if (n == length) {
        std::memcpy(work, text, static_cast<size_t>(n));
    } else if (widget_centred(e->widget)) {
        int from = 0, to = n;
        while (from < to && text[from] == ' ')
            ++from;
        while (to > from && text[to - 1] == ' ')
            --to;
        // Blanks at both ends are dropped before centring. "AB" in a field of 7 leaves 5 free, 2
        // on the left and 3 on the right.
        int free_room = length - (to - from);
        int left = free_room / 2;
        std::memset(work, ' ', static_cast<size_t>(length));
        std::memcpy(work + left, text + from, static_cast<size_t>(to - from));
    } else if (ref->field_flags[2] & FB2_RTJUST) {
        std::memset(work, ' ', static_cast<size_t>(length));
        // Only the start moves: "42" in a field of 5 begins at offset 3.
        std::memcpy(work + length - n, text, static_cast<size_t>(n));
    } else {
        std::memset(work, ' ', static_cast<size_t>(length));
        std::memcpy(work, text, static_cast<size_t>(n));
    }
    work[length] = 0;
    return dataref_commit_value(ref, validated, work);
}

// For a field the answer is 1 when the value was written, 0 when it was already there and -1 on
// failure.
int dataref_commit_value(DATA_REF *ref, int validated, char *work)
{
    // A private reference takes the text alone: no comparison, marks, hooks or commit.
    if (ref->kind & DR_PRIVATE) {
        if (ref->text)
            std::memcpy(ref->text, work, ref->length);
        return 0;
    }
    // Kind and flags are put back at the end, so a store or commit that alters them does not
    // affect the caller's next use of the reference.
    uint8_t kind_before = ref->kind;
    uint16_t flags_before = ref->ref_flags;
    bool quiet = (ref->kind & DR_LDB) || (ref->ref_flags & RF_SHADOWED);
    int kind = dataref_base_kind(ref);
    int answer;
    if (kind == DR_GROUP) {
        auto store = data_cells().group_ref_store;
        answer = store ? store(ref, work) : -1;
    } else {
        FIELD_REC *e = dataref_element(ref);
        SCREEN_REC *s = e->widget->h.owner;
        bool same = ref->text && std::memcmp(ref->text, work, ref->length) == 0;
        if (!same) {
            // The hook runs before the copy, so it still finds the old value in the field.
            if (auto hook = data_cells().data_change)
                hook(DCH_STORE, ref->length, e->field_no, ref->occurrence, e);
            if (!(s->flags & SF_NO_MDT)) {
                ref->field_flags[0] |= FB0_MDT;
                if (validated)
                    ref->field_flags[0] |= FB0_VALIDED;
                else
                    ref->field_flags[0] &= ~FB0_VALIDED;
            }
        }
        bool repaint = false;
        // Bit 8 from the display hook sends even an equal value down the full path, so that it is
        // shown again.
        if (same && !quiet && data_cells().field_display)
            repaint = data_cells().field_display(e) & 8;
        if (same && !repaint) {
            // An unchanged value is still committed, with 0 in place of the 1 used after a copy.
            answer = dataref_commit(ref, 0) < 0 ? -1 : 0;
        } else if (quiet) {
            std::memcpy(ref->text, work, ref->length);
            answer = dataref_commit(ref, 1) < 0 ? -1 : 1;
        } else {
            // The order matters: the window system is told before the text is replaced, and the
            // element is marked changed only after the commit.
            if (kind == DR_ELEMENT || kind == DR_SHOWN)
                ws_field_change(e);
            std::memcpy(ref->text, work, ref->length);
            answer = dataref_commit(ref, 1) < 0 ? -1 : 1;
            if (kind == DR_ELEMENT || kind == DR_SHOWN)
                field_mark_changed(e);
            e->widget->widget_flags |= 256;
            s->flags |= SF_FIELDS_CHANGED;
        }
    }
    ref->kind = kind_before;
    ref->ref_flags = flags_before;
    return answer;
}

// Builds the text that null_text_match accepts. In a field of 4, "y-" gives "----" and "n--" gives
// "--  ". The buffer needs one byte more than the field's length.
int null_text_fill(DATA_REF *ref, char *buffer, const char *null_text)
{
    int length = ref->length;
    char flag = null_text[0];
    const char *pattern = null_text[0] ? null_text + 1 : null_text;
    int plen = static_cast<int>(std::strlen(pattern));
    std::memset(buffer, ' ', static_cast<size_t>(length));
    if (plen > 0) {
        for (int i = 0; i < length; ++i) {
            if (i >= plen && flag != 'y')
                break;
            buffer[i] = pattern[i % plen];
        }
    }
    buffer[length] = 0;
    return length;
}

// Mode 0 may put in a date or the null text, -1 only prepares the result in buffer without storing
// it, and other modes blank the rest of the field. A date stored this way answers 2.
int dataref_clear_from(DATA_REF *ref, int position, char *buffer, int mode)
{
    FIELD_REC *e = dataref_element(ref);
    if (!e || !ref->text)
        return -1;
    if (mode != -1)
        ws_field_change(e);
    int length = ref->length;
    // A right-justified field has no meaningful tail, so it is cleared as a whole.
    if (ref->field_flags[2] & FB2_RTJUST)
        position = 0;
    if (position > length)
        position = length;
    bool keep_punct = field_alnum_kind(ref->field_flags);
    if (mode == 0) {
        const char *null_text = dataref_null_text(ref);
        unsigned char *date = dataref_edit_find(ref, SDATETIME);
        bool blank_before = true;
        // Defaults apply only if nothing but blanks or kept punctuation stands before the
        // position, so that they do not overwrite typed data.
        for (int i = 0; i < position; ++i) {
            unsigned char c = static_cast<unsigned char>(ref->text[i]);
            if (c != ' ' && !(keep_punct && kept_punct(c)))
                blank_before = false;
        }
        if (blank_before && date && data_cells().sdtime) {
            const char *now = data_cells().sdtime(reinterpret_cast<const char *>(date + 2));
            char work[256];
            // The 1 marks the date as already validated; the format text follows the item's two
            // header bytes.
            return dataref_store_text(ref, now ? now : "", 1, work) < 0 ? -1 : 2;
        }
        // Only the first occurrence of a wrapped element takes the null text, in line with
        // dataref_is_null.
        if (blank_before && null_text && (!element_wrap(e) || ref->occurrence == 1)) {
            null_text_fill(ref, buffer, null_text);
            // A second buffer is needed because dataref_store_text copies from buffer into its
            // work area, and the two must not overlap.
            char work[256];
            return dataref_store_text(ref, buffer, 0, work);
        }
    }
    std::memcpy(buffer, ref->text, static_cast<size_t>(length));
    for (int i = position; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(buffer[i]);
        // Clearing "12/34" from 0 in a digit field leaves "  /  ".
        if (!(keep_punct && kept_punct(c)))
            buffer[i] = ' ';
    }
    buffer[length] = 0;
    if (mode == -1)
        return 0;
    int answer = dataref_commit_value(ref, 0, buffer);
    int kind = dataref_base_kind(ref);
    SCREEN_REC *s = e->widget->h.owner;
    // The cursor goes home only when the whole field was cleared and it stands in this very
    // occurrence.
    if (position == 0 && (kind == DR_ELEMENT || kind == DR_SHOWN) && s && s->cur_field &&
        s->cur_field->widget == e->widget && elem_occurrence(s->cur_field) == ref->occurrence)
        widget_cursor_home(e->widget);
    return answer;
}

// Answers -1 without a current field. If no position function is installed, the clearing starts at
// 0.
int curfield_clear_from(int mode)
{
    DATA_REF ref{};
    int number = current_field_number();
    if (!number || !dataref_resolve(&ref, nullptr, number, 0, 0, DR_WRITE))
        return -1;
    auto position = data_cells().cursor_data_position;
    char buffer[256];
    int answer = dataref_clear_from(&ref, position ? position() : 0, buffer, mode);
    dataref_release(&ref, 0);
    return answer;
}

// The buffer must hold 16 bytes. The result may begin inside it, so callers use the answer, not
// the buffer.
char *int_to_text(int32_t value, char *buffer)
{
    if (value == 0) {
        std::strcpy(buffer, "0");
        return buffer;
    }
    // The smallest value has no positive counterpart in 32 bits, so it cannot go through the
    // negation below.
    if (value == INT32_MIN) {
        std::snprintf(buffer, 16, "%d", value);
        return buffer;
    }
    bool negative = value < 0;
    uint32_t v = static_cast<uint32_t>(negative ? -value : value);
    // Digits are written backwards from the last byte: for -42 the answer is buffer + 12.
    char *p = buffer + 15;
    *p = 0;
    while (v) {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    if (negative)
        *--p = '-';
    return p;
}

int dataref_store_int(DATA_REF *ref, int32_t value)
{
    char buffer[16];
    return dataref_store(ref, int_to_text(value, buffer));
}
