/*
 * dataref.h - the data reference: one resolved value (a field element at an
 * occurrence, an offscreen occurrence, a field group, a script or global
 * variable, a constant, a property) with the text that holds it; the parsed
 * reference record that the calculator's reference reader produces; and the
 * resolvers, value fetch and write-back every field access goes through.
 */
#ifndef KORV_DATAREF_H
#define KORV_DATAREF_H

#include <cstdint>

#include "korv/model/screen.h"

/* Kinds (low bits) and kind bits. */
enum {
    DR_ELEMENT = 0,   /* element of a widget without scrolling storage */
    DR_SHOWN = 1,     /* occurrence of a scrolling array shown in an element */
    DR_OFFSCREEN = 2, /* occurrence of a scrolling array that no element shows */
    DR_GROUP = 4,
    DR_VARIABLE = 5,  /* script variable or named global variable */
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

/* Lifetime. */
void dataref_init(DATA_REF *ref);
void dataref_release(DATA_REF *ref, int mode);
/* A new zeroed reference from sm_fmalloc (released with mode 1). */
DATA_REF *dataref_new();

/* Resolution (Part of every family). Null when unresolved. */
DATA_REF *dataref_resolve(DATA_REF *ref, const char *name, int field_number, int element, int occurrence,
                          int mode);
DATA_REF *dataref_resolve_on_screen(DATA_REF *ref, SCREEN_REC *screen, const char *name, int field_number,
                                    int element, int occurrence, int mode);
DATA_REF *dataref_from_parsed(PARSED_REF *parsed, DATA_REF *ref, int occurrence, int mode);
DATA_REF *dataref_from_parsed_core(PARSED_REF *parsed, DATA_REF *ref, int occurrence, int mode,
                                   int variables_first);
DATA_REF *dataref_by_number(DATA_REF *ref, SCREEN_REC *screen, int field_number, int element, int occurrence,
                            int mode);
DATA_REF *dataref_of_element(DATA_REF *ref, FIELD_REC *element, int occurrence, int mode);
DATA_REF *dataref_first_element(DATA_REF *ref, WIDGET_REC *widget, int mode);
DATA_REF *dataref_of_widget(DATA_REF *ref, WIDGET_REC *widget, int occurrence, int mode);
DATA_REF *dataref_of_object(DATA_REF *ref, void *object, int occurrence, int mode, int check_shadow);
DATA_REF *dataref_next_match(DATA_REF *ref, int mode);
SCREEN_REC *dataref_screen(const DATA_REF *ref);
int window_find_by_name(const char *name, int n, SCREEN_REC **out);
int window_by_number(int n, SCREEN_REC **out);
DATA_REF *ldb_ref_by_name(DATA_REF *ref, const char *name, int occurrence, int mode);

/* Values and write-back. */
DATA_REF *dataref_of_element_shadowed(DATA_REF *ref, FIELD_REC *element, int occurrence, int mode);
DATA_REF *dataref_fill_element(DATA_REF *ref, FIELD_REC *element, int occurrence, int mode);
DATA_REF *dataref_fill_flagged(DATA_REF *ref, FIELD_REC *element, int occurrence, int mode);
DATA_REF *dataref_of_object_first(DATA_REF *ref, WIDGET_REC *widget, int mode);
int dataref_prop_occurrence(DATA_REF *ref, int occurrence, int mode);
DATA_REF *dataref_set_occurrence(DATA_REF *ref, int occurrence, int mode);
int dataref_copy_text(char *out, const DATA_REF *ref);
int field_copy_text(char *out, FIELD_REC *element);
int text_trim_copy(char *out, const char *text, int length, int trim_leading, int trim_trailing);
int dataref_commit(DATA_REF *ref, int changed);

/* Counting and clearing (the parts the field families need). */
int dataref_max_occurs(const DATA_REF *ref);
int dataref_num_occurs(const DATA_REF *ref);
int dataref_elem_span(const DATA_REF *ref);

#endif
