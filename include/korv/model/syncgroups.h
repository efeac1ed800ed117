/*
 * syncgroups.h - synchronised-scrolling groups: the named objects that own
 * a ring of arrays and the settings its members share, the temporary
 * grouping around a select, and the screen-file records that make groups.
 */
#ifndef KORV_SYNCGROUPS_H
#define KORV_SYNCGROUPS_H

#include "korv/wsrequests.h"
#include "korv/model/modelstate.h"
#include "korv/model/screen.h"

/* Setting codes of sync_group_set. */
enum { SYNC_SET_ROWS = 1, SYNC_SET_MAXIMUM = 2, SYNC_SET_INCREMENT = 3, SYNC_SET_CIRCULAR = 4 };
/* Results: refused, and a widget that cannot show the group's rows (or, for
   the temporary grouping, cannot be kept in step). */
enum { SYNC_REFUSED = -1, SYNC_NO_ROOM = -2 };
/* Group flag: circular scrolling. */
enum : uint32_t { SYNC_FLAG_CIRCULAR = 0x20 };

SYNC_REC *screen_sync_groups(SCREEN_REC *screen);
SYNC_REC *sync_group_alloc(SCREEN_REC *screen);
SYNC_REC *sync_group_new_named(SCREEN_REC *screen, const char *name);
SYNC_REC *sync_group_new_unique(SCREEN_REC *screen);
SYNC_REC *sync_group_find(const char *name, SCREEN_REC *screen);
int sync_group_add_array(SYNC_REC *group, WIDGET_REC *widget);
void sync_group_remove_array(WIDGET_REC *widget);
int sync_group_set(SYNC_REC *group, int code, int value);
int sync_group_min_capacity(SYNC_REC *group);
int widget_row_capacity(WIDGET_REC *widget);
void sync_group_free(SYNC_REC *group);
void sync_group_clear(SYNC_REC *group);
void sync_group_rebuild(SYNC_REC *group);
void screen_sync_groups_rebuild(SCREEN_REC *screen);
SYNC_REC *sync_group_copy(SCREEN_REC *screen, SYNC_REC *other);
int sync_group_same_settings(const SYNC_REC *a, const SYNC_REC *b);
/* A name made of the prefix and 1, 2, 3 ... that names no object of the
   screen; false when none fits the buffer. */
bool screen_unique_name(SCREEN_REC *screen, const char *prefix, char *out, int size);

/* Temporary grouping of the transaction manager around a select. */
int sync_pending_add(WIDGET_REC *widget);
int sync_pending_finish(int discard);

/* Records 35, and 17/18 of older files; the request is the screen
   reader's. Record 35 is written by the screen writer's section. */
int screen_file_sync_groups_read(RECORD_REQ *request);
int screen_file_old_sync_read(RECORD_REQ *request);
int screen_file_sync_groups_write(SECTION_REQ *request);

/* Cells of layers above the model that groups reach. Empty: the service is
   absent. */
struct SyncCells {
    /* Grids: the grid a widget is a column of (null: none), how many rows
       a grid can show, and a group's settings given to a grid. */
    void *(*grid_of_column)(WIDGET_REC *widget) = nullptr;
    int (*grid_row_capacity)(void *grid) = nullptr;
    void (*grid_sync_apply)(void *grid, SYNC_REC *group) = nullptr;
};
SyncCells &sync_cells();

#endif
