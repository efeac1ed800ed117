/*
 * fieldacc.h - the store path of field data (layout, change marks, notices
 * to the window system and the data-change hook), clearing with date and
 * null defaults, and the cores behind the exported field-access families.
 */
#ifndef KORV_FIELDACC_H
#define KORV_FIELDACC_H

#include "korv/model/reftypes.h"

/* The element is drawn again at the next flush, its attribute worked out
   anew. */
void field_mark_changed(FIELD_REC *field);

int dataref_store(DATA_REF *ref, const char *text);
int dataref_store_one(DATA_REF *ref, const char *text);
int dataref_store_text(DATA_REF *ref, const char *text, int validated, char *work_buffer);
/* What dataref_store does with a reference to a variable's occurrence (its
   data and length): the first n characters of text stored (all n may be
   read), without making the reference. The characters stored (up to a NUL
   in text), or -1 when refused. */
int dataref_variable_store(char *data, int length, const char *text, int n);
int dataref_commit_value(DATA_REF *ref, int validated, char *work_buffer);
int dataref_store_int(DATA_REF *ref, int32_t value);
int dataref_clear_from(DATA_REF *ref, int position, char *buffer, int mode);
int curfield_clear_from(int mode);
int null_text_fill(DATA_REF *ref, char *buffer, const char *null_text);
/* Digits of value inside the caller's 16-byte buffer; answers where they start. */
char *int_to_text(int32_t value, char *buffer);

int getfield_core(char *buffer, const char *name, int field_number, int element, int occurrence, int mode);
char *fptr_core(const char *name, int field_number, int element, int occurrence);
int putfield_core(const char *name, int field_number, int element, int occurrence, const char *text);
int copyarray_core(int target_fldno, const char *target_name, int source_fldno, const char *source_name);

int element_putfield(FIELD_REC *element, const char *text);
int widget_putfield(WIDGET_REC *widget, int occurrence, const char *text);
int screen_i_putfield(SCREEN_REC *screen, const char *name, int occurrence, const char *text);
int screen_o_putfield(SCREEN_REC *screen, int field_number, int occurrence, const char *text);

/* Object ids (the object from the property system). */
int obj_id_putfield(int space, int id, int occurrence, const char *text);
int obj_id_ltofield(int space, int id, int occurrence, int32_t value);
char *obj_id_getfield(int space, int id, int occurrence);
int obj_id_getfield_buf(char *buffer, int space, int id, int occurrence);

/* Field data interface. */
int dataref_ftype(DATA_REF *ref, int *precision_out, unsigned char **edit_out);
int dataref_is_null(DATA_REF *ref);
const char *dataref_null_text(DATA_REF *ref);
int null_text_match(const char *text, const char *null_text, int length, const uint8_t *field_flags);
int field_text_empty(const char *null_text, const char *text, int length, const uint8_t *field_flags);
int field_kind_has_content(const uint8_t *field_flags, const char *text, int length);
int obj_id_null(int space, int id, int occurrence);

/* Named screen-model helpers that need references. */
EXT_BLOCK **dataref_edit_chain(DATA_REF *ref);
unsigned char *dataref_edit_find(DATA_REF *ref, int type);
FIELD_REC *screen_getfield_by_name(SCREEN_REC *screen, const char *name, int occurrence, char *buffer);

#endif
