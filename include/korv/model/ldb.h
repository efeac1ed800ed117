/*
 * ldb.h - local data blocks inside the engine: the block list and its
 * saved lists, twin lookup for the data references, the cells through
 * which blocks reach the property system and the executive's dates, and
 * the installer that joins blocks to the data references and the window
 * stack.
 */
#ifndef KORV_MODEL_LDB_H
#define KORV_MODEL_LDB_H

#include <cstdint>

#include "korv/model/reftypes.h"

/* Screen flags of a block's screen. */
enum : uint32_t { SF_LDB_REDUCED = 0x2000, SF_LDB_ACTIVE = 0x4000, SF_LDB_RDONLY = 0x80000 };

/* Results. */
enum { LDB_OK = 0, LDB_FAIL = -1, LDB_NO_BLOCK = -2, LDB_NO_MEMORY = -2, LDB_STORE_FAILED = -3, LDB_BAD_BLOCK = -4 };
/* Debugger hook events: the transfer class and its operations. */
enum { LDB_DEBUG_CLASS = 2, LDB_DEBUG_ALLGET = 0, LDB_DEBUG_INIT = 5, LDB_DEBUG_LSTORE = 9 };
/* What the debugger sees with LDB_DEBUG_ALLGET: the transfer's mode and
   the one block it uses (null: every active twin). */
struct LdbDebugRequest {
    int mode;
    SCREEN_REC *block;
};

struct LdbCells {
    /* Executive dates: text read by a date/time format into the date
       record (0 or -1); the record's date checked (0 possible); the
       record as a day number (-1 none); the record set from a day number
       (-1 none); the record written by a format (scratch text or null). */
    int (*date_parse)(const char *format, const char *text) = nullptr;
    int (*date_check)() = nullptr;
    int (*date_days)() = nullptr;
    int (*days_to_date)(int days) = nullptr;
    const char *(*date_format)(const char *format) = nullptr;
    /* Application property qor70_scrolling_merge: non-zero keeps a
       scrolling array's count at what the twins bring, without the
       correction by the occurrences the screen itself holds. */
    int (*scrolling_merge)() = nullptr;
};

/* One saved block list. */
struct LdbStackNode {
    SCREEN_REC *list;   /* newest block of the saved list */
    LdbStackNode *next; /* the list saved before it */
};

struct LdbState {
    LdbCells cells;
    SCREEN_REC *head = nullptr;       /* newest block of the current list (older ones through below) */
    LdbStackNode *stack = nullptr;    /* lists saved by sm_ldb_push, last first */
    uint32_t generation = 1;          /* invalidates the twin caches */
    bool lookup_on = true;            /* twin lookup switch of sm_dd_able */
};

LdbState &ldb_state();
inline LdbCells &ldb_cells() { return ldb_state().cells; }
/* Test support: frees every block screen of every list and empties the cells. */
void ldb_state_reset();

/* Lookup. */
SCREEN_REC *ldb_find_by_name(const char *name);
SCREEN_REC *ldb_find_by_handle(int handle);
bool ldb_lookup_enabled();
int ldb_field_find(const char *name, SCREEN_REC **block, int *field_number);
int ldb_group_find(const char *name, SCREEN_REC **block, int *group_number);
void *ldb_widget_find(const char *name);
void *ldb_twin_find(void *object);
DATA_REF *ldb_twin_ref(DATA_REF *ref, void *object, int occurrence, int mode);
void ldb_twin_cache_reset(WIDGET_REC *widget);
/* A field or group of that name in the active blocks; null if none. */
FIELD_REC *ldb_field_named(const char *name);
GROUP_REC *ldb_group_named(const char *name);
/* The block after one (null: the first) and whether a block is active. */
SCREEN_REC *ldb_block_next(SCREEN_REC *after);
bool ldb_block_active(const SCREEN_REC *block);
/* Shadowing by a twin: fills ref through the twin and answers it, or null
   when the element is not shadowed; the write-back to the twin answers 1
   when done. */
DATA_REF *ldb_shadow_fill(DATA_REF *ref, FIELD_REC *element, int occurrence, int mode);
int ldb_shadow_commit(DATA_REF *ref);

/* Values converted between a field and its twin. */
const char *ldb_convert(DATA_REF *source, DATA_REF *destination);
int ldb_value_to_copy(DATA_REF *source, DATA_REF *destination);
int ldb_value_to_ref(DATA_REF *destination, DATA_REF *source);

#endif
