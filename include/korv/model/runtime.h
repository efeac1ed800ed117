/*
 * runtime.h - objects made, copied and taken away while a screen is open:
 * widget copies with their values and occurrence texts, widget removal,
 * field groups added and deleted, table views made and freed, and the
 * lookup of any named object of a screen.
 */
#ifndef KORV_RUNTIME_H
#define KORV_RUNTIME_H

#include "korv/wsrequests.h"
#include "korv/model/screen.h"

/* A copy of source (a widget of any screen) on screen, its elements at the
   end of the field table; null on failure, nothing left behind. */
WIDGET_REC *widget_clone(SCREEN_REC *screen, WIDGET_REC *source);
/* widget_clone of a one-element template of length 1 at line 0, column 0. */
WIDGET_REC *widget_new(SCREEN_REC *screen);
/* Values of every occurrence holding data, and the occurrence texts. */
int widget_values_copy(WIDGET_REC *target, WIDGET_REC *source);
int widget_occ_props_copy(WIDGET_REC *target, WIDGET_REC *source);
/* Takes the widget's elements out of the field table and frees it; the
   others keep their numbers until screen_fields_rebuild. */
void widget_destroy(WIDGET_REC *widget);
/* Frees a widget and all it owns, leaving the field table alone. */
void widget_free(WIDGET_REC *widget);

/* Field numbers set to table positions, current field and buttons kept. */
void screen_fields_renumber(SCREEN_REC *screen);
/* The default and cancel buttons written into the screen's edits. */
void screen_button_edits_store(SCREEN_REC *screen);
SCREEN_REC *screen_make_current(SCREEN_REC *screen);

/* Any named object of the screen, widgets first; null when none. */
void *screen_object_find(const char *name, SCREEN_REC *screen);
int screen_object_exists(const char *name, SCREEN_REC *screen);
/* stem followed by 1, 2, ... naming no object, in a scratch buffer; null
   when no such name fits. */
char *unique_object_name(SCREEN_REC *screen, const char *stem);
/* 1 when the identifier at the start of text is longer than 31 characters
   or more text follows it (rest then points there), 0 when it is all. */
int name_token_split(const char *text, const char **rest);

/* Field groups. */
GROUP_REC *group_add(SCREEN_REC *screen, GROUP_REC *source);
GROUP_REC *group_add_named(SCREEN_REC *screen, const char *name);
void group_members_release(GROUP_REC *group);
void group_free(GROUP_REC *group);
/* Members released, group freed, later slots moved down one. */
void group_delete(GROUP_REC *group);

/* Table views. */
TVIEW_REC *tview_find(const char *name, SCREEN_REC *screen);
TVIEW_REC *tview_make(SCREEN_REC *screen, TVIEW_REC *source);
TVIEW_REC *tview_get_or_make(SCREEN_REC *screen, TVIEW_REC *source);
TVIEW_REC *tview_get_or_make_by_name(SCREEN_REC *screen, const char *name);
TVIEW_REC *tview_new_named(SCREEN_REC *screen, TVIEW_REC *source);
void tview_members_release(TVIEW_REC *tview);
void tview_free(TVIEW_REC *tview);

/* Object kinds routed to other layers by deletion and copy. */
enum { OBJ_WIDGET_ALIKE = 7, OBJ_REPORT = 9, OBJ_SPLITTER = 17, OBJ_SPLITTER_PANE = 18 };
/* Report-writer and splitter events about their objects. */
enum { RW_EVENT_COPY = 14, RW_EVENT_DELETE = 15, SPLIT_EVENT_DELETE = 104 };

/* Frees one object of any kind; 1 when its screen's fields must be
   rebuilt afterwards, else 0. */
int obj_delete_by_kind(int kind, void *object);
/* Places an object at a top-left corner, or shifts it from its own. */
void obj_move_to(int kind, void *object, int row, int column);
void obj_move_by(void *object, int rows, int columns);

#endif
