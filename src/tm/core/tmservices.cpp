/*
 * tmservices.cpp - the table of services the transaction manager hands to
 * transaction-model libraries through the database manager: a header
 * {size in bytes, 7, 79, 0} and 63 function slots in a fixed order.
 */
#include "tmservices.h"

#include <cstdint>

#include "korv/dialogs/msgbox.h"
#include "korv/dm.h"
#include "korv/dm/dmtm.h"
#include "korv/emsg.h"
#include "korv/foundation/smmem.h"
#include "korv/install.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/props.h"
#include "korv/qpl.h"
#include "korv/qpl/fnbridge.h"
#include "korv/tm/tm.h"
#include "korv/tm/tmxa.h"
#include "tminfo.h"

namespace {
using slot_fn = void (*)(void);
// Fills one static table with function addresses and gives its address to the database manager.
// slot turns each function into the same plain pointer type, so that functions of different
// signatures fit one array; whoever calls through a slot has to cast it back to the function's
// real type first.
template <class F> slot_fn slot(F f) { return reinterpret_cast<slot_fn>(f); }

// The header words are as wide as a pointer, so the slots follow them without padding: with 8-byte
// pointers the size is 4 * 8 + 63 * 8 = 536.
struct TmModelServices {
    intptr_t size, version, mark, zero;
    slot_fn slots[TM_MODEL_SERVICE_SLOTS];
};
} // namespace

int tm_model_services_hand_over()
{
    // Static, so that the address handed over stays valid after the return; a second call refills
    // the same table with the same values.
    static TmModelServices table;
    /* slot 12 is empty */
    const slot_fn slots[TM_MODEL_SERVICE_SLOTS] = {
        slot(dm_cursor_connection), slot(dm_cursor_consistent), slot(dm_cursor_engine), slot(dm_dbms),
        slot(dm_exec_sql), slot(dm_free_sql_info), slot(dm_gen_sql_info), slot(dm_get_connection_option),
        slot(dm_cursor_select), slot(dm_get_driver_option), slot(dm_engine_find), slot(dm_is_cursor),
        nullptr, slot(dm_val_relative), slot(sm_bi_compare), slot(sm_bi_copy),
        slot(tm_bi_copy_init), slot(sm_bi_initialize), slot(sm_bi_reinitialize), slot(sm_ffree),
        slot(sm_fmalloc), slot(sm_fquiet_err), slot(sm_i_get_tv_bi_data), slot(sm_install),
        slot(sm_qplcall), slot(sm_sqplcall), slot(sm_dqplcall), slot(installed_func_lookup),
        slot(sm_message_box), slot(sm_msg_get), slot(sm_n_getfield), slot(sm_n_intval),
        slot(sm_n_putfield), slot(nocase_compare), slot(sm_o_get_tv_bi_data), slot(sm_prop_get_int),
        slot(sm_prop_get_str), slot(sm_tm_clear), slot(sm_tm_command_errset), slot(sm_tm_continuation_validity),
        slot(sm_tm_curinfo_get), slot(sm_tm_curinfo_store), slot(sm_tm_dbi_checker), slot(sm_tm_failure_message),
        slot(sm_tm_inquire), slot(sm_tm_iset), slot(sm_tm_msg_count_error), slot(sm_tm_msg_error),
        slot(sm_tm_msg_emsg), slot(sm_tm_old_bi_context), slot(sm_tm_pcopy), slot(sm_tm_pinquire),
        slot(sm_tm_pset), slot(sm_tm_push_model_event), slot(sm_tp_exec), slot(sm_tm_handling),
        slot(sm_tm_update_pkey), slot(sm_xa_begin), slot(sm_xa_commit), slot(sm_xa_err_msg),
        slot(sm_xa_in_tran), slot(sm_xa_mon_err_msg), slot(sm_xa_rollback),
    };
    table.size = sizeof table;
    table.version = 7;
    table.mark = 79;
    table.zero = 0;
    // A slot is known by its position alone, so a function inserted or dropped in the list above
    // would shift the ones after it. The null in slot 12 holds its place for the same reason.
    for (int i = 0; i < TM_MODEL_SERVICE_SLOTS; ++i)
        table.slots[i] = slots[i];
    dm_set_model_services(&table);
    return 0;
}
