/*
 * exec.h - the executive as the other layers see it: the cells through
 * which it reaches the higher layers (dialogs, the shell, QPL, Java, the
 * properties, the platform; filled at start-up from cells.def),
 * the service routine, and the key-to-control-string tables.
 */
#ifndef KORV_EXECUTIVE_EXEC_H
#define KORV_EXECUTIVE_EXEC_H

#include <cstdint>

struct SCREEN_REC;
struct WIDGET_REC;
struct HELP_BOOK;

#include "korv/model/modelstate.h" /* the operations of exec_service */


/* One row of a key-to-control-string table; key 0 ends a table. The string
   and the label share one block: string, NUL, label, NUL. */
struct CTRL_ENTRY {
    int32_t key;
    char *label;
    char *string;
};
/* The application-wide table in force (the default, an owned one, or null
   when empty). */
const CTRL_ENTRY *app_ctrl_table();

struct ExecCells {
    /* Dialogs and services: message box, the shell (command, display active), QPL public modules, the Java event
       hook. */
    int (*message_box)(const char *text, const char *title, int options) = nullptr;
    int (*shell)(const char *command, int display_active) = nullptr;
    int (*qpl_public)(const char *module) = nullptr;
    void (*java_event)(int request, SCREEN_REC *screen, int key) = nullptr;
    /* Calls a control function by name with the whole text (the installed
       function bridge). Empty: installed list 20 is searched by name. */
    int (*ctrl_call)(const char *text) = nullptr;
    /* The grids' own mouse handling in character mode (their bars, borders
       and headings), for a click or the second press of a double click:
       0 when a grid took the event. Empty: none took it. */
    int (*grid_mouse_press)(int double_click) = nullptr;
    /* The object id of a widget (the property layer's); empty: 0. */
    int (*widget_objid)(WIDGET_REC *widget) = nullptr;
    /* The application's menu_close_on_select: the menu bar stays up when
       a character key or a double click comes. Empty: it goes. */
    int (*menu_close_on_select)() = nullptr;
    /* The platform's highlighted menu item: non-zero while one is, with
       its help text and help screen name (either may be null); forget it.
       Empty: help is always for the field or screen. */
    int (*highlighted_item)(const char **help_text, const char **help_screen) = nullptr;
    void (*highlighted_forget)() = nullptr;
    /* The book browser shows a topic of the online help: 0 when shown.
       Empty: no browser. */
    int (*book_show)(const struct HELP_BOOK *book) = nullptr;
};

ExecCells &exec_cells();

/* Validation's Java hook: request (field entry 2, exit 3, validation 4,
   group entry 5, exit 6, validation 7, grid 8-12, activation 13, double
   click 14, tab card entry 15, expose 16, exit 17, hide 18), the field
   element, group, grid or card widget, two values (field number and
   occurrence, key or card reason), the context; the handler's answer.
   Empty: no Java handlers. */
using validation_java_fn = int (*)(int request, void *object, int value1, int value2, int context);
validation_java_fn &validation_java_event();

int exec_service(int operation, void *data);
int exec_start(const char *name, int flags);
int exec_main_loop();

/* Pending key, break state and return level of the loop. */
int exec_pending_key();
int exec_break_state();

int ctrl_string_run(const char *string);
/* A control function called with its whole text "name(arguments)"; its
   answer, -1 when there is no such function. */
int ctrl_func_call(const char *text);
const char *ctrl_string_for_key(int key);
int screen_ctrl_string_put(SCREEN_REC *screen, int key, const char *string);
const char *screen_ctrl_table_find(SCREEN_REC *screen, int key);
void ctrl_table_free(CTRL_ENTRY *table);
void exec_ctrl_reset(const char *list);

/* Installs the control-function list and the service routine, and sets up
   the application-wide bindings from the packed SMINICTRL value (each entry
   a string, NUL, the key high byte first; two NULs end it), or null. */
void exec_install(const char *packed_bindings);
/* Test support: every executive record back to its start. */
void exec_reset();

#endif
