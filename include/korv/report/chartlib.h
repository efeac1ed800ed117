/*
 * chartlib.h - the chart library: one current chart, described by the
 * chart component or read from a chart file, saved, and drawn on the
 * device last named (an EPS or GIF file here; the Windows layer draws it
 * on its device contexts). Every call answers 0 or a negative status.
 */
#ifndef KORV_REPORT_CHARTLIB_H
#define KORV_REPORT_CHARTLIB_H

#include <map>
#include <string>

#include "korv/report/rwchart.h"

enum { CHART_LIB_OK = 0, CHART_LIB_FAILED = -1, CHART_LIB_NO_CHART = -2, CHART_LIB_NO_DEVICE = -3 };

struct WATCH_NODE;

/* A chart file attached to a chart object, and the watcher that drops it
   with the object. */
struct ChartAttachment {
    std::string file;
    WATCH_NODE *watch = nullptr;
};

struct ChartLibState {
    bool begun = false;        /* between Begin and End */
    int state = CHART_STOPPED; /* the component's: started or stopped */
    bool disabled = false;     /* stopped for good */
    bool service_installed = false; /* the chart service answers the report writer */
    bool has_chart = false;    /* a current chart was made or opened */
    RW_CHART_PLOT chart;       /* the current chart */
    std::string device, output; /* the device (an output format) and its file */
    std::map<int, ChartAttachment> attached; /* by the chart object's id */
};

ChartLibState &chart_lib_state();
void sm_chart_lib_reset();

int chart_lib_begin();
int chart_lib_end();
int chart_lib_new();
int chart_lib_open(const char *file);
int chart_lib_describe(const RW_CHART_PLOT &plot);
int chart_lib_save(const char *file);
/* The output format ("eps" or "gif") and its file for the next Draw. */
int chart_lib_device(const char *format, const char *file);
int chart_lib_draw();
/* The current chart; null before one was made. */
const RW_CHART_PLOT *chart_lib_chart();

#endif
