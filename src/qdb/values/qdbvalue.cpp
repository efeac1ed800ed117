/*
 * qdbvalue.cpp - engine values, type promotion and the evaluator's state.
 */
#include "qdbvalue.h"
#include "qdbmem.h"

#include "qdbstate.h"

#include <cstring>

// Holds the evaluator's single state, sets and copies engine values, and decides the type in which
// two operands meet. A value may point to a text or date buffer: setting and plain copying change
// only the struct, while assignment frees the target's old buffer and gives it one of its own.
// Promotion sorts types into classes and looks the pair up in a table. The state is a
// function-local static built on first use, and its reset function is registered during static
// initialization.
QdbEvalState &qdb_eval_state()
{
    static QdbEvalState state;
    return state;
}

/* The subquery cell is wiring, not state: it survives the reset. */
void qdb_eval_state_reset()
{
    QDB_SUBQUERY_CELL cell = qdb_eval_state().subquery;
    qdb_eval_state() = QdbEvalState{};
    qdb_eval_state().subquery = cell;
}

void qdb_value_set_null(QDB_VALUE *value)
{
    value->type = QDB_T_NULL;
    value->data = {};
}

void qdb_value_set_unset(QDB_VALUE *value)
{
    value->type = QDB_T_NOVALUE;
    value->data = {};
}

void qdb_value_copy(QDB_VALUE *to, const QDB_VALUE *from) { *to = *from; }

// The target must already hold a valid value, because its old type and pointer decide what is
// freed.
int qdb_value_assign(QDB_VALUE *to, const QDB_VALUE *from)
{
    if ((to->type == QDB_T_CHAR || to->type == QDB_T_DATETIME) && to->data.p)
        qdb_mem_free(to->data.p);
    *to = *from;
    // After the struct copy both values share one buffer, so it is duplicated; if that fails the
    // target becomes NULL and never keeps the source's pointer.
    if (from->type == QDB_T_CHAR && from->data.s) {
        to->data.s = qdb_strdup(from->data.s);
        if (!to->data.s) {
            qdb_value_set_null(to);
            return qdb_error();
        }
    } else if (from->type == QDB_T_DATETIME && from->data.date) {
        to->data.p = qdb_mem_alloc(QDB_DATE_SIZE);
        if (!to->data.p) {
            qdb_value_set_null(to);
            return qdb_error();
        }
        std::memcpy(to->data.p, from->data.date, QDB_DATE_SIZE);
    }
    return 0;
}

static int numeric_class(int t)
{
    switch (t) {
    case QDB_T_SMALLINT:
    case QDB_T_INTEGER:
        return 1;
    case QDB_T_FLOAT:
    case QDB_T_DOUBLE:
        return 2;
    case QDB_T_DATETIME:
        return 3;
    case QDB_T_CHAR:
        return 4;
    default:
        return 0;
    }
}

int qdb_type_promote(int a, int b)
{
    // NULL or unset beside QDB_T_NONE gives QDB_T_NONE again, so the type stays undecided until a
    // real type comes.
    if (a == QDB_T_NONE || b == QDB_T_NONE) {
        int t = a == QDB_T_NONE ? b : a;
        return (t == QDB_T_NULL || t == QDB_T_NOVALUE) ? QDB_T_NONE : t;
    }
    /* rows: integer, floating, date, text; columns likewise */
    static const int table[4][4] = {
        {QDB_T_INTEGER, QDB_T_DOUBLE, QDB_T_NONE, QDB_T_DOUBLE},
        {QDB_T_DOUBLE, QDB_T_DOUBLE, QDB_T_NONE, QDB_T_DOUBLE},
        {QDB_T_NONE, QDB_T_NONE, QDB_T_DATETIME, QDB_T_DATETIME},
        {QDB_T_DOUBLE, QDB_T_DOUBLE, QDB_T_DATETIME, QDB_T_DOUBLE},
    };
    int ca = numeric_class(a), cb = numeric_class(b);
    if (!ca)
        return a == b ? a : QDB_T_NONE;
    if (!cb)
        return QDB_T_NONE;
    return table[ca - 1][cb - 1];
}

// Equal types stay as they are: two smallints give smallint here, but integer from the promotion
// table.
int qdb_type_common(int a, int b) { return a == b ? a : qdb_type_promote(a, b); }

int qdb_type_length(int type)
{
    switch (type) {
    case QDB_T_SMALLINT:
    case QDB_T_INTEGER:
    case QDB_T_FLOAT:
        return 4;
    case QDB_T_DOUBLE:
        return 8;
    case QDB_T_DATETIME:
        return QDB_DATE_SIZE;
    default:
        return 0;
    }
}

static const bool eval_reset_registered = qdb_reset_register(QDB_RESET_EVAL, qdb_eval_state_reset);
