/*
 * qdbio.h - every write and forced write of the storage layer passes here,
 * so that tests can count them, make one fail or stop half way, or end the
 * run at a chosen one as a crash would.
 */
#ifndef KORV_QDBIO_H
#define KORV_QDBIO_H

#include <cstddef>
#include <cstdio>

/* Counters and test seams of the storage's file access. */
struct QdbIoState {
    long writes = 0;          /* writes made so far, database and journal alike */
    long syncs = 0;           /* forced writes to disk so far */
    long events = 0;          /* writes and syncs together, in the order made */
    long fail_write = 0;      /* tests: the write with this number fails (0: none) */
    long short_write = 0;     /* tests: the write with this number keeps half its bytes, then fails */
    long stop_at = 0;         /* tests: the event with this number calls `stop` first (0: none) */
    void (*stop)() = nullptr; /* tests: what stopping means, usually the end of the process */
};

QdbIoState &qdb_io();
void qdb_io_reset();

/* Each answers 0 or -1 and sets no engine error. A write is flushed. */
int qdb_io_read(FILE *stream, long offset, void *buffer, size_t count);
int qdb_io_write(FILE *stream, long offset, const void *buffer, size_t count);
/* Appends at the end. */
int qdb_io_append(FILE *stream, const void *buffer, size_t count);
/* Forces a file to disk. */
int qdb_io_sync(FILE *stream);
/* The file's size, or -1. */
long qdb_file_size(FILE *stream);

#endif
