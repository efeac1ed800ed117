/*
 * reftypes.h - the records of a data reference (one resolved value and the
 * text that holds it) and of a parsed reference, with their kinds, flags and
 * modes; apart from the resolvers so that the cells and the field layers can
 * name them without including the resolvers.
 */
#ifndef KORV_REFTYPES_H
#define KORV_REFTYPES_H

#include <cstdint>

#include "korv/model/screen.h"

/* Kinds (low bits) and kind bits. */
enum {
    DR_ELEMENT = 0,   /* element of a widget without scrolling storage */
    DR_SHOWN = 1,     /* occurrence of a scrolling array shown in an element */
    DR_OFFSCREEN = 2, /* occurrence of a scrolling array that no element shows */
    DR_GROUP = 4,
    DR_VARIABLE = 5,  /* script variable or named global variable */
    DR_HEADING = 7,   /* a grid's heading or row title; the text is the reference's own */
    DR_CONSTANT = 8,
    DR_PROPERTY = 32,
    DR_LDB = 16,      /* data on a local-data-block screen */
    DR_PRIVATE = 128, /* private copy: writes stay in the reference's buffer */
};

/* ref_flags */
enum {
    RF_OWNS_TEXT = 1,
    RF_LDB_GROUP = 2,
    RF_MULTI = 4,
    RF_MULTI_FLDNO = 8,
    RF_NO_DATA = 32,
    RF_ELEMENT_FORM = 64,
    RF_OCC_GIVEN = 256,
    RF_ITEM_GIVEN = 512,
    RF_SHADOWED = 1024,
};

/* Resolution modes. */
enum { DR_READ = 0, DR_WRITE = 1, DR_POSITION = 2, DR_OFFSCREEN_MODE = 3 };

struct DATA_REF {
    uint8_t kind;
    uint8_t length;
    uint8_t field_flags[4];
    uint16_t ref_flags;
    int32_t occurrence;
    int32_t sub_start;
    int32_t sub_length;
    uint32_t attr_override;
    SCREEN_REC *screen;
    char *text;
    void *object; /* FIELD_REC, GROUP_REC, VAR_DESC; the property id for kind 32 */
    int32_t object_id;
    int32_t item;
};

/* Kind with the local-data-block and private-copy bits cleared. */
inline int dataref_base_kind(const DATA_REF *ref) { return ref->kind & ~(DR_LDB | DR_PRIVATE); }
inline bool dataref_is_field(const DATA_REF *ref) { return dataref_base_kind(ref) <= DR_OFFSCREEN; }
inline FIELD_REC *dataref_element(const DATA_REF *ref)
{
    return dataref_is_field(ref) ? static_cast<FIELD_REC *>(ref->object) : nullptr;
}

/* Variable descriptor of kind 5: script variables and named globals. */
struct VAR_DESC {
    int32_t word;
    int32_t count;
    int32_t elem_length;
    char *data;
};

/* Parsed reference record. */
enum { PR_NAME = 0x02, PR_FLDNO = 0x08 };                 /* kind */
enum { PS_ELEMENT = 0x01, PS_EMPTY = 0x02, PS_INDEX = 0x08 }; /* sub_kind */
/* Scopes. */
enum {
    SCOPE_CURRENT = 0,
    SCOPE_WINDOW_NAME = 2,
    SCOPE_ALL_WINDOWS = 4,
    SCOPE_WINDOW_NUMBER = 8,
    SCOPE_LDB_NAME = 18,
    SCOPE_ALL_LDBS = 20,
    SCOPE_LDB_HANDLE = 24,
};
enum { PR_NAME_MAX = 31, PR_SCOPE_NAME_MAX = 259 };

struct PARSED_REF {
    uint8_t kind;
    char name[PR_NAME_MAX + 1];
    int32_t field_no;
    int32_t object_id;
    uint8_t sub_kind;
    int32_t index;
    int32_t sub_start;
    int32_t sub_length;
    uint8_t scope;
    char scope_name[PR_SCOPE_NAME_MAX + 1];
    int32_t scope_number;
    int32_t prop_id;
    int32_t prop_index;
    DATA_REF *ref;
    int32_t range_end;
};

/* Reader flags: a blank ends the reference; a parenthesised reference. */
enum { REF_BLANK_ENDS = 1, REF_PARENS = 8 };

#endif
