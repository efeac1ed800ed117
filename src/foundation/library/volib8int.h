/*
 * volib8int.h - what the parts of the version-8 driver share: the driver's
 * handle, the allocation unit, reading and writing at file positions, the
 * record codecs, unit allocation and commit.
 */
#ifndef KORV_VOLIB8INT_H
#define KORV_VOLIB8INT_H

#include <cstdint>

#include "volibcore.h"

enum { UNIT_MAP = 1, UNIT_DIR = 2, UNIT_TEXT = 3, UNIT_MEMBER = 4, UNIT_FREE = 5 };
enum { UNIT_HEADER = 12, LIBREC_AT = 12, LIBREC_TYPE = 100, LIBREC_LENGTH = 36, LIBREC_DATA = 16 };
enum { INFO_SIZE = 82, MAP_ENTRY_SIZE = 4, DIR_HEAD = 14, MAP_HEAD = 16, MEMBER_HEAD = 15 };
enum { MAX_SLOTS = 0xFFFF, SERIAL_WRAP = 0x7FFFFF00 };
enum { KIND_UNWRITTEN = 255 };
/* Dirty bits of the handle. */
enum { D_MAP = 1, D_END = 2, D_TRUNCATE = 4 };

struct ALLOC_UNIT {
    int type;
    int slot;
    bool dirty; /* header on disk to be rewritten; a dirty free unit is not reused */
    int slack;
    LIB_ENTRY *entry;
    int32_t start;
    int32_t length;
};

struct LIB8 {
    QLIB base;
    uint32_t serial;
    int32_t map_position;
    int map_esize;
    int info_esize;
    uint32_t lib_flags;
    int32_t data_position; /* of the library record's 16 data bytes */
    int32_t data_start;
    int32_t trailer;
    int format;
    int dirty;
    bool cache_only_repairs; /* repaired under a read lock: load again next time */
    int map_slot, dir_slot, text_slot;
    SMVECTOR *map;   /* ALLOC_UNIT * by map slot; null empty, released: held until commit */
    SMVECTOR *units; /* ALLOC_UNIT *, file order */
    SMVECTOR *dir;   /* LIB_ENTRY * by directory slot */
};

/* Marks a map slot emptied since the last commit: not reused before it. */
extern ALLOC_UNIT lib8_released;

inline LIB8 *lib8(QLIB *lib) { return reinterpret_cast<LIB8 *>(lib); }
inline int32_t round16(int64_t n) { return static_cast<int32_t>((n + 15) & ~int64_t{15}); }
inline ALLOC_UNIT *map_at(LIB8 *l, int slot)
{
    return slot >= 0 && static_cast<size_t>(slot) < l->map->size
               ? static_cast<ALLOC_UNIT *>(smvector_ptr_at(l->map, static_cast<size_t>(slot)))
               : nullptr;
}
inline ALLOC_UNIT *live_at(LIB8 *l, int slot)
{
    ALLOC_UNIT *u = map_at(l, slot);
    return u == &lib8_released ? nullptr : u;
}
inline ALLOC_UNIT *unit_at(LIB8 *l, size_t i) { return static_cast<ALLOC_UNIT *>(smvector_ptr_at(l->units, i)); }
inline LIB_ENTRY *dir_at(LIB8 *l, size_t i) { return static_cast<LIB_ENTRY *>(smvector_ptr_at(l->dir, i)); }

/* Failures: record the code at line and answer -1. */
int lib8_fail(LIB8 *l, int code, int line, int32_t value = 0);
int lib8_stream_fail(LIB8 *l, int line);
#define L8FAIL(l, code) lib8_fail((l), (code), __LINE__)
#define L8FAIL_V(l, code, value) lib8_fail((l), (code), __LINE__, (value))
#define L8SFAIL(l) lib8_stream_fail((l), __LINE__)

/* Positioned transfers; a short read at the end of the file is error 4. */
int lib8_read_at(LIB8 *l, int32_t at, void *buffer, int32_t n);
int lib8_write_at(LIB8 *l, int32_t at, const void *buffer, int32_t n);
int lib8_zero_at(LIB8 *l, int32_t at, int32_t n);
int lib8_flush(LIB8 *l);
void lib8_step(int step);

void lib8_unit_header(unsigned char *b, int type, int32_t length);
int lib8_write_unit_header(LIB8 *l, ALLOC_UNIT *u);
void lib8_info_encode(const LIB_ENTRY *e, unsigned char *b);
int lib8_write_info(LIB8 *l, LIB_ENTRY *e);
int lib8_write_empty_info(LIB8 *l, int slot);
int lib8_write_used(LIB8 *l);
ALLOC_UNIT *lib8_dir_unit(LIB8 *l);
int lib8_dir_capacity(LIB8 *l);

/* Units. */
ALLOC_UNIT *lib8_unit_new(LIB8 *l, int type, int32_t start, int32_t length);
int lib8_slot_take(LIB8 *l);
void lib8_slot_release(LIB8 *l, int slot);
ALLOC_UNIT *lib8_alloc(LIB8 *l, int32_t n);
void lib8_free_unit(LIB8 *l, ALLOC_UNIT *u);
int lib8_commit(LIB8 *l);
void lib8_drop_cache(LIB8 *l);
void lib8_remove_entry(LIB8 *l, LIB_ENTRY *e);

/* Load. */
int lib8_sync(QLIB *lib);
bool lib8_write_locked(LIB8 *l);
int lib8_entry_name(QLIB *lib, LIB_ENTRY *e);

/* The kind a member's data announces: its file header's kind, else 254. */
int lib8_member_kind(LIB8 *l, int32_t data_at, int32_t length);

/* Driver operations beyond load. */
LIB_ENTRY *lib8_op_entry_new(QLIB *lib, const char *name);
int lib8_op_entry_delete(QLIB *lib, LIB_ENTRY *e);
int lib8_op_data_begin(MEMBER_STREAM *m);
int lib8_op_data_end(MEMBER_STREAM *m);
int lib8_op_data_seek(QLIB *lib, LIB_ENTRY *e, int32_t offset, int32_t *length);
int lib8_op_cm_text(QLIB *lib, int set, char *text, int size);
int lib8_op_entry_reserve(QLIB *lib, LIB_ENTRY *e, const char *user, uint32_t time);
void lib8_op_stats(QLIB *lib, LIB_STATS *out);
int lib8_op_compact(QLIB *lib, QLIB *target);
uint32_t lib8_op_serial(QLIB *lib, LIB_ENTRY *e);
int lib8_op_entry_update(QLIB *lib, LIB_ENTRY *e);

extern const LIB_DRIVER lib8_driver;

#endif
