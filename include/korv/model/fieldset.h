/*
 * fieldset.h - field settings changed at run time: position, lengths,
 * onscreen elements, shifting and scrolling settings, widget type and
 * attributes (the FD_ codes, which sm_finquire answers too); the snapshot
 * that carries a widget's content across a reshaping; the edits of a field
 * set by ED_ code; and the rebuild of a screen's field order.
 */
#ifndef KORV_FIELDSET_H
#define KORV_FIELDSET_H

#include "korv/wsrequests.h"
#include "korv/model/screen.h"

/* Setting codes. */
enum {
    FD_LINE = 16384,
    FD_COLM,
    FD_ATTR,
    FD_LENG,
    FD_ASIZE,
    FD_ELT,
    FD_SHLENG,
    FD_SHINCR,
    FD_SHOFS,
    FD_SCINCR,
    FD_SCFLAG,
    FD_SCATTR,
    FD_FELT,
    FD_LUID,
    FD_HOFF,
    FD_VOFF,
    FD_ELINE,
    FD_ECOLM,
    FD_SCOCC,
    FD_WIDGET,
    FD_TLENG,
    FD_TASIZE,
};

/* Results of the setting calls. */
enum { FSET_OK = 0, FSET_REFUSED = -1 };

/* Window-system notices about reshaping: {0 or 1, widget}, or the old
   element count / data length with the widget. */

/* Edit codes of field_edit_set: ED_ forms of the edit types. */
enum { BEDMODS = 768, NEDMODS = 828 };

/* The internal form on a widget's first element: no grid-column or fit
   checks, no 3081 notices, no field-order rebuild. 0 or -1. */
int widget_field_modify(WIDGET_REC *widget, int code, int value);

/* A widget's content saved across a reshaping. */
struct WIDGET_SNAPSHOT;
WIDGET_SNAPSHOT *widget_snapshot_take(FIELD_REC *first_element);
/* Puts the content back and frees the snapshot (null: nothing). */
void widget_snapshot_restore(FIELD_REC *first_element, int old_data_length, WIDGET_SNAPSHOT *snapshot);
/* Frees a snapshot not restored. */
void widget_snapshot_free(WIDGET_SNAPSHOT *snapshot);

/* Edits of a field's widget or of a field group by ED_ code; a null text
   removes the edit. 0 or -1. */
int field_edit_set(int field_number, int code, const char *text);
int n_field_edit_set(const char *name, int code, const char *text);
int e_field_edit_set(const char *name, int element, int code, const char *text);
int i_field_edit_set(const char *name, int occurrence, int code, const char *text);
int o_field_edit_set(int field_number, int occurrence, int code, const char *text);
int obj_id_field_edit_set(int space, int id, int occurrence, int code, const char *text);
/* The object-id form of sm_fset. */
int obj_id_fset(int space, int id, int occurrence, int code, int value);

/* Track length of a scale in lines: byte 11 of its parameter edit (14)
   for a vertical scale, 1 for any other widget. */
int scale_track_of(WIDGET_REC *widget);

/* A screen's fields sorted by position and renumbered, with its groups,
   name index, attributes and synchronised groups brought up to date. */
void screen_fields_rebuild(SCREEN_REC *screen);

/* Cells of the layers above that reshaping reaches. Empty: the service is
   absent. */
struct FieldSetCells {
    /* Executive: the selection marks of a screen's field-group members
       shown before a reshaping and refreshed after it. */
    void (*group_marks_show)(SCREEN_REC *screen) = nullptr;
    void (*group_marks_refresh)(SCREEN_REC *screen) = nullptr;
    /* Grids: the grid of a column laid out again; whether a widget is a
       grid column. */
    void (*grid_relayout)(WIDGET_REC *column) = nullptr;
    int (*is_grid_column)(WIDGET_REC *widget) = nullptr;
    /* Grids: the order of two elements at one position (-1, 0, 1); the
       columns of a grid stand at one position. */
    int (*grid_column_order)(const FIELD_REC *a, const FIELD_REC *b) = nullptr;
};
FieldSetCells &fieldset_cells();
/* Test support: empties the cells. */
void fieldset_state_reset();

#endif
