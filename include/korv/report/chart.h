/*
 * chart.h - the chart component: the chart library's start and stop,
 * chart widgets described to it, drawn, exported and attached to chart
 * files, and the charts a changed field feeds redrawn.
 */
#ifndef KORV_REPORT_CHART_H
#define KORV_REPORT_CHART_H

#include <cstdint>

struct BOX_REC;

/* The window system's colours of a chart (request 5120): the request
   names a box, the answer fills 16-bit channels (8-bit c as c x 256). */
enum { CHART_COLOURS_OF_BOX = 4 };
struct CHART_COLOURS_REQ {
    int32_t kind; /* CHART_COLOURS_OF_BOX */
    BOX_REC *chart;
    uint16_t foreground[3];
    uint16_t background[3];
};

/* The library's state: stopped (or disabled for good) and started. */
enum { CHART_STOPPED = 0, CHART_STARTED = 1 };
/* Requests of sm_ChartWarning and operations of the chart service. */
enum { CHART_STOP = 0, CHART_START = 1, CHART_STOP_FOR_GOOD = 2 };
enum { CHART_SERVICE_STOP = 0, CHART_SERVICE_START = 1, CHART_SERVICE_VISIT = 2, CHART_SERVICE_STATE = 3 };
/* The driver that names a chart file (saved, attached, rendered). */
#define CHART_FILE_DRIVER "grafsmanV"
/* Results. */
enum {
    CHART_OK = 0, CHART_NOT_A_CHART = -2, CHART_FAILED = -3, CHART_NOT_STARTED = -4, CHART_LIBRARY_OFF = -7,
    CHART_NO_SETTINGS = -7, CHART_BAD_DRIVER = -14
};

extern "C" {
int sm_ChartWarning(int request);
int sm_chart_service(int op, int value, void *pointer);
int sm_chart_state();
void sm_chart_end();
/* A library call's status: a negative one is reported with its label. */
int sm_chart_warn(int status, const char *label);
/* The chart's description sent to the library's current chart: 0, or
   CHART_LIBRARY_OFF when the library is not started. */
int sm_chart_draw(BOX_REC *chart);
int sm_chart_export(BOX_REC *chart, const char *file, const char *driver);
int sm_chart_attach(BOX_REC *chart, const char *file, const char *driver);
int sm_chart_render_file(const char *file, const char *driver, const char *output, const char *format);
/* first, second: the picture's height and width in pixels (0: a default). */
int sm_chart_image_map(const char *file, const char *output, int first, int second, int transparent);
void sm_chart_visit_all(void *field, int force);
}

/* The chart service was installed (the library was started once). */
bool sm_chart_service_installed();

/* Start-up's cells: the end at process exit registered, close-down told. */
void sm_chart_end_register();
int sm_chart_close_down(int request);

#endif
