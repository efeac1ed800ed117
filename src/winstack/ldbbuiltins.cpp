/*
 * ldbbuiltins.cpp - the block functions QPL may call, registered as
 * prototyped functions; the getfield forms and sm_ldb_init are for C only.
 */

#include "korv/foundation/installed.h"
#include "korv/install.h"
#include "korv/ldb.h"
#include "korv/model/ldbint.h"
#include "korv/winstack/wopen.h"

namespace {
// Makes the block functions callable from QPL by handing one table to builtins_install. Each row
// pairs a prototype text with a function's address and its call flags. In the text, s stands for a
// string argument and i for an integer, in the order the C function takes them: sm_ldb_load(s)
// takes a name, sm_ldb_h_unload(i) a handle. The compiler does not compare the text with the
// function, so a changed parameter list must be changed in both places.
const BuiltinRow builtins[] = {
    {"sm_ldb_load(s)", builtin_fn(sm_ldb_load), CALL_PROTO},
    {"sm_ldb_unload(s)", builtin_fn(sm_ldb_unload), CALL_PROTO},
    {"sm_ldb_h_unload(i)", builtin_fn(sm_ldb_h_unload), CALL_PROTO},
    {"sm_ldb_state_get(s,i)", builtin_fn(sm_ldb_state_get), CALL_PROTO},
    {"sm_ldb_h_state_get(i,i)", builtin_fn(sm_ldb_h_state_get), CALL_PROTO},
    {"sm_ldb_state_set(s,i,i)", builtin_fn(sm_ldb_state_set), CALL_PROTO},
    {"sm_ldb_h_state_set(i,i,i)", builtin_fn(sm_ldb_h_state_set), CALL_PROTO},
    {"sm_ldb_is_loaded(s)", builtin_fn(sm_ldb_is_loaded), CALL_PROTO},
    {"sm_ldb_handle(s)", builtin_fn(sm_ldb_handle), CALL_PROTO},
    {"sm_ldb_next_handle(i)", builtin_fn(sm_ldb_next_handle), CALL_PROTO},
    {"sm_ldb_name(i)", builtin_fn(sm_ldb_name), CALL_PROTO | CALL_TEXT},
    {"sm_ldb_get_active()", builtin_fn(sm_ldb_get_active), CALL_PROTO},
    {"sm_ldb_get_next_active(i)", builtin_fn(sm_ldb_get_next_active), CALL_PROTO},
    {"sm_ldb_get_inactive()", builtin_fn(sm_ldb_get_inactive), CALL_PROTO},
    {"sm_ldb_get_next_inactive(i)", builtin_fn(sm_ldb_get_next_inactive), CALL_PROTO},
    {"sm_ldb_push()", builtin_fn(sm_ldb_push), CALL_PROTO},
    {"sm_ldb_pop()", builtin_fn(sm_ldb_pop), CALL_PROTO},
    {"sm_dd_able(i)", builtin_fn(sm_dd_able), CALL_PROTO},
    {"sm_n_ldb_fldno(s,s)", builtin_fn(sm_n_ldb_fldno), CALL_PROTO},
    {"sm_n_ldb_h_fldno(s,i)", builtin_fn(sm_n_ldb_h_fldno), CALL_PROTO},
    {"sm_ldb_putfield(i,s,s)", builtin_fn(sm_ldb_putfield), CALL_PROTO},
    {"sm_n_ldb_putfield(s,s,s)", builtin_fn(sm_n_ldb_putfield), CALL_PROTO},
    {"sm_o_ldb_putfield(i,i,s,s)", builtin_fn(sm_o_ldb_putfield), CALL_PROTO},
    {"sm_i_ldb_putfield(s,i,s,s)", builtin_fn(sm_i_ldb_putfield), CALL_PROTO},
    {"sm_ldb_h_putfield(i,i,s)", builtin_fn(sm_ldb_h_putfield), CALL_PROTO},
    {"sm_n_ldb_h_putfield(s,i,s)", builtin_fn(sm_n_ldb_h_putfield), CALL_PROTO},
    {"sm_o_ldb_h_putfield(i,i,i,s)", builtin_fn(sm_o_ldb_h_putfield), CALL_PROTO},
    {"sm_i_ldb_h_putfield(s,i,i,s)", builtin_fn(sm_i_ldb_h_putfield), CALL_PROTO},
    {"sm_allget(i)", builtin_fn(sm_allget), CALL_PROTO},
    {"sm_lstore()", builtin_fn(sm_lstore), CALL_PROTO},
    {"sm_h_ldb_fld_get(i,i,i)", builtin_fn(sm_h_ldb_fld_get), CALL_PROTO},
    {"sm_n_ldb_fld_get(i,s,i)", builtin_fn(sm_n_ldb_fld_get), CALL_PROTO},
    {"sm_h_ldb_n_fld_get(i,i,s)", builtin_fn(sm_h_ldb_n_fld_get), CALL_PROTO},
    {"sm_n_ldb_n_fld_get(i,s,s)", builtin_fn(sm_n_ldb_n_fld_get), CALL_PROTO},
    {"sm_h_ldb_fld_store(i,i)", builtin_fn(sm_h_ldb_fld_store), CALL_PROTO},
    {"sm_n_ldb_fld_store(s,i)", builtin_fn(sm_n_ldb_fld_store), CALL_PROTO},
    {"sm_h_ldb_n_fld_store(i,s)", builtin_fn(sm_h_ldb_n_fld_store), CALL_PROTO},
    {"sm_n_ldb_n_fld_store(s,s)", builtin_fn(sm_n_ldb_n_fld_store), CALL_PROTO},
};
} // namespace

// Takes the table as it stands: no row count is passed, so a new function needs a new row and no
// change here. A function left out of the table, like sm_ldb_init, remains an ordinary C function
// that this registration does not offer to QPL.
void ldb_builtins_install()
{
    builtins_install(builtins);
}

// Does nothing beyond registering the table; it loads no blocks, which is the work of sm_ldb_load
// and sm_ldb_init.
void ldb_install() { ldb_builtins_install(); }
