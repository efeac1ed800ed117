/*
 * scanrefs.h - field references for the text scanners: the parse goes to
 * the calculator's reference reader, the value to a data reference that
 * the caller releases. Start-up puts them into the foundation's scan cells;
 * layers above the model call them directly.
 */
#ifndef KORV_MODEL_SCANREFS_H
#define KORV_MODEL_SCANREFS_H

struct PARSED_REF;
struct DATA_REF;

/* A fresh, cleared parse context; null when out of memory. */
PARSED_REF *scan_ref_context_new();
void scan_ref_context_free(PARSED_REF *context);
/* One reference at *cursor into the context, a blank ending it; 1 when it
   parsed (cursor moved), else 0. */
int scan_ref_parse(PARSED_REF *context, const char **cursor, int field_number, int occurrence);
/* The data reference of a parsed context, kept in it; null when none. */
DATA_REF *scan_ref_value(PARSED_REF *context, int occurrence);
/* A data reference for a reference text; null when it does not resolve. */
DATA_REF *scan_ref_resolve(const char *text, int element, int occurrence);
void scan_ref_text(DATA_REF *ref, const char **text, int *length, int *sub_start, int *sub_length);
void scan_ref_release(DATA_REF *ref);

#endif
