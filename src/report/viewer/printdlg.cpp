/*
 * printdlg.cpp - the print, printer setup, page setup and output file
 * dialogs of the viewer: the GUI printer dialog where the window system
 * has one, else the report library's dialog screens.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korv/bitop.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/keycodes.h"
#include "korv/model.h"
#include "korv/model/screenstack.h"
#include "korv/props.h"
#include "korv/display/winops.h"
#include "korv/wsrequests.h"
#include "metafile.h"
#include "rwalloc.h"
#include "rwgui.h"
#include "rwprint.h"
#include "rwviewer.h"

namespace {

// Radio group occurrences count from 1, so these are the numbers handed to sm_select and
// group_selected. VALIDATION_FAILED is what the page setup's OK returns when a field is refused.
enum { VALIDATION_FAILED = -2, RANGE_ALL = 1, RANGE_PAGES = 2, PORTRAIT_OCCURRENCE = 1, LANDSCAPE_OCCURRENCE = 2 };

// The text is copied into a std::string, so callers keep it through later field calls; a null
// pointer from sm_n_fptr comes back as the empty string.
std::string field(const char *name)
{
    const char *t = sm_n_fptr(name);
    return t ? t : "";
}

void field_set(const char *name, const char *text) { sm_n_putfield(name, text ? text : ""); }

// Zero and negative numbers show as a blank field. sm_rw_view_printer_ok reads a blank back
// through atoi as 0, so an unset page number survives the round trip.
void field_number(const char *name, int n)
{
    if (n > 0)
        field_set(name, std::to_string(n).c_str());
    else
        field_set(name, "");
}

// Widgets are reached by an object string built from the name: "usepipe" becomes
// @widget('usepipe'). The buffer cuts longer strings, so a name must leave room for the wrapping
// within 127 characters.
int widget_int(const char *name, const char *property)
{
    char object[128];
    std::snprintf(object, sizeof object, "@widget('%s')", name);
    return sm_prop_get_int(sm_prop_id(object), sm_prop_name_to_id(property));
}

void widget_int_set(const char *name, const char *property, int value)
{
    char object[128];
    std::snprintf(object, sizeof object, "@widget('%s')", name);
    sm_prop_set_int(sm_prop_id(object), sm_prop_name_to_id(property), value);
}

/* Occurrence n of a radio group selected. */
bool group_selected(const char *group, int n) { return sm_isselected(group, n) == 1; }

// A null or empty paper name leaves settings and geometry alone. The name "Custom" has to be
// stored as well, because sm_rw_print_geometry_remake looks at the custom size only under exactly
// that paper name.
void paper_from_dialog(const RW_PRINT_DIALOG &d)
{
    if (d.paper && *d.paper) {
        sm_rw_print_text_set(RW_SET_PAPER_SIZE, "Custom");
        sm_rw_print_text_set(RW_SET_CUSTOM_PAPER_SIZE, d.paper);
        sm_rw_print_geometry_remake();
    }
}

} // namespace

// Without a GUI this only opens a screen, and that screen's entry and OK functions move the
// values. With one, the setup is copied into d, the dialog edits d, and the results are copied
// back here.
extern "C" int sm_rw_view_printer_dialog(char *which)
{
    // A null argument, or any word but "setup", means the print dialog.
    bool setup = which && std::strcmp(which, "setup") == 0;
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    if (!p.gui) {
        ctrl_string_run(setup ? "^sm_rw_browse_menu rptvueps" : "^sm_rw_browse_menu rptvuepd");
        return 0;
    }
    RW_PRINT_DIALOG d{};
    // The setup's fields become flag bits: a print with range 0 and to_file 1 gives RW_PD_PRINT,
    // RW_PD_ALL_PAGES and RW_PD_TO_FILE together.
    d.flags = (setup ? RW_PD_SETUP : RW_PD_PRINT) | (p.range ? 0 : RW_PD_ALL_PAGES) | (p.to_file ? RW_PD_TO_FILE : 0);
    d.data = p.device_data;
    d.first = p.first;
    d.last = p.last;
    d.pages = sm_rw_metafile_info(sm_rw_viewed_file(), 0);
    d.orientation = p.orientation;
    d.paper = p.text[RW_SET_PAPER_SIZE];
    // A zero result ends here, before anything is copied back, so the setup stays as it was.
    if (sm_rw_gui_call(RW_GUI_PRINT_DIALOG, 0, &d) == 0)
        return 0;
    p.device_data = d.data;
    p.to_file = (d.flags & RW_PD_TO_FILE) ? 1 : 0;
    // Orientation goes in before paper_from_dialog, since the geometry remade there reads
    // p.orientation.
    p.orientation = d.orientation;
    paper_from_dialog(d);
    if (!setup) {
        // Page choices count only when printing; the setup form of the dialog leaves the stored
        // range untouched. A page number of 0 or less keeps the earlier one.
        p.range = (d.flags & RW_PD_ALL_PAGES) ? 0 : 1;
        if (d.first > 0)
            p.first = d.first;
        if (d.last > 0)
            p.last = d.last;
        // The same key that sm_rw_view_printer_ok queues, so both dialogs lead on to the print in
        // one way.
        sm_ungetkey(APP(2));
    }
    return 0;
}

// Hands the typed file name to sm_rw_print_open, which waits on this dialog and then looks at
// p.output. An empty field leaves null there, and the open is given up.
extern "C" int sm_rw_view_printer_getoutput(void)
{
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    std::string name = field("output");
    sm_rw_free(p.output);
    p.output = name.empty() ? nullptr : sm_rw_strdup(name.c_str());
    sm_ungetkey(CLWIN);
    return 0;
}

extern "C" int sm_rw_view_printer_entry(char *, int context)
{
    // On expose the fields are only validated again; refilling them from the setup would overwrite
    // what the user has typed.
    if (context & K_EXPOSE) {
        sm_n_fval("frompage");
        sm_n_fval("topage");
        return 0;
    }
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    field_set("driver", sm_rw_print_driver_shown());
    // The last page is raised to the first, so first 5 with last 0 shows 5 to 5. With both at 0
    // the two fields stay blank.
    if (p.last < p.first)
        p.last = p.first;
    field_number("frompage", p.first);
    field_number("topage", p.last);
    if (p.to_file)
        sm_select("printtofile", 1);
    else
        sm_deselect("printtofile", 1);
    sm_select("range", p.range ? RANGE_PAGES : RANGE_ALL);
    sm_n_fval("frompage");
    sm_n_fval("topage");
    return 0;
}

extern "C" int sm_rw_view_printer_ok(void)
{
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    std::string driver = field("driver");
    // The driver text must be stored before sm_rw_print_driver_choose, which derives the output
    // driver from it.
    sm_rw_print_text_set(RW_SET_DRIVER, driver.c_str());
    sm_rw_print_driver_choose();
    p.first = std::atoi(field("frompage").c_str());
    p.last = std::atoi(field("topage").c_str());
    p.to_file = group_selected("printtofile", 1) ? 1 : 0;
    p.range = group_selected("range", RANGE_PAGES) ? 1 : 0;
    /* CLWIN is read first: the dialog closes before the print starts */
    sm_ungetkey(APP(2));
    sm_ungetkey(CLWIN);
    return 0;
}

extern "C" int sm_rw_view_printer_setup_entry(char *, int context)
{
    if (context & K_EXPOSE)
        return 0;
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    // Piping is switched off on entry, not on OK: the widget is cleared and hidden, and p.pipe is
    // zeroed along with it.
    widget_int_set("usepipe", "selected", 0);
    widget_int_set("usepipe", "hidden", 1);
    p.pipe = 0;
    field_set("driver", sm_rw_print_driver_shown());
    field_set("device", p.text[RW_SET_DEVICEFILE]);
    field_set("spoolfile", p.text[RW_SET_SPOOL_FILE]);
    field_set("spoolcmd", p.text[RW_SET_SPOOL_COMMAND]);
    widget_int_set("saveonexit", "selected", p.save_on_exit);
    sm_s_val();
    return 0;
}

extern "C" int sm_rw_view_printer_setup_ok(void)
{
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    sm_rw_print_text_set(RW_SET_DRIVER, field("driver").c_str());
    sm_rw_print_text_set(RW_SET_DEVICEFILE, field("device").c_str());
    sm_rw_print_text_set(RW_SET_SPOOL_FILE, field("spoolfile").c_str());
    sm_rw_print_text_set(RW_SET_SPOOL_COMMAND, field("spoolcmd").c_str());
    p.pipe = widget_int("usepipe", "selected") ? 1 : 0;
    p.save_on_exit = widget_int("saveonexit", "selected") ? 1 : 0;
    sm_rw_print_driver_choose();
    // device_data borrows the stored DEVICEFILE string and owns no copy. sm_rw_print_text_set
    // frees the old string, so this pointer has to be taken again after the text changes.
    p.device_data = p.text[RW_SET_DEVICEFILE];
    sm_ungetkey(CLWIN);
    return 0;
}

// The GUI gets the first chance; a zero result falls back to the library's own screen.
extern "C" int sm_rw_view_page_setup(void)
{
    if (sm_rw_gui_call(RW_GUI_PAGE_SETUP, 0, nullptr) == 0)
        ctrl_string_run("^sm_rw_browse_menu rptvuepl");
    return 0;
}

extern "C" int sm_rw_view_page_setup_entry(char *, int context)
{
    if (context & K_EXPOSE)
        return 0;
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    // With no paper stored yet, the flow runs the other way: the value the screen came up with
    // becomes the setting.
    if (p.text[RW_SET_PAPER_SIZE])
        field_set("paper_sizes", p.text[RW_SET_PAPER_SIZE]);
    else
        sm_rw_print_text_set(RW_SET_PAPER_SIZE, field("paper_sizes").c_str());
    const char *custom = p.text[RW_SET_CUSTOM_PAPER_SIZE];
    // With no custom size stored, the field starts from the paper name.
    field_set("custom_size", custom ? custom : p.text[RW_SET_PAPER_SIZE]);
    sm_select("GOrient", p.orientation == 1 ? LANDSCAPE_OCCURRENCE : PORTRAIT_OCCURRENCE);
    field_set("lm", p.text[RW_SET_LEFTMARGIN]);
    field_set("rm", p.text[RW_SET_RIGHTMARGIN]);
    field_set("tm", p.text[RW_SET_TOPMARGIN]);
    field_set("bm", p.text[RW_SET_BOTTOMMARGIN]);
    sm_s_val();
    return 0;
}

extern "C" int sm_rw_view_page_setup_ok(void)
{
    // Validation comes before the first store, so a refused field leaves the whole setup unchanged
    // and no CLWIN is queued.
    if (sm_s_val() != 0)
        return VALIDATION_FAILED;
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    std::string paper = field("paper_sizes");
    sm_rw_print_text_set(RW_SET_PAPER_SIZE, paper.c_str());
    // For a named paper the old custom size stays stored, and the geometry ignores it.
    if (paper == "Custom")
        sm_rw_print_text_set(RW_SET_CUSTOM_PAPER_SIZE, field("custom_size").c_str());
    sm_rw_print_text_set(RW_SET_LEFTMARGIN, field("lm").c_str());
    sm_rw_print_text_set(RW_SET_RIGHTMARGIN, field("rm").c_str());
    sm_rw_print_text_set(RW_SET_TOPMARGIN, field("tm").c_str());
    sm_rw_print_text_set(RW_SET_BOTTOMMARGIN, field("bm").c_str());
    // Stored orientation is 0 for portrait and 1 for landscape, one less than the group's
    // occurrence number.
    p.orientation = group_selected("GOrient", PORTRAIT_OCCURRENCE) ? 0 : 1;
    // Remade only after paper, margins and orientation are all stored, because it reads every one
    // of them.
    sm_rw_print_geometry_remake();
    sm_ungetkey(CLWIN);
    return 0;
}

extern "C" void toolbar_config(void) { ws_request(WSR_TOOLBAR_CONFIG, 0, nullptr); }
