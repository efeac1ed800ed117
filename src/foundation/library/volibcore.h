/*
 * volibcore.h - what the library layer and its format drivers share: the
 * handle, entries and error record, the driver table, the table of open
 * libraries the drivers register with, and the entry helpers. The drivers
 * include only this, so the dispatch in volib.cpp calls them one way.
 */
#ifndef KORV_VOLIBCORE_H
#define KORV_VOLIBCORE_H

#include <cstdint>

#include "korv/foundation/smvector.h"
#include "korv/foundation/vofile.h"
#include "korv/foundation/ostime.h"

constexpr uint32_t QLIB_MAGIC = 0xFD04417F;
constexpr uint32_t QLITER_MAGIC = 0x075D4351;
constexpr uint32_t QEITER_MAGIC = 0x03C48D96;

enum { VOLIB_DRIVER6 = 100, VOLIB_DRIVER8 = 101 };

/* volib_mode requests: the state bits, or the option word replaced, read,
 * masked or added to (each answers the word as it was). */
enum { LIBM_STATE = 0, LIBM_SET = 1, LIBM_GET = 2, LIBM_AND = 3, LIBM_OR = 4 };

/* volib_info requests: the file name, the one-line description, the
 * configuration-management text, the library's name set and read. */
enum { LIBI_FILE_NAME = 0, LIBI_DESCRIPTION = 1, LIBI_CM_TEXT = 2, LIBI_SET_NAME = 3, LIBI_NAME = 4 };

/* Option word (volib_mode requests LIBM_SET to LIBM_OR). */
enum {
    LIBO_SYSTEM = 1,
    LIBO_VERSION_WARNED = 4,
    LIBO_OLDER = 8,
    LIBO_WRITABLE = 0x10,
    LIBO_CM_TEXT = 0x20,
    LIBO_MARKED_RO = 0x40,
};

/* Flags of the handle. */
enum {
    LIBF_CLOSE_PENDING = 1,
    LIBF_CM_OFF = 2,
    LIBF_DIR_CURRENT = 4,
    LIBF_CM_ACTIVE = 8,
    LIBF_CM_BINARY = 0x10,
};

/* State bits (volib_mode request LIBM_STATE). */
enum {
    LIBS_WRITABLE = 1,
    LIBS_CHANGES = 2,
    LIBS_CM_TEXT = 4,
    LIBS_BLOCKED = 8,
    LIBS_DETACHED = 0x10,
    LIBS_CLOSE_PENDING = 0x20,
    LIBS_CM_OFF = 0x40,
};

/* Error record codes: below 100 block the library until it is closed; from
 * 100 up warnings, cleared when read. */
enum {
    LIBE_NONE = 0,
    LIBE_SYSTEM = 1,
    LIBE_NOTLIB = 2,
    LIBE_VERSION = 3,
    LIBE_FORMAT = 4,
    LIBE_NOMEM = 5,
    LIBE_LOCK = 100,
    LIBE_RESERVED = 101,
    LIBE_READONLY = 102,
    LIBE_NOENTRY = 103,
    LIBE_BUSY = 104,
    LIBE_ROVERS = 105,
    LIBE_BADCM = 106,
    LIBE_NEW = 107,
    LIBE_CANCEL = 108,
};

/* Message numbers of the library texts (class SM, indexes 392-408). In a
 * namespace: the constant table uses two of these names for error codes. */
namespace libmsg {
enum {
    SM_LIB_NO_ERR = 33160,
    SM_LIB_FATAL_ERR,
    SM_LIB_REC_ERR,
    SM_LIB_LERR_FILE,
    SM_LIB_LERR_NOTLIB,
    SM_LIB_LERR_BADVERS,
    SM_LIB_LERR_FORMAT,
    SM_LIB_LERR_LOCK,
    SM_LIB_LERR_RESERVED,
    SM_LIB_LERR_READONLY,
    SM_LIB_LERR_NOENTRY,
    SM_LIB_LERR_BUSY,
    SM_LIB_LERR_ROVERS,
    SM_LIB_LERR_BADCM,
    SM_LIB_LERR_NEW,
    SM_LIB_LERR_CANCEL,
    SM_LIB_LERR_DEFAULT,
};
} // namespace libmsg

/* Entry flags. */
enum {
    LIBE_F_NO_CM = 1,
    LIBE_F_UPDATING = 2,
    LIBE_F_SHARED = 4,
    LIBE_F_PRIVATE = 8,
    LIBE_F_FULL_NAME = 0x100,
    LIBE_F_OPEN = 0x200,
};

enum { LIB_USER_MAX = 8, LIB_NO_SLOT = 0xFFFF };
/* Buffers of volib_info and volib_error_text; the configuration-management
 * text is at most LIB_CM_TEXT_MAX characters where it is copied. */
enum { VOLIB_INFO_SIZE = 512, VOLIB_ERROR_TEXT_SIZE = 512, LIB_CM_TEXT_MAX = 294 };

struct LIB_ERROR {
    int code;
    const char *unit; /* where it was recorded: diagnostic only */
    int line;
    int32_t value; /* an errno, or the version word for code 3 */
};

struct LIB_USER_BLOCK {
    char user[LIB_USER_MAX + 1]; /* empty: not set */
    uint32_t time;
};

struct LIB_ENTRY {
    int kind; /* 254 plain data, 255 created without data */
    char *name;
    int32_t size;
    LIB_USER_BLOCK created;
    LIB_USER_BLOCK modified;
    LIB_USER_BLOCK reserved;
    uint32_t flags;
    int dir_slot;
    int map_slot;
    int name_length;
    int pending_slot; /* LIB_NO_SLOT when none */
    uint32_t serial;
};

struct LIB_STATS {
    uint32_t payload;
    uint32_t free_bytes;
    uint32_t overhead;
    uint32_t table_used;
    uint32_t table_unused;
};

struct QLIB;

/* A member stream: the stream head and what the format drivers read of it. */
struct MEMBER_STREAM {
    QFILE head;
    QLIB *lib;
    int mode;
    int holds_lock;
    LIB_ENTRY *entry;
    int32_t position;
    int32_t size; /* -1 when not known */
    QFILE *spool;
};

/* The format driver's table, fifteen operations in this order. */
struct LIB_DRIVER {
    int (*caps)(QLIB *lib);
    void (*close)(QLIB *lib);
    int (*sync)(QLIB *lib);
    LIB_ENTRY *(*entry_new)(QLIB *lib, const char *name);
    int (*entry_delete)(QLIB *lib, LIB_ENTRY *entry);
    int (*data_begin)(MEMBER_STREAM *m);
    /* A size of -1 gives back the room data_begin took: a discarded write
     * leaves the member's old data in force. */
    int (*data_end)(MEMBER_STREAM *m);
    int (*data_seek)(QLIB *lib, LIB_ENTRY *entry, int32_t offset, int32_t *length);
    /* Reading copies into text, which holds size bytes; a longer text is
     * error 4. Setting ignores size; a null text removes it. */
    int (*cm_text)(QLIB *lib, int set, char *text, int size);
    int (*entry_reserve)(QLIB *lib, LIB_ENTRY *entry, const char *user, uint32_t time);
    int (*entry_name)(QLIB *lib, LIB_ENTRY *entry);
    void (*stats)(QLIB *lib, LIB_STATS *out);
    int (*compact)(QLIB *lib, QLIB *target);
    uint32_t (*serial)(QLIB *lib, LIB_ENTRY *entry);
    int (*entry_update)(QLIB *lib, LIB_ENTRY *entry);
};
enum { DRV_CAP_WRITABLE = 1, DRV_CAP_CHANGES = 2, DRV_CAP_CM_TEXT = 4 };

/* The common part of every driver's handle. */
struct QLIB {
    uint32_t magic;
    const LIB_DRIVER *ops;
    int driver;
    int number;
    int options;
    int flags;
    char *name;
    LIB_ERROR error;
    QFILE *stream;
    int reserved_count;
    int open_members;
    PTRVEC *batch;
    void *cm;
    void (*cm_free)(void *cm);
    SMVECTOR *directory; /* LIB_ENTRY *, sorted by volib_entry_compare */
    char user[LIB_USER_MAX + 1];
};

struct QLITER {
    uint32_t magic;
    long index;
    long slots;
};

struct QEITER {
    uint32_t magic;
    QLIB *lib;
    int kind;
    uint32_t last_flags; /* LIBE_F_SHARED or LIBE_F_PRIVATE of the last entry */
    char *last_name;
};

/* A driver's open: the stream is the library file; null with *error filled. */
using volib_open_fn = QLIB *(*)(QFILE *stream, LIB_ERROR *error);
/* Current user's name, or null when none can be found. Empty cell: the
 * engine's user name (user_name_get). */
using volib_user_fn = const char *(*)();

/* Middleware request of volib_open. */
enum { MW_LIB_OPEN = 108 };
struct MW_LIB_OPEN_REC {
    const char *name;
    int mode;
    QFILE **stream;
    int system; /* sm_l_open_syslib */
};

/* Process-wide state of the library layer. */
struct VolibState {
    SMVECTOR *table = nullptr; /* QLIB *, opening order; null slots once closed */
    int iterators = 0;
    int last_number = 0;
    volib_user_fn user_name = nullptr;
    /* Ends an open batch of releases (commit 0 cancels); set by the
     * reservation layer when it begins one, so a close can cancel it. */
    int (*batch_end)(QLIB *lib, int commit) = nullptr;
    /* Test hook: called at each step of a version-8 commit; empty in the
     * engine. */
    void (*commit_step)(int step) = nullptr;
};
VolibState &volib_state();
/* Test support: forgets the table (open libraries must be closed first). */
void volib_reset();

#define VOLIB_HERE __FILE__, __LINE__

/* A driver registers its handle in the table and leaves it on close. */
int volib_register(QLIB *lib, const LIB_DRIVER *ops, int driver, QFILE *stream);
void volib_unregister(QLIB *lib);
/* The user name new handles take; null when none can be found. */
const char *volib_current_user();
/* Copies a user name cut to LIB_USER_MAX; null gives an empty name. */
void volib_user_copy(char *to, const char *from);

/* Records code, unit and line (and value) unless an error is already there. */
void volib_error_record(LIB_ERROR *error, int code, const char *unit, int line, int32_t value);
void volib_error_at(QLIB *lib, int code, const char *unit, int line, int32_t value);

/* Directory order of a name's versions: shared 0, private 1, plain 2. */
int volib_flags_rank(uint32_t flags);
/* Takes two LIB_ENTRY pointers (the smvector_sort convention). */
int volib_entry_compare(const void *a, const void *b);
int volib_user_block(LIB_USER_BLOCK *block, const char *user, uint32_t time);
void volib_entry_free(LIB_ENTRY *entry);

/* Time stamps of members and reservations: seconds since 1970, 32 bits. */
inline uint32_t volib_now() { return static_cast<uint32_t>(os_now_seconds()); }

#endif
