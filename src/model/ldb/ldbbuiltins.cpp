/*
 * ldbbuiltins.cpp - the block functions QPL may call, registered as
 * prototyped functions; the getfield forms and sm_ldb_init are for C only.
 */
#include <cstdio>

#include "korv/foundation/installed.h"
#include "korv/install.h"
#include "korv/ldb.h"
#include "ldbint.h"

namespace {
/* One builtin: its prototype and the function. */
struct Builtin {
    // The function name followed by its argument letters, s for a string and i for an integer;
    // they must agree with the C function's parameters in number and order, because the cast in fn
    // hides a mismatch from the compiler.
    const char *prototype;
    sm_func_t function;
    // CALL_PROTO is on each row; sm_ldb_name adds CALL_TEXT because it returns a string where the
    // others return an integer.
    unsigned char flags;
};

// Brings functions of different signatures to the one pointer type the table holds. Such a pointer
// may only be called through its real signature, which is what the prototype describes.
template <class F> sm_func_t fn(F *f) { return reinterpret_cast<sm_func_t>(f); }

// A new builtin needs just a row here, since the count and the storage for the prototypes follow
// from the table.
const Builtin builtins[] = {
    {"sm_ldb_load(s)", fn(sm_ldb_load), CALL_PROTO},
    {"sm_ldb_unload(s)", fn(sm_ldb_unload), CALL_PROTO},
    {"sm_ldb_h_unload(i)", fn(sm_ldb_h_unload), CALL_PROTO},
    {"sm_ldb_state_get(s,i)", fn(sm_ldb_state_get), CALL_PROTO},
    {"sm_ldb_h_state_get(i,i)", fn(sm_ldb_h_state_get), CALL_PROTO},
    {"sm_ldb_state_set(s,i,i)", fn(sm_ldb_state_set), CALL_PROTO},
    {"sm_ldb_h_state_set(i,i,i)", fn(sm_ldb_h_state_set), CALL_PROTO},
    {"sm_ldb_is_loaded(s)", fn(sm_ldb_is_loaded), CALL_PROTO},
    {"sm_ldb_handle(s)", fn(sm_ldb_handle), CALL_PROTO},
    {"sm_ldb_next_handle(i)", fn(sm_ldb_next_handle), CALL_PROTO},
    {"sm_ldb_name(i)", fn(sm_ldb_name), CALL_PROTO | CALL_TEXT},
    {"sm_ldb_get_active()", fn(sm_ldb_get_active), CALL_PROTO},
    {"sm_ldb_get_next_active(i)", fn(sm_ldb_get_next_active), CALL_PROTO},
    {"sm_ldb_get_inactive()", fn(sm_ldb_get_inactive), CALL_PROTO},
    {"sm_ldb_get_next_inactive(i)", fn(sm_ldb_get_next_inactive), CALL_PROTO},
    {"sm_ldb_push()", fn(sm_ldb_push), CALL_PROTO},
    {"sm_ldb_pop()", fn(sm_ldb_pop), CALL_PROTO},
    {"sm_dd_able(i)", fn(sm_dd_able), CALL_PROTO},
    {"sm_n_ldb_fldno(s,s)", fn(sm_n_ldb_fldno), CALL_PROTO},
    {"sm_n_ldb_h_fldno(s,i)", fn(sm_n_ldb_h_fldno), CALL_PROTO},
    {"sm_ldb_putfield(i,s,s)", fn(sm_ldb_putfield), CALL_PROTO},
    {"sm_n_ldb_putfield(s,s,s)", fn(sm_n_ldb_putfield), CALL_PROTO},
    {"sm_o_ldb_putfield(i,i,s,s)", fn(sm_o_ldb_putfield), CALL_PROTO},
    {"sm_i_ldb_putfield(s,i,s,s)", fn(sm_i_ldb_putfield), CALL_PROTO},
    {"sm_ldb_h_putfield(i,i,s)", fn(sm_ldb_h_putfield), CALL_PROTO},
    {"sm_n_ldb_h_putfield(s,i,s)", fn(sm_n_ldb_h_putfield), CALL_PROTO},
    {"sm_o_ldb_h_putfield(i,i,i,s)", fn(sm_o_ldb_h_putfield), CALL_PROTO},
    {"sm_i_ldb_h_putfield(s,i,i,s)", fn(sm_i_ldb_h_putfield), CALL_PROTO},
    {"sm_allget(i)", fn(sm_allget), CALL_PROTO},
    {"sm_lstore()", fn(sm_lstore), CALL_PROTO},
    {"sm_h_ldb_fld_get(i,i,i)", fn(sm_h_ldb_fld_get), CALL_PROTO},
    {"sm_n_ldb_fld_get(i,s,i)", fn(sm_n_ldb_fld_get), CALL_PROTO},
    {"sm_h_ldb_n_fld_get(i,i,s)", fn(sm_h_ldb_n_fld_get), CALL_PROTO},
    {"sm_n_ldb_n_fld_get(i,s,s)", fn(sm_n_ldb_n_fld_get), CALL_PROTO},
    {"sm_h_ldb_fld_store(i,i)", fn(sm_h_ldb_fld_store), CALL_PROTO},
    {"sm_n_ldb_fld_store(s,i)", fn(sm_n_ldb_fld_store), CALL_PROTO},
    {"sm_h_ldb_n_fld_store(i,s)", fn(sm_h_ldb_n_fld_store), CALL_PROTO},
    {"sm_n_ldb_n_fld_store(s,s)", fn(sm_n_ldb_n_fld_store), CALL_PROTO},
};
constexpr int BUILTIN_COUNT = static_cast<int>(sizeof builtins / sizeof builtins[0]);
// Room for the text and its closing null. The longest rows, such as sm_i_ldb_h_putfield(s,i,i,s),
// take 28 characters and so 29 bytes; a prototype of 40 or more would be cut by snprintf and lose
// its closing parenthesis.
constexpr int PROTOTYPE_MAX = 40;

/* The installed rows keep the name pointers: the prototypes live here. */
char prototypes[BUILTIN_COUNT][PROTOTYPE_MAX];
} // namespace

void ldb_builtins_install()
{
    // The rows last only for this call, while the names they point at stay in static storage.
    FNC_ENTRY rows[BUILTIN_COUNT];
    for (int i = 0; i < BUILTIN_COUNT; ++i) {
        std::snprintf(prototypes[i], PROTOTYPE_MAX, "%s", builtins[i].prototype);
        rows[i] = FNC_ENTRY{prototypes[i], builtins[i].function, 0, builtins[i].flags, 0, 0};
    }
    // sm_install takes the count by address, so the constant needs a variable.
    int count = BUILTIN_COUNT;
    sm_install(LIST_PROTO, rows, &count);
}
