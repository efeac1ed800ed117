/*
 * saved.h - the saved-screen list and the form list: their records and
 * the lookups the object search and the window stack use.
 */
#ifndef KORV_SAVED_H
#define KORV_SAVED_H

#include <vector>

#include "korv/model/screen.h"

struct QFILE;

struct SAVED_SCREEN {
    char *name;         /* the screen name with the default extension (owned) */
    SCREEN_REC *kept;   /* the kept screen, or null while none is kept */
    SAVED_SCREEN *next;
};

struct FORMLIST_ENTRY {
    const char *name;  /* the caller's text */
    const char *image; /* a screen-file image in memory */
    long size;         /* its size; 0 means 65520 */
};

struct SavedState {
    SAVED_SCREEN *list = nullptr;   /* the saved names, newest first */
    SAVED_SCREEN *cache = nullptr;  /* the node found last */
    std::vector<FORMLIST_ENTRY> *formlist = nullptr; /* rows sorted by name */
};

SavedState &saved_state();
/* The saved-screen list, the form list and the saved-data ring emptied. */
void saved_state_reset();

SAVED_SCREEN *saved_find(const char *name, SAVED_SCREEN ***link, char **normalised);
int saved_copy_free(SAVED_SCREEN *node);
void saved_list_free_all();

int formlist_add(const char *name, const char *image, long size);
const FORMLIST_ENTRY *formlist_find(const char *name);
int formlist_visit(int (*visitor)(const char *name, void *user), void *user);
const char *formlist_image(const char *name, long *size);

#endif
