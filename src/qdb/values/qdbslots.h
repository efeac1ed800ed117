/*
 * qdbslots.h - operations on arrays of column slots: data buffers, loading,
 * copying and comparing rows. (qdb_slots_new is with the tree builders.)
 */
#ifndef KORV_QDBSLOTS_H
#define KORV_QDBSLOTS_H

#include "qdbtree.h"

void qdb_slots_free(QDB_COLUMN *slots, int n);
/* Answers the engine error number; on failure no slot keeps a buffer. */
int qdb_slots_alloc_data(QDB_COLUMN *slots, int n);
void qdb_slots_load(QDB_COLUMN *slots, const QDB_COLUMN *source, int n);
int qdb_slots_copy(QDB_COLUMN *to, const QDB_COLUMN *from, int n);
int qdb_slots_equal(const QDB_COLUMN *a, const QDB_COLUMN *b, int n);

#endif
