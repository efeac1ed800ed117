/*
 * tmlists.h - the ordered lists the transaction manager walks a screen's
 * table-view structure by: the save order, the server views below a table
 * view and the table views of one server view.
 */
#ifndef KORV_TMLISTS_H
#define KORV_TMLISTS_H

#include <string>
#include <vector>

#include "korv/model/screen.h"

struct TM_TV_LIST_NODE {
    WIDGET_REC *link; /* the link the table view was reached through; null for the start */
    std::string name; /* table-view name, at most 31 characters */
    int level;
};

/* An order list with its cursor. */
struct TM_TV_LIST {
    std::vector<TM_TV_LIST_NODE> nodes;
    size_t cursor = 0;
    int last = -1; /* index of the node last returned, -1 none */
};

enum { TM_ORDER_DELETE = 1, TM_ORDER_INSERT = 2, TM_ORDER_UPDATE = 3 };

/* Each answers 0 or a message number (DM_MAX_DEPTH, DM_BAD_ARGS, SM_MALLOC,
   also shown as a quiet message); on failure the list is left empty. The
   table views are looked up on the current screen. */
int tm_save_order_list(TM_TV_LIST *list, const char *start, WIDGET_REC *link, int kind);
int tm_sv_list(TM_TV_LIST *list, const char *start, WIDGET_REC *link);
int tm_tv_list(TM_TV_LIST *list, const char *start, WIDGET_REC *link);
/* The node at the cursor (null name at the end); the cursor moves on. */
const char *tm_list_next(TM_TV_LIST *list, WIDGET_REC **link);
int tm_list_level(const TM_TV_LIST *list);

/* The link's child when its parent is exactly `name`, else null. */
const char *tm_link_child_of(const char *name, WIDGET_REC *link);
/* Element `part` (1 parent side, 2 child side, 3 operator) of a relation
   text, or of item `item` of the link's relations when text is null: 0
   with the element in *out, or PR_E_PROP_ITEM. */
int tm_relation_part(const char *text, WIDGET_REC *link, int item, int part, std::string *out);

#endif
