/*
 * qdbstate.cpp - the engine's process-wide state record and error state.
 */
#include "qdbstate.h"

#include <cstdio>
#include <cstring>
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

void qdb_set_error_about(int error, const char *cause, const char *table, const char *file)
{
    qdb_set_error(error);
    qdb_set_about(error, cause, table, file);
}

void qdb_set_about(int error, const char *cause, const char *table, const char *file)
{
    QdbState &st = qdb_state();
    st.about_error = error;
    /* a path is shown by its last component: the directory is the
     * application's, and the room is short */
    const char *base = file;
    for (const char *p = file; p && *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    std::snprintf(st.about, sizeof st.about, "%s%s%s%s%s%s%s", table ? "table " : "", table ? table : "",
                  table && cause ? ": " : "", cause ? cause : "", (table || cause) && base ? " (" : "",
                  base ? base : "", (table || cause) && base ? ")" : "");
}

const char *qdb_error_about(int error)
{
    const QdbState &st = qdb_state();
    return error && st.about_error == error ? st.about : "";
}

void qdb_error_about_clear()
{
    QdbState &st = qdb_state();
    st.about_error = 0;
    st.about[0] = '\0';
}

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
