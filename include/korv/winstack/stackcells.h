/*
 * stackcells.h - the cells through which the window stack's work reaches
 * the layers above it: the executive's field and zoom work, the menus, the
 * script layer, the properties, the message box and an application
 * manager. Each cell is filled by its owner (src/main/cells.def); an empty
 * cell is that service absent.
 */
#ifndef KORV_WINSTACK_STACKCELLS_H
#define KORV_WINSTACK_STACKCELLS_H

#include <cstdint>

#include "korv/model/screen.h"

struct StackCells {
    /* Character-mode menus: the menu-bar window shown below the base
       screen, or null. */
    SCREEN_REC *(*menu_bar_window)() = nullptr;
    /* The screen image of a character-mode menu by name, or null. */
    const char *(*menu_image)(const char *name) = nullptr;

    /* Executive: field exit processing of the current field (-1 refuses);
       the field re-entry chain of the current field after an uncover;
       zooms closed and resumed; a screen leaving the stack after its exit
       processing (modal: a modal state holds the keyboard); the cursor
       home; the application-name field ("qor_name") filled. */
    int (*field_exit)(int flags) = nullptr;
    void (*field_reenter)(int flags) = nullptr;
    void (*zoom_close)() = nullptr;
    void (*zoom_resume)() = nullptr;
    void (*screen_leaving)(SCREEN_REC *screen, int modal) = nullptr;
    int (*home)() = nullptr;
    void (*app_name_field)() = nullptr;
    /* A screen's records are about to be freed (WS_FREE_ flags): its
       menus and option-menu lists go with it. */
    void (*screen_freeing)(SCREEN_REC *screen, int flags) = nullptr;
    /* The option menus' lists that come from other screens, built when a
       screen has been read and opened. */
    void (*option_menus_build)(SCREEN_REC *screen) = nullptr;
    /* A widget at the end of a read starts its clock timer and a scale's
       value is synchronised. */
    void (*widget_init)(WIDGET_REC *widget) = nullptr;

    /* Java bridge: a screen's entry (0) and exit (1) told to its handlers. */
    void (*java_event)(int operation, SCREEN_REC *screen, int flags) = nullptr;

    /* Script layer: the screen's text compiled and run as its module (0
       ran); its module unloaded. */
    int (*qpl_run)(SCREEN_REC *screen, const char *text) = nullptr;
    void (*qpl_unload)(SCREEN_REC *screen) = nullptr;

    /* The application-manager hook (operation, name or screen, out words);
       the name of an open library by its number, or null. */
    int (*appmgr)(int operation, void *data, int *out1, int *out2) = nullptr;
    const char *(*library_name)(int number) = nullptr;

    /* Menus: the dispatcher asked (operation, the screen's extension
       chain); a script loaded into a scope; a menu bar installed; the bar
       of a screen activated again; the viewport-resize item of the system
       menu made active or inactive. */
    int (*menu_dispatch)(int operation, EXT_BLOCK **chain) = nullptr;
    int (*mnscript_load)(int scope, const char *script) = nullptr;
    int (*menu_install)(int scope, int location, const char *script, const char *bar) = nullptr;
    int (*menu_bar_activate)(SCREEN_REC *screen) = nullptr;
    void (*vp_resize_menu)(int active) = nullptr;

    /* Properties, as a screen is read: a chart's data (the tail of its box
       record) read into its settings (-1 out of memory); the grid and
       chart data of an area box (record 25: the member field indexes and
       the bytes after them); the font settings of a file before version
       1792 converted; the object id of a local data block's screen
       (negative when none can be given; empty: the screen keeps the
       number it got when read). */
    int (*chart_data_read)(BOX_REC *box, const unsigned char *data, int length) = nullptr;
    int (*box_area_read)(BOX_REC *box, const uint16_t *members, int count, const unsigned char *rest,
                         int rest_length) = nullptr;
    void (*fonts_convert)(SCREEN_REC *screen, int version) = nullptr;
    int (*screen_objid)(SCREEN_REC *screen) = nullptr;

    /* Platform: the property names of a control widget (type 20) just read
       registered. */
    void (*activex_props_register)(WIDGET_REC *widget) = nullptr;
    /* Dialogs: a message box; answers the button chosen (1 OK). */
    int (*message_box)(const char *text, const char *title, int options) = nullptr;
};

StackCells &stack_cells();

#endif
