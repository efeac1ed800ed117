/*
 * qplstate.cpp - the QPL core's process-wide state, its reset, and the
 * cells it fills for the calculator, the bridge and data references.
 */
#include <cstring>

#include "bundleint.h"
#include "korv/bundle.h"
#include "korv/install.h"
#include "korv/model/datacells.h"
#include "korv/model/screenstack.h"
#include "korv/qpl.h"
#include "korv/qpl/fnbridge.h"
#include "korv/qpl/qplhooks.h"
#include "qpllinks.h"
#include "qplstmtform.h"
#include "qplnumeric.h"
#include "qplrec.h"

// Holds the process-wide state record and the hook table, registers the core's callable functions,
// and returns everything to a fresh start. Installation turns static prototype strings into tables
// of entries and passes them to sm_install in three batches, after the module loader. The small
// queries answer from the current frame or the globals. Reset unwinds the running frames, frees
// what the state owns, then overwrites the records in place, carrying only the two generation
// counters forward.
QplState qpl_state_record;

QplHooks &qpl_hooks()
{
    // Built on the first call and the same object from then on; the reset assigns over it, so a
    // reference obtained earlier stays valid and sees the cleared hooks.
    static QplHooks hooks;
    return hooks;
}

void qpl_module_loader_install();

namespace {
char sm_qplcall_row[] = "sm_qplcall(s)";
char sm_sqplcall_row[] = "sm_sqplcall(s)";
char sm_dqplcall_row[] = "sm_dqplcall(s)";
char sm_qplpublic_row[] = "sm_qplpublic(s)";
char sm_qplunload_row[] = "sm_qplunload(s)";
char sm_shell_row[] = "sm_shell(s,i)";
// bundles_install picks these by position, so a new or moved string must keep its index in step
// with the function paired with it there. Each must fit in 40 characters, its end included.
char bundle_rows[][40] = {"sm_create_bundle(s)", "sm_free_bundle(s)", "sm_is_bundle(s)", "sm_append_bundle_item(s)",
                          "sm_append_bundle_data(s,i,s)", "sm_append_bundle_done(s)", "sm_get_bundle_item_count(s)",
                          "sm_get_bundle_occur_count(s,i)", "sm_get_bundle_data(s,i,i)", "sm_get_next_bundle_name(s)",
                          "sm_send(s)", "sm_receive(s)"};

/* The bundle functions as builtins, and the statements' parsers. */
void bundles_install()
{
    // The functions differ in signature but share one pointer type in the table; the letters in
    // the prototype string are what still describe the arguments.
    auto fn = [](auto f) { return reinterpret_cast<sm_func_t>(f); };
    FNC_ENTRY rows[] = {
        {bundle_rows[0], fn(sm_create_bundle), 0, CALL_PROTO, 0, 0},
        {bundle_rows[1], fn(sm_free_bundle), 0, CALL_PROTO, 0, 0},
        {bundle_rows[2], fn(sm_is_bundle), 0, CALL_PROTO, 0, 0},
        {bundle_rows[3], fn(sm_append_bundle_item), 0, CALL_PROTO, 0, 0},
        {bundle_rows[4], fn(sm_append_bundle_data), 0, CALL_PROTO, 0, 0},
        {bundle_rows[5], fn(sm_append_bundle_done), 0, CALL_PROTO, 0, 0},
        {bundle_rows[6], fn(sm_get_bundle_item_count), 0, CALL_PROTO, 0, 0},
        {bundle_rows[7], fn(sm_get_bundle_occur_count), 0, CALL_PROTO, 0, 0},
        {bundle_rows[8], fn(sm_get_bundle_data), 0, CALL_PROTO | CALL_TEXT, 0, 0},
        {bundle_rows[9], fn(sm_get_next_bundle_name), 0, CALL_PROTO | CALL_TEXT, 0, 0},
        {bundle_rows[10], fn(sm_send), 0, CALL_PROTO, 0, 0},
        {bundle_rows[11], fn(sm_receive), 0, CALL_PROTO, 0, 0},
    };
    int count = static_cast<int>(sizeof rows / sizeof rows[0]);
    sm_install(LIST_PROTO, rows, &count);
}


void modules_free(QPL_MODULE *&list)
{
    while (QPL_MODULE *m = list) {
        // The head moves on before the node is deleted, so next is never read from freed memory
        // and the caller's list ends up null.
        list = m->next;
        if (m->scope) {
            qpl_procs_free(m->scope->procs);
            qpl_scope_free(m->scope->vars);
            delete m->scope;
        }
        qpl_procs_free(m->procs);
        delete m;
    }
}
} // namespace

int qpl_is_variable(const char *name)
{
    DATA_REF ref{};
    return qpl_var_resolve(qpl_state().frame, &ref, name, 1, 1, false) != nullptr;
}

int qpl_is_global(const char *name) { return qpl_global_find(name) != nullptr; }

int qpl_frame_context(int *field_number, int *occurrence)
{
    QPL_FRAME *f = qpl_state().frame;
    // Without a running frame both outputs are left untouched, so callers must test the result
    // first.
    if (!f)
        return 0;
    *field_number = f->field_number;
    *occurrence = f->occurrence;
    return 1;
}

void qpl_core_install()
{
    qpl_module_loader_install();
    FNC_ENTRY rows[] = {
        {sm_qplcall_row, reinterpret_cast<sm_func_t>(sm_qplcall), 0, CALL_PROTO, 0, 0},
        {sm_sqplcall_row, reinterpret_cast<sm_func_t>(sm_sqplcall), 0, CALL_PROTO | CALL_TEXT, 0, 0},
        {sm_dqplcall_row, reinterpret_cast<sm_func_t>(sm_dqplcall), 0, CALL_PROTO | CALL_DOUBLE, 0, 0},
    };
    int count = static_cast<int>(sizeof rows / sizeof rows[0]);
    sm_install(LIST_PROTO, rows, &count);
    FNC_ENTRY module_rows[] = {
        {sm_qplpublic_row, reinterpret_cast<sm_func_t>(sm_qplpublic), 0, CALL_PROTO, 0, 0},
        {sm_qplunload_row, reinterpret_cast<sm_func_t>(sm_qplunload), 0, CALL_PROTO, 0, 0},
        {sm_shell_row, reinterpret_cast<sm_func_t>(sm_shell), 0, CALL_PROTO, 0, 0},
    };
    // sm_install takes the count by address, so it is computed afresh for each table.
    count = static_cast<int>(sizeof module_rows / sizeof module_rows[0]);
    sm_install(LIST_PROTO, module_rows, &count);
    bundles_install();
}

void qpl_core_reset()
{
    QplState &s = qpl_state();
    // Frames go first because they point into module procedures and scopes freed just below.
    while (s.frame) {
        qpl_frame_pop();
    }
    modules_free(s.publics);
    modules_free(s.loaded);
    modules_free(s.screens);
    qpl_globals_free();
    qpl_pools_free();
    sm_ffree(s.args);
    /* Generations go on across a reset: a key kept from before never matches. */
    uint32_t vars = s.var_generation, slow = s.slow_generation;
    s = QplState{};
    // A form's slot trusts its kept variable pointer when frame and generation match. If the
    // counter stood at 7, it goes on at 8, so a slot stamped 7 is looked up again instead of
    // yielding a freed variable.
    s.var_generation = vars + 1;
    s.slow_generation = slow + 1;
    qpl_hooks() = QplHooks{};
    qpl_form_state() = FormState{};
    qpl_numeric_state() = NumericState{};
    bundle_reset();
}
