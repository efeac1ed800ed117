/*
 * regions.h - text regions and boxes of a screen found, moved, resized and
 * copied at run time, and display text written at a screen position into
 * background text, into fields or as an overlay over a field.
 */
#ifndef KORV_REGIONS_H
#define KORV_REGIONS_H

#include "korv/wsrequests.h"
#include "korv/model/screen.h"

/* generated value of an overlay region made over a field. */
enum { REGION_OVERLAY = 3 };
/* generated value of a text region painted over the fields. */
enum { REGION_TEXT_AFTER = 5 };

/* The last region on that line whose span holds the column, not hidden
   through decks; null when none. */
REGION_REC *region_find_at(SCREEN_REC *screen, int line, int column);
REGION_REC *region_find_by_name(const char *name, SCREEN_REC *screen);
/* A new region of background text in the screen's position order,
   repainted; null when memory runs out or the length is past 255. */
REGION_REC *region_new(SCREEN_REC *screen, int line, int column, int length, int attribute, const char *text);
/* The same region put in its place in row-then-column order, with no one
   told and nothing repainted (for regions the painter makes itself). */
REGION_REC *region_insert(SCREEN_REC *screen, int line, int column, int length, int attribute, const char *text);
void region_move(REGION_REC *region, int line, int column);
void region_resize(REGION_REC *region, int length);
REGION_REC *region_copy(SCREEN_REC *screen, REGION_REC *region);

/* The last box not made at run time that holds the position and is not
   hidden through decks; null when none. */
BOX_REC *box_find_at(SCREEN_REC *screen, int line, int column);
BOX_REC *box_find_by_name(const char *name, SCREEN_REC *screen);
BOX_REC *box_copy(SCREEN_REC *screen, BOX_REC *box);
/* Freeing with watchers told, the list left and the area repainted. */
void region_free(REGION_REC *region);
void box_free(BOX_REC *box);

/* Display text at a position of the current screen, in screen coordinates
   and without clipping: 0, or -5 when a region cannot be made. */
int region_write(int line, int column, int length, int attribute, const char *text);

#endif
