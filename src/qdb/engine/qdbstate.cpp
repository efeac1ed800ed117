/*
 * qdbstate.cpp - the engine's process-wide state record and error state.
 */
#include "qdbstate.h"

#include <initializer_list>

namespace {
/* Filled at start-up by the layers that keep state of their own. */
void (*&reset_slot(QdbResetSlot slot))()
{
    static void (*slots[QDB_RESET_SLOTS])() = {};
    return slots[slot];
}
} // namespace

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

int qdb_error() { return qdb_state().error; }

bool qdb_reset_register(QdbResetSlot slot, void (*reset)())
{
    reset_slot(slot) = reset;
    return true;
}

void qdb_state_reset()
{
    if (auto statements = reset_slot(QDB_RESET_STATEMENTS))
        statements();
    if (auto memory = reset_slot(QDB_RESET_MEMORY))
        memory();
    qdb_state() = QdbState{};
    for (QdbResetSlot slot : {QDB_RESET_EVAL, QDB_RESET_EXEC})
        if (auto reset = reset_slot(slot))
            reset();
}
