/*
 * splitint.h - the splitter model's own helpers: the screen's splitter
 * list, pane grids, pane memberships, and the parts of the hook's
 * operations that live in their own files.
 */
#ifndef KORV_PI_SPLITINT_H
#define KORV_PI_SPLITINT_H

#include <string>

#include "korv/foundation/hookcells.h"
#include "korv/pi/splitter.h"
#include "korv/props.h"

/* The list of splitters (extension 30). */
bool split_has_list(SCREEN_REC *screen);
int split_list_make(SCREEN_REC *screen);
SPLITTER_REC *split_last(SCREEN_REC *screen);
void split_unlink(SPLITTER_REC *splitter);
SPLITTER_REC *split_by_name(SCREEN_REC *screen, const char *name);
bool split_dimensions_fit(int rows, int columns);
/* A zeroed grid of panes belonging to the splitter, or null. */
PANE_REC **split_grid_new(SPLITTER_REC *splitter, int rows, int columns);
void split_grid_free(PANE_REC **grid);

/* Pane membership (extension 31) and pane contents. */
int split_membership_set(SCREEN_REC *screen, PANE_REC *pane);
void split_membership_drop(SCREEN_REC *screen);
bool split_holds_splitter(const PANE_REC *pane);
SCREEN_REC *split_pane_screen(const PANE_REC *pane);
/* The edit list of one pane moved to another in place of its own. */
void split_edits_move(PANE_REC *from, PANE_REC *to);
/* The text of an indexed edit, empty when there is none. */
std::string split_edit_text(EXT_BLOCK **chain, int type, int index);
/* The screen at the top of a screen's chain of pane memberships. */
SCREEN_REC *split_root(SCREEN_REC *screen);
/* An operation sent through the hook cell (the window layer's handler
   first when it is installed); 0 when the cell is empty. */
int split_hook_send(int code, void *data);

/* Records 41. */
int split_record_read(const RECORD_REQ *req);
int split_records_write(const SECTION_REQ *req);

/* Linking, pane forms, freeing and framesets. */
int split_link(SCREEN_REC *screen, int open_forms);
int split_form_changed(PANE_REC *pane);
/* Frees a splitter with its panes; a screen shown in a pane is closed when
   close_screens, else it only leaves its pane. */
void split_free(SPLITTER_REC *splitter, bool close_screens);
/* A nested splitter freed through the hook (directly when it is empty). */
void split_nested_free(SPLITTER_REC *nested, bool close_screens);
int split_screen_freed(SCREEN_REC *screen);
int split_raise(void);
int split_first_member(SCREEN_REC **screen);
/* Closes the screen shown in a pane and empties it. */
void split_pane_close(PANE_REC *pane);

/* Properties. */
int32_t split_prop_get(PROP_REQUEST *r);
int32_t split_prop_set(PROP_REQUEST *r);

#endif
