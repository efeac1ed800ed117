/*
 * cursorbuiltins.cpp - the cursor calls and sm_input as QPL builtins, so a
 * procedure can move the cursor and read keys as C code does; and the
 * status line's section insertion, so it can lay out the line's sections.
 */
#include "korv/display/status.h"
#include "korv/executive.h"
#include "korv/executive/execinstall.h"
#include "korv/foundation/installed.h"

namespace {
const BuiltinRow builtins[] = {
    {"sm_input(i)", builtin_fn(sm_input), CALL_PROTO},
    {"sm_tab()", builtin_fn(sm_tab), CALL_PROTO},
    {"sm_nl()", builtin_fn(sm_nl), CALL_PROTO},
    {"sm_home()", builtin_fn(sm_home), CALL_PROTO},
    {"sm_backtab()", builtin_fn(sm_backtab), CALL_PROTO},
    {"sm_last()", builtin_fn(sm_last), CALL_PROTO | CALL_NONE},
    {"sm_sh_off()", builtin_fn(sm_sh_off), CALL_PROTO},
    {"sm_disp_off()", builtin_fn(sm_disp_off), CALL_PROTO},
    {"sm_off_gofield(i,i)", builtin_fn(sm_off_gofield), CALL_PROTO},
    {"sm_n_off_gofield(s,i)", builtin_fn(sm_n_off_gofield), CALL_PROTO},
    {"sm_e_off_gofield(s,i,i)", builtin_fn(sm_e_off_gofield), CALL_PROTO},
    {"sm_o_off_gofield(i,i,i)", builtin_fn(sm_o_off_gofield), CALL_PROTO},
    {"sm_i_off_gofield(s,i,i)", builtin_fn(sm_i_off_gofield), CALL_PROTO},
    {"sm_sb_insert(i,i,i)", builtin_fn(sm_sb_insert), CALL_PROTO},
};
} // namespace

void cursor_builtins_install() { builtins_install(builtins); }
