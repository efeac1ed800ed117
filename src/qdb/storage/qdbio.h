/*
 * qdbio.h - every read, write and forced write of the storage layer passes
 * here: positioned access past the stream buffers, files kept in memory
 * (the work database), and the counters and test seams that fail, shorten
 * or stop at one of them as a crash would.
 */
#ifndef KORV_QDBIO_H
#define KORV_QDBIO_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

/* A file whose bytes live in memory; its stream stays open, unused. */
struct QdbMemoryFile {
    FILE *stream;                     /* the stream that names it */
    std::vector<unsigned char> bytes; /* its contents */
    std::vector<uint32_t> checks = {}; /* per block: qdb_io_check_mark's mark, 0 none */
};

/* A database file whose bytes are also kept in memory as they are read:
 * reads come from the copy, writes go to the file and then to the copy. The
 * engine holds a lock on the file, so nothing else changes it.
 * With writes held (qdb_io_hold_writes) a write changes only the copy; its
 * blocks reach the file at qdb_io_flush, so that nothing is overwritten in
 * place before the journal that can undo it is on disk. */
struct QdbCachedFile {
    FILE *stream;                                  /* the file's stream */
    long size;                                     /* the file's length, held writes included */
    std::vector<std::vector<unsigned char>> chunks; /* QDB_IO_CHUNK bytes each, empty until read */
    bool held = false;                             /* writes wait for qdb_io_flush */
    long disk_size = 0;                            /* the length on disk */
    std::vector<unsigned char> dirty = {};         /* per block: changed, not yet on disk */
    std::vector<unsigned char> touched = {};       /* per block: changed since qdb_io_touched_clear */
    std::vector<long> touched_list = {};           /* those blocks, first change first */
    std::vector<unsigned long> used = {};          /* per chunk: the read tick of its last use */
    std::vector<uint32_t> checks = {};             /* per block: qdb_io_check_mark's mark, 0 none */
};

enum { QDB_IO_CHUNK = 16384, QDB_IO_CACHE_MAX = 64 << 20, QDB_IO_BLOCK = 1024, QDB_IO_FLUSH_PIECE = 1 << 20 };

/* What the recorders of a test are told. */
enum { QDB_IO_WRITE = 1, QDB_IO_SYNC = 2, QDB_IO_CREATE = 3, QDB_IO_REMOVE = 4, QDB_IO_RENAME = 5, QDB_IO_SYNC_DIR = 6 };

/* Counters, files kept in memory, and test seams of the storage's file access. */
struct QdbIoState {
    long writes = 0;          /* writes made to files on disk so far, database and journal alike */
    long syncs = 0;           /* forced writes to disk so far */
    long dir_syncs = 0;       /* forced directories so far */
    long events = 0;          /* writes and syncs together, in the order made */
    long fail_write = 0;      /* tests: the write with this number fails (0: none) */
    int fail_errno = 0;       /* tests: the system error of that failure (0: EIO) */
    long short_write = 0;     /* tests: the write with this number keeps half its bytes, then fails */
    long stop_at = 0;         /* tests: the event with this number calls `stop` first (0: none) */
    void (*stop)() = nullptr; /* tests: what stopping means, usually the end of the process */
    /* tests: told of every write and sync that reaches a file on disk,
     * just before it is made (bytes null for a sync) */
    void (*record)(int kind, FILE *stream, long offset, const void *bytes, size_t count) = nullptr;
    /* tests: told of every change of a name and every forced directory,
     * just before it is made (`to` null but for a rename; a creation is
     * told after, with the new stream) */
    void (*record_name)(int kind, const char *name, const char *to, FILE *stream) = nullptr;
    std::vector<QdbMemoryFile> memory = {}; /* files kept in memory */
    std::vector<QdbCachedFile> cached = {};  /* database files read through a copy */
    long cached_bytes = 0;                   /* bytes held by all copies together */
    long cache_max = QDB_IO_CACHE_MAX;       /* the most they hold (tests lower it) */
    unsigned long tick = 0;                  /* counts the uses of chunks, for dropping the oldest */
};

QdbIoState &qdb_io();
void qdb_io_reset();

/* From now on the stream's file lives in memory (empty at first); forget
 * drops the memory (or the read copy) again. */
int qdb_io_keep_in_memory(FILE *stream);
void qdb_io_forget(FILE *stream);
/* From now on reads of the stream's file come from a copy in memory. */
int qdb_io_cache_reads(FILE *stream);

/* From now on writes of a cached file stay in its copy until flushed. */
int qdb_io_hold_writes(FILE *stream);
/* Writes the held blocks to the file (no sync); 0 or -1. */
int qdb_io_flush(FILE *stream);
/* Forgets the held writes: the copy says again what the file says. */
void qdb_io_discard(FILE *stream);
/* True when writes of the stream are held and some wait. */
bool qdb_io_pending(FILE *stream);
/* The blocks written since the last clear, in the order first written
 * (null when writes are not held). */
const std::vector<long> *qdb_io_touched(FILE *stream);
void qdb_io_touched_clear(FILE *stream);

/* A mark a reader leaves on the block at an offset of a file kept in memory
 * or read through a copy, once it found the block sound: any write to the
 * block, and forgetting held writes, takes it away. 0 when there is none. */
uint32_t qdb_io_check_mark(FILE *stream, long offset);
/* True when the stream's file lives in this process's memory only. */
bool qdb_io_in_memory(FILE *stream);
void qdb_io_set_check_mark(FILE *stream, long offset, uint32_t mark);

/* Each answers 0 or -1 and sets no engine error. */
int qdb_io_read(FILE *stream, long offset, void *buffer, size_t count);
int qdb_io_write(FILE *stream, long offset, const void *buffer, size_t count);
/* Appends at `end`, the file's known length, straight to the file. */
int qdb_io_append(FILE *stream, long end, const void *buffer, size_t count);
/* Forces a file to disk. */
int qdb_io_sync(FILE *stream);
/* Names of files on disk, each change told to the test's recorder. The
 * creation opens for appending and reading; null with errno. */
FILE *qdb_io_create(const char *name);
int qdb_io_remove(const char *name);
int qdb_io_rename(const char *from, const char *to);
/* Forces the directory holding the named file: its names are on disk. */
int qdb_io_sync_dir(const char *name);
/* The file's size, or -1. */
long qdb_file_size(FILE *stream);

#endif
