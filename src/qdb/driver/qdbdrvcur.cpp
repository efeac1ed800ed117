/*
 * qdbdrvcur.cpp - the driver's cursor requests: prepare under the cursor's
 * name, bind parameters, describe result columns for the manager, point
 * them at the manager's buffers and fetch.
 */
#include <cstring>

#include "qdbdrv.h"
#include "qdbstate.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"

namespace {
/* The NULL of a bind: read by the engine, never written. */
int16_t g_null_indicator = -1;

// Characters of the connection name used in the name of an unnamed cursor.
constexpr int CONN_NAME_KEEP = 32;
constexpr int DATE_RECORD_BYTES = 36;
constexpr int DISPLAY_REAL = 16;
// The length of a date such as 1999/01/09 14:30:05, without quotes.
constexpr int DISPLAY_DATE = 19;

// Column and parameter numbers start at 1. The number is checked against both count and capacity,
// because a describe may report more columns than the array has room for. Null means there is no
// such entry.
QDB_BINDING *entry(QDB_COLUMN_ARRAY *array, int n)
{
    if (!array || n < 1 || n > array->count || n > array->capacity)
        return nullptr;
    return &array->entries[n - 1];
}

// Relies on the type codes from small integer to datetime being consecutive. Dates belong here
// because, like numbers, their size is fixed by the type and not by the buffer.
bool is_number_type(int type) { return type >= QDB_T_SMALLINT && type <= QDB_T_DATETIME; }

/* Display width of a binary integer of that many bytes: 2.5 digits a byte,
 * and a sign. */
int integer_display(int length) { return (length * 25 + 9) / 10 + 1; }
} // namespace

// Leaves dc->stmt set on success and null on failure, which the caller uses to decide whether the
// driver cursor survives.
int qdb_drv_prepare(DM_ENGINE *e, QDB_DRV_CURSOR *dc)
{
    DM_CURSOR *cursor = e->cur_cursor;
    DM_CONNECTION *conn = e->cur_conn;
    auto *dconn = conn ? static_cast<QDB_DRV_CONN *>(conn->conn_area) : nullptr;
    // The old statement goes first, so the new one can take over its name.
    if (dc->stmt) {
        qdb_statement_free(dc->stmt);
        dc->stmt = nullptr;
    }
    char name[QDB_NAME_SIZE + 1];
    if (cursor->name[0]) {
        // Longer names are cut to QDB_NAME_SIZE characters. The zero is set by hand because
        // strncpy adds none when the source fills the space.
        std::strncpy(name, cursor->name, sizeof name - 1);
        name[sizeof name - 1] = '\0';
    } else {
        /* Unnamed cursors of one connection share this name and collide. */
        name[0] = '@';
        // A connection called "main" gives "@main", one without a name just "@".
        const char *cname = conn && conn->name ? conn->name : "";
        std::strncpy(name + 1, cname, CONN_NAME_KEEP);
        // The last index written is 33, so QDB_NAME_SIZE must be at least 33.
        name[CONN_NAME_KEEP + 1] = '\0';
    }
    QDB_STMT *stmt = nullptr;
    int error = qdb_statement_new(dconn ? dconn->db : nullptr, &stmt, name);
    if (error == 0)
        error = qdb_statement_prepare(stmt, static_cast<const char *>(e->arg_ptr ? e->arg_ptr : ""));
    bool no_memory = false;
    if (error == 0) {
        QDB_COLUMN_ARRAY *binds = nullptr;
        // Without parameters the array stays null, which the engine counts as zero binds given.
        if (cursor->bind_count > 0) {
            binds = qdb_drv_array_new(cursor->bind_count);
            no_memory = binds == nullptr;
        }
        // The old array is released only once the new one exists.
        if (!no_memory) {
            qdb_drv_array_free(dc->binds);
            dc->binds = binds;
        }
    }
    if (error == 0 && !no_memory) {
        dc->stmt = stmt;
        qdb_driver_state().error = 0;
        // Called on success too, because it also passes on a warning from the engine.
        return qdb_drv_status();
    }
    /* the caller frees the driver cursor when it holds no statement */
    if (stmt)
        qdb_statement_free(stmt);
    if (no_memory)
        return SM_MALLOC;
    qdb_driver_state().error = error;
    return qdb_drv_status();
}

// Stores where a value lies, not the value. The engine reads it at execution, so the variable's
// data must stay in place until then.
int qdb_drv_bind(DM_ENGINE *e, QDB_DRV_CURSOR *dc)
{
    QDB_BINDING *b = entry(dc ? dc->binds : nullptr, e->arg_index);
    auto *var = static_cast<DM_BIND *>(e->arg_ptr);
    if (!b || !var)
        return DM_DRIVER_FAILED;
    qdb_name_set(b->name, var->marker_name ? var->marker_name : (var->var_name ? var->var_name : ""));
    b->indicator = nullptr;
    // A NULL needs no data: the indicator of -1 carries it, and the integer type only fills the
    // field.
    if (var->type & DM_BIND_NULL) {
        b->indicator = &g_null_indicator;
        b->length = 0;
        b->data = nullptr;
        b->type = QDB_T_INTEGER;
        return 0;
    }
    b->data = var->data;
    // The type word also carries flags such as DM_BIND_NULL, so they are masked off before the
    // comparison.
    if ((var->type & DM_COL_TYPE_MASK) == DM_COL_DATE) {
        b->type = QDB_T_DATETIME;
        b->length = DATE_RECORD_BYTES;
    } else {
        b->type = QDB_T_CHAR;
        // The length field has 16 bits: 40000 is bound as 32767.
        b->length = static_cast<int16_t>(var->length > INT16_MAX ? INT16_MAX : var->length);
    }
    return 0;
}

// Describes twice: once to learn the number of columns, then into an array of that size. The
// SELECT flag and the count are reset first, so a statement without columns leaves both clear.
int qdb_drv_describe(DM_ENGINE *e, QDB_DRV_CURSOR *dc)
{
    DM_CURSOR *cursor = e->cur_cursor;
    QdbDriverState &st = qdb_driver_state();
    if (dc) {
        qdb_drv_array_free(dc->columns);
        dc->columns = nullptr;
    }
    if (cursor)
        cursor->flags &= ~static_cast<unsigned>(DM_CUR_SELECT);
    e->arg_index = 0;
    if (!dc || !dc->stmt)
        return 0;
    // With a capacity of 0 the engine reports the count and writes no entries.
    QDB_COLUMN_ARRAY empty{0, 0, nullptr};
    st.error = qdb_describe_columns(dc->stmt, &empty);
    if (st.error == 0 && empty.count > 0) {
        if (cursor)
            cursor->flags |= DM_CUR_SELECT;
        QDB_COLUMN_ARRAY *columns = qdb_drv_array_new(empty.count);
        if (!columns)
            return SM_MALLOC;
        st.error = qdb_describe_columns(dc->stmt, columns);
        // arg_index is still 0 here, so a failed describe announces no columns.
        if (st.error) {
            qdb_drv_array_free(columns);
        } else {
            dc->columns = columns;
            e->arg_index = columns->count;
        }
    }
    return qdb_drv_status();
}

// arg_index comes in as the column number and goes out as the buffer length, so the entry has to
// be looked up before anything is written.
int qdb_drv_column_info(DM_ENGINE *e, QDB_DRV_CURSOR *dc)
{
    QDB_BINDING *c = entry(dc ? dc->columns : nullptr, e->arg_index);
    if (!c) {
        e->arg_int = 0;
        return 0;
    }
    // The manager's buffer must have room for the whole name and its zero.
    if (e->arg_text)
        std::strcpy(e->arg_text, c->name);
    int name_length = static_cast<int>(std::strlen(c->name));
    // An unnamed column reports length 1, which keeps 0 for a column that does not exist.
    e->arg_int = name_length > 0 ? name_length : 1;
    e->arg_index = c->length;
    int code;
    switch (c->type) {
    case QDB_T_SMALLINT:
        code = DM_COL_INT32;
        // Two bytes give (50 + 9) / 10 + 1 = 6, enough for -32768.
        e->arg_type = integer_display(c->length);
        break;
    case QDB_T_INTEGER:
        code = DM_COL_LONG;
        // Four bytes give (100 + 9) / 10 + 1 = 11, enough for -2147483648.
        e->arg_type = integer_display(c->length);
        break;
    case QDB_T_FLOAT:
        code = DM_COL_FLOAT;
        e->arg_type = DISPLAY_REAL;
        break;
    case QDB_T_DOUBLE:
        code = DM_COL_DOUBLE;
        e->arg_type = DISPLAY_REAL;
        break;
    case QDB_T_DATETIME:
        code = DM_COL_DATE;
        e->arg_type = DISPLAY_DATE;
        break;
    default:
        code = DM_COL_CHAR;
        e->arg_type = c->length;
        // One byte more for the terminating zero: a width of 20 asks for a buffer of 21.
        e->arg_index = c->length + 1;
        break;
    }
    e->arg_flags = code | DM_COL_INDICATORS;
    return 0;
}

// Settles the length between the manager's buffer and the engine's column: text follows the
// buffer, fixed-size types impose their own length.
int qdb_drv_output_length(DM_ENGINE *e, QDB_DRV_CURSOR *dc)
{
    QDB_BINDING *c = entry(dc ? dc->columns : nullptr, e->arg_index);
    auto *binding = static_cast<DM_RESULT_COLUMN *>(e->arg_ptr);
    if (!c || !binding)
        return 0;
    if (binding->buf_len == 0) {
        c->length = 0;
    } else if (!is_number_type(c->type)) {
        // The last byte is kept for the terminating zero, so a buffer of 21 takes 20 characters.
        c->length = static_cast<int16_t>(binding->buf_len - 1 > INT16_MAX ? INT16_MAX : binding->buf_len - 1);
    } else {
        /* The manager reads type code 3 as 32 bits: a small integer is
         * delivered as an integer so the buffer holds all it reads. */
        if (c->type == QDB_T_SMALLINT) {
            c->type = QDB_T_INTEGER;
            c->length = sizeof(int32_t);
        }
        binding->buf_len = c->length;
    }
    return 0;
}

// Only pointers are stored. Each fetch writes through them, so the buffers must outlive the
// fetching.
int qdb_drv_output_buffers(DM_ENGINE *e, QDB_DRV_CURSOR *dc)
{
    QDB_BINDING *c = entry(dc ? dc->columns : nullptr, e->arg_index);
    auto *binding = static_cast<DM_RESULT_COLUMN *>(e->arg_ptr);
    if (!c || !binding)
        return 0;
    c->data = binding->data;
    c->indicator = binding->indicators;
    // Starts as not NULL; -1 is the mark for NULL.
    if (c->indicator)
        *c->indicator = 0;
    return 0;
}

int qdb_drv_fetch(DM_ENGINE *e, QDB_DRV_CURSOR *dc)
{
    QdbDriverState &st = qdb_driver_state();
    // Without a driver cursor the engine gets a null statement and answers that there are no more
    // rows.
    st.error = qdb_fetch(dc ? dc->stmt : nullptr, dc ? dc->columns : nullptr);
    e->row_count = st.error == 0 ? 1 : 0;
    int answer = qdb_drv_status();
    // The status routine answers 0 at the end of the rows, so that case is picked out here.
    return st.error == QDB_ERR_NO_MORE_ROWS ? DM_NO_MORE_ROWS : answer;
}
