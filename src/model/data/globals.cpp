/*
 * globals.cpp - named global variables: one zero-filled block per variable
 * (head, name, data), kept sorted by name, with an optional refresh
 * callback; the four built-in variables made on first lookup.
 */
#include "korv/model/globals.h"

#include <cstddef>
#include <cstring>

#include "korv/model/datacells.h"
#include "korv/model/fieldacc.h"
#include "korv/model.h"
#include "korv/foundation/smmem.h"

namespace {
// Keeps named global variables in one linked list, sorted by name without its leading '@' and
// hanging off the shared data_state(). Creating, looking up and deleting all insist on the '@' and
// compare from the character after it. A lookup first makes the built-in variables if that has not
// been done, lets the variable's callback refresh the data, then points the caller's reference
// straight into the variable's block. Such a reference therefore becomes invalid once the variable
// is deleted, replaced or freed.
char *var_data(GLOBAL_VAR *v) { return v->name + std::strlen(v->name) + 1 + 3; }

void var_free(GLOBAL_VAR *v) { sm_ffree(v); }
} // namespace

int global_var_create_cb(const char *name, int element_length, int count, int32_t refresh_arg1,
                         global_refresh_fn refresh, int32_t refresh_arg2)
{
    if (!name || name[0] != '@' || element_length < 1 || element_length > 255 || count < 1 || count > 255)
        return -1;
    size_t name_length = std::strlen(name + 1);
    size_t data_size = static_cast<size_t>(element_length) * static_cast<size_t>(count);
    // Must agree with var_data, which skips the name, its terminator and 3 more bytes. For
    // "@initialized" with one 1-byte element, the data starts 11 + 1 + 3 = 15 bytes after the
    // start of name.
    size_t size = offsetof(GLOBAL_VAR, name) + name_length + 1 + 3 + data_size;
    auto *v = static_cast<GLOBAL_VAR *>(sm_fmalloc(size));
    if (!v)
        return -3;
    std::memset(v, 0, size);
    std::memcpy(v->name, name + 1, name_length + 1);
    v->refresh = refresh;
    v->refresh_arg1 = refresh_arg1;
    v->refresh_arg2 = refresh_arg2;
    v->descriptor.count = count;
    v->descriptor.elem_length = element_length;
    // var_data measures the stored name, so the name has to be copied before this.
    v->descriptor.data = var_data(v);
    if (refresh)
        refresh(name, refresh_arg1, refresh_arg2, v->descriptor.data, element_length, count);
    GLOBAL_VAR **link = &data_state().globals;
    while (*link && std::strcmp((*link)->name, v->name) < 0)
        link = &(*link)->next;
    // An existing variable of the same name is unlinked and freed, so names stay unique in the
    // list.
    if (*link && std::strcmp((*link)->name, v->name) == 0) {
        GLOBAL_VAR *old = *link;
        *link = old->next;
        var_free(old);
    }
    v->next = *link;
    *link = v;
    return 0;
}

int global_var_create(const char *name, int element_length, int count)
{
    return global_var_create_cb(name, element_length, count, 0, nullptr, 0);
}

// Returns the address of the pointer that leads to the variable, so a caller can unlink it without
// knowing its predecessor. The sorted order lets the search stop at the first greater name.
static GLOBAL_VAR **global_find(const char *name)
{
    GLOBAL_VAR **link = &data_state().globals;
    while (*link) {
        int c = std::strcmp((*link)->name, name + 1);
        if (c == 0)
            return link;
        if (c > 0)
            break;
        link = &(*link)->next;
    }
    return nullptr;
}

DATA_REF *global_var_lookup(DATA_REF *ref, const char *name, int occurrence)
{
    if (!name || name[0] != '@' || occurrence < 0)
        return nullptr;
    if (!data_state().builtins_made && global_vars_builtin_create() != 0)
        return nullptr;
    GLOBAL_VAR **link = global_find(name);
    if (!link)
        return nullptr;
    GLOBAL_VAR *v = *link;
    // Occurrence 0 means the first one.
    if (occurrence == 0)
        occurrence = 1;
    if (occurrence > v->descriptor.count)
        return nullptr;
    // A nonzero result from the callback makes the whole lookup fail.
    if (v->refresh && v->refresh(name, v->refresh_arg1, v->refresh_arg2, v->descriptor.data,
                                 v->descriptor.elem_length, v->descriptor.count) != 0)
        return nullptr;
    ref->kind = DR_VARIABLE;
    ref->length = static_cast<uint8_t>(v->descriptor.elem_length);
    ref->occurrence = occurrence;
    ref->text = v->descriptor.data + static_cast<size_t>(v->descriptor.elem_length) * (occurrence - 1);
    ref->object = &v->descriptor;
    ref->screen = nullptr;
    return ref;
}

int global_var_delete(const char *name)
{
    if (!name || name[0] != '@')
        return -1;
    GLOBAL_VAR **link = global_find(name);
    if (!link)
        return -1;
    GLOBAL_VAR *v = *link;
    // Null data with zero sizes tells the callback that the variable is going away.
    if (v->refresh)
        v->refresh(name, v->refresh_arg1, v->refresh_arg2, nullptr, 0, 0);
    *link = v->next;
    var_free(v);
    return 0;
}

int global_vars_builtin_create()
{
    // Set before the loop because global_var_lookup below would otherwise call this function again
    // without end.
    data_state().builtins_made = true;
    static const struct {
        const char *name;
        const char *value;
    } builtins[] = {
        {"@initialized", "0"},
        {"@SM_INT_MAX", "2147483647"},
        {"@SM_LONG_MAX", "2147483647"},
        {"@SM_SHORT_MAX", "32767"},
    };
    for (const auto &b : builtins) {
        int answer = global_var_create(b.name, static_cast<int>(std::strlen(b.value)), 1);
        if (answer == 0) {
            DATA_REF ref{};
            answer = global_var_lookup(&ref, b.name, 1) ? dataref_store(&ref, b.value) : -1;
        }
        if (answer != 0)
            return answer;
    }
    return 0;
}

void global_vars_free()
{
    GLOBAL_VAR *v = data_state().globals;
    while (v) {
        GLOBAL_VAR *next = v->next;
        var_free(v);
        v = next;
    }
    data_state().globals = nullptr;
    data_state().builtins_made = false;
}

DataState &data_state()
{
    static DataState state;
    return state;
}

void data_state_reset()
{
    // The list must be freed first, since the assignment below overwrites its only head pointer.
    global_vars_free();
    data_state() = DataState{};
}
