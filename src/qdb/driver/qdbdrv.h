/*
 * qdbdrv.h - the database-manager driver of the engine: its state, the
 * blocks it hangs in connections and cursors, and the request workers of
 * its files.
 */
#ifndef KORV_QDBDRV_H
#define KORV_QDBDRV_H

#include "korv/dmdriver.h"
#include "qdbdriver.h"

/* Held in a connection's driver-data slot from connect to disconnect. */
struct QDB_DRV_CONN {
    QDB_DB *db; /* the open database */
};

/* Held in a cursor's driver-data slot from prepare to close. */
struct QDB_DRV_CURSOR {
    QDB_STMT *stmt;            /* the prepared statement */
    QDB_COLUMN_ARRAY *columns; /* result columns (describe array) */
    QDB_COLUMN_ARRAY *binds;   /* input parameters (bind array) */
};

/* The driver's one state record. */
struct QdbDriverState {
    DM_ENGINE *engine = nullptr; /* the engine record captured at initialisation */
    int error = 0;               /* engine error of the request under way (6: no more rows) */
};

QdbDriverState &qdb_driver_state();
/* Forgets the captured engine; for tests. */
void qdb_driver_state_reset();

/* The answer of the request from the engine error and warning, both
 * reported into the engine record: -1 on an error other than 6, else 0. */
int qdb_drv_status();

/* A column array of n zero-filled entries (capacity and count n); null when
 * memory runs out. */
QDB_COLUMN_ARRAY *qdb_drv_array_new(int n);
void qdb_drv_array_free(QDB_COLUMN_ARRAY *array);

/* Requests of the cursor file. */
int qdb_drv_prepare(DM_ENGINE *e, QDB_DRV_CURSOR *dc);
int qdb_drv_bind(DM_ENGINE *e, QDB_DRV_CURSOR *dc);
int qdb_drv_describe(DM_ENGINE *e, QDB_DRV_CURSOR *dc);
int qdb_drv_column_info(DM_ENGINE *e, QDB_DRV_CURSOR *dc);
int qdb_drv_output_length(DM_ENGINE *e, QDB_DRV_CURSOR *dc);
int qdb_drv_output_buffers(DM_ENGINE *e, QDB_DRV_CURSOR *dc);
int qdb_drv_fetch(DM_ENGINE *e, QDB_DRV_CURSOR *dc);

#endif
