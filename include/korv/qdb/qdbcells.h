/*
 * qdbcells.h - what the engine's transaction model calls of the transaction
 * manager and its SQL generator. The transaction manager fills these when it
 * lands; an empty cell fails its call (-1, or no text).
 */
#ifndef KORV_QDB_QDBCELLS_H
#define KORV_QDB_QDBCELLS_H

struct QdbModelCells {
    int (*tm_inquire)(int attribute) = nullptr;          /* sm_tm_inquire */
    const char *(*tm_pinquire)(int attribute) = nullptr; /* sm_tm_pinquire */
    int (*tm_iset)(int attribute, int value) = nullptr;  /* sm_tm_iset */
    int (*tm_push_model_event)(int event) = nullptr;     /* sm_tm_push_model_event */
    int (*tm_update_pkey)() = nullptr;                   /* sm_tm_update_pkey */
    int (*bi_compare)() = nullptr;                       /* sm_bi_compare */
    int (*tm_msg_count_error)(const char *tag, int message, int number) = nullptr; /* sm_tm_msg_count_error */
    int (*gen_sql_info)(int kind, const char *cursor) = nullptr; /* dm_gen_sql_info */
    int (*exec_sql)(int kind, const char *cursor) = nullptr;     /* dm_exec_sql */
    int (*free_sql_info)(int kind) = nullptr;                    /* dm_free_sql_info */
};

QdbModelCells &qdb_model_cells();

#endif
