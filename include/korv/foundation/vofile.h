/*
 * vofile.h - QFILE, the stream handle every binary file of the engine is read
 * and written through. A handle carries a driver table (disk file, memory
 * buffer, library member); above the drivers this layer keeps a sticky error,
 * an end-of-data flag, the lock stack and the big-endian integer and copy
 * helpers.
 */
#ifndef KORV_VOFILE_H
#define KORV_VOFILE_H

#include <cstdint>

#include "korv/foundation/smvector.h"

constexpr uint32_t QFILE_MAGIC = 0x046B9FBE;

enum { VOF_DISK = 1, VOF_MEMORY = 2, VOF_LIBRARY = 3 };

/* Mode bits shared by every open call. */
enum {
    VOM_WRITE = 1,
    VOM_CREATE = 2,
    VOM_LOCK = 4,
    VOM_LOCKFILES = 0x10,
    VOM_TEXT = 0x40,
};

/* Flag bits of the handle. */
enum { VOF_EOF = 1, VOF_CHANGED = 4 };

/* Lock requests of vofile_lock. */
enum { LOCK_NONE = 0, LOCK_READ = 1, LOCK_WRITE = 2, LOCK_POP = 3, LOCK_QUERY = 4 };

/* The system's errno numbers used as stream errors. */
enum { VOE_NOENT = 2, VOE_IO = 5, VOE_NOMEM = 12, VOE_ACCES = 13, VOE_EXIST = 17, VOE_INVAL = 22 };

/* Size of a name buffer: names are cut to 255 characters. */
enum { VOFILE_NAME_SIZE = 256 };

struct QFILE;

/* The twelve driver operations, in table order. Positions and counts are
 * 32-bit. */
struct QFILE_OPS {
    int (*reopen)(QFILE *f, int mode);
    int (*mode)(QFILE *f);
    int32_t (*read)(QFILE *f, void *buffer, int32_t n);
    int32_t (*write)(QFILE *f, const void *buffer, int32_t n);
    int32_t (*seek)(QFILE *f, int32_t offset, int whence);
    int32_t (*size)(QFILE *f);
    int (*lock)(QFILE *f, int state);
    int (*flush)(QFILE *f);
    int (*close)(QFILE *f, int discard);
    char *(*name)(QFILE *f, char *buffer); /* buffer holds VOFILE_NAME_SIZE */
    int (*truncate)(QFILE *f, int32_t size);
    int (*same_file)(QFILE *f, QFILE *other);
};

/* The common head; each driver's handle begins with it. */
struct QFILE {
    uint32_t magic;
    const QFILE_OPS *ops;
    int driver_id;
    uint8_t flags;
    int error;
    SMVECTOR *lock_stack; /* int32: read count, write count, pushes */
    char *name;
    int line_mode;
};

void vofile_init(QFILE *f, const QFILE_OPS *ops, int driver_id);
void vofile_check_driver(QFILE *f, int driver_id);
int vofile_driver_id(QFILE *f);
int vofile_line_mode(QFILE *f);
void vofile_set_error(QFILE *f, int code);
void vofile_clear_error(QFILE *f);
int vofile_error(QFILE *f);
int vofile_eof(QFILE *f);
void vofile_mark_changed(QFILE *f);
int vofile_test_changed(QFILE *f);
int vofile_mode(QFILE *f);
int vofile_reopen(QFILE *f, int mode);

int32_t vofile_read(QFILE *f, void *buffer, int32_t n);
int vofile_getc(QFILE *f);
int32_t vofile_get16(QFILE *f);
int32_t vofile_get32(QFILE *f);
int32_t vofile_get16s(QFILE *f);
int32_t vofile_get32s(QFILE *f);

int32_t vofile_write(QFILE *f, const void *buffer, int32_t n);
int vofile_putc(QFILE *f, int c);
int vofile_put16(QFILE *f, int32_t value);
int vofile_put32(QFILE *f, int32_t value);
int vofile_put16s(QFILE *f, int32_t value);
int vofile_put32s(QFILE *f, int32_t value);

int32_t vofile_seek(QFILE *f, int32_t offset, int whence);
int32_t vofile_size(QFILE *f);
int vofile_flush(QFILE *f);
int vofile_truncate(QFILE *f, int32_t size);
/* op 0 driver's name, 1 store buffer as the name, 2 the stored name. With
 * op 0 or 2 and no buffer the text comes in new memory the caller frees. */
char *vofile_name(QFILE *f, int op, char *buffer);
int vofile_same_file(QFILE *a, QFILE *b);
int vofile_lock(QFILE *f, int request);
/* Answers the driver close's 0 or -1: a close that fails to store data is a
 * failure the caller must see. */
int vofile_close(QFILE *f, int discard);

/* Copy utilities. */
int vofile_skip_fill(QFILE *f, int32_t n, int fill, int byte);
int32_t vofile_copy(QFILE *source, QFILE *target, int32_t n);
int vofile_copy_all(QFILE *source, QFILE *target);
int vofile_copy_text(QFILE *source, QFILE *target);
void *vofile_read_alloc(QFILE *f, int32_t n);

#endif
