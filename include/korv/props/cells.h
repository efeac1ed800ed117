/*
 * cells.h - what the property system needs of the layers above it: the
 * ActiveX name table and kind rows and the frame-event hook of a platform
 * layer, and the data-bundle store. Start-up fills them; an empty cell is
 * that service absent. Also the installer and the reset of the whole
 * property system.
 */
#ifndef KORV_PROPS_CELLS_H
#define KORV_PROPS_CELLS_H

#include "korv/model/screen.h"
#include "korv/props.h"

/* Requests of the item-count hooks. */
enum {
    DBHOOK_MAX_ITEMS = 25,
    DBHOOK_NUM_ITEMS = 26,
    MWHOOK_MAX_ITEMS = 106,
    MWHOOK_NUM_ITEMS = 107,
    WEBHOOK_MAX_ITEMS = 25,
    WEBHOOK_NUM_ITEMS = 31,
    WEBHOOK_FILE_FILTER = 27,
    WEBHOOK_GEOMETRY = 30,
};

/* ActiveX property ids start here, one per name of the ActiveX layer. */
enum { AX_PROP_BASE = 10240 };

struct PropCells {
    /* ActiveX layer: id of a name given without its "ax_" prefix (0 or
       less: unknown), and its kind row for a widget property. */
    int (*activex_name)(const char *name) = nullptr;
    const PROP_KIND_ROW *(*activex_kind_row)(int prop_id, int kind) = nullptr;
    /* Data bundles: the previous maximum kept, set to n when n is not 0. */
    int (*bundle_max_count)(int n) = nullptr;
    /* Windows layer: non-zero when its frame-event hook is installed. */
    int (*frame_event_hook)() = nullptr;
};

/* The web layer's flag: answers it as it was and stores n when n >= 0. */
int web_mode_set(int n);
/* Compatibility word 1 or 2 of the application's switches. */
uint32_t app_compat_word(int which);

PropCells &prop_cells();

/* Start-up: registers the built-in family and lays the grid and chart
   tables out. Answers the registration's result. */
int props_install();
/* Test support: every table, id, hook and cell of the property system. */
void props_reset();

#endif
