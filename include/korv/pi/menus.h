/*
 * menus.h - what a platform layer sees of the core's menus: the record of
 * platform operations 2049-2063 and 2051/2062, item properties by id, and
 * the calls through which it fills native menus and toolbars and hands the
 * user's menu events back. The core's menu records stay opaque here.
 */
#ifndef KORV_PI_MENUS_PUBLIC_H
#define KORV_PI_MENUS_PUBLIC_H

#include <cstdint>

struct PI_SCREEN;
struct PI_MENU_DEF;
struct PI_MENU_ITEM_REC;

/* An item's platform command id is this plus its pool index. */
enum { PI_COMMAND_BASE = 1000 };
/* sm_pi_menu_item_prop: the pool index instead of a property. */
enum { PI_ITEM_POOL_INDEX = -11 };

/* The data of platform operations 2049-2063. */
struct PI_MENU_OP {
    PI_MENU_ITEM_REC *item;
    PI_MENU_DEF *def;
    int32_t position;
    int32_t before;          /* entries before it that are no separators (toolbar) */
    int32_t last_separator;  /* position of the last separator before it; -2 none */
    int32_t separators;      /* separators just before it */
    int32_t property;
    PI_SCREEN *owner;
    void *handle;            /* the native menu or toolbar concerned */
};

/* The data of 2051 and 2062. */
struct PI_MENU_SHOW {
    PI_SCREEN *screen;
    void *handle;
};

/* A property's value: a text, or a number when text is null. */
struct PI_PROP_VALUE {
    const char *text;
    int value;
};

int sm_pi_menubar_build(PI_MENU_DEF *def, void *native);
int sm_pi_menubar_rebuild(void *native);
int sm_pi_menu_fill(PI_MENU_DEF *def, void *toolbar);
/* code PI_ITEM_POOL_INDEX writes an int; the others a PI_PROP_VALUE. */
int sm_pi_menu_item_prop(PI_MENU_ITEM_REC *item, int code, void *out);
PI_MENU_ITEM_REC *sm_pi_menu_pool_entry(int index);
int sm_pi_menu_item_exec(PI_MENU_ITEM_REC *item);
int sm_pi_menu_status_text(int mode, void *object);
void sm_pi_menu_status_clear();
int sm_pi_menu_text111(int mode, void *object);
int sm_pi_menu_text112(int mode, void *object);
int sm_pi_menu_item_choose(int mode, void *object);

#endif
