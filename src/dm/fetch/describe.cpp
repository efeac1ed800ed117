/*
 * describe.cpp - the result columns of a select: described by the driver,
 * given destinations and row buffers for the rows of one fetch request.
 */
#include <climits>
#include <cstring>

#include "fetch.h"
#include "shapelists.h"
#include "stmtstate.h"

namespace {
// Builds the list of a select's result columns and gives each column its row buffers. A setup
// describes the columns or keeps the list already there, marks those under UNIQUE, works out the
// rows wanted and the rows per driver fetch, and then binds buffers of that size. Questions and
// answers travel through the argument fields of the current engine, so these are filled before a
// request and read straight after it. The columns hang on the cursor and are freed as one list.
enum { CASE_LOWER = 2, CASE_UPPER = 3 };
/* More columns than any engine returns: a driver that leaves the count
 * unanswered must not make the describe run for ever. */
constexpr int COLUMNS_MAX = 4096;

// Drops what depends on the row count; name, destination name and last value survive, so a kept
// column can be bound again. The pointers are nulled because a later bind allocates only those the
// column needs.
void buffers_free(DM_RESULT_COLUMN *c)
{
    sm_ffree(c->data);
    sm_ffree(c->indicators);
    sm_ffree(c->row_lengths);
    c->data = nullptr;
    c->indicators = nullptr;
    c->row_lengths = nullptr;
    c->lengths = nullptr;
}

void column_free(DM_RESULT_COLUMN *c)
{
    buffers_free(c);
    sm_ffree(c->last_value);
    sm_ffree(c->dest_name);
    sm_ffree(c);
}

// The smallest limit wins: 50 rows wanted, 1000 fetches and 20 rows per fetch give 20. An engine
// without multi-row fetch gets 1 whatever the limits say.
int rows_per_fetch(const DM_ENGINE *e, const DM_CURSOR *cursor)
{
    if (!(e->features & DM_FEAT_MULTI_ROW_FETCH))
        return 1;
    int rows = cursor->rows_wanted;
    int max_fetches = dm_set_max_fetches(0);
    int max_rows = dm_set_max_rows_per_fetch(0);
    if (max_fetches < rows)
        rows = max_fetches;
    if (max_rows < rows)
        rows = max_rows;
    return rows;
}
} // namespace

void dm_columns_free(DM_CURSOR *cursor)
{
    // The head moves on before the column is freed, so the list ends up null and can be built
    // again.
    while (DM_RESULT_COLUMN *c = cursor->columns) {
        cursor->columns = c->next;
        column_free(c);
    }
}

int dm_columns_describe(DM_CURSOR *cursor, int mode)
{
    DM_ENGINE *e = dm_current();
    // A kept list needs no driver request. A last_length of -1 means no earlier value, so the
    // first row of the new fetch cannot count as a repeat.
    if (mode == DM_DESCRIBE_KEEP && cursor->columns) {
        for (DM_RESULT_COLUMN *c = cursor->columns; c; c = c->next) {
            buffers_free(c);
            c->dest.kind = DM_DEST_NONE;
            c->dest_len = 0;
            c->last_length = -1;
        }
        return 0;
    }
    dm_columns_free(cursor);
    int count = dm_describe_count(cursor);
    if (count < 0) {
        // If the driver leaves this preset alone, the count is cut to COLUMNS_MAX and the loop
        // ends at the first column without a name length.
        e->arg_index = INT_MAX;
        int rc = dm_driver_request(DM_REQ_COLUMN_COUNT);
        if (rc)
            return rc;
        count = e->arg_index;
    }
    count = count < COLUMNS_MAX ? count : COLUMNS_MAX;
    int rc = 0;
    DM_RESULT_COLUMN **tail = &cursor->columns;
    char *work = dm_work_buffer();
    for (int n = 1; n <= count; ++n) {
        e->arg_index = n;
        e->arg_int = DM_KEYWORD_MAX;
        e->arg_text = work;
        e->arg_type = 0;
        e->arg_flags = 0;
        // The arguments are set a second time because the first attempt may have changed them. If
        // it answers, rc stays 0 and the same fields are read below.
        if (!dm_describe_next(cursor, n)) {
            e->arg_index = n;
            e->arg_int = DM_KEYWORD_MAX;
            e->arg_text = work;
            e->arg_type = 0;
            e->arg_flags = 0;
            rc = dm_driver_request_arg(DM_REQ_DESCRIBE, nullptr);
        }
        if (rc) {
            dm_columns_free(cursor);
            return rc;
        }
        // A length of zero or less marks the end of the columns; those found so far are kept and
        // the describe succeeds.
        if (e->arg_int <= 0)
            break;
        auto *c = static_cast<DM_RESULT_COLUMN *>(sm_fmalloc(sizeof(DM_RESULT_COLUMN)));
        if (!c) {
            dm_columns_free(cursor);
            return DM_SM_MALLOC;
        }
        std::memset(c, 0, sizeof *c);
        // The answers reuse the question's fields: arg_index now holds the length and arg_int the
        // name's length, so the column number has to come from the loop.
        c->length = e->arg_index;
        c->precision = e->arg_type;
        c->type_flags = static_cast<unsigned>(e->arg_flags);
        c->number = n;
        c->last_length = -1;
        c->dest.kind = DM_DEST_NONE;
        size_t length = static_cast<size_t>(e->arg_int);
        if (length > DM_NAME_SIZE - 1)
            length = DM_NAME_SIZE - 1;
        std::memcpy(c->name, e->arg_text ? e->arg_text : "", length);
        c->name[length] = '\0';
        int case_mode = cursor->conn ? cursor->conn->case_mode : e->case_mode;
        if (case_mode == CASE_UPPER)
            dm_text_upper(c->name);
        else if (case_mode == CASE_LOWER)
            dm_text_lower(c->name);
        *tail = c;
        tail = &c->next;
    }
    return 0;
}

namespace {
int setup(DM_CURSOR *cursor, int mode)
{
    int rc = dm_columns_describe(cursor, mode);
    if (rc)
        return rc;
    cursor->first_occ = 0;
    cursor->rows_wanted = 0;
    if (!cursor->columns)
        return 0;
    for (DM_RESULT_COLUMN *c = cursor->columns; c; c = c->next) {
        // A kept column may still carry the UNIQUE mark of an earlier setup.
        c->col_flags &= ~1u;
        if (dm_unique_wanted(cursor, c))
            c->col_flags |= 1u;
    }
    dm_column_names_store(cursor);
    dm_fetch_rows_wanted(cursor);
    if (cursor->rows_wanted <= 0)
        return 0;
    cursor->rows_per_fetch = rows_per_fetch(dm_current(), cursor);
    rc = dm_columns_bind(cursor, cursor->rows_per_fetch);
    // A bind that fails halfway leaves some columns with buffers and some without, so the whole
    // list goes.
    if (rc) {
        dm_columns_free(cursor);
        return DM_SM_MALLOC;
    }
    return 0;
}
} // namespace

int dm_columns_refresh(DM_CURSOR *cursor) { return setup(cursor, DM_DESCRIBE_KEEP); }

int dm_columns_redescribe(DM_CURSOR *cursor) { return setup(cursor, DM_DESCRIBE_NEW); }

int dm_columns_bind(DM_CURSOR *cursor, int rows)
{
    DM_ENGINE *e = dm_current();
    int n = 0;
    for (DM_RESULT_COLUMN *c = cursor->columns; c; c = c->next) {
        ++n;
        c->bind_flags = c->type_flags;
        int type = static_cast<int>(c->type_flags & DM_COL_TYPE_MASK);
        // The extra byte is for the terminator: a DM_COL_CHAR column of precision 20 going to a
        // destination of width 10 gets 11 bytes per row. A column without a destination width
        // starts at 0, and so gets no data buffer unless the driver's answer changes buf_len.
        if (c->dest_len == 0)
            c->buf_len = 0;
        else if (type == DM_COL_CHAR)
            c->buf_len = (c->precision < c->dest_len ? c->precision : c->dest_len) + 1;
        else if (c->type_flags & DM_COL_TERMINATE)
            c->buf_len = (c->length < c->dest_len ? c->length : c->dest_len) + 1;
        else
            c->buf_len = c->length;
        e->arg_index = n;
        int rc = dm_driver_request_arg(DM_REQ_COLUMN_BUFFERS, c);
        if (rc)
            return rc;
        // Multiplied in 64 bits, since 100000 rows of 30000 bytes are 3000000000, more than an int
        // holds; such a size is refused.
        long long bytes = static_cast<long long>(rows) * (c->buf_len > 0 ? c->buf_len : 0);
        if (bytes > INT_MAX)
            return DM_SM_MALLOC;
        if (bytes > 0) {
            c->data = sm_fmalloc(static_cast<size_t>(bytes));
            if (!c->data)
                return DM_SM_MALLOC;
            std::memset(c->data, 0, static_cast<size_t>(bytes));
        }
        if (c->bind_flags & DM_COL_INDICATORS) {
            c->indicators = static_cast<short *>(sm_fmalloc(sizeof(short) * static_cast<size_t>(rows)));
            if (!c->indicators)
                return DM_SM_MALLOC;
            std::memset(c->indicators, 0, sizeof(short) * static_cast<size_t>(rows));
        }
        if (type == DM_COL_BYTES || type == DM_COL_BINARY) {
            /* the driver tells each row's binary length here */
            c->row_lengths = static_cast<unsigned short *>(sm_fmalloc(sizeof(unsigned short) * static_cast<size_t>(rows)));
            if (!c->row_lengths)
                return DM_SM_MALLOC;
            std::memset(c->row_lengths, 0, sizeof(unsigned short) * static_cast<size_t>(rows));
        }
        rc = dm_driver_request_arg(DM_REQ_COLUMN_READY, c);
        if (rc)
            return rc;
        // This is the step from one row to the next when the data is read.
        c->row_len = c->buf_len;
    }
    return 0;
}
