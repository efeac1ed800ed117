/*
 * datacells.h - cells through which data references reach the services of
 * layers built above the screen model: the calculator's reference reader,
 * script variables and constants, the window stack, local data blocks, the
 * group code, edit masks, dates, the display, scrolling storage, the
 * property system and the data-change hook of the transaction manager.
 * Each cell is filled by its owner; an empty cell is that service absent.
 */
#ifndef KORV_DATACELLS_H
#define KORV_DATACELLS_H

#include "korv/wsrequests.h"
#include <cstdint>

#include "korv/model/reftypes.h"

/* Data-change hook operations (a screen's entry, exit, cover and uncover
   carries the entry flags as its second word; the claim asks whether the
   hook runs a screen's QPL text itself). */
enum { DCH_STORE = 1, DCH_INSERT = 4, DCH_SCREEN = 5, DCH_CLAIM_TEXT = 12 };

/* Offscreen occurrence fetch answers. */
enum { OCC_HAS_DATA = 0, OCC_NO_DATA = 1 };

/* What a sort tells the data-change hook with its begin notice (14): row
   i (from 0) of the new order is row order[i] of the old one. */
struct DCH_SORT_NOTICE {
    const int *order;
    int count;
};

struct DataCells {
    /* The calculator's reference reader: parses one reference at *cursor,
       moves the cursor; 0 or a message number, error position stored. */
    int (*ref_parse)(PARSED_REF *out, const char **cursor, int field_number, int occurrence, int flags,
                     const char **error_position) = nullptr;
    /* Script variables: mode 1 locals, module, globals; mode 2 globals, then
       a symbolic constant (kind 8). The reference or null. */
    DATA_REF *(*var_find)(DATA_REF *ref, const char *name, int occurrence, int mode) = nullptr;
    int (*var_clear)(VAR_DESC *descriptor) = nullptr;

    /* The order of the sort whose begin notice the hook is answering;
       null outside it. */
    const DCH_SORT_NOTICE *sort_notice = nullptr;
    /* Data-change hook, the one notification hook of the screens and their
       data: operation, length, field number, occurrence, element. */
    int (*data_change)(int operation, int length, int field_number, int occurrence, FIELD_REC *element) = nullptr;


    /* Group code: a group reference's value at a selection index and a
       store into it (0 unchanged, 1 changed, negative failure). */
    DATA_REF *(*group_ref_value)(DATA_REF *ref, int occurrence) = nullptr;
    int (*group_ref_store)(DATA_REF *ref, const char *text) = nullptr;

    /* Edit masks: literals removed from / merged back into a text. */
    void (*editmask_strip)(DATA_REF *ref) = nullptr;
    void (*editmask_merge)(DATA_REF *ref) = nullptr;
    /* Current date and time by a date/time format. */
    const char *(*sdtime)(const char *format) = nullptr;

    /* Display: repaint an element and answer its attribute word; the data
       position of the cursor in the current element. */
    int (*field_display)(FIELD_REC *element) = nullptr;
    int (*cursor_data_position)() = nullptr;

    /* Property system. */
    int (*prop_name_lookup)(const char *name) = nullptr;
    /* The object id of the object a parsed reference names (for "->"). */
    int (*prop_object_id)(const PARSED_REF *parsed) = nullptr;
    void *(*prop_objid_object)(int space, int id, int *single_element) = nullptr;
    int (*prop_objid_convert)(int id, int space) = nullptr;
    char *(*prop_fetch_str)(int space, int id, int item, int prop, int occurrence) = nullptr;
    int (*prop_store_str)(int space, int id, int item, int prop, int occurrence, const char *text) = nullptr;
    int (*prop_max_items)(int id, int prop) = nullptr;
    int (*prop_num_items)(int id, int prop) = nullptr;
    int (*prop_last_error)() = nullptr;
    /* Application property PR_QOR5_NULL_FLD_COLON_EXP. */
    int (*null_field_colon_exp)() = nullptr;
};

/* Process-wide state of the data-reference layer. */
struct GLOBAL_VAR;
struct DataState {
    DataCells cells;
    GLOBAL_VAR *globals = nullptr;
    bool builtins_made = false;
    /* Shadowing suspended (engine screens, moving the cursor by name). */
    int shadow_suspend = 0;
    int shadow_suspend_cursor = 0;
};

DataState &data_state();
inline DataCells &data_cells() { return data_state().cells; }
/* Test support: frees the globals and empties every cell. */
void data_state_reset();

#endif
