/*
 * browse.cpp - the Report menu of the system menu bar and the run dialog
 * behind it: a report file, one of its reports, arguments and a
 * destination, made into a run text and run.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "korv/display/status.h"
#include "korv/display.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/filebox.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation.h"
#include "korv/foundation/installed.h"
#include "korv/install.h"
#include "korv/library.h"
#include "korv/menus.h"
#include "korv/model.h"
#include "korv/model/dataref.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/props.h"
#include "korv/report/report.h"
#include "rundialog.h"
#include "rwdef.h"
#include "rwexec.h"
#include "rwgui.h"
#include "rwnode.h"
#include "rwviewer.h"

namespace {

// Runs reports from a menu and from a run dialog. The choices live in the state returned by
// sm_rw_run_dialog(): the dialog's entry function copies them into the fields, and running copies
// the fields back, closes the dialog and turns the state into a run text. Choosing a file or
// entering the dialog refills the list of reports from that file. sm_rw_editor_menus_install adds
// the menu and registers the functions by name, so that menus and screens can call them.
const char EDITOR_MENUS[] = "rwedmenu";
const char SYSTEM_MENUS[] = "smsysmen";
const char MAIN_MENU[] = "sm_main_menu";
const char VIEWER_SCREEN[] = "rptvue";
enum { MENU_LOCATION = 1, LIST_SCREEN_FUNCS = 16, EDITOR_PLATFORM = 5, MSG_ATTRIBUTE = 7 };
enum { OPEN_RUN = 256, OPEN_FAILED = -1 };

std::string field(const char *name)
{
    const char *t = sm_n_fptr(name);
    return t ? t : "";
}

int object_id(const std::string &spec) { return sm_prop_id(spec.c_str()); }

/* A widget of the current screen: found by its name directly, as the
   calculator's "@widget('name')" form does not reach the properties. */
int widget_id(const char *name) { return sm_prop_id_widget(PR_CURSCREEN, name); }

void prop_int(const char *widget, const char *property, int value)
{
    sm_prop_set_int(widget_id(widget), sm_prop_name_to_id(property), value);
}

// Counts the open windows from the bottom of the stack upwards; sm_rw_key_loop compares this
// number with the one it started from.
int window_count()
{
    int n = 0;
    for (SCREEN_REC *s = window_state().stack_base; s; s = s->above)
        ++n;
    return n;
}

bool screen_open(const std::string &name)
{
    SCREEN_REC *found = nullptr;
    return window_find_by_name(name.c_str(), 1, &found) > 0 && found;
}

// Reads from the current screen, so it must run while the dialog is still open. A blank or
// non-numeric sendgrp gives group 0.
void dialog_take()
{
    RW_RUN_DIALOG &d = sm_rw_run_dialog();
    d.no_warnings = sm_prop_get_int(widget_id("nowarnings"), sm_prop_name_to_id("selected")) ? 1 : 0;
    d.group = std::atoi(field("sendgrp").c_str());
    d.file = field("smrwfile");
    d.report = field("smrwrpt");
}

struct ReportNames {
    std::vector<std::string> names;
};

// Node visitor that keeps the names of report nodes and passes over unnamed ones. Names are stored
// as copies, so they outlast the definition they came from.
int report_node(int, RW_NODE *node, void *data)
{
    if (node->type == RW_NODE_REPORT && node->name && *node->name)
        static_cast<ReportNames *>(data)->names.push_back(node->name);
    return 0;
}

} // namespace

int sm_rw_key_loop()
{
    // The window count and screen name at entry are the baseline for ending the loop. It ends when
    // fewer windows are open than at entry, when CLAPP is read, or when the named screen is no
    // longer open.
    int count = window_count();
    // Copied rather than pointed to, since the screen may be closed while the loop runs.
    std::string name = model().current_screen && model().current_screen->name ? model().current_screen->name : "";
    int key = 0;
    while (window_count() >= count && key != CLAPP) {
        key = sm_input(IN_AUTO);
        const char *control = sm_getjctrl(key, 0);
        if (!control)
            control = sm_getjctrl(key, 1);
        if (control)
            ctrl_string_run(control);
        // Must come before the close below: the control string may have closed the screen already,
        // and sm_close_screen would then hit whatever lies beneath it.
        if (!screen_open(name))
            break;
        // With 2 windows at entry and a third opened on top, the first EXIT closes the third and
        // leaves 2, so the loop goes on; the next leaves 1, which is below 2, and ends it.
        if ((key == EXIT || key == CLWIN) && window_count() >= count)
            sm_close_screen();
    }
    return key;
}

extern "C" int sm_rw_browse_menu(char *screen)
{
    std::string s = screen ? screen : "";
    // The name "viewer" starts the viewer without a file; another name is opened as a screen. The
    // key loop runs only after a successful open, so this call returns once that screen is
    // finished with.
    int rc = s == "viewer" ? sm_rw_view_file("", RW_VIEW_OPEN) : sm_r_at_cur(s.c_str());
    if (rc != OPEN_FAILED)
        sm_rw_key_loop();
    return rc;
}

extern "C" int sm_rw_browse_filebox(char *filter, char *title)
{
    char name[256] = "";
    int chosen = sm_filebox(name, sizeof name, ".", filter, title, FB_OPEN);
    // A negative answer, a clear lowest bit or an empty name leaves the file field and the report
    // list as they were.
    if (chosen < 0 || !(chosen & 1) || !*name)
        return 0;
    std::string path = name;
    // A bare name is completed with the current directory: "sales" chosen in /data becomes
    // "/data/sales". A name with either kind of slash is kept, as is a bare one when the directory
    // can't be read.
    if (path.find_first_of("/\\") == std::string::npos) {
        char directory[256] = "";
        if (sm_getcwd(directory, sizeof directory))
            path = std::string(directory) + "/" + path;
    }
    // The field must be set first, because sm_rw_browse_dropdown reads the file name from it.
    sm_n_putfield("smrwfile", path.c_str());
    sm_rw_browse_dropdown();
    return 0;
}

extern "C" int sm_rw_browse_run(void)
{
    // The order matters: the fields are gone once the dialog closes, and the run works from the
    // saved state alone.
    dialog_take();
    sm_close_screen();
    sm_rw_browse_start(0);
    return 0;
}

extern "C" int sm_rw_browse_start(int edited)
{
    RW_RUN_DIALOG &d = sm_rw_run_dialog();
    // For a report being edited, the current screen is itself the report: it is hidden and its
    // name becomes the file to run, ahead of building the run text.
    if (edited) {
        sm_putjctrl(AUTO, "", 0);
        sm_prop_set_int(PR_CURSCREEN, sm_prop_name_to_id("hidden"), 1);
        if (model().current_screen && model().current_screen->name)
            d.file = model().current_screen->name;
    }
    std::string text = sm_rw_run_text_build(d);
    int rc = 0;
    // With a break state above 0 nothing is run and the answer stays 0, the same as the initial
    // value of rc.
    if (exec_break_state() <= 0) {
        sm_d_msg_line("Generating report, please wait...", MSG_ATTRIBUTE);
        sm_flush();
        rc = edited ? sm_rw_run_text_dialog(text.c_str()) : sm_rw_runreport(text.c_str());
        if (edited) {
            // When the run leaves the viewer as the current screen, keys are handled here until it
            // is finished with.
            if (exec_break_state() <= 0 && model().current_screen && model().current_screen->name &&
                std::strcmp(model().current_screen->name, VIEWER_SCREEN) == 0)
                sm_rw_key_loop();
            // Put back into the input, so the next reader of keys gets CLAPP, which is also the
            // key that ends sm_rw_key_loop.
            sm_ungetkey(CLAPP);
        }
    }
    // Clears the waiting message, and is reached whether or not a report was run.
    sm_d_msg_line("", MSG_ATTRIBUTE);
    return rc;
}

extern "C" int sm_rw_browse_dropdown(void)
{
    std::string list = "smrwrpt@brwbin";
    std::string file = field("smrwfile");
    int id = object_id(list);
    int source = sm_prop_name_to_id("drop_down_source"), data = sm_prop_name_to_id("drop_down_data");
    sm_prop_set_int(id, source, 1);
    sm_prop_set_int(id, source, 0);
    // "(main)" is item 1 and the chosen value even when no file is given or it can't be opened;
    // both cases return early with just this entry.
    sm_prop_set_x_str(id, 1, data, "(main)");
    sm_n_putfield("smrwrpt", "(main)");
    if (file.empty())
        return 0;
    RW_HANDLE def = sm_rw_report_open(file.c_str(), OPEN_RUN, 0);
    if (!def)
        return 0;
    ReportNames found;
    if (RW_REPORT_DEF *r = sm_rw_report_def(def))
        sm_rw_node_visit(r->screen, report_node, &found);
    // Closed before the list is filled, which works because found holds copies of the names.
    sm_rw_report_close(def);
    // Items count from 1 and the first is taken, so names[0] goes to item 2 and names[1] to item
    // 3.
    for (size_t i = 0; i < found.names.size(); ++i)
        sm_prop_set_x_str(id, static_cast<int>(i) + 2, data, found.names[i].c_str());
    // The list can be used only when the file offers a choice besides "(main)".
    sm_prop_set_int(id, sm_prop_name_to_id("active"), found.names.empty() ? 0 : 1);
    prop_int("smrptbat", "active", 1);
    sm_n_gofield("smrptbat");
    return 0;
}

extern "C" int sm_rw_browse_args_restore(void)
{
    /* as the user typed them: saving them again must not escape twice */
    std::vector<std::string> typed = sm_rw_run_dialog_args_typed();
    // The vector counts from 0 and the field's occurrences from 1.
    for (size_t i = 0; i < typed.size(); ++i)
        sm_i_putfield("args", static_cast<int>(i) + 1, typed[i].c_str());
    return 0;
}

extern "C" int sm_rw_browse_args_save(void)
{
    int n = sm_prop_get_int(widget_id("args"), sm_prop_name_to_id("num_occurrences"));
    std::vector<std::string> args;
    // A missing occurrence is kept as an empty string so that later arguments hold their
    // positions. Entries "a", "", "b", "", "" are saved as the three arguments "a", "", "b".
    for (int i = 1; i <= n; ++i) {
        const char *t = sm_i_fptr("args", i);
        args.push_back(t ? t : "");
    }
    /* empty lines after the last argument are no arguments */
    while (!args.empty() && args.back().find_first_not_of(' ') == std::string::npos)
        args.pop_back();
    sm_rw_run_dialog_args_set(args);
    sm_close_screen();
    return 0;
}

extern "C" int sm_rw_brwbin_entry(char *, int context)
{
    // Being uncovered again is not a fresh entry; refilling the fields then would overwrite what
    // the user has entered.
    if (context & K_EXPOSE)
        return 0;
    const RW_RUN_DIALOG &d = sm_rw_run_dialog();
    if (sm_rw_platform_type() == EDITOR_PLATFORM)
        prop_int("printer_setup", "hidden", 1);
    prop_int("nowarnings", "selected", d.no_warnings);
    sm_n_putfield("sendgrp", std::to_string(d.group).c_str());
    if (!d.file.empty())
        sm_n_putfield("smrwfile", d.file.c_str());
    // Printer setup is available for every destination except the viewer.
    prop_int("printer_setup", "active", d.group != RW_SEND_VIEW);
    // Needs the file field filled above, as the list is read from that file.
    sm_rw_browse_dropdown();
    /* after the list is filled, which starts at "(main)": the report the
       user picked last time stays picked */
    if (!d.report.empty())
        sm_n_putfield("smrwrpt", d.report.c_str());
    return 0;
}

void sm_rw_editor_menus_install()
{
    sm_mnscript_load(MENU_LOCATION, EDITOR_MENUS);
    if (sm_rw_platform_type() == EDITOR_PLATFORM) {
        sm_n_mnitem_delete(MENU_LOCATION, EDITOR_MENUS, "smrwedit", "printer_setup");
        sm_n_mnitem_delete(MENU_LOCATION, EDITOR_MENUS, "smrwapp", "printer_setup");
    }
    // The new item goes in at position items - 1, for example 4 on a bar of 5. If the bar has no
    // items or creation fails, the bar is left alone but the functions below are still installed.
    int items = sm_menu_get_int(MENU_LOCATION, SYSTEM_MENUS, MAIN_MENU, MN_NUM_ITEMS);
    if (items > 0 && sm_mnitem_create(MENU_LOCATION, SYSTEM_MENUS, MAIN_MENU, items - 1, MI_SUBMENU, "rwmenu") >= 0) {
        sm_n_mnitem_change(MENU_LOCATION, SYSTEM_MENUS, MAIN_MENU, "rwmenu", MNI_SUBMENU, 0, "smrwapp");
        sm_n_mnitem_change(MENU_LOCATION, SYSTEM_MENUS, MAIN_MENU, "rwmenu", MNI_LABEL, 0, "Report");
        sm_n_mnitem_change(MENU_LOCATION, SYSTEM_MENUS, MAIN_MENU, "rwmenu", MNI_ACTIVE, 1, nullptr);
        sm_n_mnitem_change(MENU_LOCATION, SYSTEM_MENUS, MAIN_MENU, "rwmenu", MNI_MNEMONIC, 0, nullptr);
    }
    // The letters in a name give its argument types, s for a string and i for an integer, and must
    // agree with the function's C++ signature.
    static const BuiltinRow rows[] = {
        {"sm_rw_browse_menu(s)", builtin_fn(sm_rw_browse_menu), CALL_PROTO},
        {"sm_rw_browse_filebox(s,s)", builtin_fn(sm_rw_browse_filebox), CALL_PROTO},
        {"sm_rw_browse_run", builtin_fn(sm_rw_browse_run), 0},
        {"sm_rw_browse_start(i)", builtin_fn(sm_rw_browse_start), CALL_PROTO},
        {"sm_rw_browse_dropdown()", builtin_fn(sm_rw_browse_dropdown), CALL_PROTO},
        {"sm_rw_browse_args_restore()", builtin_fn(sm_rw_browse_args_restore), CALL_PROTO},
        {"sm_rw_browse_args_save()", builtin_fn(sm_rw_browse_args_save), CALL_PROTO},
    };
    builtins_install(rows);
    static FNC_ENTRY screen_rows[] = {
        {const_cast<char *>("sm_rw_brwbin_entry"), builtin_fn(sm_rw_brwbin_entry), 0, 0, 0, 0},
    };
    // Must match the number of rows in screen_rows.
    int count = 1;
    sm_install(LIST_SCREEN_FUNCS, screen_rows, &count);
}

void sm_rw_report_close_down()
{
    sm_mnscript_unload(MENU_LOCATION, EDITOR_MENUS);
    sm_rw_run_dialog_reset();
}
