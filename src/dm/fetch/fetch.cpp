/*
 * fetch.cpp - fetching: blocks of rows asked of the driver, the rows
 * skipped by START, and the delivery of each block into the destinations.
 */
#include "fetch.h"
#include "stmtstate.h"
#include "storefile.h"

// Asks the driver for one block and reports its size in *got. The request is the smaller of rows
// and rows_per_fetch, but at least 1, so a caller that wants more has to loop, as dm_fetch does.
int dm_fetch_rows(int rows, DM_CURSOR *cursor, int *got)
{
    DM_ENGINE *e = dm_current();
    *got = 0;
    int ask = rows < cursor->rows_per_fetch ? rows : cursor->rows_per_fetch;
    if (ask < 1)
        ask = 1;
    e->arg_index = ask;
    e->row_count = 0;
    int rc = dm_driver_request(DM_REQ_FETCH);
    int count = e->row_count;
    // Such a driver reports the total so far: with 20 rows fetched before and a count of 27, this
    // block holds 7.
    if (e->features & DM_FEAT_CUMULATIVE_COUNT) {
        *got = count - cursor->rows_fetched;
        cursor->rows_fetched = count;
    } else {
        *got = count;
        cursor->rows_fetched += count;
    }
    if (*got < 0)
        *got = 0;
    if (*got > ask)
        *got = ask; /* never more rows than the buffers hold */
    /* with a store file the positions are the file's */
    if (!cursor->store_file) {
        // Without a store file store_pos counts rows, and store_count keeps the highest position
        // reached.
        cursor->store_pos += *got;
        if (cursor->store_pos > cursor->store_count)
            cursor->store_count = cursor->store_pos;
    }
    // An empty block without an error has to become an end code, or the loops in dm_fetch would
    // ask forever.
    if (*got == 0 && rc == 0)
        return DM_NO_MORE_ROWS;
    return rc;
}

int dm_fetch(DM_CURSOR *cursor)
{
    DM_ENGINE *e = dm_current();
    if (cursor->rows_wanted <= 0)
        return 0;
    if (cursor->flags & DM_CUR_NO_MORE_ROWS) {
        e->row_count = 0;
        return DM_NO_MORE_ROWS;
    }
    int rc = 0;
    int delivered = 0;
    // Only the first fetch skips rows. With start_row 11 and 4 rows per fetch, blocks of 4, 4 and
    // 2 are read, neither stored nor distributed.
    if (!(cursor->flags & DM_CUR_FETCHED) && cursor->rows_fetched == 0) {
        dm_fetch_prepare(cursor);
        for (int skip = cursor->start_row - 1; skip > 0 && rc == 0;) {
            int got = 0;
            rc = dm_fetch_rows(skip, cursor, &got);
            skip -= got;
        }
    }
    while (rc == 0 && cursor->rows_wanted > 0 && (cursor->flags & DM_CUR_REPLAYING)) {
        rc = dm_store_read(cursor, 0);
        if (rc == DM_NO_MORE_ROWS) {
            /* the file is replayed: the engine goes on where it stopped */
            cursor->flags &= ~static_cast<unsigned>(DM_CUR_REPLAYING);
            // With everything already read, rc stays DM_NO_MORE_ROWS and the driver is not asked
            // again.
            if (cursor->flags & DM_CUR_ALL_READ)
                break;
            cursor->store_aux[0] = cursor->store_aux[1];
            cursor->flags |= DM_CUR_STORING;
            rc = 0;
            break;
        }
        if (rc)
            break;
        int stored = dm_fetch_distribute(cursor, cursor->first_occ, 1);
        // Gives the columns their own buffers back, even after a failed distribution.
        dm_store_read(cursor, 1);
        ++delivered;
        ++cursor->first_occ;
        --cursor->rows_wanted;
        if (stored)
            rc = stored;
    }
    while (rc == 0 && cursor->rows_wanted > 0) {
        int got = 0;
        rc = dm_fetch_rows(cursor->rows_wanted, cursor, &got);
        // The whole block is stored before it is distributed; a failed write sets got to 0, so
        // none of the block is delivered.
        for (int row = 0; row < got && cursor->store_file; ++row) {
            int written = dm_store_write(cursor, row);
            if (written) {
                rc = written;
                got = 0;
            }
        }
        if (got > 0) {
            int stored = dm_fetch_distribute(cursor, cursor->first_occ, got);
            delivered += got;
            cursor->first_occ += got;
            cursor->rows_wanted -= got;
            if (stored && !rc)
                rc = stored;
        }
    }
    e->row_count = delivered;
    if (delivered)
        cursor->store_aux[2] = delivered;
    // If 10 rows are wanted and 3 come, this call returns 0, and the flag makes the next one
    // return DM_NO_MORE_ROWS.
    if (rc == DM_NO_MORE_ROWS) {
        cursor->flags |= DM_CUR_NO_MORE_ROWS | DM_CUR_ALL_READ;
        /* Rows came before the end: the fetch itself succeeded. */
        if (delivered)
            rc = 0;
    }
    return rc;
}
