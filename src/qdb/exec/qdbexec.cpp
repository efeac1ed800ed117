/*
 * qdbexec.cpp - carrying out SELECT, INSERT, UPDATE and DELETE: each FROM
 * table is copied through a pre-filter into a sorted result table, the
 * copies are joined by nested loops in FROM order, DISTINCT and ORDER BY go
 * through sorted result tables, and row changes run inside a statement
 * bracket that an error undoes.
 */
#include <algorithm>
#include <vector>

#include "qdbconv.h"
#include "qdbeval.h"
#include "qdbexec.h"
#include "qdbjournal.h"
#include "qdbslots.h"
#include "qdbstate.h"

namespace {

/* 6 (end of rows) ends loops and is no failure. */
int settle(int error)
{
    // The engine error is cleared as well as the result, because callers go on to test qdb_error()
    // and a leftover 6 would read as a failure.
    if (error == QDB_ERR_NO_MORE_ROWS) {
        qdb_set_error(0);
        return 0;
    }
    return error;
}

// Closing must not disturb the error being reported: open_item, for one, closes its base scan and
// then answers qdb_error(). So error and detail are saved around the close and put back. The
// pointer is taken by reference and nulled, which makes a second close of the same scan do
// nothing.
void close_scan(QDB_SCAN *&scan)
{
    if (scan) {
        int error = qdb_error();
        int detail = qdb_state().detail;
        qdb_scan_close(scan);
        qdb_set_error(error, detail);
    }
    scan = nullptr;
}

// Walks the items of every query block of the statement, not just the outermost one; a block
// without FROM contributes none.
void for_items(QDB_STMT *stmt, void (*fn)(QDB_FROM_ITEM *))
{
    for (QDB_BLOCK *b = stmt->blocks.head; b; b = b->next)
        for (QDB_FROM_ITEM *item = b->from ? b->from->head : nullptr; item; item = item->next)
            fn(item);
}

void unbind(QDB_FROM_ITEM *item) { qdb_item_bind(item, 0); }

/* Evaluates the select list into the result row. */
int compute_row(QDB_QUERY_SPEC *spec)
{
    // The error must be 0 on entry: the conversion into the slot reports through qdb_error(), so
    // an older error would be taken for a failure of this row.
    int i = 0;
    for (QDB_EXPR *e = spec->select->head; e && i < spec->column_count; e = e->next, ++i) {
        QDB_VALUE v{};
        if (qdb_eval_value(e, &v, 0, nullptr) != 0)
            return qdb_error();
        qdb_value_to_slot(&spec->columns[i], &v);
        if (qdb_error())
            return qdb_error();
    }
    return 0;
}

// HAVING turning a group down is no error, so it needs an answer of its own: on GROUP_NO_ROW the
// join loop goes on to the next group, on GROUP_FAILED it stops.
enum { GROUP_FAILED = -1, GROUP_NO_ROW = 0, GROUP_ROW_MADE = 1 };

/* A finished group: HAVING and, when it holds, the result row; every column
 * that is not a grouping column counts as unbound meanwhile. */
int finish_group(QDB_QUERY_SPEC *spec, bool grouped)
{
    QDB_BLOCK *block = spec->block;
    qdb_aggregates_finish(&block->setfuncs);
    // The flags are saved in walk order (items, then their uses) and put back by the same walk
    // below, so neither list may change in between.
    std::vector<int> was;
    if (grouped)
        for (QDB_FROM_ITEM *item = block->from->head; item; item = item->next)
            for (QDB_COLUSE *u = item->uses.head; u; u = u->next) {
                was.push_back(u->no_row);
                if (!u->grouped)
                    u->no_row = 1;
            }
    int made = GROUP_NO_ROW;
    // Only true makes a row; unknown drops the group just as false does.
    int t = qdb_eval_condition(spec->having, 0);
    if (!qdb_error() && t == QDB_TRUE) {
        ++spec->rows;
        made = compute_row(spec) == 0 ? GROUP_ROW_MADE : GROUP_FAILED;
    }
    // Also runs after an error, so that the columns get back the binding they had before HAVING.
    if (grouped) {
        size_t k = 0;
        for (QDB_FROM_ITEM *item = block->from->head; item; item = item->next)
            for (QDB_COLUSE *u = item->uses.head; u; u = u->next)
                u->no_row = was[k++];
    }
    return qdb_error() ? GROUP_FAILED : made;
}

/* Puts an inner item back to the start of its (group's) rows; without
 * grouping, its rows may come through an equality probe. */
int restart(QDB_QUERY_SPEC *spec, QDB_FROM_ITEM *item, bool grouped)
{
    // qdb_block_open saves a group_start for every item, at the start of its copy, so the first
    // descent into an item already comes this way. Without a saved position the whole copy is
    // rewound.
    if (item->group_start) {
        if (qdb_scan_restore(item->scan, item->group_start) != 0) {
            qdb_set_error(QDB_ERR_INTERNAL, QDB_DETAIL_SCAN_RESTORE);
            return qdb_error();
        }
    } else if (qdb_item_rewind(item) != QDB_STEP_OK) {
        return qdb_error();
    }
    // Binding comes before the caller reads the item: from here on its columns count as having a
    // row, and conditions at this level may use them.
    qdb_item_bind(item, 1);
    return grouped ? 0 : qdb_probe_start(spec, item);
}

/* The join loop: the block's next row into its result row; 6 when none. */
int join_next(QDB_QUERY_SPEC *spec)
{
    // A null current marks a block that has ended, or a grouped join that had no group to begin
    // with. Further calls keep answering 6.
    if (!spec->current) {
        qdb_set_error(QDB_ERR_NO_MORE_ROWS);
        return QDB_ERR_NO_MORE_ROWS;
    }
    QDB_BLOCK *block = spec->block;
    bool aggregates = block->setfuncs.count > 0;
    bool grouped = spec->grouped != 0;
    qdb_aggregates_reset(&block->setfuncs);
    spec->accepted = 0;
    // After a plain row has been returned, current still points at the innermost item, so the next
    // call carries on there instead of starting over.
    qdb_item_bind(spec->current, 1);
    // Each pass takes one row of the current item. A row that passes moves the loop one table
    // inward, or completes a joined row at the last table; an item that runs out moves it one
    // table outward. With two rows in A and three in B and no condition, A1 is paired with B1 to
    // B3, B ends, A2 is fetched, and B starts again: six joined rows.
    for (;;) {
        QDB_FROM_ITEM *item = spec->current;
        int rc;
        if (grouped) {
            rc = qdb_group_fetch(item);
        } else {
            rc = qdb_item_next(item);
        }
        // With WHERE split by level, an item tests just the conditions assigned to it. A row that
        // fails costs no descent: continue fetches the next row of the same item.
        if (rc == 0 && spec->where_split) {
            int holds = qdb_levels_hold(item->join_conditions, item->join_count);
            if (holds < 0)
                return qdb_error();
            if (!holds)
                continue;
            if (item->next) {
                spec->current = item->next;
                if (restart(spec, item->next, grouped) != 0)
                    return qdb_error();
                continue;
            }
        } else if (rc == 0) {
            // Unsplit WHERE with inner tables still unbound: only a definite false rules the outer
            // row out. Unknown has to pass, since it may become true once the inner columns have a
            // row.
            if (item->next) {
                int t = qdb_eval_condition(spec->where, 1);
                if (qdb_error())
                    return qdb_error();
                if (t != QDB_FALSE) {
                    spec->current = item->next;
                    if (restart(spec, item->next, grouped) != 0)
                        return qdb_error();
                }
                continue;
            }
            // All tables are bound now, so the answer is final and unknown rejects the row. When
            // where_settled is set, open_item already kept only the rows for which WHERE is true.
            int t = spec->where_settled ? QDB_TRUE : qdb_eval_condition(spec->where, 0);
            if (qdb_error())
                return qdb_error();
            if (t != QDB_TRUE)
                continue;
        }
        if (rc == 0) {
            // With aggregates the joined row is only added to the running totals, and with
            // grouping alone it is only counted; the result row is made when the group or the
            // input ends. Otherwise each joined row is a result row and is returned at once.
            ++spec->accepted;
            if (aggregates) {
                if (qdb_aggregates_accumulate(&block->setfuncs) != 0)
                    return qdb_error();
            } else if (!grouped) {
                ++spec->rows;
                return compute_row(spec);
            }
            continue;
        }
        // In a grouped join the end of an item's table also ends the current group, so 6 is
        // handled like 37 there. Anything else that is neither of these is a real failure and goes
        // to the caller.
        bool boundary = rc == QDB_ERR_END_OF_GROUP || (rc == QDB_ERR_NO_MORE_ROWS && grouped);
        if (rc != QDB_ERR_NO_MORE_ROWS && !boundary)
            return rc;
        // Running out of rows is expected here; left set, the error would make the next evaluation
        // look failed.
        qdb_set_error(0);
        if (item->prev) {
            // The exhausted item is unbound before stepping outward. Otherwise the partial WHERE
            // test of the next outer row would read the inner columns left over from the last row.
            qdb_item_bind(item, 0);
            spec->current = item->prev;
            continue;
        }
        if (!grouped) {
            /* the outermost table ended */
            spec->current = nullptr;
            // Aggregates without grouping make their single row here, even when no row was
            // accepted, unless HAVING refuses it. Since current is already null, the call after
            // that answers 6.
            if (aggregates) {
                int made = finish_group(spec, false);
                if (made == GROUP_FAILED)
                    return qdb_error();
                if (made == GROUP_ROW_MADE)
                    return 0;
            }
            qdb_set_error(QDB_ERR_NO_MORE_ROWS);
            return QDB_ERR_NO_MORE_ROWS;
        }
        // A grouped block differs from the case above: a group in which no joined row was accepted
        // gives no result row at all.
        int made = GROUP_NO_ROW;
        if (spec->accepted > 0 && (made = finish_group(spec, true)) == GROUP_FAILED)
            return qdb_error();
        // The group is finished before the scans move on. If there is no further group, current
        // becomes null, but a row made from the last group is still returned first; the next call
        // then reports the end.
        int advance = qdb_group_advance(spec);
        if (advance == QDB_ERR_NO_MORE_ROWS) {
            qdb_set_error(0);
            spec->current = nullptr;
        } else if (advance != 0) {
            return advance;
        }
        if (made == GROUP_ROW_MADE)
            return 0;
        if (!spec->current) {
            qdb_set_error(QDB_ERR_NO_MORE_ROWS);
            return QDB_ERR_NO_MORE_ROWS;
        }
        // The group gave no row, so the loop stays in this call and starts the next group with
        // empty totals, as the entry of the function does.
        qdb_aggregates_reset(&block->setfuncs);
        spec->accepted = 0;
        qdb_item_bind(spec->current, 1);
    }
}

/* True when the condition reads nothing but constants, bind values and
 * columns of its own block: with the block's only table bound, its value
 * is final. */
bool own_columns_only(const QDB_EXPR *e)
{
    // No condition reads no foreign column. The walk is strict the other way: one operand that
    // does not qualify makes the whole condition fail.
    if (!e)
        return true;
    switch (e->kind) {
    case QDB_N_CONSTANT:
    case QDB_N_PARAMETER:
        return true;
    case QDB_N_COLUMN:
        // A column that is not local belongs to an enclosing block. Its value can change between
        // two openings of this block, while the copy is made once.
        return e->u.column && e->u.column->local;
    case QDB_N_INLIST:
        if (!e->u.inlist || !own_columns_only(e->u.inlist->left))
            return false;
        for (const QDB_EXPR *v = e->u.inlist->values ? e->u.inlist->values->head : nullptr; v; v = v->next)
            if (!own_columns_only(v))
                return false;
        return true;
    case QDB_N_OPERATOR:
        if (!e->u.op || e->u.op->op == QDB_OP_EXISTS || e->u.op->count > 3)
            return false;
        for (int i = 0; i < e->u.op->count; ++i)
            if (!own_columns_only(e->u.op->operand[i]))
                return false;
        return true;
    // Any other kind of node answers false, which is the careful choice: the join loop then
    // evaluates WHERE again instead of relying on the copy.
    default:
        return false;
    }
}

/* The pre-filtered copy of one FROM table: the rows for which WHERE, with
 * only this table's columns bound, is not false; sorted by its keys. When
 * the table is the block's only one and WHERE reads only its columns, the
 * copy takes just the rows WHERE accepts, and the join loop need not ask
 * again. */
int open_item(QDB_DB *db, QDB_QUERY_SPEC *spec, QDB_FROM_ITEM *item)
{
    // The item may still hold the copy of an earlier execution. Its saved positions belong to that
    // copy, so they are dropped with it; qdb_item_rewind would otherwise try to restore them in
    // the new one.
    close_scan(item->scan);
    item->table_start = item->group_start = item->next_group = item->candidate = nullptr;
    qdb_probe_forget(item);
    QDB_SCAN *base = qdb_scan_open(db, item->table->name, 0, nullptr);
    if (!base)
        return qdb_error();
    item->scan = qdb_result_table(db, item->column_count, item->columns);
    /* rows go into the copy as they are stored, and only the columns that
     * the statement reads are taken out of them */
    bool alike = item->scan && qdb_rows_alike(base, item->scan);
    std::vector<unsigned char> wanted;
    for (QDB_COLUSE *u = item->uses.head; alike && u; u = u->next)
        wanted.push_back(u->referenced ? 1 : 0);
    // The mask needs one flag per column. When the rows are not alike or the number of uses
    // differs from the column count, it is null: every column is then read and rows are appended
    // from the column slots.
    const unsigned char *mask = alike && static_cast<int>(wanted.size()) == item->column_count ? wanted.data() : nullptr;
    if (!item->scan || qdb_scan_bind(base, item->column_count, item->columns, mask) != 0 ||
        qdb_scan_bind(item->scan, item->column_count, item->columns, mask) != 0) {
        close_scan(base);
        return qdb_error();
    }
    qdb_item_bind(item, 1);
    QDB_ROW_LIST equal{}, nulls{};
    // Negative means failure, zero means no usable probe and a full scan, and a positive answer
    // leaves the rows to read in the two lists.
    int probed = qdb_prefilter_rows(spec, item, base, &equal, &nulls);
    long e = 0, z = 0;
    /* the probed rows, in table order, or every row */
    auto next_row = [&]() {
        if (probed <= 0)
            return qdb_scan_next(base, item->column_count, item->columns);
        const QDB_ROW_AT *a = e < equal.count ? &equal.rows[e] : nullptr;
        const QDB_ROW_AT *b = z < nulls.count ? &nulls.rows[z] : nullptr;
        if (!a && !b) {
            qdb_set_error(QDB_ERR_NO_MORE_ROWS);
            return -1;
        }
        // A merge by ordinal, which relies on each list being in ascending order: equal 2, 5, 9
        // and nulls 3, 7 come out as 2, 3, 5, 7, 9.
        const QDB_ROW_AT *at = a && (!b || a->ordinal < b->ordinal) ? (++e, a) : (++z, b);
        // Seeking only sets the position; the read that follows fills the columns.
        if (qdb_scan_seek(base, at) != 0)
            return -1;
        return qdb_scan_next(base, item->column_count, item->columns);
    };
    spec->where_settled = !item->prev && !item->next && own_columns_only(spec->where);
    // For a table that is alone in its block, unknown is as good as false, so such rows are
    // refused here too. In a join they must stay: with WHERE a > 5 and a null, the row is left out
    // of a single-table copy but kept in a joined one until the full WHERE is evaluated.
    int refused = spec->where_settled ? QDB_UNKNOWN : QDB_FALSE;
    while (probed >= 0 && next_row() == 0) {
        // The split form yields just true or false. A negative answer, meaning an error, becomes
        // false for the moment and is caught by the error test that follows.
        int t = spec->where_split ? (qdb_levels_hold(item->own_conditions, item->own_count) > 0 ? QDB_TRUE : QDB_FALSE)
                                  : qdb_eval_condition(spec->where, 1);
        if (qdb_error())
            break;
        // With a mask the stored row is copied whole, so columns that were not taken out of it are
        // still present in the copy.
        if (t != QDB_FALSE && t != refused && (mask ? qdb_table_append_row_of(item->scan, base)
                                    : qdb_table_append(item->scan, item->column_count, item->columns)) != 0)
            break;
    }
    qdb_item_bind(item, 0);
    // Reaching the end of the base table leaves error 6, which is settled here; an error from the
    // probe, WHERE or the append stays and is returned.
    int error = settle(qdb_error());
    close_scan(base);
    // The unfinished copy stays in item->scan; qdb_statement_close_scans or the next open_item
    // closes it.
    if (error)
        return error;
    // The rewind sorts the copy. The position saved after it lets qdb_item_rewind return to the
    // first row later without another sort.
    if (qdb_scan_rewind(item->scan) != 0)
        return qdb_error();
    item->table_start = qdb_scan_save(item->scan);
    return item->table_start ? 0 : qdb_error();
}

/* Opens the FROM tables of every query block of the statement. */
int open_statement_scans(QDB_STMT *stmt)
{
    // Everything is unbound before the first copy is made: while one table is filtered, the
    // columns of all others must count as having no row, or leftover values could wrongly make
    // WHERE false.
    for_items(stmt, unbind);
    for (QDB_BLOCK *b = stmt->blocks.head; b; b = b->next) {
        // A block without a select list gets no copies. UPDATE and DELETE read their target
        // through a scan of their own in change_rows.
        if (!b->spec || !b->spec->select)
            continue;
        for (QDB_FROM_ITEM *item = b->from ? b->from->head : nullptr; item; item = item->next)
            if (open_item(stmt->db, b->spec, item) != 0)
                return qdb_error();
    }
    return 0;
}

bool rows_same(const QDB_COLUMN *a, const QDB_COLUMN *b, int n)
{
    for (int i = 0; i < n; ++i)
        if (!qdb_slot_same(&a[i], &b[i]))
            return false;
    return true;
}

/* True when a FROM item's copy holds no row. */
bool item_empty(QDB_FROM_ITEM *item)
{
    // Emptiness is found by reading one row, so the item has to be rewound afterwards. An error of
    // that rewind is not returned here; qdb_block_open tests qdb_error() after its loop.
    bool empty = qdb_scan_next(item->scan, item->column_count, item->columns) != 0;
    if (empty)
        qdb_set_error(0);
    qdb_item_rewind(item);
    return empty;
}

/* Forgets the previous DISTINCT row. */
void drop_previous(QDB_QUERY_SPEC *spec)
{
    if (!spec->previous)
        return;
    // The kept row owns the data of its slots, so each is freed before the array.
    for (int i = 0; i < spec->column_count; ++i)
        qdb_mem_free(spec->previous[i].data);
    qdb_mem_free(spec->previous);
    spec->previous = nullptr;
}

/* Subqueries through the evaluator's cell. */
int subquery_open(QDB_QUERY_SPEC *spec) { return qdb_block_open(spec); }
int subquery_fetch(QDB_QUERY_SPEC *spec) { return qdb_block_next(spec); }

/* The target FROM item of UPDATE and DELETE. */
QDB_FROM_ITEM *target_item(QDB_BLOCK *block) { return block && block->from ? block->from->head : nullptr; }

/* A statement bracket around a change: an error undoes it. */
int close_bracket(QDB_DB *db, int error)
{
    // Undoing may change the engine error, so the number and detail of the failure that caused it
    // are put back afterwards. On the good path ending the bracket can fail as well, and that
    // error becomes the result of the statement.
    if (error) {
        int detail = qdb_state().detail;
        qdb_statement_undo(db);
        qdb_set_error(error, detail);
        return error;
    }
    return qdb_statement_end(db) == 0 ? 0 : qdb_error();
}

/* UPDATE and DELETE: every target row for which WHERE is true. */
int change_rows(QDB_STMT *stmt, QDB_BLOCK *block, const char *table, QDB_EXPR *where, bool update)
{
    QDB_DB *db = stmt->db;
    QDB_FROM_ITEM *item = target_item(block);
    // Checked before the bracket is opened. Once qdb_statement_begin has succeeded, every way out
    // must go through close_bracket.
    if (!item) {
        qdb_set_error(QDB_ERR_INTERNAL, QDB_DETAIL_NO_TARGET);
        return qdb_error();
    }
    if (qdb_statement_begin(db) != 0)
        return qdb_error();
    QDB_SCAN *scan = qdb_scan_open(db, table, 0, nullptr);
    if (!scan)
        return close_bracket(db, qdb_error());
    // Subqueries in WHERE and SET get their copies before the first row is changed, so they see
    // the tables as they were when the statement began, even when they read the target itself.
    int error = open_statement_scans(stmt);
    /* the rows read fill only the columns that WHERE and SET read; the
     * change itself starts from the row as stored */
    std::vector<unsigned char> wanted;
    for (QDB_COLUSE *u = item->uses.head; u; u = u->next)
        wanted.push_back(u->referenced ? 1 : 0);
    const unsigned char *mask = static_cast<int>(wanted.size()) == item->column_count ? wanted.data() : nullptr;
    if (!error && qdb_scan_bind(scan, item->column_count, item->columns, mask) != 0)
        error = qdb_error();
    /* rows found by an index are copied first: the changes below keep the
     * index up to date under the loop */
    qdb_item_bind(item, 1);
    QDB_ROW_LIST equal{}, nulls{};
    int probed = error ? 0 : qdb_prefilter_where(where, item, scan, &equal, &nulls);
    if (probed < 0)
        error = qdb_error();
    std::vector<QDB_ROW_AT> picked;
    // The two lists are joined and sorted by ordinal, so that the rows are changed in table order,
    // as a full scan would meet them.
    if (probed > 0) {
        picked.assign(equal.rows, equal.rows + equal.count);
        picked.insert(picked.end(), nulls.rows, nulls.rows + nulls.count);
        std::sort(picked.begin(), picked.end(),
                  [](const QDB_ROW_AT &a, const QDB_ROW_AT &b) { return a.ordinal < b.ordinal; });
    }
    size_t next_picked = 0;
    auto next_row = [&]() {
        if (probed <= 0)
            return qdb_scan_next(scan, item->column_count, item->columns);
        if (next_picked >= picked.size()) {
            qdb_set_error(QDB_ERR_NO_MORE_ROWS);
            return -1;
        }
        if (qdb_scan_seek(scan, &picked[next_picked++]) != 0)
            return -1;
        return qdb_scan_next(scan, item->column_count, item->columns);
    };
    auto &up = stmt->tree->update;
    while (!error && next_row() == 0) {
        int t = qdb_eval_condition(where, 0);
        // With an error set, continue leads to the loop condition, which ends the loop; without
        // one, the row is simply passed over because WHERE was false or unknown.
        if ((error = qdb_error()) != 0 || t != QDB_TRUE)
            continue;
        if (update) {
            // The row is written only after all SET values have been evaluated and converted, so a
            // failure in the second assignment does not leave the first one stored.
            for (int i = 0; i < up.column_count && !error; ++i) {
                QDB_VALUE v{};
                if (qdb_eval_value(up.values[i], &v, 0, nullptr) == 0)
                    qdb_value_to_slot(&up.columns[i], &v);
                error = qdb_error();
            }
            if (!error && qdb_scan_update(scan, up.column_count, up.columns) != 0)
                error = qdb_error();
        } else if (qdb_scan_delete(scan) != 0) {
            error = qdb_error();
        }
        if (!error)
            ++qdb_state().affected;
    }
    // An ended loop leaves 6 from next_row, which settle turns into success; a failed read or seek
    // is kept and undoes the statement.
    if (!error)
        error = settle(qdb_error());
    qdb_item_bind(item, 0);
    // The scans are closed before the bracket ends or is undone. close_scan keeps the error
    // detail, which close_bracket still has to read.
    close_scan(scan);
    qdb_statement_close_scans(stmt);
    return close_bracket(db, error);
}

} // namespace

// Only the flags change, not the column values: a use with no_row set counts as having no row,
// whatever its slot still holds.
void qdb_item_bind(QDB_FROM_ITEM *item, int bound)
{
    for (QDB_COLUSE *u = item->uses.head; u; u = u->next)
        u->no_row = !bound;
}

int qdb_item_rewind(QDB_FROM_ITEM *item)
{
    /* the copy was sorted once when it was made; going back to its first
     * position spares sorting it again */
    if (item->table_start) {
        // A position that was saved but cannot be restored means the engine's own state is
        // inconsistent, hence error 41 and not a file error.
        if (qdb_scan_restore(item->scan, item->table_start) == 0)
            return QDB_STEP_OK;
        qdb_set_error(QDB_ERR_INTERNAL, QDB_DETAIL_SCAN_RESTORE);
        return QDB_STEP_FAILED;
    }
    return qdb_scan_rewind(item->scan) == 0 ? QDB_STEP_OK : QDB_STEP_FAILED;
}

void qdb_exec_install()
{
    // The evaluator reaches subqueries through these two pointers, so this must run before a
    // statement with a subquery is executed.
    QDB_SUBQUERY_CELL &cell = qdb_eval_state().subquery;
    cell.open = subquery_open;
    cell.fetch = subquery_fetch;
}

void qdb_statement_close_scans(QDB_STMT *stmt)
{
    // A statement that was never prepared has no tree and nothing to close.
    if (!stmt || !stmt->tree)
        return;
    for (QDB_BLOCK *b = stmt->blocks.head; b; b = b->next) {
        for (QDB_FROM_ITEM *item = b->from ? b->from->head : nullptr; item; item = item->next) {
            close_scan(item->scan);
            // The saved positions point into the scan just closed and must go with it; a later
            // execution saves new ones.
            item->table_start = item->group_start = item->next_group = item->candidate = nullptr;
            item->ended = item->at_group_start = 0;
            qdb_probe_forget(item);
            qdb_group_drop_copies(item);
        }
        if (b->spec) {
            close_scan(b->spec->distinct_table);
            // With current null, a fetch on the closed block answers 6 instead of reading a scan
            // that is gone.
            b->spec->current = nullptr;
        }
    }
    if (stmt->tree->kind == QDB_S_SELECT)
        close_scan(stmt->tree->select.sorted);
}

int qdb_block_open(QDB_QUERY_SPEC *spec)
{
    // The copies must already have been made by open_statement_scans. Opening only rewinds them,
    // so a subquery can be opened again without reading and filtering its tables anew.
    spec->rows = 0;
    QDB_FROM_LIST *from = spec->block->from;
    spec->current = from ? from->head : nullptr;
    spec->grouped = qdb_has_grouping(spec->current);
    for (QDB_FROM_ITEM *item = spec->current; item; item = item->next) {
        if (!item->scan) {
            qdb_set_error(QDB_ERR_NO_FILE);
            return qdb_error();
        }
        qdb_item_bind(item, 0);
        item->probing = 0;
        if (qdb_item_rewind(item) != QDB_STEP_OK)
            return qdb_error();
        qdb_group_forget(item);
        item->at_group_start = 0;
        // Until the first group is found, the group starts where the table does; restart goes back
        // to this position.
        item->group_start = qdb_scan_save(item->scan);
        if (!item->group_start)
            return qdb_error();
    }
    /* a grouped join over an empty table has no group at all */
    if (qdb_has_grouping(spec->current))
        for (QDB_FROM_ITEM *item = spec->current; item; item = item->next)
            if (item_empty(item)) {
                // With current null, join_next answers 6 at once.
                spec->current = nullptr;
                break;
            }
    if (qdb_error())
        return qdb_error();
    // The last row of an earlier run must not be compared with the first row of this one, which
    // would be lost if the two were equal.
    drop_previous(spec);
    close_scan(spec->distinct_table);
    if (!spec->distinct)
        return 0;
    QDB_DB *db = qdb_state().current ? qdb_state().current->db : nullptr;
    spec->distinct_table = qdb_result_table(db, spec->column_count, spec->columns);
    if (!spec->distinct_table || qdb_scan_bind(spec->distinct_table, spec->column_count, spec->columns) != 0)
        return qdb_error();
    // DISTINCT runs the whole join now and collects its rows. The rewind below sorts them, which
    // puts equal rows side by side: 3, 1, 3 becomes 1, 3, 3, and qdb_block_next passes over the
    // second 3.
    while (join_next(spec) == 0)
        if (qdb_table_append(spec->distinct_table, spec->column_count, spec->columns) != 0)
            return qdb_error();
    if (settle(qdb_error()))
        return qdb_error();
    return qdb_scan_rewind(spec->distinct_table) == 0 ? 0 : qdb_error();
}

int qdb_block_next(QDB_QUERY_SPEC *spec)
{
    if (!spec->distinct_table)
        return join_next(spec);
    for (;;) {
        if (qdb_scan_next(spec->distinct_table, spec->column_count, spec->columns) != 0)
            return qdb_error();
        // For the first row there is nothing to compare with, so the slots for the kept row are
        // made here and filled below. Comparing with one row is enough because the table is
        // sorted.
        if (spec->previous) {
            if (rows_same(spec->previous, spec->columns, spec->column_count))
                continue;
        } else if (!(spec->previous = qdb_slots_new(spec->column_count))) {
            return qdb_error();
        }
        // The row is copied because the next read overwrites spec->columns.
        if (qdb_slots_copy(spec->previous, spec->columns, spec->column_count) != 0)
            return qdb_error();
        ++spec->rows;
        return 0;
    }
}

int qdb_execute_select(QDB_STMT *stmt)
{
    // Executing again starts from nothing: the copies and sorted rows of the previous execution
    // are closed first.
    qdb_statement_close_scans(stmt);
    auto &sel = stmt->tree->select;
    if (!sel.query || sel.query->kind != QDB_Q_SPEC) {
        qdb_set_error(QDB_ERR_UNSUPPORTED);
        return qdb_error();
    }
    QDB_QUERY_SPEC *spec = sel.query->spec;
    if (open_statement_scans(stmt) != 0 || qdb_block_open(spec) != 0)
        return qdb_error();
    // Without ORDER BY no select list is evaluated here except for DISTINCT; rows are made one by
    // one as they are fetched.
    if (!sel.sort)
        return 0;
    sel.sorted = qdb_result_table(stmt->db, spec->column_count, spec->columns);
    if (!sel.sorted || qdb_scan_bind(sel.sorted, spec->column_count, spec->columns) != 0)
        return qdb_error();
    // Rows come through qdb_block_next, so duplicates are already gone when they are sorted. All
    // of them are computed during execute, which is also where their errors appear.
    while (qdb_block_next(spec) == 0)
        if (qdb_table_append(sel.sorted, spec->column_count, spec->columns) != 0)
            return qdb_error();
    if (settle(qdb_error()))
        return qdb_error();
    return qdb_scan_rewind(sel.sorted) == 0 ? 0 : qdb_error();
}

int qdb_select_next(QDB_STMT *stmt)
{
    QDB_QUERY_SPEC *spec = qdb_select_spec(stmt);
    if (!spec || !stmt->tree->select.query || stmt->tree->select.query->kind != QDB_Q_SPEC) {
        qdb_set_error(QDB_ERR_NO_MORE_ROWS);
        return qdb_error();
    }
    // The sorted table, when there is one, already holds every result row, and the join loop is
    // not asked again.
    if (QDB_SCAN *sorted = stmt->tree->select.sorted)
        return qdb_scan_next(sorted, spec->column_count, spec->columns) == 0 ? 0 : qdb_error();
    return qdb_block_next(spec);
}

int qdb_execute_insert(QDB_STMT *stmt)
{
    QDB_DB *db = stmt->db;
    auto &ins = stmt->tree->insert;
    int n = ins.column_count;
    QDB_COLUMN *targets = ins.columns;
    // No column list means all columns of the table, in the order of its table reference.
    if (n == 0) {
        QDB_TABLE_REF *t = qdb_table_ref_find(stmt, ins.name);
        n = t ? t->column_count : 0;
        targets = t ? t->columns : nullptr;
    }
    if (qdb_statement_begin(db) != 0)
        return qdb_error();
    QDB_SCAN *scan = qdb_scan_open(db, ins.name, 0, nullptr);
    if (!scan)
        return close_bracket(db, qdb_error());
    int error = 0;
    if (ins.query) {
        QDB_QUERY_SPEC *q = ins.query;
        if (q->column_count != n) {
            qdb_set_error(QDB_ERR_COLUMN_COUNT);
            error = QDB_ERR_COLUMN_COUNT;
        }
        // The source tables are copied before the first row is appended, so an INSERT that selects
        // from its own target does not read the rows it adds.
        if (!error && (open_statement_scans(stmt) != 0 || qdb_block_open(q) != 0))
            error = qdb_error();
        while (!error && qdb_block_next(q) == 0) {
            for (int i = 0; i < n && !qdb_error(); ++i) {
                QDB_VALUE v{};
                // The value passes through a QDB_VALUE, so source and target columns need not have
                // the same type; a conversion that fails sets the error and the row is not
                // appended.
                qdb_value_from_slot(&q->columns[i], &v);
                qdb_value_to_slot(&targets[i], &v);
            }
            if (qdb_error() || qdb_table_append(scan, n, targets) != 0)
                error = qdb_error();
            else
                ++qdb_state().affected;
        }
        if (!error)
            error = settle(qdb_error());
    } else {
        int count = ins.values ? ins.values->count : 0;
        if (count != n) {
            qdb_set_error(QDB_ERR_INSERT_COUNT);
            error = QDB_ERR_INSERT_COUNT;
        }
        int i = 0;
        // The list is walked only when the counts match, which keeps targets[i] within the n
        // target columns.
        for (QDB_EXPR *e = count == n && ins.values ? ins.values->head : nullptr; e && !error; e = e->next, ++i) {
            QDB_VALUE v{};
            if (qdb_eval_value(e, &v, 0, nullptr) == 0)
                qdb_value_to_slot(&targets[i], &v);
            error = qdb_error();
        }
        if (!error && qdb_table_append(scan, n, targets) != 0)
            error = qdb_error();
        if (!error)
            ++qdb_state().affected;
    }
    // Source and target scans are closed before the bracket is ended, or undone when error is set.
    close_scan(scan);
    qdb_statement_close_scans(stmt);
    return close_bracket(db, error);
}

int qdb_execute_update(QDB_STMT *stmt)
{
    auto &up = stmt->tree->update;
    return change_rows(stmt, up.block, up.name, up.where, true);
}

int qdb_execute_delete(QDB_STMT *stmt)
{
    auto &del = stmt->tree->del;
    // With false for update, change_rows does not read the SET lists, which only an UPDATE has.
    return change_rows(stmt, del.block, del.name, del.where, false);
}

QdbExecState &qdb_exec_state()
{
    // Made on first use, so the record is ready whatever the order in which files are initialized.
    static QdbExecState state;
    return state;
}

void qdb_exec_state_reset() { qdb_exec_state() = QdbExecState{}; }

// The variable exists for its initializer, which registers the reset at program start.
// qdb_state_reset then calls it last, after the statements and the memory have been released.
static const bool exec_reset_registered = qdb_reset_register(QDB_RESET_EXEC, qdb_exec_state_reset);
