/*
 * chartsvc.cpp - the chart component: the library started and stopped,
 * a chart widget described to it, exported, rendered and attached to a
 * chart file, and charts fed by a changed field asked to redraw.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korv/report/chart.h"
#include "korv/report/chartlib.h"
#include "korv/display/winops.h"
#include "korv/emsg.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "korv/model/watchers.h"
#include "korv/props.h"
#include "korv/props/chartdesc.h"
#include "korv/props/objid.h"
#include "korv/wsrequests.h"
#include "korv/report/rwchart.h"

namespace {

// The driver that stands for the chart file itself. Attaching and rendering accept no other;
// exporting takes others as output devices.
const char CHART_DRIVER[] = CHART_FILE_DRIVER;
enum { GIF_WIDTH = 400, GIF_HEIGHT = 300 };
/* The window system's answer when it wrote the metafile. */
enum { WS_METAFILE_WRITTEN = -18 };

bool is_chart(BOX_REC *chart)
{
    return chart && chart->h.obj_kind == OBJ_BOX && (chart->box_flags & BX_CHART);
}

/* The colours of a chart on a screen: the window system's (its table's
   first and last entries when it has none to give), or without one the
   box's display attribute (foreground bits 0-2, background bits 8-10,
   each 8 more with its bright bit). */
void screen_colours(BOX_REC *chart, RW_CHART_PLOT *plot)
{
    // The result must suit the plot's two ways of naming colours: table entries 0 to 15, or the
    // RW_WINDOW_ marks, which refer to window_rgb.
    if (ws_hook_on()) {
        /* black on white where an answer fills nothing */
        CHART_COLOURS_REQ r{CHART_COLOURS_OF_BOX, chart, {0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}};
        if (ws_request(WSR_GRID_GROUP, 0, &r) != 0) {
            plot->foreground = 0;
            plot->background = 15;
            return;
        }
        for (int i = 0; i < 3; ++i) {
            // Components come with 16 bits and the high byte is kept, so 0xFFFF gives 255. Row 0
            // is the foreground and row 1 the background.
            plot->window_rgb[0][i] = static_cast<unsigned char>(r.foreground[i] >> 8);
            plot->window_rgb[1][i] = static_cast<unsigned char>(r.background[i] >> 8);
        }
        plot->foreground = RW_WINDOW_FOREGROUND;
        plot->background = RW_WINDOW_BACKGROUND;
        return;
    }
    // Attribute 0x0187 gives foreground 7 + 8 = 15 and background 1.
    uint32_t a = chart->attribute;
    plot->foreground = static_cast<int>((a & 7) + ((a & 0x80) ? 8 : 0));
    plot->background = static_cast<int>(((a >> 8) & 7) + ((a & 0x8000) ? 8 : 0));
    // Equal colours would hide the chart, so the background moves to 15, or to 0 when the
    // foreground is 15 already. An attribute of 0 thus gives 0 on 15.
    if (plot->foreground == plot->background)
        plot->background = plot->foreground == 15 ? 0 : 15;
}

// The text belongs to the attachment entry, so the pointer holds only until that entry is replaced
// or erased.
const char *attached_file(BOX_REC *chart)
{
    CHART_DESC *d = chart_desc_of(chart);
    auto &files = chart_lib_state().attached;
    auto it = d ? files.find(d->chart_id) : files.end();
    return it == files.end() ? nullptr : it->second.file.c_str();
}

/* A chart going away takes its attached file with it: its id may come
   back for another chart. */
void attached_drop(const WATCH_EVENT *, void *id)
{
    // The pointer carries the chart's id as a number, packed that way by sm_chart_attach; it is
    // never dereferenced.
    chart_lib_state().attached.erase(static_cast<int>(reinterpret_cast<intptr_t>(id)));
}

struct Visit {
    int field_id;
    int force;
};

/* Whether a source name designates the changed field (or, forced, nothing). */
bool feeds(const char *name, const Visit &v)
{
    // A literal list after "=" names no field, so no field change can affect it, forced or not.
    if (!name || !*name || name[0] == '=')
        return false;
    int id = sm_prop_id_parse(PROP_SPACE_ENGINE, name);
    // The id must be positive before it is compared; otherwise an unresolved name could match a
    // field that has no id of its own.
    return (id > 0 && id == v.field_id) || (v.force && id <= 0);
}

bool any_feeds(char *const *names, const Visit &v, int limit)
{
    for (int i = 0; names && names[i] && i < limit; ++i)
        if (feeds(names[i], v))
            return true;
    return false;
}

int visit_box(int, void *object, void *data)
{
    auto *box = static_cast<BOX_REC *>(object);
    const Visit &v = *static_cast<Visit *>(data);
    CHART_DESC *d = is_chart(box) ? chart_desc_of(box) : nullptr;
    if (!d)
        return 0;
    bool pie = d->chart_type == CT_PIE;
    // These tests follow what rw_chart_plot_of reads: x sources only for XY charts, and only the
    // first value source for a pie. A source added there needs a test here, or its charts won't be
    // redrawn.
    bool fed = (d->chart_type == CT_XY && any_feeds(d->x_value_source, v, CHART_MAX_SERIES)) ||
               any_feeds(d->value_source, v, pie ? 1 : CHART_MAX_SERIES);
    if (pie)
        fed = fed || feeds(d->seg_label_source, v) || feeds(d->seg_style_source, v);
    else
        fed = fed || any_feeds(d->tick_label_source, v, CHART_AXES);
    if (fed)
        ws_request(WSR_CHART_REDRAW_DATA, 0, box);
    return 0;
}

// Can be called before every operation: if the library is already running, sm_ChartWarning leaves
// it alone and answers CHART_STARTED.
int start() { return sm_ChartWarning(CHART_START) == CHART_STARTED ? CHART_OK : CHART_NOT_STARTED; }

} // namespace

extern "C" {

// Folds library answers into 0 for success, positive ones included, or the negative status, which
// is printed first. Callers therefore need only test for a value below 0.
int sm_chart_warn(int status, const char *label)
{
    if (status >= 0)
        return 0;
    std::string t = "sm_ChartWarning: chart <" + std::string(label ? label : "") + "> failed: " + std::to_string(status);
    sm_err_print(t.c_str(), 1);
    return status;
}

int sm_ChartWarning(int request)
{
    ChartLibState &s = chart_lib_state();
    // Once disabled, the library can't be started again through here; each request just answers
    // CHART_STOPPED.
    if (s.disabled)
        return CHART_STOPPED;
    bool failed = false;
    // The library is called only on a real change of state, so repeated starts or stops never
    // reach it.
    if (request == CHART_START && s.state == CHART_STOPPED) {
        failed = sm_chart_warn(chart_lib_begin(), "Begin") < 0;
        s.service_installed = true;
    } else if (request != CHART_START && s.state == CHART_STARTED) {
        failed = sm_chart_warn(chart_lib_end(), "End") < 0;
    }
    // A failed begin or end disables the library just as a request to stop for good does.
    if (request == CHART_STOP_FOR_GOOD || failed) {
        s.disabled = true;
        s.state = CHART_STOPPED;
    } else {
        s.state = request == CHART_START ? CHART_STARTED : CHART_STOPPED;
    }
    return s.state;
}

int sm_chart_service(int op, int value, void *pointer)
{
    switch (op) {
    // The operation is handed on as the request, so these two values must agree with those
    // sm_ChartWarning compares. An unknown operation is returned unchanged.
    case CHART_SERVICE_STOP:
    case CHART_SERVICE_START: return sm_ChartWarning(op);
    case CHART_SERVICE_VISIT: sm_chart_visit_all(pointer, value); return 0;
    case CHART_SERVICE_STATE:
        if (pointer)
            *static_cast<int *>(pointer) = sm_chart_state();
        return 0;
    default: return op;
    }
}

int sm_chart_state() { return chart_lib_state().state == CHART_STARTED ? CHART_STARTED : CHART_STOPPED; }

void sm_chart_end()
{
    // Setting the state to stopped makes a second call harmless: it finds nothing to end.
    ChartLibState &s = chart_lib_state();
    if (s.state == CHART_STARTED)
        sm_chart_warn(chart_lib_end(), "End/Exit");
    s.state = CHART_STOPPED;
}

// Describes the chart to the library; saving or drawing it is left to the caller. CHART_OK also
// covers a box that is no chart and library failures, which are only printed, so sm_chart_export
// checks the chart and its settings beforehand.
int sm_chart_draw(BOX_REC *chart)
{
    if (sm_chart_state() != CHART_STARTED)
        return CHART_LIBRARY_OFF;
    if (!is_chart(chart) || !chart_desc_of(chart))
        return CHART_OK;
    // An attached file takes precedence over the chart's own settings, which aren't read at all
    // then.
    if (const char *file = attached_file(chart)) {
        sm_chart_warn(chart_lib_new(), "New");
        sm_chart_warn(chart_lib_open(file), "Open");
        return CHART_OK;
    }
    RW_CHART_PLOT plot;
    if (rw_chart_plot_of(chart, &plot) != 0)
        return CHART_OK;
    if (plot.palette == RW_PALETTE_COLOUR)
        screen_colours(chart, &plot);
    sm_chart_warn(chart_lib_new(), "New");
    sm_chart_warn(chart_lib_describe(plot), "Data");
    return CHART_OK;
}

int sm_chart_export(BOX_REC *chart, const char *file, const char *driver)
{
    if (!is_chart(chart))
        return CHART_NOT_A_CHART;
    /* without settings the library would keep the chart described before */
    if (!chart_desc_of(chart))
        return CHART_NO_SETTINGS;
    if (start() != CHART_OK)
        return CHART_FAILED;
    // The chart has to be described before it can be saved or drawn. A null file or driver is
    // refused only after this step.
    if (int rc = sm_chart_draw(chart); rc != CHART_OK)
        return rc;
    if (!file || !driver)
        return CHART_FAILED;
    // The chart file driver saves the description as it is. Any other driver is opened as a device
    // on the file first, and the chart is then drawn to it.
    if (std::strcmp(driver, CHART_DRIVER) == 0)
        return sm_chart_warn(chart_lib_save(file), "Save/Dump") < 0 ? CHART_FAILED : CHART_OK;
    if (sm_chart_warn(chart_lib_device(driver, file), "Device/Dump") < 0)
        return CHART_FAILED;
    return sm_chart_warn(chart_lib_draw(), "Draw/Dump") < 0 ? CHART_FAILED : CHART_OK;
}

// A null file detaches, and the driver isn't looked at then. Either way a redraw is requested, so
// the screen changes between the file and the chart's own settings.
int sm_chart_attach(BOX_REC *chart, const char *file, const char *driver)
{
    CHART_DESC *d = is_chart(chart) ? chart_desc_of(chart) : nullptr;
    if (!d)
        return CHART_NOT_A_CHART;
    if (file && (!driver || std::strcmp(driver, CHART_DRIVER) != 0))
        return CHART_BAD_DRIVER;
    auto &files = chart_lib_state().attached;
    auto it = files.find(d->chart_id);
    if (file) {
        ChartAttachment &a = files[d->chart_id];
        a.file = file;
        // One watch serves the chart however often its file is replaced, so it is added only while
        // the entry has none.
        if (!a.watch)
            a.watch = obj_watch_add(chart, attached_drop, reinterpret_cast<void *>(static_cast<intptr_t>(d->chart_id)));
    } else if (it != files.end()) {
        // The watch goes first, as the entry about to be erased holds the only handle to it here.
        if (it->second.watch)
            obj_watch_remove(it->second.watch);
        files.erase(it);
    }
    ws_request(WSR_CHART_REDRAW_DATA, 0, chart);
    return CHART_OK;
}

// Returns 0 on success and a positive code for library failures, the reverse of their own sign: a
// status of -5 comes back as 5.
int sm_chart_render_file(const char *file, const char *driver, const char *output, const char *format)
{
    if (!driver || std::strcmp(driver, CHART_DRIVER) != 0)
        return CHART_BAD_DRIVER;
    if (start() != CHART_OK)
        return CHART_NOT_STARTED;
    if (int s = sm_chart_warn(chart_lib_open(file), "Open"); s < 0)
        return -s;
    if (!output || !format)
        return CHART_BAD_DRIVER;
    // A metafile is written by the window system, not the library, so the format is refused
    // without one.
    if (std::strcmp(format, "wmf") == 0) {
        if (!ws_hook_on())
            return CHART_BAD_DRIVER;
        int a = ws_request(WSR_CHART_EXPORT, 0, const_cast<char *>(output));
        // The answer for a written metafile is -18 and becomes 0, while 0 itself isn't success and
        // becomes 14. Other answers change sign.
        return a == 0 ? 14 : a == WS_METAFILE_WRITTEN ? 0 : -a;
    }
    if (int s = sm_chart_warn(chart_lib_device(format, output), "Device"); s < 0)
        return -s;
    return -sm_chart_warn(chart_lib_draw(), "Draw");
}

int sm_chart_image_map(const char *file, const char *output, int first, int second, int transparent)
{
    if (start() != CHART_OK)
        return CHART_NOT_STARTED;
    if (sm_chart_warn(chart_lib_open(file), "Open") < 0 || !output)
        return CHART_FAILED;
    // Both sizes must be positive or neither is used: 200 and 0 give the default 300 high by 400
    // wide. The first is the height, the second the width.
    int height = first > 0 && second > 0 ? first : GIF_HEIGHT;
    int width = first > 0 && second > 0 ? second : GIF_WIDTH;
    const RW_CHART_PLOT *chart = chart_lib_chart();
    // If the library holds no chart after the open, -1 takes the same path as a failed write: a
    // printed message and CHART_FAILED.
    int rc = chart ? rw_chart_gif_write(*chart, output, width, height, transparent) : -1;
    return sm_chart_warn(rc, "ExportGIFImageMap") < 0 ? CHART_FAILED : CHART_OK;
}

// Needs an object that begins with an OBJ_HEADER. Does nothing while the library is off or there
// is no window system to redraw with.
void sm_chart_visit_all(void *field, int force)
{
    if (sm_chart_state() != CHART_STARTED || !field || !ws_hook_on())
        return;
    auto *h = static_cast<OBJ_HEADER *>(field);
    SCREEN_REC *own = h->owner;
    bool design = own && (own->flags & SF_DESIGN_MODE);
    // The id is resolved once here and compared for each source name on every chart visited.
    Visit v{sm_prop_objid_of(PROP_SPACE_ENGINE, field), force};
    // Walks the stack from its base upwards. A field on a screen in design mode reaches only
    // screens in that mode; any other field reaches all of them.
    for (SCREEN_REC *s = window_state().stack_base; s; s = s->above)
        if (!design || (s->flags & SF_DESIGN_MODE))
            screen_visit_boxes(s, visit_box, &v);
}

} // extern "C"

// Stays true after a stop, since sm_ChartWarning sets the flag at a start attempt and doesn't
// clear it.
bool sm_chart_service_installed() { return chart_lib_state().service_installed; }

void sm_chart_end_register() { std::atexit(sm_chart_end); }

int sm_chart_close_down(int) { return sm_chart_service(CHART_SERVICE_STOP, 0, nullptr); }
