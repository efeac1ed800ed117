/*
 * dataref.h - the resolvers, value fetch and write-back every field access
 * goes through. The data reference and parsed reference records they work on
 * are in reftypes.h.
 */
#ifndef KORV_DATAREF_H
#define KORV_DATAREF_H

#include "korv/model/reftypes.h"

/* Lifetime. */
void dataref_init(DATA_REF *ref);
void dataref_release(DATA_REF *ref, int mode);
/* A new zeroed reference from sm_fmalloc (released with mode 1). */
DATA_REF *dataref_new();

/* Resolution (used by every family). Null when unresolved. */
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
