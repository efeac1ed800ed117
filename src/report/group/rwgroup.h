/*
 * rwgroup.h - Groups of a Detail: break detection, headers and trailers,
 * running headers, repeat marks, break lists, histories and totals.
 */
#ifndef KORV_REPORT_RWGROUP_H
#define KORV_REPORT_RWGROUP_H

#include <cstdint>

#include "korv/report/rwtypes.h"
#include "rwnode.h"

/* Group flag word. */
enum { RW_GROUP_HEADER_DONE = 0x1, RW_GROUP_HEADER_PRINTED = 0x2, RW_GROUP_BREAKING = 0x4, RW_GROUP_OPEN = 0x8,
       RW_GROUP_RUNNING = 0x10 };

/* Value kinds and contexts of report widgets. */
enum { PV_RW_NORMAL = 0, PV_RW_PAGE_NUMBER = 1, PV_RW_COPY = 2, PV_RW_HISTORY = 3, PV_RW_TOTAL = 4 };
enum { PV_RW_CURRENT_CONTEXT = 0, PV_RW_GROUP_CONTEXT = 1, PV_RW_PAGE_CONTEXT = 2, RW_NO_CONTEXT = 9999 };

/* A resolved break field. */
struct RW_BREAK {
    char name[64];
    int32_t field;
    int32_t occurrence;
    int32_t length;
    int32_t offset; /* 1-based; 0 the whole value */
    int32_t compare;
    int32_t expanded;
};

struct RW_BREAK_ENTRY {
    int32_t field; /* a reference (sm_rw_ref_text): the widget's own field */
    char *text;
};
struct RW_GROUP_STATE {
    RW_NODE *group;
    int32_t flags;
};
struct RW_BREAK_LIST {
    int32_t kind; /* 1 group, 2 page */
    int32_t count;
    RW_BREAK_ENTRY *values;
    int32_t group_count;
    RW_GROUP_STATE *groups;
};

int sm_rw_break_field_resolve(const char *reference, RW_BREAK *out);

int sm_rw_groups_start(RW_HANDLE instance);
int sm_rw_group_breaks(RW_HANDLE instance);
int sm_rw_groups_refresh(RW_HANDLE instance);
int sm_rw_groups_finish(RW_HANDLE instance);
int sm_rw_running_headers(RW_HANDLE instance);
int sm_rw_repeat_marks(RW_HANDLE instance, int field);

RW_HANDLE sm_rw_break_list_new(RW_HANDLE instance, RW_NODE *node);
void sm_rw_break_list_swap(RW_HANDLE list);
void sm_rw_break_list_free(RW_HANDLE list);

/* Histories and totals initialised (clear) or updated in a node. */
void sm_rw_totals(RW_HANDLE definition, RW_NODE *node, int clear);
int sm_rw_double_store(int field, int occurrence, double value);
/* Totals of the page: each entry of the list that is a total initialised
 * in the Format becomes its current value less the one the list saved. */
void sm_rw_page_totals(RW_HANDLE list, RW_HANDLE definition, RW_NODE *format);

#endif
