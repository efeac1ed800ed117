/*
 * rwprops.h - the report writer's property family (ids from 2048).
 */
#ifndef KORV_REPORT_RWPROPS_H
#define KORV_REPORT_RWPROPS_H

#include "korv/model/screen.h"
#include "korv/props.h"
#include "rwlayout.h"
#include "rwnode.h"

/* Several functions below take an id as a plain int, and an enum accepts two names with the same
   number without complaint. The ids sit in separate runs (2049 to 2054, 2148 to 2151, 2218 and
   2219, and so on), so check a new value against the whole list before adding it. */
enum {
    PR_RW_PLACEMENT = 2049,
    PR_RW_VALUE = 2050,
    PR_RW_VALUE_SOURCE = 2051,
    PR_RW_INITIALIZE_IN = 2052,
    PR_RW_UPDATE_IN = 2053,
    PR_RW_CONTEXT = 2054,
    PR_RW_DETAIL_BUNDLE = 2148,
    PR_RW_DETAIL_QUERY = 2149,
    PR_RW_DETAIL_TYPE = 2150,
    PR_RW_PRE_BREAK_CALL = 2151,
    PR_RW_ONE_PER_PAGE = 2218,
    PR_RW_USE_DEFAULT_CURSOR = 2219,
    PR_RW_ACTION_TYPE = 2248,
    PR_RW_ACTION_STRING = 2249,
    PR_RW_INDENT = 2250,
    PR_RW_REPORT_RESERVE_LINES = 2251,
    PR_RW_AREA_JUSTIFICATION = 2252,
    PR_RW_AREA_SHRINK = 2322,
    PR_RW_AREA_KEEP_ON_PAGE = 2323,
    PR_RW_REPORT_KEEP_ON_PAGE = 2324,
    PR_RW_REPORT_USE_CALLER_GROUPS = 2325,
    PR_RW_REPORT_USE_CALLER_LAYOUT = 2326,
    PR_RW_GROUP_FIELD = 2348,
    PR_RW_GROUP_CUSTOM_SPACE = 2349,
    PR_RW_ONE_DETAIL_FOOTER = 2350,
    PR_RW_GROUP_REPEAT = 2351,
    PR_RW_GROUP_RUNNING_HEADER = 2418,
    PR_RW_GROUP_LOCAL_HEADER_ONLY = 2419,
    PR_RW_GROUP_KEEP_ON_PAGE = 2420,
    PR_RW_LAYOUT_LINES = 2448,
    PR_RW_LAYOUT_COLUMNS = 2449,
    PR_RW_LAYOUT_LEFTMARGIN = 2450,
    PR_RW_LAYOUT_FEEDLINES = 2451,
    PR_RW_LAYOUT_FIXEDLENGTH = 2452,
    PR_RW_LAYOUT_ORIENTATION = 2453,
    PR_RW_FLOATING_FOOTER = 2454,
    PR_RW_PAGE_SIZE = 2455,
    PR_RW_POLL_FREQUENCY = 2548,
    PR_RW_VIEW_FULL_PAGE = 2549,
    PR_RW_OLD_COMPATIBLE = 2550,
    PR_RW_MERGE_IS_BROKEN = 2551,
};

int sm_rw_props_register();
/* Nodes and widgets have separate get and set entry points with one shared signature. The request
   is the sole argument, so the property wanted and its target have to be found through it. */
int32_t sm_rw_node_prop_get(PROP_REQUEST *request);
int32_t sm_rw_node_prop_set(PROP_REQUEST *request);
int32_t sm_rw_widget_prop_get(PROP_REQUEST *request);
int32_t sm_rw_widget_prop_set(PROP_REQUEST *request);
/* The node is taken as const, so asking whether a property applies cannot change the node through
   this pointer. */
int sm_rw_node_prop_applies(const RW_NODE *node, int prop_id);
/* 0, PR_E_PROP when the item would be too long, -1 when not stored. */
int sm_rw_widget_settings_write(EXT_BLOCK **chain, const RW_WIDGET_SETTINGS *settings);
int sm_rw_prop_poll_frequency();
int sm_rw_prop_merge_is_broken();
void sm_rw_props_reset();

#endif
