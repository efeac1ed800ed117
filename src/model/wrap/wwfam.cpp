/*
 * wwfam.cpp - the exported word-wrapped text functions: the whole text of
 * a field read, measured and written as one string.
 */
#include <cstring>

#include "korv/model.h"
#include "korv/model/dataref.h"
#include "korv/model/wrap.h"

namespace {
/* A field resolved for one call and released after it. */
struct Ref {
    // Must stay declared before ok: members are initialised in this order, and ok's initialiser
    // fills ref, which a later ref{} would wipe.
    DATA_REF ref{};
    bool ok;
    Ref(const char *name, int field_number, int occurrence, int mode)
        : ok(dataref_resolve(&ref, name, field_number, 0, occurrence, mode) != nullptr)
    {
    }
    // Runs after a failed resolve too, so every path out of the functions below releases the
    // reference without a call of its own.
    ~Ref() { dataref_release(&ref, 0); }
    // A copy would release the same reference twice.
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
};

int read(char *buffer, const char *name, int field_number, int occurrence, int size, int position)
{
    // Emptied before the field is resolved, so that an unknown field leaves an empty string rather
    // than old buffer contents.
    if (buffer && size > 0)
        buffer[0] = 0;
    Ref r(name, field_number, occurrence, DR_READ);
    return r.ok ? dataref_scroll_read(&r.ref, buffer, size, position) : 0;
}

int length(const char *name, int field_number)
{
    Ref r(name, field_number, 0, DR_POSITION);
    // -1 tells a field that did not resolve from an empty text, which has length 0.
    return r.ok ? dataref_scroll_length(&r.ref) : -1;
}

int wrap_write(const char *name, int field_number, const char *text)
{
    // The reference is made on occurrence 1, because the text replaces the field as a whole rather
    // than one line.
    Ref r(name, field_number, 1, DR_WRITE);
    return r.ok ? dataref_wrap_write(&r.ref, text) : 0;
}

int line_write(const char *name, int field_number, int occurrence, const char *text)
{
    Ref r(name, field_number, occurrence, DR_WRITE);
    if (!r.ok || !text)
        return 0;
    int n = static_cast<int>(std::strlen(text));
    // Trailing blanks are not sent: "ab  " goes out with length 2, and a line of blanks with
    // length 0. whole_write keeps them, as its text may be continued by a later piece.
    while (n > 0 && text[n - 1] == ' ')
        --n;
    // Position -1 leaves the place to the occurrence in the reference, where whole_write passes an
    // offset of 0 or more.
    return dataref_ww_write(&r.ref, text, n, -1);
}

int whole_write(const char *name, int field_number, const char *text, int position)
{
    Ref r(name, field_number, 1, DR_WRITE);
    if (!r.ok || !text)
        return 0;
    return dataref_ww_write(&r.ref, text, static_cast<int>(std::strlen(text)), position < 0 ? 0 : position);
}
} // namespace

extern "C" {
int sm_gwrap(char *buffer, int field_number, int size) { return read(buffer, nullptr, field_number, 1, size, 0); }
int sm_n_gwrap(char *buffer, const char *name, int size) { return read(buffer, name, 0, 1, size, 0); }
int sm_o_gwrap(char *buffer, int field_number, int occurrence, int size)
{
    // Passes -1 where sm_gwrap passes 0, so the read goes by the given occurrence instead of an
    // offset from the start of the text.
    return read(buffer, nullptr, field_number, occurrence, size, -1);
}
int sm_i_gwrap(char *buffer, const char *name, int occurrence, int size)
{
    return read(buffer, name, 0, occurrence, size, -1);
}

// Turns the written count into a status, 0 for a positive count and -1 otherwise; sm_n_pwrap hands
// back the result of wrap_write itself.
int sm_pwrap(int field_number, const char *text) { return wrap_write(nullptr, field_number, text) > 0 ? 0 : -1; }
int sm_n_pwrap(const char *name, const char *text) { return wrap_write(name, 0, text); }
int sm_o_pwrap(int field_number, int occurrence, const char *text)
{
    return line_write(nullptr, field_number, occurrence, text);
}
int sm_i_pwrap(const char *name, int occurrence, const char *text) { return line_write(name, 0, occurrence, text); }

int sm_ww_read(int field_number, char *buffer, int size, int position)
{
    // A negative position becomes 0, which keeps the -1 used by the occurrence reads from being
    // passed by a caller.
    return read(buffer, nullptr, field_number, 1, size, position < 0 ? 0 : position);
}
int sm_n_ww_read(const char *name, char *buffer, int size, int position)
{
    return read(buffer, name, 0, 1, size, position < 0 ? 0 : position);
}
int sm_ww_length(int field_number) { return length(nullptr, field_number); }
int sm_n_ww_length(const char *name) { return length(name, 0); }
int sm_ww_write(int field_number, const char *text, int position)
{
    // Negative positions are raised to 0 inside whole_write, so this entry and the named one treat
    // them alike.
    return whole_write(nullptr, field_number, text, position);
}
int sm_n_ww_write(const char *name, const char *text, int position) { return whole_write(name, 0, text, position); }
}
