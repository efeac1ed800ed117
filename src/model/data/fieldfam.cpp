/*
 * fieldfam.cpp - the exported field-access families in their five forms
 * (field number, field number and occurrence, reference text, name and
 * element, name and occurrence), the cores behind them, and the variants
 * that name an element, a widget, an object id or another screen.
 */
#include <cstring>
#include <new>

#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "refinternal.h"
#include "korv/foundation/smmem.h"

// Reads and writes field data through a short-lived DATA_REF that is resolved, used once and
// released. The cores take every selector (name, number, element, occurrence), and the sm_
// functions pass zero or null for those their form lacks. Writes end in dataref_store or, for
// array copies, dataref_store_one; reads copy the text to the caller's buffer or to the shared
// scratch buffer. The cores that resolve by name or number release the reference even when
// resolving fails, while the element, widget and object id variants release it only after success.
int getfield_core(char *buffer, const char *name, int field_number, int element, int occurrence, int mode)
{
    DATA_REF ref{};
    if (!dataref_resolve(&ref, name, field_number, element, occurrence, mode)) {
        dataref_release(&ref, 0);
        return -1;
    }
    int n = dataref_copy_text(buffer, &ref);
    dataref_release(&ref, 0);
    return n;
}

// The answer lies in the shared scratch buffer, so a caller must copy it before anything else uses
// that buffer. Null means that the reference did not resolve.
char *fptr_core(const char *name, int field_number, int element, int occurrence)
{
    DATA_REF ref{};
    if (!dataref_resolve(&ref, name, field_number, element, occurrence, DR_READ)) {
        dataref_release(&ref, 0);
        return nullptr;
    }
    char *buffer = scratch_buffer();
    std::memset(buffer, 0, SCRATCH_SIZE);
    dataref_copy_text(buffer, &ref);
    dataref_release(&ref, 0);
    return buffer;
}

// One call may write several fields, since dataref_store goes on to further matches when the
// reference is marked RF_MULTI.
int putfield_core(const char *name, int field_number, int element, int occurrence, const char *text)
{
    DATA_REF ref{};
    if (!dataref_resolve(&ref, name, field_number, element, occurrence, DR_WRITE)) {
        dataref_release(&ref, 0);
        return -1;
    }
    int answer = dataref_store(&ref, text);
    dataref_release(&ref, 0);
    return answer;
}

static int ltofield_core(const char *name, int field_number, int element, int occurrence, long value)
{
    // The value is taken as an int32_t, so its text has at most 11 characters and a zero.
    // int_to_text may answer a pointer inside the buffer, so its result is passed on, not the
    // buffer itself.
    char buffer[16];
    return putfield_core(name, field_number, element, occurrence, int_to_text(static_cast<int32_t>(value), buffer));
}

// Copies as many occurrences as the source uses and the target can hold, then clears what the
// target had in use beyond them. With 3 used in the source and 5 in the target, 1 to 3 are copied
// and 4 and 5 cleared.
int copyarray_core(int target_fldno, const char *target_name, int source_fldno, const char *source_name)
{
    // Both start zeroed because both are released at the end, even when the first fails to resolve
    // and the second is never tried.
    DATA_REF target{}, source{};
    int answer = -1;
    if (dataref_resolve(&target, target_name, target_fldno, 0, 1, DR_WRITE) &&
        dataref_resolve(&source, source_name, source_fldno, 0, 1, DR_READ)) {
        // The counts are read before the loops, so the stores cannot move the bounds.
        int target_max = dataref_max_occurs(&target);
        int target_used = dataref_num_occurs(&target);
        int source_used = dataref_num_occurs(&source);
        int n = target_max < source_used ? target_max : source_used;
        answer = 0;
        char text[256];
        for (int i = 1; i <= n; ++i) {
            if (!dataref_set_occurrence(&source, i, DR_READ) || !dataref_set_occurrence(&target, i, DR_WRITE)) {
                answer = -1;
                break;
            }
            dataref_copy_text(text, &source);
            // A failed store is remembered but the copying goes on; only a failed move to an
            // occurrence ends the loop.
            if (dataref_store_one(&target, text) < 0)
                answer = -1;
        }
        // Runs only after a clean copy and stops at its first failure. The empty text takes the
        // clearing path of dataref_store_one, so a field with a null text gets that text, not
        // plain blanks.
        for (int i = n + 1; answer == 0 && i <= target_used; ++i) {
            if (!dataref_set_occurrence(&target, i, DR_WRITE) || dataref_store_one(&target, "") < 0)
                answer = -1;
        }
    }
    dataref_release(&target, 0);
    dataref_release(&source, 0);
    return answer;
}

// Passes occurrence 0, as the element itself already says which one is meant. A null element
// answers -1.
int element_putfield(FIELD_REC *element, const char *text)
{
    DATA_REF ref{};
    if (!element || !dataref_of_element(&ref, element, 0, DR_WRITE))
        return -1;
    int answer = dataref_store(&ref, text);
    dataref_release(&ref, 0);
    return answer;
}

// Unlike element_putfield, this passes widget on without a null test of its own.
int widget_putfield(WIDGET_REC *widget, int occurrence, const char *text)
{
    DATA_REF ref{};
    if (!dataref_of_widget(&ref, widget, occurrence, DR_WRITE))
        return -1;
    int answer = dataref_store(&ref, text);
    dataref_release(&ref, 0);
    return answer;
}

// putfield_core takes no screen, so the current one is swapped for the length of the call. Nothing
// may return between the swap and the restore, or the model is left on the wrong screen.
int screen_i_putfield(SCREEN_REC *screen, const char *name, int occurrence, const char *text)
{
    SCREEN_REC *previous = model().current_screen;
    model().current_screen = screen;
    int answer = putfield_core(name, 0, 0, occurrence, text);
    model().current_screen = previous;
    return answer;
}

// The same swap as in screen_i_putfield, with the field given by number.
int screen_o_putfield(SCREEN_REC *screen, int field_number, int occurrence, const char *text)
{
    SCREEN_REC *previous = model().current_screen;
    model().current_screen = screen;
    int answer = putfield_core(nullptr, field_number, 0, occurrence, text);
    model().current_screen = previous;
    return answer;
}

// Resolves on the given screen directly, so the current screen is not touched. The answer is the
// element found; a null buffer asks for that alone.
FIELD_REC *screen_getfield_by_name(SCREEN_REC *screen, const char *name, int occurrence, char *buffer)
{
    DATA_REF ref{};
    if (!dataref_resolve_on_screen(&ref, screen, name, 0, 0, occurrence, DR_READ)) {
        dataref_release(&ref, 0);
        return nullptr;
    }
    // The element is fetched while the reference still holds it, before the release.
    FIELD_REC *e = dataref_element(&ref);
    if (buffer)
        dataref_copy_text(buffer, &ref);
    dataref_release(&ref, 0);
    return e;
}

/* ---- object ids ---- */

static DATA_REF *obj_id_resolve(DATA_REF *ref, int space, int id, int occurrence, int mode)
{
    // The lookup is an installed function. Without it, or when it knows no such id, the answer is
    // null and the callers answer -1.
    auto lookup = data_cells().prop_objid_object;
    if (!lookup)
        return nullptr;
    int single = 0;
    void *object = lookup(space, id, &single);
    return object ? dataref_of_object(ref, object, occurrence, mode, 0) : nullptr;
}

int obj_id_putfield(int space, int id, int occurrence, const char *text)
{
    DATA_REF ref{};
    if (!obj_id_resolve(&ref, space, id, occurrence, DR_WRITE))
        return -1;
    int answer = dataref_store(&ref, text);
    dataref_release(&ref, 0);
    return answer;
}

// The number goes in as text through obj_id_putfield, so it is laid out like any other stored
// text.
int obj_id_ltofield(int space, int id, int occurrence, int32_t value)
{
    char buffer[16];
    return obj_id_putfield(space, id, occurrence, int_to_text(value, buffer));
}

int obj_id_getfield_buf(char *buffer, int space, int id, int occurrence)
{
    DATA_REF ref{};
    if (!obj_id_resolve(&ref, space, id, occurrence, DR_READ))
        return -1;
    int n = dataref_copy_text(buffer, &ref);
    dataref_release(&ref, 0);
    return n;
}

// Shares the scratch buffer with fptr_core, so the next call of either overwrites the text.
char *obj_id_getfield(int space, int id, int occurrence)
{
    char *buffer = scratch_buffer();
    std::memset(buffer, 0, SCRATCH_SIZE);
    return obj_id_getfield_buf(buffer, space, id, occurrence) < 0 ? nullptr : buffer;
}

// Three answers are possible: 1 for null, 0 for not null and -1 when the id does not resolve.
int obj_id_null(int space, int id, int occurrence)
{
    DATA_REF ref{};
    if (!obj_id_resolve(&ref, space, id, occurrence, DR_READ))
        return -1;
    int answer = dataref_is_null(&ref);
    dataref_release(&ref, 0);
    return answer;
}

/* ---- the exported families ---- */

extern "C" {

// A name of null makes the number the selector, and the named forms pass number 0 instead.
int sm_getfield(char *b, int f) { return getfield_core(b, nullptr, f, 0, 0, DR_READ); }
int sm_o_getfield(char *b, int f, int o) { return getfield_core(b, nullptr, f, 0, o, DR_READ); }
int sm_n_getfield(char *b, const char *n) { return getfield_core(b, n, 0, 0, 0, DR_READ); }
int sm_e_getfield(char *b, const char *n, int e) { return getfield_core(b, n, 0, e, 0, DR_READ); }
int sm_i_getfield(char *b, const char *n, int o) { return getfield_core(b, n, 0, 0, o, DR_READ); }

// The text may be null or empty, which clears the field instead of storing.
int sm_putfield(int f, const char *t) { return putfield_core(nullptr, f, 0, 0, t); }
int sm_o_putfield(int f, int o, const char *t) { return putfield_core(nullptr, f, 0, o, t); }
int sm_n_putfield(const char *n, const char *t) { return putfield_core(n, 0, 0, 0, t); }
int sm_e_putfield(const char *n, int e, const char *t) { return putfield_core(n, 0, e, 0, t); }
int sm_i_putfield(const char *n, int o, const char *t) { return putfield_core(n, 0, 0, o, t); }

int sm_ltofield(int f, long v) { return ltofield_core(nullptr, f, 0, 0, v); }
int sm_o_ltofield(int f, int o, long v) { return ltofield_core(nullptr, f, 0, o, v); }
int sm_n_ltofield(const char *n, long v) { return ltofield_core(n, 0, 0, 0, v); }
int sm_e_ltofield(const char *n, int e, long v) { return ltofield_core(n, 0, e, 0, v); }
int sm_i_ltofield(const char *n, int o, long v) { return ltofield_core(n, 0, 0, o, v); }

// The int forms share the long core, so both families give the same text for the same number.
int sm_itofield(int f, int v) { return ltofield_core(nullptr, f, 0, 0, v); }
int sm_o_itofield(int f, int o, int v) { return ltofield_core(nullptr, f, 0, o, v); }
int sm_n_itofield(const char *n, int v) { return ltofield_core(n, 0, 0, 0, v); }
int sm_e_itofield(const char *n, int e, int v) { return ltofield_core(n, 0, e, 0, v); }
int sm_i_itofield(const char *n, int o, int v) { return ltofield_core(n, 0, 0, o, v); }

// All five forms answer the same scratch buffer, so two results cannot be held side by side
// without a copy.
char *sm_fptr(int f) { return fptr_core(nullptr, f, 0, 0); }
char *sm_o_fptr(int f, int o) { return fptr_core(nullptr, f, 0, o); }
char *sm_n_fptr(const char *n) { return fptr_core(n, 0, 0, 0); }
char *sm_e_fptr(const char *n, int e) { return fptr_core(n, 0, e, 0); }
char *sm_i_fptr(const char *n, int o) { return fptr_core(n, 0, 0, o); }

// The target comes first in both forms. The core takes both selectors for each side, so the one
// not used is passed as null or 0.
int sm_copyarray(int target, int source) { return copyarray_core(target, nullptr, source, nullptr); }
int sm_n_copyarray(const char *target, const char *source) { return copyarray_core(0, target, 0, source); }

int sm_getcurno(void) { return current_field_number(); }

} // extern "C"
