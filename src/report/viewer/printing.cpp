/*
 * printing.cpp - devices opened from the print setup: the viewer's
 * report output, printing to the spool file or command, printing to a
 * file the user names; and the viewed pages printed.
 */
#include <cstring>
#include <string>

#include "korv/display/status.h"
#include "korv/display.h"
#include "korv/executive/exec.h"
#include "korv/foundation.h"
#include "metafile.h"
#include "runtext.h"
#include "rwalloc.h"
#include "rwdevice.h"
#include "rwgui.h"
#include "rwprint.h"
#include "rwmsg.h"
#include "rwviewer.h"

namespace {

enum { KIND_VIEW = 0, KIND_PRINT = 1, KIND_TO_FILE = 2, MSG_ATTRIBUTE = 7 };

// The copy is made before the old name is freed, so name may point into p.output itself. Null or
// empty text clears the output.
void output_set(const char *name)
{
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    char *copy = name && *name ? sm_rw_strdup(name) : nullptr;
    sm_rw_free(p.output);
    p.output = copy;
}

/* A length of the run's geometry that is given replaces the default's,
 * with its unit. */
void length_take(RW_GEOMETRY &g, const RW_GEOMETRY &from, int32_t RW_GEOMETRY::*field, int shift)
{
    // -1 marks a length as not given; the default then keeps both its value and its unit.
    if (from.*field == -1)
        return;
    g.*field = from.*field;
    // Each length has a two-bit unit in the shared units word. With a shift of 2 the mask is 12,
    // so bits 2 and 3 are replaced and the units of the other lengths stay.
    g.units = (g.units & ~(3 << shift)) | (from.units & (3 << shift));
}

// Works on a copy, so one run's overrides never reach the print setup's own geometry. Without run
// options the copy is returned with just options and web cleared.
RW_GEOMETRY geometry_for(const RW_RUN_OPTIONS *o)
{
    RW_GEOMETRY g = sm_rw_print_setup().geometry;
    g.options = nullptr;
    g.web = nullptr;
    if (!o)
        return g;
    const RW_GEOMETRY &r = o->geometry;
    if (r.orientation != -1)
        g.orientation = r.orientation;
    length_take(g, r, &RW_GEOMETRY::width, RW_UNIT_SHIFT_WIDTH);
    length_take(g, r, &RW_GEOMETRY::height, RW_UNIT_SHIFT_HEIGHT);
    length_take(g, r, &RW_GEOMETRY::left, RW_UNIT_SHIFT_LEFT);
    length_take(g, r, &RW_GEOMETRY::right, RW_UNIT_SHIFT_RIGHT);
    length_take(g, r, &RW_GEOMETRY::top, RW_UNIT_SHIFT_TOP);
    length_take(g, r, &RW_GEOMETRY::bottom, RW_UNIT_SHIFT_BOTTOM);
    return g;
}

} // namespace

// First settles p.output for the kind of job, then opens the device on it. Printing callers follow
// the close with sm_rw_print_deliver, which relies on the p.output left here.
RW_HANDLE sm_rw_print_open(int kind, RW_RUN_OPTIONS *o)
{
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    const char *driver = p.output_driver;
    if (kind == KIND_TO_FILE) {
        // Cleared before the dialog runs, so a name found afterwards can only be one chosen now.
        // If there is none, or the check refuses it, 0 is returned and no device is opened.
        output_set(nullptr);
        ctrl_string_run("^sm_rw_browse_menu rptvuefn");
        if (!p.output || !sm_rw_output_file_check(p.output))
            return 0;
    } else if (kind == KIND_PRINT && p.gui) {
        /* The printer's own spooler takes the job: a file of ours would be
           handed to no one. */
        output_set(nullptr);
    } else if (kind == KIND_PRINT) {
        // The named spool file is used only when not piping; otherwise the pages get a temporary
        // name, which sm_rw_print_deliver later removes.
        if (!p.pipe && p.text[RW_SET_SPOOL_FILE]) {
            output_set(p.text[RW_SET_SPOOL_FILE]);
        } else {
            std::string temp = sm_tmpnam();
            output_set(temp.c_str());
        }
    } else {
        // Viewing ignores the chosen printer driver and writes a metafile, to the run's own output
        // name if it has one.
        driver = "rwmetafile";
        output_set(o ? o->output : nullptr);
    }
    RW_GEOMETRY g = geometry_for(o);
    bool spool = p.pipe && kind == KIND_PRINT;
    return sm_rw_device_open_setup(driver, p.output, p.text[RW_SET_SPOOL_COMMAND], spool ? 1 : 0, &g, p.device_data,
                                   kind == KIND_VIEW ? nullptr : p.text[RW_SET_DEVICEFILE]);
}

void sm_rw_print_deliver()
{
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    // A GUI print has its output cleared at open, so there is no file to send or remove.
    if (p.gui || !p.output)
        return;
    const char *command = p.text[RW_SET_SPOOL_COMMAND];
    const char *spool = p.text[RW_SET_SPOOL_FILE];
    if (!p.pipe && command) {
        sm_d_msg_line("Sending output...", MSG_ATTRIBUTE);
        sm_flush();
        sm_rw_spool_deliver(command, p.output, 0);
        sm_d_msg_line("", MSG_ATTRIBUTE);
    } else if (!p.pipe && !spool) {
        /* nothing takes the pages: the print failed, and says why */
        sm_rw_set_context(RW_CTX_EXTRA, "No print command is set up (SPOOL_COMMAND in the print settings).");
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_DETAIL, RW_MSG_NO_PRINTER));
    }
    // The file goes unless it is the user's own spool file, compared by name. This must come after
    // the spool command has been given it.
    if (!spool || std::strcmp(spool, p.output) != 0)
        sm_file_remove(p.output);
}

extern "C" int sm_rw_view_print(void)
{
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    RW_VIEWER &v = sm_rw_viewer();
    if (!v.file)
        return 0;
    RW_HANDLE device = sm_rw_print_open(p.to_file ? KIND_TO_FILE : KIND_PRINT, nullptr);
    if (!device)
        return 0;
    // Without a page range in the setup, the viewer's own first and last pages are used.
    int32_t first = p.range ? p.first : v.first;
    int32_t last = p.range ? p.last : v.last;
    sm_rw_device_replay(device, v.file, first, last);
    // The device is closed before delivery, so the spool command gets a finished file. Output to a
    // file the user named is not delivered, and so not removed either.
    sm_rw_device_close(device);
    if (!p.to_file)
        sm_rw_print_deliver();
    return 0;
}
