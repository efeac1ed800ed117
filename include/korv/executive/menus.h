/*
 * menus.h - the menu system as the other layers see it: the request record,
 * the records of loaded scripts, menus and items, the installed menus with
 * their instance trees, the dispatcher and its operation codes, the notices
 * sent to the window-system hook, and the entry points that key input, the
 * display, the screen model and the character menu display call.
 */
#ifndef KORV_EXECUTIVE_MENUS_H
#define KORV_EXECUTIVE_MENUS_H

#include "korv/wsrequests.h"
#include <cstddef>
#include <cstdint>

#include "korv/menus.h"

struct QFILE;
struct SCREEN_REC;
struct FIELD_REC;
struct EXT_BLOCK;
struct MENU_NODE;
struct MENU_ITEM;
struct MENU_INSTANCE;
struct MENU_SHOW_NODE;
struct MENU_INSTALLED;

/* One menu request; cleared, then position -1, before the caller fills it. */
struct MENU_REQUEST {
    int32_t location;   /* MNL_ value; on install a mask of them */
    const char *script; /* script name; null or empty: any script of the location */
    const char *menu;   /* menu name */
    const char *item;   /* item name, used when position is -1 */
    int32_t position;   /* 0-based item index; -1 addresses the item by name */
    int32_t property;   /* MN_ or MNI_ id */
    int32_t value;      /* integer to set or fetched; the item type on creation */
    char *text;         /* text to set; the new item's name; a text get's buffer */
    void *installed;    /* installed-menu reference of requests 43, 44, 46 and 61 */
};
void menu_request_clear(MENU_REQUEST *request);

/* Dispatcher operation codes. */
enum {
    MENU_OP_LOAD = 11,
    MENU_OP_UNLOAD = 12,
    MENU_OP_BAR_SELECT = 13,
    MENU_OP_SYSTEM_SWITCH = 14,
    MENU_OP_SYSTEM_SET = 15,
    MENU_OP_FLUSH = 16,
    MENU_OP_MENU_CREATE = 21,
    MENU_OP_MENU_CHANGE = 22,
    MENU_OP_MENU_GET = 23,
    MENU_OP_MENU_DELETE = 24,
    MENU_OP_ITEM_CREATE = 31,
    MENU_OP_ITEM_CHANGE = 32,
    MENU_OP_ITEM_GET = 33,
    MENU_OP_ITEM_DELETE = 34,
    MENU_OP_INSTALL = 41,
    MENU_OP_REMOVE = 42,
    MENU_OP_SCOPE_TOP = 43,
    MENU_OP_SCOPE_PUSH = 44,
    MENU_OP_SCOPE_POP = 45,
    MENU_OP_INSTALLED_FREE = 46,
    MENU_OP_SCREEN_POPUP_DROP = 47,
    MENU_OP_EXT_ENSURE = 51,
    MENU_OP_EXT_FREE = 52,
    MENU_OP_POPUP_CHOOSE = 61,
};
using menu_dispatch_fn = int (*)(int operation, int value, void *data);

/* Where an added or removed item goes: the menu, the toolbar; 4 the item is deleted. */
enum { MENU_PLACE_MENU = 1, MENU_PLACE_TOOLBAR = 2, MENU_PLACE_DELETED = 4, MENU_PLACE_NEW = 7 };
/* The pointer of most notices: (menu, item), (screen, root instance). */
struct MENU_PAIR {
    void *first;
    void *second;
};

/* Flags of a menu and, as defaults for new items, of its items. */
enum : uint32_t {
    MNF_SEP_STYLE = 0x1F,
    MNF_EXTERNAL = 0x40,
    MNF_TEAR = 0x80,
    MNF_ACTIVE = 0x100,
    MNF_INDICATOR = 0x200,
    MNF_HELP = 0x400,
    MNF_SHOW_ACCEL = 0x800,
    MNF_ACCEL_ACTIVE = 0x1000,
    MNF_RIGHT_2_LEFT = 0x2000,
    MNF_NOT_IN_MENU = 0x4000,
    MNF_ON_TOOLBAR = 0x8000,
    MNF_DISPLAY = 0xC000,
    /* a new menu: active, show accelerator, accelerator active */
    MNF_NEW_MENU = 0x1900,
    /* what an item takes from its menu's flags */
    MNF_ITEM_INHERITED = 0xFF1F,
};
/* State flags of menus and items. */
enum : uint32_t { MNS_CHANGED = 2, MNS_WINDOW_LIST = 4, MNS_VISITING = 8, MNS_HAS_CONTENT = 0x10 };

/* One item of a menu. */
struct MENU_ITEM {
    MENU_ITEM *next;
    int32_t type;           /* MI_ or MT_ constant */
    char *label;            /* MNI_LABEL */
    int32_t mnemonic;       /* index of the mnemonic in the label, -1 none */
    char *control;          /* control string run when chosen */
    int32_t accel;          /* accelerator key */
    char *submenu_name;     /* MNI_SUBMENU */
    MENU_NODE *submenu;     /* resolved in the same script, or null */
    char *stat_text;        /* status-line text */
    char *help_tag;         /* MNI_HELP_TAG */
    char *memo;             /* MNI_MEMO */
    char *tm_class;         /* transaction class */
    uint32_t flags;         /* MNF_ bits */
    uint32_t state;         /* MNS_VISITING, MNS_HAS_CONTENT */
    char *name;             /* MNI_NAME */
    void *spare;            /* always null */
    MENU_INSTANCE *children; /* child instances, one per tree that shows the submenu */
    int32_t order;          /* toolbar order, 100 by default */
    char *act_pixmap;
    char *inact_pixmap;
    char *arm_pixmap;
    char *hot_pixmap;
    char *button_label;
    char *tool_tip;
    char *ext_help_tag;
    char *toolbar_name;
};

/* One menu of a script. */
struct MENU_NODE {
    MENU_NODE *next;
    MENU_ITEM *items;
    int32_t item_count;
    char *title;          /* MN_TITLE */
    char *help_tag;       /* MNI_HELP_TAG of the menu */
    char *entry_fnc;      /* MN_ENTRY_FNC */
    char *exit_fnc;       /* MN_EXIT_FNC */
    uint32_t flags;       /* MNF_ bits */
    uint32_t state;       /* MNS_CHANGED, MNS_WINDOW_LIST, MNS_VISITING */
    char *name;           /* MN_NAME */
    void *spare;          /* always null */
    MENU_SHOW_NODE *shown; /* the nodes through which the menu is now shown */
    char *ext_help_tag;
};

/* One loaded script. */
struct MENU_SCRIPT {
    MENU_SCRIPT *next;
    MENU_NODE *menus;
    int32_t menu_count;
    char *name;
};

/* A menu installed at a scope. */
struct MENU_INSTALLED {
    MENU_INSTALLED *next;   /* the record it covers in the same slot */
    int32_t location;       /* where the menu was found */
    char *script_name;      /* as requested, own copy or null */
    char *menu_name;        /* as requested, own copy or null */
    uint32_t flags;         /* MENU_INST_ bits */
    MENU_SCRIPT *script;
    MENU_NODE *menu;
    MENU_INSTANCE *root;
};
enum : uint32_t { MENU_INST_COPY_FAILED = 1, MENU_INST_CHANGED = 2 };

struct MENU_TOOLBAR_ENTRY {
    MENU_ITEM *item;
    MENU_TOOLBAR_ENTRY *next;
    MENU_SHOW_NODE *node; /* the node through which the item is reached */
};

/* One place where a menu is shown: the root of an installation, or a
   submenu reached through an item. */
struct MENU_INSTANCE {
    MENU_ITEM *parent_item;      /* null for a root */
    MENU_SHOW_NODE *node;        /* null when the submenu is missing */
    int32_t serial;
    int32_t scope;
    int32_t zero;
    MENU_INSTANCE *next_child;   /* next child instance of the same item */
    MENU_SHOW_NODE *parent_node;
    MENU_TOOLBAR_ENTRY *toolbar; /* roots only */
    MENU_INSTALLED *record;      /* roots only: the installation, told when its menu goes */
};

/* The link between an instance and the menu it shows. */
struct MENU_SHOW_NODE {
    MENU_NODE *menu;
    MENU_INSTANCE *instance;
    int32_t serial;
    int32_t scope;
    int32_t zero;
    MENU_SHOW_NODE *next; /* next node of the same menu */
};

/* Payload of a menu extension block (tag 9, and tag 18 for a screen's popup). */
struct MENU_EXT {
    MENU_INSTALLED *installed;
    MENU_SCRIPT *scripts;
};

/* The dispatcher installed by sm_mncrinit6. */
int menu_dispatch(int operation, int value, void *data);

/* Menu script files. */
int menu_script_read(QFILE *stream, MENU_SCRIPT *script);
int menu_script_load_file(MENU_SCRIPT *script);
int menu_script_write(QFILE *stream, const MENU_SCRIPT *script);
/* The message of a reader result into buffer (cut to size), with " (name)". */
int menu_script_error_text(char *buffer, size_t size, int result, const char *name);
void menu_script_free(MENU_SCRIPT *script);

/* Entry points of the other layers. A request to the installed
   dispatcher (-3 without one): menu_send keeps the answer as the last
   error, as the exported functions do; menu_request, like the internal
   entry points, leaves it. */
int menu_send(int operation, int value, void *data);
int menu_request(int operation, int value, void *data);
/* Keys and windows reach the menus once the dispatcher is installed,
   unless they are suspended: while a command's message waits for its
   key, no menu may take that key. menus_suspend answers the state it
   replaced. */
bool menus_reachable();
bool menus_suspend(bool on);
/* A screen's chain given its menu block: 0, -3 without a dispatcher. */
int menu_ext_ensure_chain(EXT_BLOCK **chain);
/* The popup installed for a widget removed. */
void menu_widget_popup_remove(void *widget);
/* What the window stack and the screen model call, in their cells' forms:
   a request with a screen's extension chain (51 gives the chain its menu
   block), the screen menu shown again after a window change, a field's
   popup removed, the system menu's viewport-resize item switched, and a
   menu block handed back before its object is freed. */
int menu_screen_request(int operation, EXT_BLOCK **chain);
int menu_bar_activate_screen(SCREEN_REC *screen);
void menu_field_popup_remove(FIELD_REC *element);
void menu_viewport_resize_item(int active);
void menu_ext_release(void *object, EXT_BLOCK *block);
/* The executive's start: the option menus loaded, the system menu
   installed; a system-menu item enabled or disabled (its previous state,
   -1 when unknown). */
void menu_system_start();
/* The menu functions made QPL builtins (prototyped list 20). */
void menu_builtins_install();
int menu_system_item(const char *item, int enable);
int menu_system_key(int key);
int menu_toggle_set(int value);
void menu_flush();
MENU_INSTALLED *menu_scope_top_get(int scope);
int menu_scope_push(int scope, MENU_INSTALLED *record);
int menu_scope_pop(int scope);
int menu_installed_free(MENU_INSTALLED *record);
int menu_screen_popup_drop(SCREEN_REC *screen);
int menu_ext_ensure(void *object);
void sm_mn_free_request(EXT_BLOCK *block);
int sm_mn_bar_activate();
MENU_INSTALLED *menu_popup_choose();
int menu_key_translate(int key);

/* What the character menu display and the graphical layer read. */
int menu_shown_scope();
MENU_INSTALLED *menu_shown_record();
/* The system-menu switch is on: the bar is the system menu, not the
   application's. */
int menu_application_bar_unused();
int menu_key_lookup(int character);
MENU_ITEM *menu_accel_find(int key);
MENU_NODE *menu_item_submenu(MENU_ITEM *item, MENU_INSTALLED *record);
MENU_NODE *menu_search_by_scope(int scope, const char *name);

/* The popup request recorded by sm_popup_at_cur or a button-2 click. */
struct MENU_POPUP_AT {
    SCREEN_REC *screen;
    int32_t line;
    int32_t column;
    FIELD_REC *field;
};
const MENU_POPUP_AT &menu_popup_at();
void menu_popup_record(SCREEN_REC *screen, int line, int column, FIELD_REC *field);

struct MenuCells {
    /* The field-event hook told that the system menu was switched. */
    void (*field_event)(int request) = nullptr;
};
MenuCells &menu_cells();

/* Test support: every menu record freed and the state back to its start. */
void menu_state_reset();

#endif
