/*
 * optmenu.h - the item lists of option menus and combo boxes: built from
 * their drop-down source, found by value, stepped through with keys and
 * chosen from in a list popup under the field.
 */
#ifndef KORV_EXECUTIVE_OPTMENU_H
#define KORV_EXECUTIVE_OPTMENU_H

#include <cstdint>

struct WIDGET_REC;
struct FIELD_REC;
struct SCREEN_REC;

/* One item; its text is an own copy. */
struct OPTMENU_ITEM {
    OPTMENU_ITEM *next;
    char *text;
};

/* The widget's list, in its extension block of tag 262. */
struct OPTMENU_LIST {
    int32_t kind;         /* drop-down source kind; 3: the widget's own occurrences */
    int32_t rows;         /* visible rows, 0: as many as there are items */
    int32_t count;        /* items */
    OPTMENU_ITEM *items;  /* in order */
    int32_t stale;        /* the next use builds the list again */
};
enum { EXT_OPTMENU_LIST = 262 };
enum { OPT_SOURCE_SCREEN_AT_OPEN = 0, OPT_SOURCE_SCREEN = 1, OPT_SOURCE_ITEMS = 2, OPT_SOURCE_OCCURRENCES = 3 };

extern "C" int sm_optmnu_id(void);
OPTMENU_LIST *optmenu_build_list(WIDGET_REC *widget, int at_open);
void optmenu_lists_build_at_open(SCREEN_REC *screen);
void optmenu_list_reset(WIDGET_REC *widget, int free_it);
void optmenu_lists_free(SCREEN_REC *screen);
int optmenu_value_index(FIELD_REC *field);
int optmenu_is_plain(WIDGET_REC *widget);
/* The text of item n (from 1) of a built list, or null. */
const char *optmenu_item_text(const OPTMENU_LIST *list, int n);

/* The object id of a widget, from the property layer above (filled at
   start-up); empty: sm_optmnu_id answers 0. */
struct OptmenuCells {
    int (*object_id)(WIDGET_REC *widget) = nullptr;
};
OptmenuCells &optmenu_cells();

/* The forms the property layer's cells take. */
int optmenu_list_count(WIDGET_REC *widget);
const char *optmenu_item_of(WIDGET_REC *widget, int n);
int optmenu_widget_value_index(WIDGET_REC *widget);
void optmenu_list_stale(WIDGET_REC *widget);

#endif
