/*
 * qdbeval.cpp - the value of an expression node (or its type and length in
 * describe mode), and the truth value of a search condition.
 *
 * Subqueries run through the subquery cell of the evaluator's state; the
 * executors fill it, and until they do a subquery is error 14.
 */
#include "qdbeval.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "qdbconv.h"

namespace {

// How a node is evaluated: LOGIC and DIRECT rows have their own cases in operator_condition and
// carry no function, TRUTH rows go through compare_operator, VALUE rows through eval_operator. A
// node of the wrong kind for its place is refused with error 41.
enum { LOGIC, TRUTH, VALUE, DIRECT };

using Truth1 = int (*)(const QDB_VALUE *);
using Truth2 = int (*)(const QDB_VALUE *, const QDB_VALUE *);
using Truth3 = int (*)(const QDB_VALUE *, const QDB_VALUE *, const QDB_VALUE *);
using Value1 = int (*)(const QDB_VALUE *, QDB_VALUE *);
using Value2 = int (*)(const QDB_VALUE *, const QDB_VALUE *, QDB_VALUE *);

// A row holds at most one function, in the member that fits its kind and count. compare_operator
// and eval_operator pick the member by the count alone and call it without a null test, so a TRUTH
// or VALUE row must fill the matching one.
struct OperatorRow {
    int op;
    int count;
    int kind;
    Truth1 truth1;
    Truth2 truth2;
    Truth3 truth3;
    Value1 value1;
    Value2 value2;
};

// The order of the rows does not matter, since operator_row finds them by code. LIKE counts three
// operands: value, pattern and escape.
constexpr OperatorRow operators[] = {
    {QDB_OP_OR, 2, LOGIC, nullptr, nullptr, nullptr, nullptr, nullptr},
    {QDB_OP_AND, 2, LOGIC, nullptr, nullptr, nullptr, nullptr, nullptr},
    {QDB_OP_NOT, 1, LOGIC, nullptr, nullptr, nullptr, nullptr, nullptr},
    {QDB_OP_NE, 2, TRUTH, nullptr, qdb_ne, nullptr, nullptr, nullptr},
    {QDB_OP_LT, 2, TRUTH, nullptr, qdb_lt, nullptr, nullptr, nullptr},
    {QDB_OP_GT, 2, TRUTH, nullptr, qdb_gt, nullptr, nullptr, nullptr},
    {QDB_OP_GE, 2, TRUTH, nullptr, qdb_ge, nullptr, nullptr, nullptr},
    {QDB_OP_LE, 2, TRUTH, nullptr, qdb_le, nullptr, nullptr, nullptr},
    {QDB_OP_EQ, 2, TRUTH, nullptr, qdb_eq, nullptr, nullptr, nullptr},
    {QDB_OP_BETWEEN, 3, TRUTH, nullptr, nullptr, qdb_between, nullptr, nullptr},
    {QDB_OP_LIKE, 3, TRUTH, nullptr, nullptr, qdb_like_eval, nullptr, nullptr},
    {QDB_OP_ISNULL, 1, TRUTH, qdb_is_null_eval, nullptr, nullptr, nullptr, nullptr},
    {QDB_OP_ADD, 2, VALUE, nullptr, nullptr, nullptr, nullptr, qdb_add},
    {QDB_OP_SUBTRACT, 2, VALUE, nullptr, nullptr, nullptr, nullptr, qdb_sub},
    {QDB_OP_MULTIPLY, 2, VALUE, nullptr, nullptr, nullptr, nullptr, qdb_mul},
    {QDB_OP_DIVIDE, 2, VALUE, nullptr, nullptr, nullptr, nullptr, qdb_div},
    {QDB_OP_PLUS, 1, VALUE, nullptr, nullptr, nullptr, qdb_plus, nullptr},
    {QDB_OP_NEGATE, 1, VALUE, nullptr, nullptr, nullptr, qdb_minus, nullptr},
    {QDB_OP_EXISTS, 1, DIRECT, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The smallest operator code, worked out at compile time; it is the offset that brings the codes
// down to index 0.
constexpr int first_op()
{
    int first = operators[0].op;
    for (const OperatorRow &row : operators)
        first = std::min(first, row.op);
    return first;
}

// The number of codes from the smallest to the largest, gaps included: codes 3 to 9 would give 7.
// It sizes the index in operator_row, so a new row in the table needs no other change there.
constexpr int op_span()
{
    int last = operators[0].op;
    for (const OperatorRow &row : operators)
        last = std::max(last, row.op);
    return last - first_op() + 1;
}

/* Found by the operator code, not by a search: every condition node of
 * every row pair of a join asks. */
const OperatorRow *operator_row(int op)
{
    // Built once, on the first call. Codes in a gap keep a null pointer and so count as unknown.
    static const std::array<const OperatorRow *, op_span()> by_code = [] {
        std::array<const OperatorRow *, op_span()> index{};
        for (const OperatorRow &row : operators)
            index[static_cast<size_t>(row.op - first_op())] = &row;
        return index;
    }();
    // As unsigned, a code just below the first becomes 4294967295, so the one bound test turns
    // away codes on both sides.
    unsigned k = static_cast<unsigned>(op - first_op());
    return k < by_code.size() ? by_code[k] : nullptr;
}

/* Checks an operator node against its row; sets error 41 with the detail
 * for a missing row, a count outside 1-3 and a count that differs. */
const OperatorRow *checked_row(const QDB_OPERATOR *op, int unknown, int wrong_count, int bad_count)
{
    const OperatorRow *row = op ? operator_row(op->op) : nullptr;
    if (!row) {
        qdb_set_error(QDB_ERR_INTERNAL, unknown);
        return nullptr;
    }
    // Tested before the comparison with the row, so a count of 0 reports bad_count and two
    // operands on a NOT report wrong_count. Callers rely on the limit of 3: they evaluate the
    // operands into arrays of three.
    if (op->count < 1 || op->count > 3) {
        qdb_set_error(QDB_ERR_INTERNAL, bad_count);
        return nullptr;
    }
    if (op->count != row->count) {
        qdb_set_error(QDB_ERR_INTERNAL, wrong_count);
        return nullptr;
    }
    return row;
}

QDB_VALUE null_value() { return QDB_VALUE{QDB_T_NULL, 0, {}}; }

/* Subqueries: each answers 0, or the engine error it set. */
int subquery_open(QDB_QUERY_SPEC *query)
{
    QDB_SUBQUERY_CELL &cell = qdb_eval_state().subquery;
    if (!cell.open || !cell.fetch) {
        qdb_set_error(QDB_ERR_UNSUPPORTED);
        return QDB_ERR_UNSUPPORTED;
    }
    if (int rc = cell.open(query)) {
        qdb_set_error(rc);
        return rc;
    }
    return 0;
}

/* 0 for a row, 6 at the end of data (the code cleared), else the error. */
int subquery_fetch(QDB_QUERY_SPEC *query)
{
    int rc = qdb_eval_state().subquery.fetch(query);
    // The end of the data is an ordinary outcome here. Left set, the code would make the
    // qdb_error() tests of the callers give up the whole expression.
    if (rc == QDB_ERR_NO_MORE_ROWS) {
        qdb_set_error(0);
        return rc;
    }
    if (rc)
        qdb_set_error(rc);
    return rc;
}

// Needed wherever the subquery's value is used, as a scalar or under ANY and ALL. EXISTS does not
// ask, because it never reads a column.
bool single_column(const QDB_QUERY_SPEC *query)
{
    if (query && query->column_count == 1 && query->columns)
        return true;
    qdb_set_error(QDB_ERR_COLUMN_COUNT);
    return false;
}

// Declared ahead because set functions and operators evaluate their own operands through it.
void eval(QDB_EXPR *expr, QDB_VALUE *out, bool describe);

// The order of the cases decides: describe mode reads only the slot's type and width, and a
// grouped column with a saved slot gives the saved value even when no_row is set.
void eval_column(const QDB_COLREF *ref, QDB_VALUE *out, bool describe)
{
    const QDB_COLUSE *use = ref->use;
    if (!use || !use->slot) {
        qdb_value_set_unset(out);
    } else if (describe) {
        out->type = use->slot->type;
        out->length = use->slot->width;
    } else if (use->grouped && use->saved) {
        qdb_value_from_slot(use->saved, out);
    } else if (use->no_row) {
        qdb_value_set_unset(out);
    } else {
        qdb_value_from_slot(use->slot, out);
    }
}

// The value is the accumulator as it stands; the argument is not evaluated here. In describe mode
// the counts are 4-byte integers and the other functions take the type of their argument.
void eval_setfunc(const QDB_SETFUNC *f, QDB_VALUE *out, bool describe)
{
    if (describe) {
        if (f->function == QDB_F_COUNT || f->function == QDB_F_COUNT_STAR) {
            out->type = QDB_T_INTEGER;
            out->length = 4;
        } else {
            eval(f->argument, out, true);
        }
        return;
    }
    if (f->accumulator.type == QDB_T_NOVALUE) {
        qdb_set_error(QDB_ERR_AGGREGATE);
        return;
    }
    *out = f->accumulator;
}

// One row gives the value, no row leaves the NULL that eval stored, and a second row is an error.
// The second fetch is there only to tell these apart, so the value reaches out after that fetch
// has met the end of the data.
void eval_subquery(QDB_QUERY_SPEC *query, QDB_VALUE *out, bool describe)
{
    if (!single_column(query))
        return;
    if (describe) {
        out->type = query->columns[0].type;
        out->length = query->columns[0].width;
        return;
    }
    if (subquery_open(query) || subquery_fetch(query))
        return;
    QDB_VALUE result;
    qdb_value_from_slot(&query->columns[0], &result);
    int rc = subquery_fetch(query);
    if (rc == QDB_ERR_NO_MORE_ROWS)
        *out = result;
    else if (rc == 0)
        qdb_set_error(QDB_ERR_SUBQUERY_ROWS);
}

// Evaluates the operands, finds one type for all of them, converts them to it and calls the row's
// function. Each early return leaves out as the NULL that eval put there.
void eval_operator(const QDB_OPERATOR *op, QDB_VALUE *out, bool describe)
{
    const OperatorRow *row =
        checked_row(op, QDB_DETAIL_EXPRESSION_OP, QDB_DETAIL_EXPRESSION_COUNT, QDB_DETAIL_EXPRESSION_ARITY);
    if (!row)
        return;
    if (row->kind != VALUE) {
        qdb_set_error(QDB_ERR_INTERNAL, QDB_DETAIL_EXPRESSION_OP);
        return;
    }
    QDB_VALUE v[3] = {};
    int type = QDB_T_NONE, length = 0;
    for (int i = 0; i < op->count; ++i) {
        eval(op->operand[i], &v[i], describe);
        // One NULL operand makes the result NULL, so the operands after it are not evaluated.
        if (qdb_error() || qdb_value_is_null(&v[i]))
            return;
        length = std::max(length, v[i].length);
        type = qdb_type_promote(type, v[i].type);
    }
    // Integer division is done in double: 7 / 2 becomes 7.0 / 2.0 and gives 3.5, not 3. Describe
    // mode passes here too, so the announced type agrees with the value.
    if (op->op == QDB_OP_DIVIDE && (type == QDB_T_SMALLINT || type == QDB_T_INTEGER))
        type = QDB_T_DOUBLE;
    length = std::max(length, qdb_type_length(type));
    if (describe) {
        out->type = type;
        out->length = length;
        return;
    }
    QDB_VALUE c[3] = {};
    for (int i = 0; i < op->count; ++i) {
        // The type set in the target tells the conversion what to make.
        c[i].type = type;
        qdb_value_convert(&c[i], &v[i]);
        if (qdb_error())
            return;
    }
    QDB_VALUE result = null_value();
    // VALUE rows have a count of 1 or 2. The answer of the function is not used, because the error
    // state read below holds the same failure.
    if (op->count == 1)
        row->value1(&c[0], &result);
    else
        row->value2(&c[0], &c[1], &result);
    if (qdb_error())
        return;
    // Puts the length worked out above in place of the function's own, so that value and describe
    // mode report the same one.
    if (!qdb_value_is_null(&result))
        result.length = length;
    *out = result;
}

// Stores NULL first, so a missing node and every branch that returns early leave a defined result.
// Constants and parameters give their value in describe mode as well, since it carries the type
// and length.
void eval(QDB_EXPR *expr, QDB_VALUE *out, bool describe)
{
    *out = null_value();
    if (!expr)
        return;
    switch (expr->kind) {
    case QDB_N_CONSTANT:
        if (expr->u.value)
            *out = *expr->u.value;
        return;
    case QDB_N_PARAMETER:
        if (expr->u.parameter)
            *out = expr->u.parameter->value;
        return;
    case QDB_N_COLUMN:
        eval_column(expr->u.column, out, describe);
        return;
    case QDB_N_SETFUNC:
        eval_setfunc(expr->u.setfunc, out, describe);
        return;
    case QDB_N_SUBQUERY:
        eval_subquery(expr->u.query, out, describe);
        return;
    case QDB_N_OPERATOR:
        eval_operator(expr->u.op, out, describe);
        return;
    default:
        qdb_set_error(QDB_ERR_INTERNAL, QDB_DETAIL_EXPRESSION);
        return;
    }
}

/* Compares two values by a comparison operator through the condition
 * evaluator, as constants. */
int compare_as_constants(int op, const QDB_VALUE *a, const QDB_VALUE *b)
{
    // The nodes live on the stack for this one call. Going through the evaluator gives a
    // quantified comparison the same type conversion and NULL handling as a plain one.
    QDB_VALUE va = *a, vb = *b;
    QDB_EXPR ea{}, eb{}, eo{};
    QDB_OPERATOR o{op, 2, {&ea, &eb, nullptr}};
    ea.kind = eb.kind = QDB_N_CONSTANT;
    ea.u.value = &va;
    eb.u.value = &vb;
    eo.kind = QDB_N_OPERATOR;
    eo.u.op = &o;
    return qdb_eval_condition(&eo, 0);
}

/* ANY ORs the comparisons of every row, ALL ANDs them: an empty subquery is
 * FALSE for ANY and TRUE for ALL, and an UNKNOWN row is not the last word. */
int quantified(const QDB_QUANTIFIED *q, int partial)
{
    if (partial)
        return QDB_UNKNOWN;
    int result = q->all ? QDB_TRUE : QDB_FALSE;
    QDB_QUERY_SPEC *query = q->query;
    if (!single_column(query))
        return QDB_UNKNOWN;
    QDB_VALUE left;
    eval(q->left, &left, false);
    // A NULL left side is not cut short here: each row then compares as UNKNOWN, but an empty
    // subquery must still answer TRUE for ALL and FALSE for ANY.
    if (qdb_error() || subquery_open(query))
        return QDB_UNKNOWN;
    for (;;) {
        int rc = subquery_fetch(query);
        if (rc == QDB_ERR_NO_MORE_ROWS)
            return result;
        if (rc)
            return QDB_UNKNOWN;
        QDB_VALUE right;
        qdb_value_from_slot(&query->columns[0], &right);
        int t = compare_as_constants(q->op, &left, &right);
        if (qdb_error())
            return QDB_UNKNOWN;
        result = q->all ? qdb_and(result, t) : qdb_or(result, t);
        // Stops once no later row can change the answer. 5 > ANY (NULL, 3) goes FALSE, UNKNOWN,
        // TRUE; 5 > ALL (NULL, 7) goes TRUE, UNKNOWN, FALSE.
        if (result == (q->all ? QDB_FALSE : QDB_TRUE))
            return result;
    }
}

int in_list(const QDB_INLIST *in)
{
    QDB_VALUE left;
    eval(in->left, &left, false);
    if (qdb_error() || qdb_value_is_null(&left))
        return QDB_UNKNOWN;
    int result = QDB_FALSE;
    // The first match ends the walk, so later items are not evaluated. 3 IN (1, NULL, 3) goes
    // FALSE, UNKNOWN, TRUE, while 3 IN (1, NULL) stays UNKNOWN.
    for (QDB_EXPR *item = in->values ? in->values->head : nullptr; item && result != QDB_TRUE; item = item->next) {
        QDB_VALUE v;
        eval(item, &v, false);
        if (qdb_error())
            return QDB_UNKNOWN;
        if (qdb_value_is_null(&v)) {
            result = qdb_or(result, QDB_UNKNOWN);
            continue;
        }
        // The type is found anew for each item from the unconverted left value, so one item's type
        // has no effect on the comparison with the next.
        int type = qdb_type_common(left.type, v.type);
        QDB_VALUE a{type, 0, {}}, b{type, 0, {}};
        qdb_value_convert(&a, &left);
        qdb_value_convert(&b, &v);
        if (qdb_error())
            return QDB_UNKNOWN;
        result = qdb_or(result, qdb_eq(&a, &b));
    }
    return result;
}

// One fetch is enough: a row means TRUE and the end of the data FALSE. On any other code the
// answer is UNKNOWN with the error set.
int exists(QDB_EXPR *operand, int partial)
{
    if (partial)
        return QDB_UNKNOWN;
    if (!operand || operand->kind != QDB_N_SUBQUERY) {
        qdb_set_error(QDB_ERR_INTERNAL, QDB_DETAIL_CONDITION);
        return QDB_UNKNOWN;
    }
    if (subquery_open(operand->u.query))
        return QDB_UNKNOWN;
    int rc = subquery_fetch(operand->u.query);
    if (rc == 0)
        return QDB_TRUE;
    return rc == QDB_ERR_NO_MORE_ROWS ? QDB_FALSE : QDB_UNKNOWN;
}

/* False when every operand already has the comparison's type and the
 * conversion would only copy it; a non-finite double is still refused by
 * the conversion. */
bool converts_to(int type, const QDB_VALUE *v, int count)
{
    // Relies on the order of the type codes. A type outside this range always goes through the
    // conversion, which decides what becomes of it.
    if (type < QDB_T_SMALLINT || type > QDB_T_CHAR)
        return true;
    for (int i = 0; i < count; ++i) {
        if (v[i].type != type)
            return true;
        if (type == QDB_T_DOUBLE && !std::isfinite(v[i].data.d))
            return true;
    }
    return false;
}

/* Two integers of one type compared, as the comparison functions would:
 * the common case of every WHERE, spared the conversion steps. */
int compare_integers(int op, int32_t a, int32_t b)
{
    bool t = false;
    switch (op) {
    case QDB_OP_EQ: t = a == b; break;
    case QDB_OP_NE: t = a != b; break;
    case QDB_OP_LT: t = a < b; break;
    case QDB_OP_GT: t = a > b; break;
    case QDB_OP_LE: t = a <= b; break;
    case QDB_OP_GE: t = a >= b; break;
    // -1 is no truth value here; it sends the caller on to the general path.
    default: return -1;
    }
    return t ? QDB_TRUE : QDB_FALSE;
}

int compare_operator(const OperatorRow *row, const QDB_OPERATOR *op, int partial)
{
    QDB_VALUE v[3] = {};
    int type = QDB_T_NONE;
    for (int i = 0; i < op->count; ++i) {
        // Asked before eval, which would run the subquery.
        if (partial && op->operand[i] && op->operand[i]->kind == QDB_N_SUBQUERY)
            return QDB_UNKNOWN;
        eval(op->operand[i], &v[i], false);
        if (qdb_error() || qdb_value_is_null(&v[i]))
            return QDB_UNKNOWN;
        type = qdb_type_common(type, v[i].type);
    }
    // Both integer types keep their value in data.i, so one comparison serves them. The types must
    // be the same; a mixed pair takes the conversion below.
    if (op->count == 2 && v[0].type == v[1].type && (v[0].type == QDB_T_INTEGER || v[0].type == QDB_T_SMALLINT)) {
        int t = compare_integers(op->op, v[0].data.i, v[1].data.i);
        if (t != -1)
            return t;
    }
    // qdb_like_eval accepts only text, so operands of other types are converted to it first.
    if (op->op == QDB_OP_LIKE)
        type = QDB_T_CHAR;
    // Points at the values as evaluated, and at the converted copies only where a conversion was
    // made.
    const QDB_VALUE *in[3] = {&v[0], &v[1], &v[2]};
    QDB_VALUE c[3] = {};
    if (converts_to(type, v, op->count)) {
        for (int i = 0; i < op->count; ++i) {
            c[i].type = type;
            qdb_value_convert(&c[i], &v[i]);
            if (qdb_error())
                return QDB_UNKNOWN;
            in[i] = &c[i];
        }
    }
    switch (op->count) {
    case 1:
        return row->truth1(in[0]);
    case 2:
        return row->truth2(in[0], in[1]);
    default:
        return row->truth3(in[0], in[1], in[2]);
    }
}

int operator_condition(const QDB_OPERATOR *op, int partial)
{
    const OperatorRow *row =
        checked_row(op, QDB_DETAIL_CONDITION_OP, QDB_DETAIL_CONDITION_COUNT, QDB_DETAIL_CONDITION_ARITY);
    if (!row)
        return QDB_UNKNOWN;
    switch (op->op) {
    case QDB_OP_AND:
    case QDB_OP_OR: {
        bool is_and = op->op == QDB_OP_AND;
        int left = qdb_eval_condition(op->operand[0], partial);
        if (qdb_error())
            return QDB_UNKNOWN;
        // FALSE decides an AND and TRUE an OR, so the right side is not evaluated and can neither
        // run a subquery nor set an error. An UNKNOWN left side decides nothing: UNKNOWN AND FALSE
        // is still FALSE.
        if (left == (is_and ? QDB_FALSE : QDB_TRUE))
            return left;
        int right = qdb_eval_condition(op->operand[1], partial);
        if (qdb_error())
            return QDB_UNKNOWN;
        return is_and ? qdb_and(left, right) : qdb_or(left, right);
    }
    case QDB_OP_NOT: {
        int t = qdb_eval_condition(op->operand[0], partial);
        // UNKNOWN stays UNKNOWN under NOT, so a subquery passed over in partial mode does not turn
        // into TRUE.
        return qdb_error() ? QDB_UNKNOWN : qdb_not(t);
    }
    case QDB_OP_EXISTS:
        return exists(op->operand[0], partial);
    // Kept away from compare_operator, which answers UNKNOWN for a NULL operand before any
    // function is called.
    case QDB_OP_ISNULL: {
        QDB_VALUE v;
        eval(op->operand[0], &v, false);
        return qdb_error() ? QDB_UNKNOWN : qdb_is_null_eval(&v);
    }
    default:
        // Refuses an arithmetic operator standing where a condition is expected.
        if (row->kind != TRUTH) {
            qdb_set_error(QDB_ERR_INTERNAL, QDB_DETAIL_CONDITION_OP);
            return QDB_UNKNOWN;
        }
        return compare_operator(row, op, partial);
    }
}

} // namespace

// The error state is not cleared here, so a code left by an earlier step is answered too.
int qdb_eval_value(QDB_EXPR *expr, QDB_VALUE *out, int describe, char *column_name)
{
    if (column_name) {
        // Emptied first, so an expression that is not a plain column gives an empty name.
        column_name[0] = '\0';
        if (expr && expr->kind == QDB_N_COLUMN && expr->u.column)
            qdb_name_set(column_name, expr->u.column->name);
    }
    eval(expr, out, describe != 0);
    return qdb_error();
}

// A missing condition is TRUE and so holds for every row. UNKNOWN is also the answer after a
// failure; only qdb_error() tells the two apart.
int qdb_eval_condition(QDB_EXPR *expr, int partial)
{
    if (!expr)
        return QDB_TRUE;
    switch (expr->kind) {
    case QDB_N_QUANTIFIED:
        return expr->u.quantified ? quantified(expr->u.quantified, partial) : QDB_UNKNOWN;
    case QDB_N_INLIST:
        return expr->u.inlist ? in_list(expr->u.inlist) : QDB_UNKNOWN;
    case QDB_N_OPERATOR:
        return operator_condition(expr->u.op, partial);
    default:
        qdb_set_error(QDB_ERR_INTERNAL, QDB_DETAIL_CONDITION);
        return QDB_UNKNOWN;
    }
}
