/*
 * watchers.h - destroy watchers: callbacks an object carries in its tag-21
 * block, told (event code 2) and dropped when the object is freed.
 */
#ifndef KORV_WATCHERS_H
#define KORV_WATCHERS_H

#include "korv/model/screen.h"

enum { WATCH_DESTROYED = 2 };

struct WATCH_EVENT {
    int code;     /* WATCH_DESTROYED */
    void *object; /* the object going away */
};

using watch_fn = void (*)(const WATCH_EVENT *event, void *data);

struct WATCH_NODE {
    WATCH_NODE **back; /* the pointer that points at this node */
    WATCH_NODE *next;
    watch_fn callback;
    void *data;
};

/* Payload of the tag-21 block. */
struct WATCH_LIST {
    void *object;
    WATCH_NODE *first;
};

/* Adds a watcher at the head of the object's list; null when out of memory. */
WATCH_NODE *obj_watch_add(void *object, watch_fn callback, void *data);
/* Unlinks and frees one watcher. */
void obj_watch_remove(WATCH_NODE *node);
/* Calls and frees every watcher, newest first, then removes the list. */
void obj_watch_fire(void *object);
/* Fires the watchers, then tells the destroy cell (container, ids). Every
   freeing routine calls it before the object goes. */
void obj_release_links(void *object);

#endif
