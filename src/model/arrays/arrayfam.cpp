/*
 * arrayfam.cpp - the exported array families: sizes and counts of
 * occurrences, clearing, insertion and deletion, by field number or name.
 */
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"

namespace {
/* A resolved reference released when it leaves scope. */
struct Ref {
    DATA_REF ref{};
    // Null when the name or number did not resolve; callers test it before they use the reference.
    DATA_REF *resolved;
    // A null name selects by field number; callers that pass a name give 0 as the number. Do not
    // copy a Ref, since both copies would release the same reference.
    Ref(const char *name, int field_number, int occurrence)
        : resolved(dataref_resolve(&ref, name, field_number, 0, occurrence, DR_POSITION))
    {
    }
    // Runs after a failed resolve too; ref starts zeroed, so the release never sees uninitialised
    // members.
    ~Ref() { dataref_release(&ref, 0); }
};

int size_of(const char *name, int number)
{
    Ref r(name, number, 0);
    return r.resolved ? dataref_elem_span(r.resolved) : 0;
}

int max_of(const char *name, int number)
{
    Ref r(name, number, 0);
    return r.resolved ? dataref_max_occurs(r.resolved) : 0;
}

// Answers -1 rather than 0 when nothing resolves, so a missing array can be told from one with no
// occurrences; size_of and max_of answer 0 there.
int num_of(const char *name, int number)
{
    Ref r(name, number, 0);
    return r.resolved ? dataref_num_occurs(r.resolved) : -1;
}

// An unresolved reference and a failed clear both come back as -1. The plain clear entry points
// pass 0 for this_only, the 1clear ones pass 1.
int clear_of(const char *name, int number, int this_only)
{
    Ref r(name, number, 0);
    return r.resolved && dataref_clear(r.resolved, this_only) == 0 ? 0 : -1;
}

// Serves insertion and deletion alike: the doccur entry points pass their count negated. An
// occurrence below 1 is refused before anything is resolved.
int ioccur(const char *name, int number, int occurrence, int count)
{
    if (occurrence < 1)
        return -1;
    Ref r(name, number, occurrence);
    return r.resolved ? dataref_insert_occurrences(r.resolved, count) : -1;
}

// Turns a delete count into an insert count: 3 becomes -3, and -2 becomes 2, so a negative delete
// inserts. INT32_MIN has no positive counterpart and negating it would overflow, so it becomes
// 2147483647.
int negated(int count) { return count == INT32_MIN ? INT32_MAX : -count; }
} // namespace

extern "C" int sm_size_of_array(int field_number) { return size_of(nullptr, field_number); }
extern "C" int sm_n_size_of_array(const char *name) { return size_of(name, 0); }
extern "C" int sm_max_occur(int field_number) { return max_of(nullptr, field_number); }
extern "C" int sm_n_max_occur(const char *name) { return max_of(name, 0); }
extern "C" int sm_num_occurs(int field_number) { return num_of(nullptr, field_number); }
extern "C" int sm_n_num_occurs(const char *name) { return num_of(name, 0); }
extern "C" int sm_clear_array(int field_number) { return clear_of(nullptr, field_number, 0); }
extern "C" int sm_n_clear_array(const char *name) { return clear_of(name, 0, 0); }
extern "C" int sm_1clear_array(int field_number) { return clear_of(nullptr, field_number, 1); }
extern "C" int sm_n_1clear_array(const char *name) { return clear_of(name, 0, 1); }
extern "C" int sm_o_ioccur(int field_number, int occurrence, int count)
{
    return ioccur(nullptr, field_number, occurrence, count);
}
extern "C" int sm_i_ioccur(const char *name, int occurrence, int count)
{
    return ioccur(name, 0, occurrence, count);
}
extern "C" int sm_o_doccur(int field_number, int occurrence, int count)
{
    return ioccur(nullptr, field_number, occurrence, negated(count));
}
extern "C" int sm_i_doccur(const char *name, int occurrence, int count)
{
    return ioccur(name, 0, occurrence, negated(count));
}

// Looks the name up on the given screen. Ref cannot serve here because its constructor resolves
// without a screen, so the release is written out and has to follow the count.
int screen_num_occurs_by_name(SCREEN_REC *screen, const char *name)
{
    DATA_REF ref{};
    DATA_REF *r = dataref_resolve_on_screen(&ref, screen, name, 0, 0, 0, DR_POSITION);
    int n = r ? dataref_num_occurs(r) : -1;
    dataref_release(&ref, 0);
    return n;
}
