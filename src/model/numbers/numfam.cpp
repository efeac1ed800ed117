/*
 * numfam.cpp - the exported numeric families: integer, long and double
 * values of fields, doubles and amounts stored into them, and amount
 * formatting stripped off a text; in the five addressing forms and by
 * object id.
 */
#include <cstring>

#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/datacells.h"
#include "korv/model/numbers.h"

namespace {
// Gives each numeric operation one worker that the exported forms call with a name or a field
// number, an element and an occurrence. Ref resolves that address when constructed and releases it
// when the worker returns, also after a failed resolution, so workers test the resolved pointer
// and can return early. Its members must keep their order, since ref has to be zeroed before the
// resolver fills it. Integer and long readers skip this and work on the text pointer of the field,
// while the object id functions look the object up and release their reference by hand.
struct Ref {
    DATA_REF ref{};
    DATA_REF *resolved;
    Ref(const char *name, int field_number, int element, int occurrence, int mode)
        : resolved(dataref_resolve(&ref, name, field_number, element, occurrence, mode))
    {
    }
    ~Ref() { dataref_release(&ref, 0); }
};

// An unresolved address gives 0.0, because dataref_double takes null; a caller cannot tell that
// from a stored zero.
double dblval(const char *name, int f, int element, int occurrence)
{
    Ref r(name, f, element, occurrence, DR_READ);
    return dataref_double(r.resolved);
}

// Adds -1 for an unresolved address to the results of dataref_store_double, whose -2 for an amount
// that did not fit passes through unchanged.
int dtofield(const char *name, int f, int element, int occurrence, double value, const char *format)
{
    Ref r(name, f, element, occurrence, DR_WRITE);
    return r.resolved ? dataref_store_double(r.resolved, value, format) : -1;
}

int amt_format(const char *name, int f, int element, int occurrence, const char *text)
{
    Ref r(name, f, element, occurrence, DR_WRITE);
    return r.resolved ? dataref_store_amount(r.resolved, text) : -1;
}

// With a text, strips that text in place, even if the field cannot be resolved; then no amount is
// applied. With a null text, strips the field's own contents in the scratch buffer and returns
// that buffer, or null for an unresolved field.
char *strip(const char *name, int f, int element, int occurrence, char *text)
{
    Ref r(name, f, element, occurrence, DR_POSITION);
    AMOUNT a;
    bool amounted = r.resolved && dataref_amount(r.resolved, &a);
    if (!text) {
        if (!r.resolved)
            return nullptr;
        text = scratch_buffer();
        // A second reference is needed because the first was resolved for position only. It starts
        // zeroed so that the release below also holds when it was never filled.
        DATA_REF value{};
        FIELD_REC *e = dataref_element(r.resolved);
        if (e && dataref_fill_element(&value, e, r.resolved->occurrence, DR_READ))
            dataref_copy_text(text, &value);
        else
            text[0] = 0;
        dataref_release(&value, 0);
        amount_text_to_number(text, amounted ? &a : nullptr, SCRATCH_SIZE);
        return text;
    }
    // The size passed is the present length and its terminator, the only room known to exist in
    // the caller's text.
    amount_text_to_number(text, amounted ? &a : nullptr, static_cast<int>(std::strlen(text)) + 1);
    return text;
}

/* Resolves an object id's object; the reference or null. */
DATA_REF *of_object(DATA_REF *ref, int space, int id, int occurrence, int mode)
{
    // The lookup function is an optional cell; without it no object is found and the callers give
    // their failure value.
    auto find = data_cells().prop_objid_object;
    void *object = find ? find(space, id, nullptr) : nullptr;
    return object ? dataref_of_object(ref, object, occurrence, mode, 1) : nullptr;
}
} // namespace

// The integer and long forms follow the digit rules of text_to_int, so decimals are not cut off:
// "12.5" reads as 125. Use the double forms where a fraction matters.
extern "C" int sm_intval(int f) { return text_to_int(sm_fptr(f)); }
extern "C" int sm_o_intval(int f, int occurrence) { return text_to_int(sm_o_fptr(f, occurrence)); }
extern "C" int sm_n_intval(const char *name) { return text_to_int(sm_i_fptr(name, 0)); }
extern "C" int sm_e_intval(const char *name, int element) { return text_to_int(sm_e_fptr(name, element)); }
extern "C" int sm_i_intval(const char *name, int occurrence) { return text_to_int(sm_i_fptr(name, occurrence)); }
extern "C" long sm_lngval(int f) { return text_to_long(sm_fptr(f)); }
extern "C" long sm_o_lngval(int f, int occurrence) { return text_to_long(sm_o_fptr(f, occurrence)); }
extern "C" long sm_n_lngval(const char *name) { return text_to_long(sm_i_fptr(name, 0)); }
extern "C" long sm_e_lngval(const char *name, int element) { return text_to_long(sm_e_fptr(name, element)); }
extern "C" long sm_i_lngval(const char *name, int occurrence) { return text_to_long(sm_i_fptr(name, occurrence)); }

// Field number forms pass a null name, and named forms pass field number 0. Element and occurrence
// are 0 where the form does not take them.
extern "C" double sm_dblval(int f) { return dblval(nullptr, f, 0, 0); }
extern "C" double sm_o_dblval(int f, int occurrence) { return dblval(nullptr, f, 0, occurrence); }
extern "C" double sm_n_dblval(const char *name) { return dblval(name, 0, 0, 0); }
extern "C" double sm_e_dblval(const char *name, int element) { return dblval(name, 0, element, 0); }
extern "C" double sm_i_dblval(const char *name, int occurrence) { return dblval(name, 0, 0, occurrence); }

extern "C" int sm_dtofield(int f, double value, const char *format) { return dtofield(nullptr, f, 0, 0, value, format); }
extern "C" int sm_o_dtofield(int f, int occurrence, double value, const char *format)
{
    return dtofield(nullptr, f, 0, occurrence, value, format);
}
extern "C" int sm_n_dtofield(const char *name, double value, const char *format)
{
    return dtofield(name, 0, 0, 0, value, format);
}
extern "C" int sm_e_dtofield(const char *name, int element, double value, const char *format)
{
    return dtofield(name, 0, element, 0, value, format);
}
extern "C" int sm_i_dtofield(const char *name, int occurrence, double value, const char *format)
{
    return dtofield(name, 0, 0, occurrence, value, format);
}

extern "C" int sm_amt_format(int f, const char *text) { return amt_format(nullptr, f, 0, 0, text); }
extern "C" int sm_o_amt_format(int f, int occurrence, const char *text)
{
    return amt_format(nullptr, f, 0, occurrence, text);
}
extern "C" int sm_n_amt_format(const char *name, const char *text) { return amt_format(name, 0, 0, 0, text); }
extern "C" int sm_e_amt_format(const char *name, int element, const char *text)
{
    return amt_format(name, 0, element, 0, text);
}
extern "C" int sm_i_amt_format(const char *name, int occurrence, const char *text)
{
    return amt_format(name, 0, 0, occurrence, text);
}

extern "C" char *sm_strip_amt_ptr(int f, char *text) { return strip(nullptr, f, 0, 0, text); }
extern "C" char *sm_o_strip_amt_ptr(int f, int occurrence, char *text) { return strip(nullptr, f, 0, occurrence, text); }
extern "C" char *sm_n_strip_amt_ptr(const char *name, char *text) { return strip(name, 0, 0, 0, text); }
extern "C" char *sm_e_strip_amt_ptr(const char *name, int element, char *text)
{
    return strip(name, 0, element, 0, text);
}
extern "C" char *sm_i_strip_amt_ptr(const char *name, int occurrence, char *text)
{
    return strip(name, 0, 0, occurrence, text);
}

// Copies the text into a local buffer before converting it. An object that is not found gives 0,
// the same as a field without digits.
int obj_id_intval(int space, int id, int occurrence)
{
    DATA_REF ref{};
    int value = 0;
    if (DATA_REF *r = of_object(&ref, space, id, occurrence, DR_READ)) {
        char text[NUMBER_TEXT_MAX + 1];
        dataref_copy_text(text, r);
        value = text_to_int(text);
    }
    dataref_release(&ref, 0);
    return value;
}

double obj_id_dblval(int space, int id, int occurrence)
{
    DATA_REF ref{};
    // The value is taken before the release, while the reference still holds; an unknown object
    // arrives as null and gives 0.0.
    double value = dataref_double(of_object(&ref, space, id, occurrence, DR_READ));
    dataref_release(&ref, 0);
    return value;
}

int obj_id_dtofield(int space, int id, int occurrence, double value, const char *format)
{
    DATA_REF ref{};
    DATA_REF *r = of_object(&ref, space, id, occurrence, DR_READ);
    int answer = r ? dataref_store_double(r, value, format) : -1;
    dataref_release(&ref, 0);
    return answer;
}

int obj_id_amt_format(int space, int id, int occurrence, const char *text)
{
    // Zeroed first, because the release below runs even when no object was found.
    DATA_REF ref{};
    DATA_REF *r = of_object(&ref, space, id, occurrence, DR_WRITE);
    int answer = r ? dataref_store_amount(r, text) : -1;
    dataref_release(&ref, 0);
    return answer;
}
