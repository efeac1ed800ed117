/*
 * fielddata.cpp - the small questions about a field's data: its type for
 * conversions, its null text and whether it holds it, whether a text counts
 * as empty for the field's character kind.
 */
#include <cctype>
#include <cstring>

#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/foundation/messages.h"
#include "korv/foundation/options.h"
#include "refinternal.h"

namespace {
// Answers questions about a field's data without changing it. The null text comes from the field's
// NULLFLD item; its first character is a flag and the rest a pattern, which null_text_match lays
// against the field according to the flag and the justification. dataref_is_null and
// field_text_empty build on that match, while dataref_ftype works out a conversion type from the
// edits first and the character kind last.
enum { FTYPE = 16 };

/* Default null text: kept by the message layer, rebuilt when its messages load. */
const char *default_null_text()
{
    const char *text = msg_null_edit();
    return text ? text : "n";
}
} // namespace

// Null means that the field has no null edit at all, which callers tell apart from an empty
// pattern.
const char *dataref_null_text(DATA_REF *ref)
{
    EXT_BLOCK **chain = dataref_edit_chain(ref);
    if (!chain)
        return nullptr;
    unsigned char *item = edit_find(chain, NULLFLD);
    if (!item)
        return nullptr;
    // Fewer than three payload bytes are not taken as a text of the field's own.
    if (item[0] < 5)
        return default_null_text();
    return reinterpret_cast<const char *>(item + 2);
}

// The order of the first two tests matters: without a null text nothing matches, and only then
// does a missing text count as null.
int null_text_match(const char *text, const char *null_text, int length, const uint8_t *field_flags)
{
    if (!null_text)
        return 0;
    if (!text)
        return 1;
    char flag = null_text[0];
    const char *pattern = null_text[0] ? null_text + 1 : null_text;
    int plen = static_cast<int>(std::strlen(pattern));
    // The pattern repeats over the whole field: "y*" matches "****" in a field of 4. An empty
    // pattern matches nothing.
    if (flag == 'y') {
        if (plen == 0)
            return 0;
        for (int i = 0; i < length; ++i)
            if (text[i] != pattern[i % plen])
                return 0;
        return 1;
    }
    if (!(field_flags[2] & FB2_RTJUST)) {
        // The pattern is taken as padded with blanks, so "n--" matches "--  " in a field of 4.
        // Pattern characters beyond the field's length are not compared.
        for (int i = 0; i < length; ++i) {
            char want = i < plen ? pattern[i] : ' ';
            if (text[i] != want)
                return 0;
        }
        return 1;
    }
    int t = 0, p = 0;
    while (t < length && text[t] == ' ')
        ++t;
    bool text_had_blanks = t > 0;
    while (p < plen && pattern[p] == ' ')
        ++p;
    while (t < length && p < plen) {
        if (text[t] != pattern[p])
            return 0;
        ++t;
        ++p;
    }
    if (t < length)
        return 0;
    // A pattern may be left over only when the field was too short to show it all. Against "NULL",
    // the text "NU" in a field of 2 matches, but " N" does not, as its blank shows there was room.
    if (text_had_blanks && p < plen)
        return 0;
    return 1;
}

// For digit, letter and alphanumeric fields only characters of that kind count. For other kinds
// any character does, even a blank, so field_text_empty skips leading blanks first.
int field_kind_has_content(const uint8_t *field_flags, const char *text, int length)
{
    int kind = field_flags[0] & FB0_KIND;
    int n = 0;
    while (n < length && text[n])
        ++n;
    for (int i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        bool digit = c >= '0' && c <= '9';
        // Bytes from 192 up count as letters whatever the locale says.
        bool letter = std::isalpha(c) || c >= 192;
        switch (kind) {
        case N_DIGIT:
            if (digit)
                return 1;
            break;
        case N_ALPHA:
            if (letter)
                return 1;
            break;
        case N_ALPHNUM:
            if (digit || letter)
                return 1;
            break;
        default: return 1;
        }
    }
    return 0;
}

// A digit field holding only "--/--" is empty, because punctuation is no content for its kind.
int field_text_empty(const char *null_text, const char *text, int length, const uint8_t *field_flags)
{
    if (null_text_match(text, null_text, length, field_flags) && null_text)
        return 1;
    int i = 0;
    while (i < length && text[i] == ' ')
        ++i;
    if (i >= length || !text[i])
        return 1;
    return field_kind_has_content(field_flags, text + i, length - i) ? 0 : 1;
}

int dataref_is_null(DATA_REF *ref)
{
    if (!ref)
        return -1;
    FIELD_REC *e = dataref_element(ref);
    bool wrap = e && element_wrap(e);
    // A wrapped element is judged as one text: only its first occurrence can be null, and only
    // while fewer than two occurrences are in use.
    if (wrap && ref->occurrence != 1)
        return 0;
    const char *null_text = dataref_null_text(ref);
    if (!null_text)
        return 0;
    if (wrap && dataref_num_occurs(ref) >= 2)
        return 0;
    if (!ref->text)
        return 1;
    return null_text_match(ref->text, null_text, ref->length, ref->field_flags);
}

// The type sits in the low bits, at most 19, and the flags from 32 up are joined to it. The early
// answers for a null reference, a group or a non-field leave both outputs unset.
int dataref_ftype(DATA_REF *ref, int *precision_out, unsigned char **edit_out)
{
    if (!ref)
        return 0;
    int kind = dataref_base_kind(ref);
    if (kind == DR_GROUP)
        return 0;
    if (!dataref_is_field(ref))
        return 2;
    int type = 0, precision = 0, flags = 0;
    unsigned char *decided = nullptr;
    if (unsigned char *ft = dataref_edit_find(ref, FTYPE)) {
        // One byte carries both values: 0x24 gives type 4 with precision 2.
        int data_type = ft[2] & 0x0F;
        precision = ft[2] >> 4;
        // Data type 1 does not settle the type: it sets flag 256 and the edits below decide. Its
        // precision stays unless the currency edit or the numeric kind replaces it.
        if (data_type != 1) {
            type = data_type;
        } else {
            flags |= 256;
        }
        decided = ft;
    }
    if (!type) {
        if (unsigned char *d = dataref_edit_find(ref, SDATETIME)) {
            type = 18;
            decided = d;
        } else if (unsigned char *u = dataref_edit_find(ref, UDATETIME)) {
            type = 18;
            decided = u;
        } else if (unsigned char *c = dataref_edit_find(ref, CURRED)) {
            type = 17;
            precision = c[0] > 9 ? c[9] : 0; /* amt_min_dec */
            decided = c;
        } else {
            switch (ref->field_flags[0] & FB0_KIND) {
            case N_DIGIT: type = 4; break;
            case N_YES_NO: type = 19; break;
            case N_NUMERIC:
                type = 8;
                precision = option_value(DECIMAL_PLACES);
                break;
            default: type = 2;
            }
            // With flag 256 the FTYPE item is still reported as the deciding edit, although the
            // type came from the character kind.
            if (!(flags & 256))
                decided = nullptr;
        }
    }
    if (dataref_edit_find(ref, NULLFLD))
        flags |= 32;
    if (ref->field_flags[0] & FB0_REQD)
        flags |= 64;
    if (element_wrap(dataref_element(ref)))
        flags |= 128;
    if (precision_out)
        *precision_out = precision;
    if (edit_out)
        *edit_out = decided;
    return type | flags;
}
