/*
 * yesno.cpp - whether a field's value begins with the yes or the no
 * character of the message file, in either case.
 */
#include <string>

#include "korv/executive.h"
#include "korv/foundation/messages.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"
#include "korv/model/reftypes.h"

namespace {
// Answers 1 or 0 for whether a field's first character is the yes or no character. The exported
// functions differ only in how they address the field; they meet in begins_with, or in
// object_begins_with for property ids, and both leave the comparison to first_is. A field that
// can't be resolved or read counts as 0, so a 0 from the yes test does not mean the field says no.
enum Answer { YES, NO };

bool first_is(Answer which, const char *text)
{
    // Null and empty text both give 0, which the return line rejects before comparing.
    unsigned char c = text ? static_cast<unsigned char>(text[0]) : 0;
    int lower = which == YES ? msg_yes_char() : msg_no_char();
    int upper = which == YES ? msg_yes_upper() : msg_no_upper();
    return c && (c == lower || c == upper);
}

int begins_with(Answer which, const char *name, int field_number, int element, int occurrence)
{
    DATA_REF ref{};
    int answer = 0;
    if (dataref_resolve(&ref, name, field_number, element, occurrence, DR_READ)) {
        // The extra zero byte keeps the text terminated even when the value fills ref.length.
        std::string text(static_cast<size_t>(ref.length) + 1, '\0');
        if (dataref_copy_text(text.data(), &ref) > 0 && first_is(which, text.c_str()))
            answer = 1;
    }
    // Reached on failure too, so the reference is released on both paths.
    dataref_release(&ref, 0);
    return answer;
}

/* A field by property object id: the item is the occurrence the property
   system addresses; without one, the occurrence given. */
int object_begins_with(Answer which, int id, int item, int occurrence)
{
    return first_is(which, obj_id_getfield(0, id, item > 0 ? item : occurrence)) ? 1 : 0;
}
} // namespace

extern "C" {
int sm_is_yes(int f) { return begins_with(YES, nullptr, f, 0, 0); }
int sm_o_is_yes(int f, int o) { return begins_with(YES, nullptr, f, 0, o); }
// A null name has to stop here: further down it means lookup by field number, and the number
// passed is 0.
int sm_n_is_yes(const char *n) { return n ? begins_with(YES, n, 0, 0, 0) : 0; }
int sm_e_is_yes(const char *n, int e) { return n ? begins_with(YES, n, 0, e, 0) : 0; }
int sm_i_is_yes(const char *n, int o) { return n ? begins_with(YES, n, 0, 0, o) : 0; }
int sm_is_no(int f) { return begins_with(NO, nullptr, f, 0, 0); }
int sm_o_is_no(int f, int o) { return begins_with(NO, nullptr, f, 0, o); }
int sm_n_is_no(const char *n) { return n ? begins_with(NO, n, 0, 0, 0) : 0; }
int sm_e_is_no(const char *n, int e) { return n ? begins_with(NO, n, 0, e, 0) : 0; }
int sm_i_is_no(const char *n, int o) { return n ? begins_with(NO, n, 0, 0, o) : 0; }
int obj_is_yes(int id, int item, int occurrence) { return object_begins_with(YES, id, item, occurrence); }
int obj_is_no(int id, int item, int occurrence) { return object_begins_with(NO, id, item, occurrence); }
}
