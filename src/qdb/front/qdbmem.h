/*
 * qdbmem.h - guarded blocks and allocation contexts of the SQL engine, and the
 * small string helpers it uses everywhere.
 *
 * Every block made while a statement is prepared or run lives in the
 * statement's context, so one call frees all of it.
 */
#ifndef KORV_QDBMEM_H
#define KORV_QDBMEM_H

#include <cstddef>
#include <cstdint>

enum { QDB_GUARD_MAGIC = 1234567, QDB_CONTEXT_DEPTH = 10 };

/* Header in front of every guarded block. A context is a record of the same
 * shape whose next is its newest block. */
struct QDB_GUARD {
    int32_t magic;
    QDB_GUARD *next;
    QDB_GUARD *prev;
};
using QDB_CONTEXT = QDB_GUARD;

/* The context stack: slot 0 is the default context. */
struct QdbMemState {
    QDB_CONTEXT default_context{};
    QDB_CONTEXT *stack[QDB_CONTEXT_DEPTH] = {};
    int depth = 0;
    /* Tests only: when positive, the allocation that brings it to 0 fails. */
    int fail_allocation_after = 0;
};
QdbMemState &qdb_mem_state();
/* Frees every block of the default context and empties the stack. */
void qdb_mem_reset();

void *qdb_alloc(size_t size);
void qdb_free(void *block);

void qdb_context_push(QDB_CONTEXT *context);
void qdb_context_pop();
QDB_CONTEXT *qdb_context_current();
void *qdb_mem_alloc(size_t size);
int qdb_mem_free(void *block);
void qdb_context_free_current();
void qdb_context_free(QDB_CONTEXT *context);

char *qdb_strdup(const char *text);
char *qdb_strcopy(char *buffer, const char *text, size_t size);
void qdb_memcopy(void *buffer, const void *source, size_t count);
int qdb_strcmp_null(const char *a, const char *b);
int qdb_name_compare_nocase(const char *a, const char *b);
int qdb_lower(int c);
char *qdb_strlower(char *text);

/* Diagnostic sink of the scanner and the parser: shows nothing. */
void qdb_diagnostic(const char *text);

/* Typed allocation in the current context (zero-filled). */
template <class T> T *qdb_new() { return static_cast<T *>(qdb_mem_alloc(sizeof(T))); }

#endif
