/*
 * qdb.h - the built-in SQL engine as the rest of the system sees it: its
 * database-manager driver, its transaction model and its installer.
 */
#ifndef KORV_QDB_H
#define KORV_QDB_H

#ifdef __cplusplus
extern "C" {
#endif

/* The driver of the engine "qdb": one database-manager request. */
int qdb_driver(int request);
/* The engine's transaction model: one transaction-manager event. */
int dm_qdb1(int event);

#ifdef __cplusplus
}
#endif

/* Registers the model as the builtin "dm_qdb1(i)". */
void qdb_install();

#endif
