/*
 * menubuiltins.cpp - the menu functions that QPL calls as builtins, with
 * their argument types (i integer, s text).
 */
#include "menustate.h"

#include "korv/executive/filebox.h"
#include "korv/executive/optmenu.h"
#include "korv/foundation/installed.h"
#include "korv/install.h"

namespace {

/* The installed list keeps these names: they live as long as the engine. */
char k_names[][48] = {
    "sm_mnscript_load(i,s)",
    "sm_mnscript_unload(i,s)",
    "sm_menu_create(i,s,s)",
    "sm_menu_change(i,s,s,i,i,s)",
    "sm_menu_get_int(i,s,s,i)",
    "sm_menu_get_str(i,s,s,i)",
    "sm_menu_delete(i,s,s)",
    "sm_mnitem_create(i,s,s,i,i,s)",
    "sm_mnitem_get_int(i,s,s,i,i)",
    "sm_n_mnitem_get_int(i,s,s,s,i)",
    "sm_mnitem_get_str(i,s,s,i,i)",
    "sm_n_mnitem_get_str(i,s,s,s,i)",
    "sm_mnitem_delete(i,s,s,i)",
    "sm_n_mnitem_delete(i,s,s,s)",
    "sm_menu_install(i,i,s,s)",
    "sm_menu_remove(i)",
    "sm_mnitem_change_i_app(s,s,i,i,i)",
    "sm_mnitem_change_i_screen(s,s,i,i,i)",
    "sm_mnitem_change_i_field(s,s,i,i,i)",
    "sm_mnitem_change_i_any(s,s,i,i,i)",
    "sm_mnitem_change_s_app(s,s,i,i,s)",
    "sm_mnitem_change_s_screen(s,s,i,i,s)",
    "sm_mnitem_change_s_field(s,s,i,i,s)",
    "sm_mnitem_change_s_any(s,s,i,i,s)",
    "sm_n_mnitem_change_i_app(s,s,s,i,i)",
    "sm_n_mnitem_change_i_screen(s,s,s,i,i)",
    "sm_n_mnitem_change_i_field(s,s,s,i,i)",
    "sm_n_mnitem_change_i_any(s,s,s,i,i)",
    "sm_n_mnitem_change_s_app(s,s,s,i,s)",
    "sm_n_mnitem_change_s_screen(s,s,s,i,s)",
    "sm_n_mnitem_change_s_field(s,s,s,i,s)",
    "sm_n_mnitem_change_s_any(s,s,s,i,s)",
    "sm_inst_script(i)",
    "sm_menu_bar_error()",
    "sm_popup_at_cur()",
    "sm_optmnu_id()",
    "sm_jfilebox(s,s,s,s,i)",
};

// Brings functions of different signatures to the one pointer type that a table row holds. The
// cast switches off the compiler's check of the parameters, so the letters in the matching k_names
// text are the only description of them and must agree with the real declaration. Change both
// together.
template <class F> sm_func_t fn(F f) { return reinterpret_cast<sm_func_t>(f); }

} // namespace

// Names and functions are paired by index alone: k_names[4] reads sm_menu_get_int(i,s,s,i), and
// the row that uses it passes sm_menu_get_int. A name inserted in the middle shifts all later
// indexes, so it is simpler to append new ones at the end. A name has room for 47 characters and
// its terminator; the longest now, sm_n_mnitem_change_i_screen(s,s,s,i,i), takes 38.
void menu_builtins_install()
{
    // CALL_TEXT goes on the rows whose function gives back text: the three get_str functions and
    // sm_inst_script. It says nothing about arguments, as the change_s functions take text and
    // carry CALL_PROTO alone.
    const int text = CALL_PROTO | CALL_TEXT;
    // The rows are local and end with this call, while the name buffers they point to are static.
    FNC_ENTRY rows[] = {
        {k_names[0], fn(sm_mnscript_load), 0, CALL_PROTO, 0, 0},
        {k_names[1], fn(sm_mnscript_unload), 0, CALL_PROTO, 0, 0},
        {k_names[2], fn(sm_menu_create), 0, CALL_PROTO, 0, 0},
        {k_names[3], fn(sm_menu_change), 0, CALL_PROTO, 0, 0},
        {k_names[4], fn(sm_menu_get_int), 0, CALL_PROTO, 0, 0},
        {k_names[5], fn(sm_menu_get_str), 0, text, 0, 0},
        {k_names[6], fn(sm_menu_delete), 0, CALL_PROTO, 0, 0},
        {k_names[7], fn(sm_mnitem_create), 0, CALL_PROTO, 0, 0},
        {k_names[8], fn(sm_mnitem_get_int), 0, CALL_PROTO, 0, 0},
        {k_names[9], fn(sm_n_mnitem_get_int), 0, CALL_PROTO, 0, 0},
        {k_names[10], fn(sm_mnitem_get_str), 0, text, 0, 0},
        {k_names[11], fn(sm_n_mnitem_get_str), 0, text, 0, 0},
        {k_names[12], fn(sm_mnitem_delete), 0, CALL_PROTO, 0, 0},
        {k_names[13], fn(sm_n_mnitem_delete), 0, CALL_PROTO, 0, 0},
        {k_names[14], fn(sm_menu_install), 0, CALL_PROTO, 0, 0},
        {k_names[15], fn(sm_menu_remove), 0, CALL_PROTO, 0, 0},
        {k_names[16], fn(sm_mnitem_change_i_app), 0, CALL_PROTO, 0, 0},
        {k_names[17], fn(sm_mnitem_change_i_screen), 0, CALL_PROTO, 0, 0},
        {k_names[18], fn(sm_mnitem_change_i_field), 0, CALL_PROTO, 0, 0},
        {k_names[19], fn(sm_mnitem_change_i_any), 0, CALL_PROTO, 0, 0},
        {k_names[20], fn(sm_mnitem_change_s_app), 0, CALL_PROTO, 0, 0},
        {k_names[21], fn(sm_mnitem_change_s_screen), 0, CALL_PROTO, 0, 0},
        {k_names[22], fn(sm_mnitem_change_s_field), 0, CALL_PROTO, 0, 0},
        {k_names[23], fn(sm_mnitem_change_s_any), 0, CALL_PROTO, 0, 0},
        {k_names[24], fn(sm_n_mnitem_change_i_app), 0, CALL_PROTO, 0, 0},
        {k_names[25], fn(sm_n_mnitem_change_i_screen), 0, CALL_PROTO, 0, 0},
        {k_names[26], fn(sm_n_mnitem_change_i_field), 0, CALL_PROTO, 0, 0},
        {k_names[27], fn(sm_n_mnitem_change_i_any), 0, CALL_PROTO, 0, 0},
        {k_names[28], fn(sm_n_mnitem_change_s_app), 0, CALL_PROTO, 0, 0},
        {k_names[29], fn(sm_n_mnitem_change_s_screen), 0, CALL_PROTO, 0, 0},
        {k_names[30], fn(sm_n_mnitem_change_s_field), 0, CALL_PROTO, 0, 0},
        {k_names[31], fn(sm_n_mnitem_change_s_any), 0, CALL_PROTO, 0, 0},
        {k_names[32], fn(sm_inst_script), 0, text, 0, 0},
        {k_names[33], fn(sm_menu_bar_error), 0, CALL_PROTO, 0, 0},
        {k_names[34], fn(sm_popup_at_cur), 0, CALL_PROTO, 0, 0},
        {k_names[35], fn(sm_optmnu_id), 0, CALL_PROTO, 0, 0},
        {k_names[36], fn(sm_jfilebox), 0, CALL_PROTO, 0, 0},
    };
    // The count follows from the array, 37 rows at present, so a new row needs no other edit here.
    // It is a variable because sm_install takes its address. The result of that call is not looked
    // at.
    int count = static_cast<int>(sizeof rows / sizeof rows[0]);
    sm_install(LIST_PROTO, rows, &count);
}
