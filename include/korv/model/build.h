/*
 * build.h - constructors of screen objects that the screen-file reader and
 * run-time creation share: a new screen record, a widget with its elements
 * entered in the field table, groups, table views, text regions and boxes.
 */
#ifndef KORV_BUILD_H
#define KORV_BUILD_H

#include <cstdint>

#include "korv/model/screen.h"

/* A new screen record: viewport and origin unset, no groups, a fresh id. */
SCREEN_REC *screen_new(int lines, int columns);
/* Sizes the field table for count field numbers (entries null). */
int screen_fields_alloc(SCREEN_REC *screen, int count);

struct WIDGET_SPEC {
    int elements;
    int row, column;
    int line_step, column_step;
    int elem_length;
    int data_length; /* 0: elem_length */
    uint32_t attribute;
    uint8_t flags[4];
};
/* Builds a widget of blank elements; not yet in any field table. */
WIDGET_REC *widget_build(SCREEN_REC *screen, const WIDGET_SPEC &spec);
/* The flags a widget built from a template starts with: the list-box
   selection flag while option LISTBOX_SELECTION is 1 and the compatibility
   option QOR5_COMPATIBLE is not. */
uint16_t widget_build_flags();
/* Gives the elements the field numbers first.. and enters them in the
   screen's field table, which must have room. */
int widget_enter_fields(SCREEN_REC *screen, WIDGET_REC *widget, const int *field_numbers);

/* A group in a new slot at the end of the group table; members by widget. */
GROUP_REC *group_create(SCREEN_REC *screen, uint8_t flags, WIDGET_REC *const *members, int count);
/* A table view appended to the screen's list, with members in order. */
TVIEW_REC *tview_create(SCREEN_REC *screen, WIDGET_REC *const *members, int count);
/* The members of a table view in member order. */
WIDGET_REC *tview_next_member(WIDGET_REC *widget, TVIEW_REC *tview);

REGION_REC *region_new(SCREEN_REC *screen, int line, int column, int length, int attribute,
                       const char *text);
void region_unlink(SCREEN_REC *screen, REGION_REC *region);
void region_free(REGION_REC *region);
BOX_REC *box_new(SCREEN_REC *screen, int top, int left, int bottom, int right, int attribute);
/* Puts a box into the screen's list in position order. */
void box_insert(SCREEN_REC *screen, BOX_REC *box);
void box_unlink(SCREEN_REC *screen, BOX_REC *box);
void box_style_apply(BOX_REC *box);
void box_free(BOX_REC *box);

#endif
