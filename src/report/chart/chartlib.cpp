/*
 * chartlib.cpp - the chart library's current chart and devices.
 */
#include "korv/report/chartlib.h"

#include <cstring>

#include "korv/foundation/osfile.h"

namespace {

// Keeps one current chart and one output device in the_state, which all the calls share.
// chart_lib_new, chart_lib_open and chart_lib_describe each replace the chart, and
// chart_lib_device stores the format and file name. chart_lib_draw needs both to be set, while
// chart_lib_save needs only the chart.
enum { GIF_WIDTH = 400, GIF_HEIGHT = 300 };

ChartLibState the_state;

} // namespace

ChartLibState &chart_lib_state() { return the_state; }

void sm_chart_lib_reset() { the_state = ChartLibState{}; }

int chart_lib_begin()
{
    the_state.begun = true;
    return CHART_LIB_OK;
}

int chart_lib_end()
{
    the_state.begun = false;
    the_state.has_chart = false;
    the_state.chart = RW_CHART_PLOT{};
    the_state.device.clear();
    the_state.output.clear();
    return CHART_LIB_OK;
}

int chart_lib_new()
{
    the_state.chart = RW_CHART_PLOT{};
    the_state.has_chart = true;
    return CHART_LIB_OK;
}

int chart_lib_open(const char *file)
{
    // Read into a local first: the parser clears its target, so a bad file would otherwise destroy
    // the current chart.
    RW_CHART_PLOT plot;
    if (rw_chart_plot_read(file, &plot) != 0)
        return CHART_LIB_FAILED;
    the_state.chart = std::move(plot);
    the_state.has_chart = true;
    return CHART_LIB_OK;
}

int chart_lib_describe(const RW_CHART_PLOT &plot)
{
    the_state.chart = plot;
    the_state.has_chart = true;
    return CHART_LIB_OK;
}

int chart_lib_save(const char *file)
{
    if (!the_state.has_chart)
        return CHART_LIB_NO_CHART;
    return rw_chart_plot_write(the_state.chart, file) == 0 ? CHART_LIB_OK : CHART_LIB_FAILED;
}

int chart_lib_device(const char *format, const char *file)
{
    // Checked before anything is stored, so a refused call leaves the earlier device in place.
    if (!format || !file || (std::strcmp(format, "eps") != 0 && std::strcmp(format, "gif") != 0))
        return CHART_LIB_NO_DEVICE;
    the_state.device = format;
    the_state.output = file;
    return CHART_LIB_OK;
}

int chart_lib_draw()
{
    if (!the_state.has_chart)
        return CHART_LIB_NO_CHART;
    if (the_state.device.empty())
        return CHART_LIB_NO_DEVICE;
    const char *output = the_state.output.c_str();
    if (the_state.device == "gif")
        return rw_chart_gif_write(the_state.chart, output, GIF_WIDTH, GIF_HEIGHT, 0) == 0 ? CHART_LIB_OK
                                                                                         : CHART_LIB_FAILED;
    FILE *f = file_open_path(output, FOPEN_WB);
    if (!f)
        return CHART_LIB_FAILED;
    int rc = rw_chart_eps_write(the_state.chart, f);
    // Closed whether or not the drawing succeeded, and a failed close makes the draw fail.
    if (file_close(f) != 0)
        rc = -1;
    return rc == 0 ? CHART_LIB_OK : CHART_LIB_FAILED;
}

// The pointer leads into the shared state, so a later new, open, describe or end changes what it
// shows.
const RW_CHART_PLOT *chart_lib_chart() { return the_state.has_chart ? &the_state.chart : nullptr; }
