/*
 * cursorbuiltins.cpp - the cursor calls and sm_input as QPL builtins, so a
 * procedure can move the cursor and read keys as C code does.
 */
#include "korv/executive.h"
#include "korv/foundation/installed.h"
#include "korv/install.h"

namespace {

/* The installed list keeps these names: they live as long as the engine. */
char k_names[][28] = {
    "sm_input(i)", "sm_tab()", "sm_nl()", "sm_home()", "sm_backtab()", "sm_last()",
    "sm_sh_off()", "sm_disp_off()", "sm_off_gofield(i,i)", "sm_n_off_gofield(s,i)",
    "sm_e_off_gofield(s,i,i)", "sm_o_off_gofield(i,i,i)", "sm_i_off_gofield(s,i,i)",
};

template <class F> sm_func_t fn(F f) { return reinterpret_cast<sm_func_t>(f); }

} // namespace

void cursor_builtins_install()
{
    FNC_ENTRY rows[] = {
        {k_names[0], fn(sm_input), 0, CALL_PROTO, 0, 0},
        {k_names[1], fn(sm_tab), 0, CALL_PROTO, 0, 0},
        {k_names[2], fn(sm_nl), 0, CALL_PROTO, 0, 0},
        {k_names[3], fn(sm_home), 0, CALL_PROTO, 0, 0},
        {k_names[4], fn(sm_backtab), 0, CALL_PROTO, 0, 0},
        {k_names[5], fn(sm_last), 0, CALL_PROTO | CALL_NONE, 0, 0},
        {k_names[6], fn(sm_sh_off), 0, CALL_PROTO, 0, 0},
        {k_names[7], fn(sm_disp_off), 0, CALL_PROTO, 0, 0},
        {k_names[8], fn(sm_off_gofield), 0, CALL_PROTO, 0, 0},
        {k_names[9], fn(sm_n_off_gofield), 0, CALL_PROTO, 0, 0},
        {k_names[10], fn(sm_e_off_gofield), 0, CALL_PROTO, 0, 0},
        {k_names[11], fn(sm_o_off_gofield), 0, CALL_PROTO, 0, 0},
        {k_names[12], fn(sm_i_off_gofield), 0, CALL_PROTO, 0, 0},
    };
    int count = static_cast<int>(sizeof rows / sizeof rows[0]);
    sm_install(LIST_PROTO, rows, &count);
}
