/*
 * nameindex.h - field numbers and the per-screen sorted index of widget
 * names, with the sm_fldno family built on it.
 */
#ifndef KORV_NAMEINDEX_H
#define KORV_NAMEINDEX_H

#include "korv/model/screen.h"

struct NAME_ENTRY {
    WIDGET_REC *widget;
    const char *name;
};

void screen_name_index_build(SCREEN_REC *screen);
void name_index_free(SCREEN_REC *screen);
int screen_fldno_by_name(const char *name, SCREEN_REC *screen);
WIDGET_REC *screen_widget_by_name(const char *name, SCREEN_REC *screen);
int name_index_foreach(SCREEN_REC *screen, int (*function)(WIDGET_REC *, const char *, void *),
                       void *argument);
int e_fldno_core(const char *name, int element, SCREEN_REC *screen);
int base_fldno_of(int field_number, SCREEN_REC *screen);
int fldno_of_occurrence(int field_number, int *occurrence_inout);
/* Occurrence shown by an element (from 1). */
int elem_occurrence(const FIELD_REC *element);
/* Index of the element that shows an occurrence, relative to the widget's
   first element; may lie outside 0..elem_count-1. */
int occurrence_to_elem_index(const WIDGET_REC *widget, int occurrence);

#endif
