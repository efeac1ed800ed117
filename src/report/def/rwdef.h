/*
 * rwdef.h - report definitions: an opened report-format screen with its
 * structure, areas and the screens it includes.
 */
#ifndef KORV_REPORT_RWDEF_H
#define KORV_REPORT_RWDEF_H

#include <cstdint>

#include "korv/model/screen.h"
#include "korv/report/rwtypes.h"
#include "rwlayout.h"
#include "rwlinepos.h"
#include "rwnode.h"

/* Open flags of report definitions and sm_rw_screen_open. */
enum {
    RW_OPEN_WINDOW = 0,
    RW_OPEN_DIALOG = 1,
    RW_OPEN_SELECT = 2,
    RW_OPEN_VISIBLE = 0x0100,
    RW_OPEN_NO_PLATFORM = 0x0202,
    RW_OPEN_NO_EVENTS = 0x0400,
    RW_OPEN_BY_INSTANCE = 0x0800,
    RW_OPEN_WHOLE_LINES = 0x1000,
    RW_OPEN_CAP13 = 0x2000,
    RW_OPEN_ANNOUNCE = 0x4000,
};

struct RW_REPORT_DEF {
    int32_t flags;
    int32_t off_stack;   /* 1 while the screen is off the window stack */
    int32_t layout_mode; /* 1: laid out in character cells */
    char *name;
    SCREEN_REC *screen;
    char *qpl_file;        /* temporary module file, removed at close */
    RW_NODE **append_link; /* where the nodes copied from inclusions hang */
    RW_AREA *areas;
    RW_AREA_TABLE *table;
    RW_NODE *root;
};

int sm_rw_screen_open(const char *name, int flags);
int sm_rw_screen_close(int flags);
/* The screen made current on top of the window stack; the top screen
 * taken off it again (null when none is open). Neither opens, closes or
 * repaints anything. */
void sm_rw_screen_push(SCREEN_REC *screen);
SCREEN_REC *sm_rw_screen_pop();

RW_HANDLE sm_rw_report_open(const char *name, int flags, RW_HANDLE parent);
void sm_rw_report_close(RW_HANDLE definition);
RW_REPORT_DEF *sm_rw_report_def(RW_HANDLE definition);
/* Area table and areas made again when the layout mode changes: 0, 1
 * when memory ran out (the old layout then stays). */
int sm_rw_report_relayout(RW_HANDLE definition, int mode);
/* A property's text of the definition's screen: a scratch text, null when
 * the property system has none. */
const char *sm_rw_report_prop_text(RW_HANDLE definition, int property);

/* Inclusions merged into the definition's screen: 0 or the first failure. */
int sm_rw_inclusions_merge(RW_HANDLE definition, RW_HANDLE parent);
/* 0; -1 memory, -2 line limit, -3 box or region copy, -4 widget copy, -5
 * no free name for a copied widget. */
int sm_rw_inclusion_merge(SCREEN_REC *report, SCREEN_REC *included, int page_number_copy);

#endif
