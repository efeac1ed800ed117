/*
 * resize.h - objects resized to a new pixel size (their character sizes
 * follow), and the window's size change shared among the widgets and
 * groups that resize with it, within their limits; the smallest size the
 * screen may take.
 */
#ifndef KORV_PI_RESIZE_H
#define KORV_PI_RESIZE_H

#include <cstdint>
#include <vector>

#include "autoresize.h"

struct PI_SCREEN;

/* Request 3102's record, for a hook in front of the core. */
struct PI_MOVE_NOTICE {
    void *object;
    int16_t x, y, width, height;
};

enum { RESIZE_REBUILD = 1, RESIZE_AUTOMATIC = 2, RESIZE_WIDTH = 4, RESIZE_HEIGHT = 8 };

/* A widget, label or group given a new pixel size: its character size
   and add-in sizes follow. 0, or -2 without a platform record. */
int sm_pi_object_resize(void *object, int x, int y, int width, int height, int flags);

/* The objects of a screen that resize with its window, sorted; -1 when
   memory runs out. */
int sm_pi_resize_records(PI_SCREEN *ps, std::vector<RESIZE_ITEM> *out);
/* The user resized the window from the old to the new client size. */
void sm_pi_resize_screen(PI_SCREEN *ps, int old_height, int old_width, int new_height, int new_width);
/* The smallest window: 0, or -1 when memory runs out. */
int sm_pi_screen_min_size(PI_SCREEN *ps, int *width, int *height);

#endif
