/*
 * viewinstall.cpp - the viewer's menus and functions made known at
 * start-up and dropped at close-down, and a report written to the viewer
 * shown once it is written.
 */
#include "korv/display/winops.h"
#include "korv/foundation/installed.h"
#include "korv/install.h"
#include "korv/menus.h"
#include "metafile.h"
#include "rwcharprev.h"
#include "rwdef.h"
#include "rwgui.h"
#include "rwmsg.h"
#include "rwprint.h"
#include "rwviewer.h"

namespace {

const char MENU_SCRIPT[] = "rptvuemn";
const char MENU_VIEW[] = "meta_view";
enum { MENU_LOCATION = 1, LIST_SCREEN_FUNCS = 16, GUI_PLATFORM = 3, GUI_PLATFORM_EDITOR = 5 };
enum { VIEWER_OPEN_FLAGS = RW_OPEN_VISIBLE | RW_OPEN_NO_EVENTS };

template <size_t N> void screen_functions_install(FNC_ENTRY (&rows)[N])
{
    int count = static_cast<int>(N);
    sm_install(LIST_SCREEN_FUNCS, rows, &count);
}

} // namespace

void sm_rw_viewer_menus_install()
{
    sm_mnscript_load(MENU_LOCATION, MENU_SCRIPT);
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    int platform = sm_rw_platform_type();
    if (sm_rw_gui_installed() && (platform == GUI_PLATFORM || platform == GUI_PLATFORM_EDITOR))
        p.gui = 1;
    RW_VIEWER &v = sm_rw_viewer();
    if (ws_hook_on()) {
        v.zoom = RW_ZOOM_FULL;
        sm_rw_preview_call(RW_PREVIEW_FIT, nullptr, nullptr);
    } else {
        sm_rw_gui_cells().preview = sm_rw_char_preview;
        sm_n_mnitem_delete(MENU_LOCATION, MENU_SCRIPT, MENU_VIEW, "view_zoomfull");
        sm_n_mnitem_delete(MENU_LOCATION, MENU_SCRIPT, MENU_VIEW, "view_actsize");
    }
    for (const char *item : {"view_sep", "view_tb_config"})
        sm_n_mnitem_change(MENU_LOCATION, MENU_SCRIPT, MENU_VIEW, item, MNI_DISPLAY_ON, DISPLAY_MENU, nullptr);
    static const BuiltinRow rows[] = {
        {"toolbar_config()", builtin_fn(toolbar_config), CALL_PROTO | CALL_NONE},
        {"sm_rw_view_menu(s)", builtin_fn(sm_rw_view_menu), CALL_PROTO},
        {"sm_rw_view_update()", builtin_fn(sm_rw_view_update), CALL_PROTO},
        {"sm_rw_view_resize_func(i,i,i,i)", builtin_fn(sm_rw_view_resize_func), CALL_PROTO},
    };
    builtins_install(rows);
    static FNC_ENTRY screen_rows[] = {
        {const_cast<char *>("sm_rw_view_screen_func"), builtin_fn(sm_rw_view_screen_func), 0, 0, 0, 0},
    };
    screen_functions_install(screen_rows);
}

void sm_rw_print_functions_install()
{
    static const BuiltinRow rows[] = {
        {"sm_rw_view_printer_dialog(s)", builtin_fn(sm_rw_view_printer_dialog), CALL_PROTO},
        {"sm_rw_view_print()", builtin_fn(sm_rw_view_print), CALL_PROTO},
        {"sm_rw_view_printer_getoutput()", builtin_fn(sm_rw_view_printer_getoutput), CALL_PROTO},
        {"sm_rw_view_printer_ok()", builtin_fn(sm_rw_view_printer_ok), CALL_PROTO},
        {"sm_rw_view_printer_setup_ok()", builtin_fn(sm_rw_view_printer_setup_ok), CALL_PROTO},
        {"sm_rw_view_page_setup()", builtin_fn(sm_rw_view_page_setup), CALL_PROTO},
        {"sm_rw_view_page_setup_ok()", builtin_fn(sm_rw_view_page_setup_ok), CALL_PROTO},
    };
    builtins_install(rows);
    static FNC_ENTRY screen_rows[] = {
        {const_cast<char *>("sm_rw_view_printer_entry"), builtin_fn(sm_rw_view_printer_entry), 0, 0, 0, 0},
        {const_cast<char *>("sm_rw_view_printer_setup_entry"), builtin_fn(sm_rw_view_printer_setup_entry), 0, 0, 0,
         0},
        {const_cast<char *>("sm_rw_view_page_setup_entry"), builtin_fn(sm_rw_view_page_setup_entry), 0, 0, 0, 0},
    };
    screen_functions_install(screen_rows);
}

void sm_rw_viewer_menus_unload() { sm_mnscript_unload(MENU_LOCATION, MENU_SCRIPT); }

int sm_rw_view_progress(int event)
{
    RW_VIEWER &v = sm_rw_viewer();
    if (!v.file)
        return 1;
    v.cancel = 0;
    if (event == RW_PROGRESS_PAGE || event == RW_PROGRESS_DOCUMENT) {
        sm_rw_metafile_reopen(v.file);
        v.last = sm_rw_metafile_info(v.file, 0);
        if (v.current == 0 && v.last > 0)
            v.current = 1;
        v.shown = -1;
        v.status = event == RW_PROGRESS_PAGE ? "(Running...)" : "";
    }
    /* The viewer opens once the run is over, unless it reported a
       message: the run's own screens are still open now. */
    if (event == RW_PROGRESS_DOCUMENT)
        v.pending = sm_rw_status() == 0;
    return v.cancel;
}

void sm_rw_view_pending_show()
{
    RW_VIEWER &v = sm_rw_viewer();
    if (!v.pending)
        return;
    v.pending = false;
    if (v.file)
        sm_rw_screen_open("rptvue", VIEWER_OPEN_FLAGS);
}
