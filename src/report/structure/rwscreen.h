/*
 * rwscreen.h - the report structure of a report-format screen: kept in the
 * screen's report extension (tag 17), stored in its type-61 edit items.
 */
#ifndef KORV_REPORT_RWSCREEN_H
#define KORV_REPORT_RWSCREEN_H

#include "korv/model/screen.h"
#include "rwexttag.h"
#include "rwnode.h"


struct RW_REPORT_EXT {
    RW_NODE *root;       /* the first node of the top-level list */
    RW_NODE *inclusions; /* name nodes of included report-format screens */
    int32_t cell_unit;   /* 0 inches, 1 millimetres, else none */
    double scale_x;      /* screen pixels per twip, from the GUI services */
    double scale_y;
    int32_t cell_width; /* twips */
    int32_t cell_height;
    int32_t flags;    /* report-open flags in force when made */
    void *pictures;   /* the picture cache's list */
};

RW_REPORT_EXT *sm_rw_report_ext(SCREEN_REC *screen);
RW_NODE *sm_rw_structure_get(SCREEN_REC *screen);
RW_NODE *sm_rw_inclusions_get(SCREEN_REC *screen);
void sm_rw_structure_load(SCREEN_REC *screen);
/* 0 when items were written, else 1. */
int sm_rw_structure_save(SCREEN_REC *screen, RW_NODE *tree);
/* Only the stored items, for a screen written without the report writer
 * running: 0 when items were written. */
int sm_rw_structure_store(SCREEN_REC *screen, RW_NODE *tree);
void sm_rw_structure_free(SCREEN_REC *screen);
/* The cell size from the screen's grid cell settings, into the extension. */
void sm_rw_cell_size_compute(SCREEN_REC *screen, RW_REPORT_EXT *ext);
/* 0, or 1 when the screen has no report extension. */
int sm_rw_cell_size_get(SCREEN_REC *screen, int32_t *unit, int32_t *width, int32_t *height);
/* Ignored unless width and height are positive. */
void sm_rw_cell_size_set(SCREEN_REC *screen, int32_t unit, int32_t width, int32_t height);
/* The compatibility flag of a report-format screen (null: the current one). */
int sm_rw_screen_compat(SCREEN_REC *screen);
void sm_rw_screen_compat_set(SCREEN_REC *screen, int on);
/* Appends an inclusion by name; null frees the whole list. */
int sm_rw_inclusion_add(SCREEN_REC *screen, const char *name);

#endif
