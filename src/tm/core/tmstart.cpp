/*
 * tmstart.cpp - the transaction manager's start: the functions QPL may
 * call of it, and the style file read once.
 */
#include "korv/tm/tmstart.h"

#include <cstring>

#include "korv/dm.h"
#include "korv/foundation/installed.h"
#include "korv/install.h"
#include "korv/menus.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/tm/tm.h"
#include "korv/tm/tmexport.h"
#include "korv/tm/tmxa.h"
#include "tmcore.h"
#include "tmprops.h"
#include "tmservices.h"

namespace {
// Makes the transaction manager usable by the rest of the program. dm_dbi6_init hands over the
// model services, installs the script builtins and the two field functions, switches the hooks on,
// registers the properties, then sees to the styles and two system menu items. The tables here
// feed those installs: k_builtins goes in directly, while k_image_builtins goes through
// tm_hooks_install, which first looks whether its rows are already there. tm_hooks_install can
// also be called on its own to turn the hooks off or on.
constexpr unsigned char k_int = CALL_PROTO;
// For functions whose result is a string, such as sm_xa_err_msg. The value has to fit the
// function's real return type, as k_int does for those returning an integer.
constexpr unsigned char k_text = CALL_PROTO | CALL_TEXT;

// Each row joins a prototype, with i for an integer and s for a string argument, to the function
// and the kind of its result. The prototype is only text and nothing here checks it against the C
// signature, so a changed parameter list has to be changed in the row too. sm_tm_command(s), for
// example, takes one string and returns an integer, hence k_int. The install call names the array
// alone, so a new row needs no count changed.
const BuiltinRow k_builtins[] = {
    {"dm_set_empty_is_null(i)", builtin_fn(dm_set_empty_is_null), k_int},
    {"dm_set_regenerate_sql(i)", builtin_fn(dm_set_regenerate_sql), k_int},
    {"dm_set_selective_update(i)", builtin_fn(dm_set_selective_update), k_int},
    {"dm_set_selective_insert(i)", builtin_fn(dm_set_selective_insert), k_int},
    {"dm_exec_sql(i,s)", builtin_fn(dm_exec_sql), k_int},
    {"sm_tm_command(s)", builtin_fn(sm_tm_command), k_int},
    {"sm_tm_errorlog(i,i,s)", builtin_fn(sm_tm_errorlog), k_int},
    {"sm_tm_inquire(i)", builtin_fn(sm_tm_inquire), k_int},
    {"sm_tm_iset(i,i)", builtin_fn(sm_tm_iset), k_int},
    {"sm_tm_pset(i,s)", builtin_fn(sm_tm_pset), k_int},
    {"dm_gen_sql_info(i,s)", builtin_fn(dm_gen_sql_info), k_int},
    {"dm_free_sql_info(i)", builtin_fn(dm_free_sql_info), k_int},
    {"sm_tm_dbi_checker(i)", builtin_fn(sm_tm_dbi_checker), k_int},
    {"sm_tm_msg_count_error(s,i,i)", builtin_fn(sm_tm_msg_count_error), k_int},
    {"sm_tm_msg_error(s,i)", builtin_fn(sm_tm_msg_error), k_int},
    {"sm_tm_msg_emsg(s,i)", builtin_fn(sm_tm_msg_emsg), k_int},
    {"sm_tm_clear(i)", builtin_fn(sm_tm_clear), k_int},
    {"sm_bi_initialize()", builtin_fn(sm_bi_initialize), k_int},
    {"sm_bi_reinitialize()", builtin_fn(sm_bi_reinitialize), k_int},
    {"sm_bi_copy()", builtin_fn(sm_bi_copy), k_int},
    {"dm_is_cursor(s)", builtin_fn(dm_is_cursor), k_int},
    {"sm_tm_command_errset(s,i)", builtin_fn(sm_tm_command_errset), k_int},
    {"sm_tm_command_emsgset(s,i)", builtin_fn(sm_tm_command_emsgset), k_int},
    {"sm_tm_push_model_event(i)", builtin_fn(sm_tm_push_model_event), k_int},
    {"sm_tm_pop_model_event()", builtin_fn(sm_tm_pop_model_event), k_int},
    {"sm_tm_clear_model_events()", builtin_fn(sm_tm_clear_model_events), k_int},
    {"sm_tm_failure_message(i,s,s)", builtin_fn(sm_tm_failure_message), k_int},
    {"dm_dbms(s)", builtin_fn(dm_dbms), k_int},
    {"sm_tm_prop_set(i,i,s)", builtin_fn(sm_tm_prop_set), k_int},
    {"sm_n_tm_prop_set(s,i,s)", builtin_fn(sm_n_tm_prop_set), k_int},
    {"sm_tm_prop_set_m(i,i,i,s)", builtin_fn(sm_tm_prop_set_m), k_int},
    {"sm_n_tm_prop_set_m(s,i,i,s)", builtin_fn(sm_n_tm_prop_set_m), k_int},
    {"sm_tm_event(s)", builtin_fn(sm_tm_event), k_int},
    {"dm_gen_change_select_list(s,s,s,i)", builtin_fn(dm_gen_change_select_list), k_int},
    {"dm_gen_change_execute_using(s,s,s,i,i,i)", builtin_fn(dm_gen_change_execute_using), k_int},
    {"dm_gen_change_select_where(s,s,i)", builtin_fn(dm_gen_change_select_where), k_int},
    {"dm_gen_change_select_group_by(s,s,i)", builtin_fn(dm_gen_change_select_group_by), k_int},
    {"dm_gen_change_select_having(s,s,i)", builtin_fn(dm_gen_change_select_having), k_int},
    {"dm_gen_change_select_order_by(s,s,i,i)", builtin_fn(dm_gen_change_select_order_by), k_int},
    {"dm_gen_change_select_suffix(s,s)", builtin_fn(dm_gen_change_select_suffix), k_int},
    {"dm_gen_change_select_from(s,s,s,i)", builtin_fn(dm_gen_change_select_from), k_int},
    {"dm_gen_set_select_suffix(s)", builtin_fn(dm_gen_set_select_suffix), k_int},
    {"dm_val_relative()", builtin_fn(dm_val_relative), k_int},
    {"sm_tm_synchronization(i)", builtin_fn(sm_tm_synchronization), k_int},
    {"sm_tm_rm_tvlist()", builtin_fn(sm_tm_rm_tvlist), k_int},
    {"dm_gen_get_tv_alias(s)", builtin_fn(dm_gen_get_tv_alias), k_text},
    {"sm_tm_continuation_validity(i)", builtin_fn(sm_tm_continuation_validity), k_int},
    {"dm_cursor_consistent(s)", builtin_fn(dm_cursor_consistent), k_int},
    {"sm_tm_set_max_bind_name_len(i)", builtin_fn(sm_tm_set_max_bind_name_len), k_int},
    {"dm_disable_styles()", builtin_fn(dm_disable_styles), k_int},
    {"dm_enable_styles()", builtin_fn(dm_enable_styles), k_int},
    {"sm_tm_clear_no_select(i)", builtin_fn(sm_tm_clear_no_select), k_int},
    {"dm_set_tm_clear_fast(i)", builtin_fn(dm_set_tm_clear_fast), k_int},
    {"sm_tm_handling(i)", builtin_fn(sm_tm_handling), k_int},
    {"sm_tm_update_pkey()", builtin_fn(sm_tm_update_pkey), k_int},
    {"dm_set_tm_protect_elements(i)", builtin_fn(dm_set_tm_protect_elements), k_int},
    {"sm_tp_exec(s)", builtin_fn(sm_tp_exec), k_int},
    {"sm_xa_begin()", builtin_fn(sm_xa_begin), k_int},
    {"sm_xa_commit()", builtin_fn(sm_xa_commit), k_int},
    {"sm_xa_commit_return(i)", builtin_fn(sm_xa_commit_return), k_int},
    {"sm_xa_in_tran()", builtin_fn(sm_xa_in_tran), k_int},
    {"sm_xa_rollback()", builtin_fn(sm_xa_rollback), k_int},
    {"sm_xa_set_timeout(i)", builtin_fn(sm_xa_set_timeout), k_int},
    {"sm_xa_status()", builtin_fn(sm_xa_status), k_int},
    {"sm_xa_err_msg()", builtin_fn(sm_xa_err_msg), k_text},
    {"sm_xa_mon_err_msg()", builtin_fn(sm_xa_mon_err_msg), k_text},
    {"sm_tm_pinquire(i)", builtin_fn(sm_tm_pinquire), k_text},
    {"sm_tm_prop_get(i,i)", builtin_fn(sm_tm_prop_get), k_text},
    {"sm_n_tm_prop_get(s,i)", builtin_fn(sm_n_tm_prop_get), k_text},
    {"sm_tm_prop_get_m(i,i,i)", builtin_fn(sm_tm_prop_get_m), k_text},
    {"sm_n_tm_prop_get_m(s,i,i)", builtin_fn(sm_n_tm_prop_get_m), k_text},
    {"sm_tm_event_name(i)", builtin_fn(sm_tm_event_name), k_text},
    {"dm_cursor_connection(s)", builtin_fn(dm_cursor_connection), k_text},
    {"dm_cursor_engine(s)", builtin_fn(dm_cursor_engine), k_text},
};
/* The export, import and before-image builtins the hooks bring. The four
   stream functions take a stream and a callback, which a script cannot
   give, so they are not offered to scripts. */
const BuiltinRow k_image_builtins[] = {
    {"sm_tm_export_data_fp()", builtin_fn(sm_tm_export_data_fp), k_int},
    {"sm_tm_import_data_fp()", builtin_fn(sm_tm_import_data_fp), k_int},
    {"sm_tm_export_screen_data_fp()", builtin_fn(sm_tm_export_screen_data_fp), k_int},
    {"sm_tm_import_screen_data_fp()", builtin_fn(sm_tm_import_screen_data_fp), k_int},
    {"sm_tm_export_sv_data_fp(s)", builtin_fn(sm_tm_export_sv_data_fp), k_int},
    {"sm_tm_import_sv_data_fp(s)", builtin_fn(sm_tm_import_sv_data_fp), k_int},
    {"sm_tm_export_tv_data_fp(s)", builtin_fn(sm_tm_export_tv_data_fp), k_int},
    {"sm_tm_import_tv_data_fp(s)", builtin_fn(sm_tm_import_tv_data_fp), k_int},
    {"sm_bi_compare()", builtin_fn(sm_bi_compare), k_int},
    {"sm_tm_set_save_backward(i)", builtin_fn(sm_tm_set_save_backward), k_int},
    {"sm_tm_ap_exported(i)", builtin_fn(sm_tm_ap_exported), k_int},
    {"sm_tm_old_bi_context(i)", builtin_fn(sm_tm_old_bi_context), k_int},
    {"sm_bi_getval(s)", builtin_fn(sm_bi_getval), k_text},
    {"sm_i_get_bi_data(s,i)", builtin_fn(sm_i_get_bi_data), k_text},
    {"sm_o_get_bi_data(i,i)", builtin_fn(sm_o_get_bi_data), k_text},
    {"sm_i_get_tv_bi_data(s,i,s)", builtin_fn(sm_i_get_tv_bi_data), k_text},
    {"sm_o_get_tv_bi_data(i,i,s)", builtin_fn(sm_o_get_tv_bi_data), k_text},
};
// Both functions take a field number, a string they ignore, an occurrence and flag bits.
// sm_fkeyval returns 0 to accept, 1 when the link check reports an incomplete key and -1 on
// failure; dm_set_ptocc returns 0 on every path. The const_casts only satisfy the type of the name
// member, so the literals must not be written to.
FNC_ENTRY k_field_functions[] = {
    {const_cast<char *>("sm_fkeyval"), reinterpret_cast<sm_func_t>(sm_fkeyval), 0, 0, 0, 0},
    {const_cast<char *>("dm_set_ptocc"), reinterpret_cast<sm_func_t>(dm_set_ptocc), 0, 0, 0, 0},
};
// Tells sm_install which list the two field functions go into, so it has to agree with the
// numbering sm_install uses.
constexpr int LIST_FIELD_FUNCTIONS = 15;

// Searches the installed prototypes for the first row of k_image_builtins and lets it stand for
// the whole array, since the rows go in together. That row must therefore keep a prototype that no
// other install uses. The compare is on the full text, parentheses included; a missing or empty
// list gives false.
bool image_builtins_installed()
{
    int count = 0;
    const FNC_ENTRY *rows = install_list(LIST_PROTO, &count);
    const char *first = k_image_builtins[0].prototype;
    for (int i = 0; rows && i < count; ++i)
        if (rows[i].name && std::strcmp(rows[i].name, first) == 0)
            return true;
    return false;
}
} // namespace

// Turning the hooks off leaves the builtins installed and only sets hooks_off. Calls with 1, 0, 1
// install the rows, then set the flag, then find the rows present and just clear the flag.
int tm_hooks_install(int on)
{
    if (on && !image_builtins_installed())
        builtins_install(k_image_builtins);
    tm_state().hooks_off = !on;
    return 0;
}

// Returns what tm_props_register returned. The results of the other steps are dropped, and a
// failed registration does not stop the styles and menu items that follow.
int dm_dbi6_init()
{
    tm_model_services_hand_over();
    builtins_install(k_builtins);
    // Has to equal the number of rows in k_field_functions; it is a variable because sm_install
    // takes its address.
    int count = 2;
    sm_install(LIST_FIELD_FUNCTIONS, k_field_functions, &count);
    tm_hooks_install(1);
    int rc = tm_props_register();
    /* styles change what a user sees: only when there is a display */
    if (sm_inquire(I_NODISP) == 0)
        dm_enable_styles();
    // Outside the display test above: the default styles are read even when there is no display to
    // enable them for.
    tm_styles_read_default();
    /* the system menu's database and transaction items work now */
    for (const char *item : {"sm_database", "sm_transaction"})
        sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_main_menu", item, MNI_ACTIVE, 1, nullptr);
    return rc;
}
