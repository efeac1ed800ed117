/*
 * viewinstall.cpp - the viewer's menus and functions made known at
 * start-up and dropped at close-down, and a report written to the viewer
 * followed while it is written.
 */
#include "korv/display.h"
#include "korv/display/status.h"
#include "korv/display/winops.h"
#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation.h"
#include "korv/foundation/installed.h"
#include "korv/install.h"
#include "korv/menus.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/props.h"
#include "metafile.h"
#include "rwcharprev.h"
#include "rwdef.h"
#include "rwexec.h"
#include "rwgui.h"
#include "rwmsg.h"
#include "rwprint.h"
#include "rwviewer.h"

namespace {

const char MENU_SCRIPT[] = "rptvuemn";
const char MENU_VIEW[] = "meta_view";
enum { MENU_LOCATION = 1, LIST_SCREEN_FUNCS = 16, GUI_PLATFORM = 3, GUI_PLATFORM_EDITOR = 5 };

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

/* Following a report while it is written: the viewer is opened on the
   first item and kept aside, off the window stack, put on top to show
   what is written so far and to let the user work in it, then taken
   aside again so that the run's own screens stay where they are. */
namespace {

enum { FOLLOW_KEY_WAIT = 5, BUSY_ON = 1 };

bool follow_show()
{
    RW_VIEWER &v = sm_rw_viewer();
    if (!v.aside) {
        char title[512] = "";
        if (v.file && model().current_screen)
            screen_title_build(model().current_screen, title);
        if (sm_rw_viewer_screen_open() != 0)
            return false;
        if (*title) /* else the viewer's own title, not its internal name */
            sm_prop_set_str(PR_CURSCREEN, sm_prop_name_to_id("title"), title);
        sm_rw_viewport_restore();
        sm_flush();
        v.aside = sm_rw_screen_pop();
        if (!v.aside)
            return false;
    }
    sm_rw_screen_push(v.aside);
    return true;
}

/* Only the viewer itself is taken off the top. */
void follow_aside()
{
    RW_VIEWER &v = sm_rw_viewer();
    if (v.aside && model().current_screen == v.aside)
        sm_rw_screen_pop();
}

/* The user closed the viewer: the run ends without a message. */
int follow_cancelled()
{
    sm_rw_report(RW_CODE(RW_ST_END_RUN, RW_CTX_DETAIL, 0));
    return sm_rw_viewer().cancel;
}

} // namespace

int sm_rw_view_progress(int event)
{
    RW_VIEWER &v = sm_rw_viewer();
    if (!v.file)
        return 1;
    v.cancel = 0;
    if (event == RW_PROGRESS_ITEM) {
        if (v.first < v.last) {
            if (!follow_show())
                return 0;
            sm_rw_check_cancel(FOLLOW_KEY_WAIT);
            if (v.cancel)
                return follow_cancelled();
            follow_aside();
        } else if (!v.aside) {
            v.status = "(Running...)";
            if (follow_show())
                follow_aside();
        }
        return v.cancel;
    }
    int cursor = sm_delay_cursor(BUSY_ON);
    sm_rw_metafile_reopen(v.file);
    v.last = sm_rw_metafile_info(v.file, 0);
    if (v.current == 0 && v.last > 0)
        v.current = 1;
    v.shown = -1;
    v.status = event == RW_PROGRESS_PAGE ? "(Running...)" : "";
    bool shown = follow_show();
    sm_delay_cursor(cursor);
    if (!shown)
        return 0;
    sm_ungetkey(APP(3));
    sm_rw_check_cancel(FOLLOW_KEY_WAIT);
    if (v.cancel)
        return follow_cancelled();
    if (event == RW_PROGRESS_DOCUMENT && sm_rw_status() != 0) {
        /* a run that reported something shows its messages, not the viewer */
        static char exit_command[] = "file_exit";
        sm_rw_view_menu(exit_command);
        return 0;
    }
    /* the run closes its own screens when it is over: the viewer comes
       back on top after that */
    follow_aside();
    v.pending = event == RW_PROGRESS_DOCUMENT;
    return 0;
}

void sm_rw_view_pending_show()
{
    RW_VIEWER &v = sm_rw_viewer();
    if (!v.pending)
        return;
    v.pending = false;
    if (v.aside) {
        sm_rw_screen_push(v.aside);
        sm_ungetkey(APP(3));
    } else if (v.file) {
        sm_rw_viewer_screen_open();
    }
}
