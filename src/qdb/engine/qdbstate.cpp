/*
 * qdbstate.cpp - the engine's process-wide state record and error state.
 */
#include "qdbstate.h"

#include "qdbexec.h"
#include "qdbstmt.h"
#include "qdbvalue.h"

QdbState &qdb_state()
{
    static QdbState state;
    return state;
}

void qdb_set_error(int error, int detail)
{
    QdbState &st = qdb_state();
    st.error = error;
    st.detail = error == QDB_ERR_INTERNAL ? detail : 0;
}

void qdb_state_reset()
{
    QdbState &st = qdb_state();
    while (st.statements)
        qdb_statement_record_remove(st.statements);
    st.fail_allocation_after = 0;
    qdb_context_free(&st.default_context);
    st = QdbState{};
    st.stack[0] = &st.default_context;
    qdb_eval_state_reset();
    qdb_exec_state_reset();
}
