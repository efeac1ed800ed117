/*
 * ldbint.h - what the files of the local data blocks share: reading a
 * screen as a block, closing a block's screen, and the transfer request.
 */
#ifndef KORV_LDBINT_H
#define KORV_LDBINT_H

#include "korv/model/ldb.h"

/* Block list walks. */
inline SCREEN_REC *ldb_older(SCREEN_REC *block) { return block ? block->below : nullptr; }
inline bool ldb_is_active(const SCREEN_REC *block) { return block && (block->flags & SF_LDB_ACTIVE); }
inline int ldb_handle_of(const SCREEN_REC *block) { return block->screen_id; }

/* Reads a screen (by name, or a member of an open library when library is
   not negative) as a new block at the head of the list; its handle, or -1. */
int ldb_read_block(const char *name, int library);
/* Unlinks a block from the current list and closes its screen. */
void ldb_unload_block(SCREEN_REC *block);
/* Closes every block of a list, newest first. */
void ldb_close_list(SCREEN_REC *head);
/* Reduces a screen's widgets to the block form; false when no field is left. */
bool ldb_reduce(SCREEN_REC *screen);

/* Transfer request of the fill and store steps. */
struct LdbTransfer {
    SCREEN_REC *block; /* the one block to use, or null for every twin */
    int mode;          /* 0 every occurrence; else keep screen occurrences holding data */
    bool found;        /* some twin field was met */
    int error;         /* 0 or LDB_STORE_FAILED */
};
void ldb_fill_widget(LdbTransfer &request, WIDGET_REC *widget);
void ldb_store_widget(LdbTransfer &request, WIDGET_REC *widget);
/* The named field groups of a screen filled from, or stored into, their
   twin groups. */
void ldb_fill_groups(LdbTransfer &request, SCREEN_REC *screen);
void ldb_store_groups(LdbTransfer &request, SCREEN_REC *screen);

/* The block functions QPL may call. */
void ldb_builtins_install();

/* Shadowed references of a screen awaiting its refill. */

#endif
