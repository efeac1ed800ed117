/*
 * convert.cpp - conversion of a request's value between the value types.
 * Texts written here go into scratch buffers.
 */
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "korv/foundation/messages.h"
#include "korv/foundation/smmem.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "numtext.h"
#include "propstate.h"

namespace {

// Changes the value held in a request from its current type to a wanted one, in place.
// sm_prop_convert branches on the source type and leaves the work to small helpers that yield a
// value or an error code; the request takes the new type only after success. Number texts are
// classified by text_number_kind first and read second, because the readers rely on a text already
// classified. Result texts are built in scratch buffers or are the name an object lookup returned,
// so the request does not own them.
const char empty_text[] = "";

const char *int_text(int32_t value, bool is_unsigned)
{
    char *out = scratch_buffer();
    // The same 32 bits print differently: a stored -1 gives "4294967295" when unsigned and "-1"
    // when signed.
    if (is_unsigned)
        std::snprintf(out, SCRATCH_SIZE, "%u", static_cast<uint32_t>(value));
    else
        std::snprintf(out, SCRATCH_SIZE, "%d", value);
    return out;
}

/* Six decimals, as "%lf" writes them, whatever the locale. */
const char *double_text(double value)
{
    // The longest fixed form of a double has a sign, 309 digits, a point and six decimals, 317
    // characters, so 400 is enough.
    char wide[400];
    auto [end, ec] = std::to_chars(wide, wide + sizeof wide - 1, value, std::chars_format::fixed, 6);
    if (ec != std::errc())
        end = wide;
    size_t n = static_cast<size_t>(end - wide);
    // to_chars writes no terminating zero, so a long text is cut to leave room for one in the
    // scratch buffer.
    if (n > SCRATCH_SIZE - 1)
        n = SCRATCH_SIZE - 1;
    char *out = scratch_buffer();
    std::memcpy(out, wide, n);
    out[n] = 0;
    return out;
}

/* Object id as text: its display text, else "@id(n)" with the id of space 0.
   A failed name lookup is no failure of the request. */
const char *objid_text(int flags, int32_t id)
{
    // Id 0 stands for no object; text_to_objid reads the empty text back as 0.
    if (id == 0)
        return empty_text;
    int space = flags & PROP_F_SPACE;
    // The last-error cell is saved and put back, so whatever the name lookup leaves there does not
    // reach the caller.
    int saved = sm_prop_error();
    const char *name = sm_prop_object_name(space, id);
    sm_prop_error_set(saved);
    if (name)
        return name;
    // The text form "@id(n)" does not say which space n belongs to, so ids of other spaces are
    // first converted to PROP_SPACE_API.
    int api_id = space == PROP_SPACE_API ? id : sm_prop_objid_convert(PROP_SPACE_API, space, id);
    char *out = scratch_buffer();
    std::snprintf(out, SCRATCH_SIZE, "@id(%d)", api_id);
    return out;
}

/* Doubles to integers truncate toward zero; values beyond the 32-bit range
   stop at its ends rather than being undefined. */
int32_t truncate_double(double d, bool is_unsigned)
{
    // Only NaN differs from itself; it becomes 0 because casting it to an integer is undefined.
    if (!(d == d))
        return 0;
    if (is_unsigned) {
        if (d <= -2147483648.0)
            return INT32_MIN;
        if (d >= 4294967295.0)
            return static_cast<int32_t>(UINT32_MAX);
        // Negative values go through the signed cast, as casting them straight to uint32_t is
        // undefined. Larger ones keep their unsigned bits: 3000000000.0 is stored as -1294967296.
        return d < 0 ? static_cast<int32_t>(d) : static_cast<int32_t>(static_cast<uint32_t>(d));
    }
    if (d >= 2147483647.0)
        return INT32_MAX;
    if (d <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(d);
}

// Empty text reads as 0. A real number is refused, not truncated, so "1e3" gives PR_E_PROP_VAL; on
// failure *out is left as it was.
int text_to_int(const char *text, bool is_unsigned, int32_t *out)
{
    if (!*text) {
        *out = 0;
        return 0;
    }
    if (text_number_kind(text) != NUMBER_INTEGER)
        return PR_E_PROP_VAL;
    return text_integer_value(text, is_unsigned, out) ? PR_E_PROP_VAL : 0;
}

// Only the first character is compared with the yes and no letters, so the rest of a word is
// ignored. Other texts must be integers: "7" gives 1, and the empty text gives 0.
int text_to_bool(const char *text, int32_t *out)
{
    int c = static_cast<unsigned char>(*text);
    if (c && (c == msg_yes_char() || c == msg_yes_upper())) {
        *out = 1;
        return 0;
    }
    if (c && (c == msg_no_char() || c == msg_no_upper())) {
        *out = 0;
        return 0;
    }
    int rc = text_to_int(text, false, out);
    if (rc == 0)
        *out = *out != 0;
    return rc;
}

int text_to_double(const char *text, double *out)
{
    if (!*text) {
        *out = 0;
        return 0;
    }
    if (text_number_kind(text) == NUMBER_NONE)
        return PR_E_PROP_VAL;
    return text_double_value(text, out) ? PR_E_PROP_VAL : 0;
}

// An object specification is tried first and a plain integer second. When neither fits, the
// parser's own code is returned, not PR_E_PROP_VAL.
int text_to_objid(int flags, const char *text, int32_t *out)
{
    if (!*text) {
        *out = 0;
        return 0;
    }
    int id = sm_prop_id_parse(flags & PROP_F_SPACE, text);
    if (id >= 0) {
        *out = id;
        return 0;
    }
    if (text_number_kind(text) == NUMBER_INTEGER && text_integer_value(text, false, out) == 0)
        return 0;
    return id;
}

bool int_like(int type) { return type != PROP_T_TEXT && type != PROP_T_DOUBLE; }

} // namespace

// r->flags must be set beforehand, since object ids take their space from it. A null text is
// treated as empty, even when text is also the wanted type.
int sm_prop_convert(int to, PROP_REQUEST *r)
{
    int from = r->type;
    int rc = 0;
    if (from == PROP_T_TEXT) {
        const char *text = r->text_value ? r->text_value : empty_text;
        switch (to) {
        case PROP_T_TEXT: r->text_value = text; break;
        case PROP_T_INT: rc = text_to_int(text, false, &r->int_value); break;
        case PROP_T_UNSIGNED: rc = text_to_int(text, true, &r->int_value); break;
        case PROP_T_BOOL: rc = text_to_bool(text, &r->int_value); break;
        case PROP_T_DOUBLE: rc = text_to_double(text, &r->dbl_value); break;
        case PROP_T_OBJID: rc = text_to_objid(static_cast<int>(r->flags), text, &r->int_value); break;
        default: rc = PR_E_CONVERT; break;
        }
    } else if (from == PROP_T_DOUBLE) {
        if (to == PROP_T_TEXT)
            r->text_value = double_text(r->dbl_value);
        else if (int_like(to) && to <= PROP_T_UNSIGNED)
            r->int_value = truncate_double(r->dbl_value, to == PROP_T_UNSIGNED);
        else if (to != PROP_T_DOUBLE)
            rc = PR_E_CONVERT;
    } else if (from >= PROP_T_INT && from <= PROP_T_UNSIGNED) {
        if (to == PROP_T_TEXT) {
            if (from == PROP_T_OBJID)
                r->text_value = objid_text(static_cast<int>(r->flags), r->int_value);
            else
                r->text_value = int_text(r->int_value, from != PROP_T_INT);
        } else if (to == PROP_T_DOUBLE) {
            r->dbl_value = r->int_value;
        } else if (to < PROP_T_INT || to > PROP_T_UNSIGNED) {
            rc = PR_E_CONVERT;
        }
    } else {
        rc = PR_E_CONVERT;
    }
    if (rc < 0)
        return rc;
    r->type = to;
    // A yes/no value is kept as exactly 0 or 1, so that values_equal in dispatch.cpp can compare
    // two of them as plain integers.
    if (to == PROP_T_BOOL && r->int_value)
        r->int_value = 1;
    return 0;
}
