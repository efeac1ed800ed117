/*
 * fieldinfo.cpp - the exported families of the field data interface: type,
 * length, null test, data length, and the occurrence under the cursor.
 */
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"

namespace {
// Answers read-only questions about a field's data. Each core resolves a zeroed DATA_REF, asks one
// thing of it and releases it whether or not resolving worked. Type and length resolve with
// DR_POSITION and answer 0 on failure; the null test and the data length resolve with DR_READ and
// answer -1, because 0 is a real result there. The sm_ functions only choose the selectors.
int ftype_core(const char *name, int field_number, int *precision_out)
{
    DATA_REF ref{};
    int answer = 0;
    if (dataref_resolve(&ref, name, field_number, 0, 0, DR_POSITION))
        answer = dataref_ftype(&ref, precision_out, nullptr);
    dataref_release(&ref, 0);
    return answer;
}

// This is the length of the reference, however much of it is filled; dlength_core looks at the
// data.
int length_core(const char *name, int field_number)
{
    DATA_REF ref{};
    int answer = 0;
    if (dataref_resolve(&ref, name, field_number, 0, 0, DR_POSITION))
        answer = ref.length;
    dataref_release(&ref, 0);
    return answer;
}

int null_core(const char *name, int field_number, int element, int occurrence)
{
    DATA_REF ref{};
    int answer = -1;
    if (dataref_resolve(&ref, name, field_number, element, occurrence, DR_READ))
        answer = dataref_is_null(&ref);
    dataref_release(&ref, 0);
    return answer;
}

int dlength_core(const char *name, int field_number, int element, int occurrence)
{
    DATA_REF ref{};
    int answer = -1;
    // With a null buffer the copy is made for its count alone.
    if (dataref_resolve(&ref, name, field_number, element, occurrence, DR_READ))
        answer = dataref_copy_text(nullptr, &ref);
    dataref_release(&ref, 0);
    return answer;
}
} // namespace

extern "C" {

// The precision may be passed as null, and it stays unset when the field does not resolve.
int sm_ftype(int f, int *p) { return ftype_core(nullptr, f, p); }
int sm_n_ftype(const char *n, int *p) { return ftype_core(n, 0, p); }
int sm_length(int f) { return length_core(nullptr, f); }
int sm_n_length(const char *n) { return length_core(n, 0); }

int sm_null(int f) { return null_core(nullptr, f, 0, 0); }
int sm_o_null(int f, int o) { return null_core(nullptr, f, 0, o); }
int sm_n_null(const char *n) { return null_core(n, 0, 0, 0); }
int sm_e_null(const char *n, int e) { return null_core(n, 0, e, 0); }
int sm_i_null(const char *n, int o) { return null_core(n, 0, 0, o); }

int sm_dlength(int f) { return dlength_core(nullptr, f, 0, 0); }
int sm_o_dlength(int f, int o) { return dlength_core(nullptr, f, 0, o); }
int sm_n_dlength(const char *n) { return dlength_core(n, 0, 0, 0); }
int sm_e_dlength(const char *n, int e) { return dlength_core(n, 0, e, 0); }
int sm_i_dlength(const char *n, int o) { return dlength_core(n, 0, 0, o); }

int sm_occur_no(void)
{
    SCREEN_REC *s = model().current_screen;
    // Without a current screen or a current field the answer is 0.
    return s && s->cur_field ? elem_occurrence(s->cur_field) : 0;
}

} // extern "C"
