/*
 * typed.cpp - the get and set cores by value type, the exported typed
 * functions of space 0 over them, and the list forms.
 */
#include <cstdarg>
#include <cstring>

#include "korv/foundation/smmem.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"

namespace {

// Stands in wherever a text is wanted but none was given, so a text pointer made here is not null.
const char empty_text[] = "";

/* The request after a successful get, converted to the wanted type; a
   failed conversion leaves the value fields as the handler left them. */
int fetch(int flags, int id, int item, int prop_id, int element, int type, PROP_REQUEST *r)
{
    // On success the dispatch fills r with the value in the property's own type; a negative result
    // is an error code and r must not be read.
    int rc = sm_prop_dispatch(flags, id, item, prop_id, element, r);
    if (rc < 0)
        return rc;
    // The result of the conversion is not looked at, so a caller that needs a certain type has to
    // check r->type itself, as sm_prop_fetch_str does.
    sm_prop_convert(type, r);
    return 0;
}

// Copies a text into a scratch buffer. Null gives the empty text, and a longer text is cut to
// SCRATCH_SIZE - 1 characters to leave room for the NUL.
char *copy_text(const char *text)
{
    char *out = scratch_buffer();
    size_t n = text ? std::strlen(text) : 0;
    if (n > SCRATCH_SIZE - 1)
        n = SCRATCH_SIZE - 1;
    // With a null text n is 0, and memcpy may not be given a null source even for zero bytes.
    if (n)
        std::memcpy(out, text, n);
    out[n] = 0;
    return out;
}

// Setting takes two steps: the dispatch with PROP_F_SETTING resolves the property into r without
// seeing the value, then sm_prop_apply_set brings r and the value together.
int store(int flags, int id, int item, int prop_id, int element, PROP_REQUEST *value)
{
    PROP_REQUEST r;
    int rc = sm_prop_dispatch(flags | PROP_F_SETTING, id, item, prop_id, element, &r);
    if (rc < 0)
        return rc;
    // Of the non-negative dispatch result just the lowest bit is handed on.
    return sm_prop_apply_set(rc & 1, &r, value);
}

// A zeroed request tagged with its type; the caller then fills the one field that belongs to the
// type.
PROP_REQUEST value_of(int type)
{
    PROP_REQUEST v{};
    v.type = type;
    v.text_value = empty_text;
    return v;
}

} // namespace

// The value and the negative error code share the return value, so a property that can be negative
// does not tell the two apart here.
int sm_prop_fetch_int(int flags, int id, int item, int prop_id, int element)
{
    PROP_REQUEST r;
    int rc = fetch(flags, id, item, prop_id, element, PROP_T_INT, &r);
    return rc < 0 ? rc : r.int_value;
}

// Null means that the dispatch failed. A value that could not be turned into text comes back as an
// empty text instead.
char *sm_prop_fetch_str(int flags, int id, int item, int prop_id, int element)
{
    PROP_REQUEST r;
    int rc = fetch(flags, id, item, prop_id, element, PROP_T_TEXT, &r);
    return rc < 0 ? nullptr : copy_text(r.type == PROP_T_TEXT ? r.text_value : empty_text);
}

// An error code is returned as a double, so -1 would arrive as -1.0.
double sm_prop_fetch_dbl(int flags, int id, int item, int prop_id, int element)
{
    PROP_REQUEST r;
    int rc = fetch(flags, id, item, prop_id, element, PROP_T_DOUBLE, &r);
    return rc < 0 ? rc : r.dbl_value;
}

int sm_prop_store_int(int flags, int id, int item, int prop_id, int element, int value)
{
    PROP_REQUEST v = value_of(PROP_T_INT);
    v.int_value = value;
    return store(flags, id, item, prop_id, element, &v);
}

// The caller's pointer replaces the empty text of value_of, so a null value reaches
// sm_prop_apply_set as null.
int sm_prop_store_str(int flags, int id, int item, int prop_id, int element, const char *value)
{
    PROP_REQUEST v = value_of(PROP_T_TEXT);
    v.text_value = value;
    return store(flags, id, item, prop_id, element, &v);
}

int sm_prop_store_dbl(int flags, int id, int item, int prop_id, int element, double value)
{
    PROP_REQUEST v = value_of(PROP_T_DOUBLE);
    v.dbl_value = value;
    return store(flags, id, item, prop_id, element, &v);
}

// The plain forms address the object as a whole, with item 0 and element 0, in the API id space.
int sm_prop_get_int(int id, int prop_id) { return sm_prop_fetch_int(PROP_SPACE_API, id, 0, prop_id, 0); }
char *sm_prop_get_str(int id, int prop_id) { return sm_prop_fetch_str(PROP_SPACE_API, id, 0, prop_id, 0); }
double sm_prop_get_dbl(int id, int prop_id) { return sm_prop_fetch_dbl(PROP_SPACE_API, id, 0, prop_id, 0); }

// The x forms add an item number and keep element 0.
int sm_prop_get_x_int(int id, int item, int prop_id) { return sm_prop_fetch_int(PROP_SPACE_API, id, item, prop_id, 0); }
char *sm_prop_get_x_str(int id, int item, int prop_id)
{
    return sm_prop_fetch_str(PROP_SPACE_API, id, item, prop_id, 0);
}
double sm_prop_get_x_dbl(int id, int item, int prop_id)
{
    return sm_prop_fetch_dbl(PROP_SPACE_API, id, item, prop_id, 0);
}

// The m forms add an element number and keep item 0.
int sm_prop_get_m_int(int id, int prop_id, int element)
{
    return sm_prop_fetch_int(PROP_SPACE_API, id, 0, prop_id, element);
}
char *sm_prop_get_m_str(int id, int prop_id, int element)
{
    return sm_prop_fetch_str(PROP_SPACE_API, id, 0, prop_id, element);
}
double sm_prop_get_m_dbl(int id, int prop_id, int element)
{
    return sm_prop_fetch_dbl(PROP_SPACE_API, id, 0, prop_id, element);
}

// The setters mirror the three getter shapes: plain, x with an item, m with an element.
int sm_prop_set_int(int id, int prop_id, int value) { return sm_prop_store_int(PROP_SPACE_API, id, 0, prop_id, 0, value); }
int sm_prop_set_str(int id, int prop_id, const char *value)
{
    return sm_prop_store_str(PROP_SPACE_API, id, 0, prop_id, 0, value);
}
int sm_prop_set_dbl(int id, int prop_id, double value)
{
    return sm_prop_store_dbl(PROP_SPACE_API, id, 0, prop_id, 0, value);
}

int sm_prop_set_x_int(int id, int item, int prop_id, int value)
{
    return sm_prop_store_int(PROP_SPACE_API, id, item, prop_id, 0, value);
}
int sm_prop_set_x_str(int id, int item, int prop_id, const char *value)
{
    return sm_prop_store_str(PROP_SPACE_API, id, item, prop_id, 0, value);
}
int sm_prop_set_x_dbl(int id, int item, int prop_id, double value)
{
    return sm_prop_store_dbl(PROP_SPACE_API, id, item, prop_id, 0, value);
}

int sm_prop_set_m_int(int id, int prop_id, int element, int value)
{
    return sm_prop_store_int(PROP_SPACE_API, id, 0, prop_id, element, value);
}
int sm_prop_set_m_str(int id, int prop_id, int element, const char *value)
{
    return sm_prop_store_str(PROP_SPACE_API, id, 0, prop_id, element, value);
}
int sm_prop_set_m_dbl(int id, int prop_id, int element, double value)
{
    return sm_prop_store_dbl(PROP_SPACE_API, id, 0, prop_id, element, value);
}

namespace {

/* Each pair {property id, result pointer}; a text result needs room for
   256 bytes (at most 255 characters and the NUL). */
int get_list(int flags, int id, va_list args)
{
    // The list has no count: a property id of 0 ends it, and without that 0 the loop would read
    // past the arguments.
    for (;;) {
        int prop_id = va_arg(args, int);
        if (prop_id == 0)
            return 0;
        // The pointer is taken before the dispatch and the null test, so the next va_arg starts on
        // a pair in either case.
        void *out = va_arg(args, void *);
        PROP_REQUEST r;
        // A failing property ends the list; results of earlier pairs have already been written.
        int rc = sm_prop_dispatch(flags, id, 0, prop_id, 0, &r);
        if (rc < 0)
            return rc;
        // With a null pointer the property is still looked up and its error still reported, but
        // nothing is written.
        if (!out)
            continue;
        if (r.type == PROP_T_TEXT) {
            const char *text = copy_text(r.text_value);
            std::memcpy(out, text, std::strlen(text) + 1);
        } else if (r.type == PROP_T_DOUBLE) {
            // No conversion happens here, so the pointer must match the property's own type: a
            // double property writes sizeof(double) bytes whatever the caller passed.
            std::memcpy(out, &r.dbl_value, sizeof r.dbl_value);
        } else {
            // Types other than text and double, such as PROP_T_BOOL, are delivered as an int.
            std::memcpy(out, &r.int_value, sizeof r.int_value);
        }
    }
}

/* Each pair {property id, value in the property's own type}. */
int set_list(int flags, int id, va_list args)
{
    for (;;) {
        int prop_id = va_arg(args, int);
        if (prop_id == 0)
            return 0;
        PROP_REQUEST r;
        // The dispatch must come before the value is read, because r.type decides which type
        // va_arg has to take from the list.
        int rc = sm_prop_dispatch(flags | PROP_F_SETTING, id, 0, prop_id, 0, &r);
        if (rc < 0)
            return rc;
        PROP_REQUEST v = value_of(r.type);
        if (r.type == PROP_T_TEXT)
            v.text_value = va_arg(args, const char *);
        else if (r.type == PROP_T_DOUBLE)
            v.dbl_value = va_arg(args, double);
        else
            v.int_value = va_arg(args, int);
        // Pairs are applied one by one, so those before a failing pair stay set.
        rc = sm_prop_apply_set(rc & 1, &r, &v);
        if (rc < 0)
            return rc;
    }
}

} // namespace

int sm_prop_get_id(int id, ...)
{
    va_list args;
    va_start(args, id);
    int rc = get_list(PROP_SPACE_API, id, args);
    // get_list has used up args, whose state is now indeterminate; va_end is the one thing still
    // allowed on it.
    va_end(args);
    return rc;
}

int sm_prop_get(const char *object_spec, ...)
{
    // The id is valid in the space it was parsed for, so the list call below must use
    // PROP_SPACE_QPL as well. A negative id is the parser's error code.
    int id = sm_prop_id_parse(PROP_SPACE_QPL, object_spec);
    if (id < 0)
        return id;
    va_list args;
    va_start(args, object_spec);
    int rc = get_list(PROP_SPACE_QPL, id, args);
    va_end(args);
    return rc;
}

int sm_prop_set_id(int id, ...)
{
    va_list args;
    va_start(args, id);
    int rc = set_list(PROP_SPACE_API, id, args);
    va_end(args);
    return rc;
}

int sm_prop_set(const char *object_spec, ...)
{
    int id = sm_prop_id_parse(PROP_SPACE_QPL, object_spec);
    if (id < 0)
        return id;
    va_list args;
    va_start(args, object_spec);
    int rc = set_list(PROP_SPACE_QPL, id, args);
    va_end(args);
    return rc;
}
