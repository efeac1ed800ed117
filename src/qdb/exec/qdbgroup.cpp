/*
 * qdbgroup.cpp - GROUP BY over scans sorted by their grouping columns:
 * group boundaries per FROM item, moving every item to the next group, and
 * the set functions AVG, SUM, COUNT, MIN, MAX and COUNT(*).
 *
 * A DISTINCT set function keeps the argument values it has met in the
 * current group, so a value repeated across the rows of a join (an inner
 * table's value met once per outer row) is counted once.
 */
#include <cstring>
#include <new>

#include "qdbeval.h"
#include "qdbexec.h"
#include "qdbslots.h"


namespace {

// Takes the pointer by reference, so the owner's field is null once the position is given up.
// Forgetting the same field twice, or one that was never set, is therefore harmless.
void forget(QDB_FROM_ITEM *item, QDB_SAVED *&saved)
{
    if (saved)
        qdb_scan_forget(item->scan, saved);
    saved = nullptr;
}

bool slot_equal(const QDB_COLUMN *a, const QDB_COLUMN *b) { return qdb_slot_same(a, b) != 0; }

} // namespace

int qdb_slot_same(const QDB_COLUMN *a, const QDB_COLUMN *b)
{
    /* NULLs group together whatever bytes their buffers hold */
    bool null_a = a->indicator == -1 || !a->data, null_b = b->indicator == -1 || !b->data;
    // One NULL against a value is a difference, and two NULLs are a match. The byte comparison
    // below runs only when both slots hold data.
    if (null_a || null_b)
        return null_a && null_b;
    return qdb_slots_equal(a, b, 1);
}

int qdb_has_grouping(QDB_FROM_ITEM *first)
{
    for (QDB_FROM_ITEM *item = first; item; item = item->next)
        for (QDB_COLUSE *u = item->uses.head; u; u = u->next)
            if (u->grouped)
                return 1;
    return 0;
}

void qdb_group_drop_copies(QDB_FROM_ITEM *item)
{
    for (QDB_COLUSE *u = item->uses.head; u; u = u->next)
        if (u->saved) {
            qdb_mem_free(u->saved->data);
            qdb_mem_free(u->saved);
            u->saved = nullptr;
        }
}

// Makes the item's present row the reference for its group. It is all or nothing: if one copy
// fails, those already made are dropped too, so the next comparison never meets a partial set.
int qdb_group_save(QDB_FROM_ITEM *item)
{
    qdb_group_drop_copies(item);
    for (QDB_COLUSE *u = item->uses.head; u; u = u->next) {
        if (!u->grouped)
            continue;
        QDB_COLUMN *copy = qdb_slots_new(1);
        if (!copy || qdb_slots_copy(copy, u->slot, 1) != 0) {
            qdb_mem_free(copy);
            qdb_group_drop_copies(item);
            return qdb_error();
        }
        u->saved = copy;
    }
    return 0;
}

// Compares the row just read with the group's saved columns. Without saved columns the row opens
// the group and becomes the reference. An item with no grouping columns always answers 1, so its
// whole scan is one group. The result of the save is not passed on; the caller must look at
// qdb_error().
int qdb_group_same(QDB_FROM_ITEM *item)
{
    for (QDB_COLUSE *u = item->uses.head; u; u = u->next)
        if (u->grouped && !u->saved) {
            qdb_group_save(item);
            return 1;
        }
    for (QDB_COLUSE *u = item->uses.head; u; u = u->next)
        if (u->grouped && !slot_equal(u->slot, u->saved))
            return 0;
    return 1;
}

void qdb_group_forget(QDB_FROM_ITEM *item)
{
    qdb_group_drop_copies(item);
    item->ended = 0;
    forget(item, item->group_start);
    forget(item, item->next_group);
    forget(item, item->candidate);
}

// Reads the item's next row within its current group. 0 means a row of the group,
// QDB_ERR_END_OF_GROUP its end, and QDB_ERR_NO_MORE_ROWS the end of the scan when first met. Once
// next_group is known, later passes over the group stop at that position without reading the row
// behind it.
int qdb_group_fetch(QDB_FROM_ITEM *item)
{
    QDB_SCAN *scan = item->scan;
    if (item->next_group && qdb_scan_at_saved(scan, item->next_group)) {
        qdb_set_error(QDB_ERR_END_OF_GROUP);
        return QDB_ERR_END_OF_GROUP;
    }
    // Must be worked out before the read: it tells whether the row about to be read is the group's
    // first, and the read moves the scan on.
    item->at_group_start = item->group_start && qdb_scan_at_saved(scan, item->group_start);
    /* the candidate of the row before is reused: one per row read */
    if (!item->next_group && (!item->candidate || qdb_scan_save_again(scan, item->candidate) != 0)) {
        forget(item, item->candidate);
        item->candidate = qdb_scan_save(scan);
        if (!item->candidate)
            return qdb_error();
    }
    // The candidate was saved before this read, so it stands just in front of the row. When the
    // scan runs out, it becomes next_group as well, and ended records that no group follows there.
    if (qdb_scan_next(scan, item->column_count, item->columns) != 0) {
        int error = qdb_error();
        if (error == QDB_ERR_NO_MORE_ROWS && !item->next_group) {
            item->next_group = item->candidate;
            item->candidate = nullptr;
            item->ended = 1;
        }
        return error;
    }
    int same = qdb_group_same(item);
    if (qdb_error())
        return qdb_error();
    if (same)
        return 0;
    // With sorted values 5, 5, 7, reading 7 ends the group of 5. The candidate in front of 7
    // becomes next_group, so restoring it makes 7 the next row read. The slots already hold 7 by
    // now, not a row of the old group.
    item->next_group = item->candidate;
    item->candidate = nullptr;
    qdb_set_error(QDB_ERR_END_OF_GROUP);
    return QDB_ERR_END_OF_GROUP;
}

// Steps through combinations of groups like an odometer, the last item fastest. If the outer item
// has groups 1 and 2 and the inner x and y, the order is 1x, 1y, 2x, 2y. The item that moves
// becomes spec->current.
int qdb_group_advance(QDB_QUERY_SPEC *spec)
{
    QDB_FROM_LIST *from = spec->block->from;
    QDB_FROM_ITEM *target = nullptr;
    for (QDB_FROM_ITEM *item = from->tail; item && !target; item = item->prev) {
        // An item's group may not have been read to its end, so it is read on until the boundary
        // is known. Both end codes are expected here and cleared; another error leaves at once.
        while (!item->next_group) {
            int rc = qdb_group_fetch(item);
            if (rc != 0 && rc != QDB_ERR_NO_MORE_ROWS && rc != QDB_ERR_END_OF_GROUP)
                return rc;
            qdb_set_error(0);
        }
        if (!item->ended)
            target = item;
    }
    if (!target) {
        qdb_set_error(QDB_ERR_NO_MORE_ROWS);
        return QDB_ERR_NO_MORE_ROWS;
    }
    spec->current = target;
    forget(target, target->group_start);
    target->group_start = target->next_group;
    target->next_group = nullptr;
    if (qdb_scan_restore(target->scan, target->group_start) != 0) {
        qdb_set_error(QDB_ERR_INTERNAL, QDB_DETAIL_SCAN_RESTORE);
        return qdb_error();
    }
    // The old group's columns must go, so that the first row read from the new group becomes its
    // reference.
    qdb_group_drop_copies(target);
    // Items inside the target start over from their first group. One whose saved start is already
    // the rewound position, with at_group_start set, keeps its boundaries; the others lose theirs
    // and have no current row until they are read.
    for (QDB_FROM_ITEM *inner = target->next; inner; inner = inner->next) {
        if (qdb_item_rewind(inner) != QDB_STEP_OK)
            return qdb_error();
        if (!qdb_scan_at_saved(inner->scan, inner->group_start))
            inner->at_group_start = 0;
        if (!inner->at_group_start) {
            qdb_group_forget(inner);
            inner->group_start = qdb_scan_save(inner->scan);
            if (!inner->group_start)
                return qdb_error();
            qdb_item_bind(inner, 0);
        }
    }
    // Outer items stay in their group but may have read past its first row, even into the next
    // group. They are put back and read once, so their slots hold a row of the current group
    // again.
    for (QDB_FROM_ITEM *outer = target->prev; outer; outer = outer->prev) {
        if (outer->at_group_start)
            continue;
        if (qdb_scan_restore(outer->scan, outer->group_start) != 0) {
            qdb_set_error(QDB_ERR_INTERNAL, QDB_DETAIL_SCAN_RESTORE);
            return qdb_error();
        }
        int rc = qdb_group_fetch(outer);
        if (rc != 0)
            return rc;
    }
    return 0;
}

/* Set functions. */

namespace {

// Only text and datetime values hold a pointer; in the other types the same storage is a number
// and must not be freed.
void free_owned(QDB_VALUE *v)
{
    if ((v->type == QDB_T_CHAR || v->type == QDB_T_DATETIME) && v->data.p)
        qdb_mem_free(v->data.p);
    v->data = {};
}

/* A distinct value's key: its type and its bytes (a text up to its NUL). */
std::string value_key(const QDB_VALUE &v)
{
    std::string key(1, static_cast<char>(v.type - QDB_T_SMALLINT));
    switch (v.type) {
    case QDB_T_SMALLINT:
    case QDB_T_INTEGER:
        key.append(reinterpret_cast<const char *>(&v.data.i), sizeof v.data.i);
        break;
    case QDB_T_FLOAT: {
        // Negative and positive zero compare equal but differ in their bytes, so both are keyed as
        // positive zero.
        float f = v.data.f == 0 ? 0.0f : v.data.f;
        key.append(reinterpret_cast<const char *>(&f), sizeof f);
        break;
    }
    case QDB_T_DOUBLE: {
        double d = v.data.d == 0 ? 0.0 : v.data.d;
        key.append(reinterpret_cast<const char *>(&d), sizeof d);
        break;
    }
    case QDB_T_DATETIME:
        if (v.data.date)
            key.append(reinterpret_cast<const char *>(v.data.date), 6 * sizeof(int32_t));
        break;
    case QDB_T_CHAR:
        if (v.data.s)
            key.append(v.data.s);
        break;
    default:
        break;
    }
    return key;
}

/* True when the value is new to the function's current group. */
bool first_meeting(const QDB_SETFUNC *f, const QDB_VALUE &v)
{
    try {
        // False means either a repeated value or no memory. The caller returns qdb_error() in both
        // cases, which separates them.
        return qdb_exec_state().seen[f].insert(value_key(v)).second;
    } catch (const std::bad_alloc &) {
        qdb_set_error(QDB_ERR_MEMORY);
        return false;
    }
}

} // namespace

// Must run before a group's first row. COUNT starts from integer 0, so an empty group counts 0;
// the others start with no value, which finishing turns into NULL.
void qdb_aggregate_reset(QDB_SETFUNC *f)
{
    free_owned(&f->accumulator);
    f->rows = 0;
    f->integer_sum = 0;
    if (f->function == QDB_F_COUNT || f->function == QDB_F_COUNT_STAR)
        f->accumulator = {QDB_T_INTEGER, 4, {}};
    else
        f->accumulator = {QDB_T_NOVALUE, 0, {}};
    if (f->distinct)
        qdb_exec_state().seen.erase(f);
}

int qdb_aggregate_accumulate(QDB_SETFUNC *f)
{
    if (f->function == QDB_F_COUNT_STAR) {
        ++f->rows;
        return 0;
    }
    QDB_VALUE v{};
    if (qdb_eval_value(f->argument, &v, 0, nullptr) != 0)
        return qdb_error();
    // NULL arguments leave rows unchanged, so the average of 10, NULL and 20 is 30 / 2 = 15.
    if (qdb_value_is_null(&v))
        return 0;
    if (f->distinct && !first_meeting(f, v))
        return qdb_error();
    QDB_VALUE &acc = f->accumulator;
    bool empty = qdb_value_is_null(&acc);
    switch (f->function) {
    case QDB_F_AVG:
    case QDB_F_SUM:
        if (v.type == QDB_T_SMALLINT || v.type == QDB_T_INTEGER) {
            /* A sum of integers wraps at 32 bits; it is counted wide, and
               a sum that no integer holds is an error, not a wrong total. */
            f->integer_sum += v.data.i;
            // The running total is checked at each row: 2147483647 followed by 1 fails even if a
            // later value is negative. AVG is exempt because it divides the wide sum at the end.
            if (f->function == QDB_F_SUM && (f->integer_sum > INT32_MAX || f->integer_sum < INT32_MIN)) {
                qdb_set_error(QDB_ERR_SUM_RANGE);
                return qdb_error();
            }
        }
        if (empty) {
            if (qdb_value_assign(&acc, &v) != 0)
                return qdb_error();
        } else {
            QDB_VALUE sum{};
            if (qdb_add(&acc, &v, &sum) != 0)
                return qdb_error();
            // The old accumulator is an operand of the addition, so it is released only
            // afterwards; acc then takes over whatever sum holds.
            free_owned(&acc);
            acc = sum;
        }
        ++f->rows;
        break;
    case QDB_F_COUNT:
        acc.data.i = static_cast<int32_t>(static_cast<uint32_t>(acc.data.i) + 1u);
        ++f->rows;
        break;
    case QDB_F_MAX:
    case QDB_F_MIN: {
        int c = empty ? 0 : qdb_compare(&v, &acc);
        // The comparison's result cannot show a failure, so the error number is read before c is
        // trusted. On a tie the value met first stays.
        if (qdb_error())
            return qdb_error();
        if (empty || (f->function == QDB_F_MAX ? c > 0 : c < 0)) {
            if (qdb_value_assign(&acc, &v) != 0)
                return qdb_error();
        }
        ++f->rows;
        break;
    }
    default:
        break;
    }
    return 0;
}

void qdb_aggregate_finish(QDB_SETFUNC *f)
{
    QDB_VALUE &acc = f->accumulator;
    if (f->function == QDB_F_COUNT_STAR) {
        acc = {QDB_T_INTEGER, 4, {}};
        acc.data.i = f->rows;
    } else if (f->function == QDB_F_AVG && !qdb_value_is_null(&acc) && f->rows > 0) {
        // Integers 1, 2 and 4 give 7 / 3 = 2. The rows > 0 test above keeps the division from
        // meeting zero.
        switch (acc.type) {
        case QDB_T_SMALLINT:
        case QDB_T_INTEGER:
            /* an average of integers is an integer, truncated; its sum
               is the wide one */
            acc.data.i = static_cast<int32_t>(f->integer_sum / f->rows);
            break;
        case QDB_T_FLOAT:
            acc.data.f = acc.data.f / static_cast<float>(f->rows);
            break;
        case QDB_T_DOUBLE:
            acc.data.d = acc.data.d / f->rows;
            break;
        default:
            break;
        }
    }
    if (acc.type == QDB_T_NOVALUE || acc.type == QDB_T_NONE) {
        acc.type = QDB_T_NULL;
        acc.data = {};
    }
    // The group's values are no longer needed; the next group has to start with an empty set.
    if (f->distinct)
        qdb_exec_state().seen.erase(f);
}

void qdb_aggregates_reset(QDB_SETFUNC_LIST *list)
{
    for (QDB_SETFUNC *f = list->head; f; f = f->next)
        qdb_aggregate_reset(f);
}

int qdb_aggregates_accumulate(QDB_SETFUNC_LIST *list)
{
    // Stops at the first failure, when functions earlier in the list have already taken the row,
    // so the row cannot simply be offered again.
    for (QDB_SETFUNC *f = list->head; f; f = f->next)
        if (qdb_aggregate_accumulate(f) != 0)
            return qdb_error();
    return 0;
}

void qdb_aggregates_finish(QDB_SETFUNC_LIST *list)
{
    for (QDB_SETFUNC *f = list->head; f; f = f->next)
        qdb_aggregate_finish(f);
}
