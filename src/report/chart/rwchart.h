/*
 * rwchart.h - the report writer's small chart layer: a chart's settings and
 * data resolved into a plot, kept in a chart file, drawn as EPS for the
 * PostScript driver and as a GIF picture for the HTML driver.
 */
#ifndef KORV_REPORT_RWCHART_H
#define KORV_REPORT_RWCHART_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "korv/report/rwtypes.h"

struct BOX_REC;

enum { RW_CHART_PIE = 1, RW_CHART_BAR = 2, RW_CHART_XY = 3, RW_CHART_HIGH_LOW = 4 };
/* Stored orientation of horizontal bars. */
enum { RW_CHART_HORIZONTAL = 17 };
enum { RW_CHART_MAX_SERIES = 12, RW_CHART_MAX_VALUES = 1000, RW_CHART_MAX_TEXT = 255 };
/* Values beyond it are refused, or count as missing. */
constexpr double RW_CHART_LARGEST = 1e15;

struct RW_CHART_SERIES {
    std::string legend;
    std::vector<double> x, y; /* x only for XY plots; NaN marks a missing value */
};

struct RW_CHART_PLOT {
    int type = RW_CHART_BAR;
    int orientation = 0;
    int pie_diameter = 30; /* percent of the plot's smaller side */
    int pie_start = 0;     /* degrees */
    bool has_y_min = false, has_y_max = false;
    double y_min = 0, y_max = 0;
    std::string title, subtitle;
    std::vector<std::string> labels; /* categories, or pie segments */
    std::vector<RW_CHART_SERIES> series;
};

/* The chart file: 0, or -1 when it cannot be written or read (a file
 * that is not a chart file, or one past the limits, is refused). */
int rw_chart_plot_write(const RW_CHART_PLOT &plot, const char *file);
int rw_chart_plot_read(const char *file, RW_CHART_PLOT *plot);
int rw_chart_plot_parse(const char *data, size_t length, RW_CHART_PLOT *plot);

/* The drawing in chart units: 0..1000 across and up. */
struct RW_CHART_SHAPE {
    enum Kind { FILL, LINE, TEXT } kind;
    int shade; /* an entry of the grey table */
    std::vector<double> points; /* x, y pairs */
    std::string text;
    double size; /* text height */
    int anchor;  /* 0 left, 1 centre, 2 right */
};
std::vector<RW_CHART_SHAPE> rw_chart_shapes(const RW_CHART_PLOT &plot);
/* The grey table of charts on report-format screens, 0-255 per entry. */
int rw_chart_grey(int entry);
/* Grey table entries of a series and of pie segment i of count. */
int rw_chart_series_shade(int series);
int rw_chart_segment_shade(int segment, int count);

/* EPS of the plot: its drawing spans 150..2400 across and 862..2438 up.
 * 0, or -1 on a write error. */
int rw_chart_eps_write(const RW_CHART_PLOT &plot, FILE *out);
/* A GIF picture of the plot: 0, or -1. */
int rw_chart_gif_write(const RW_CHART_PLOT &plot, const char *file, int width, int height, int transparent);
/* A GIF of palette indexes (16 colours, rows from the top): 0 or -1. */
int rw_gif_encode(FILE *out, const unsigned char *pixels, int width, int height, const unsigned char palette[16][3],
                  int transparent_index);

/* The chart component's operations the report writer uses. The driver
 * "grafsmanV" names the chart file. */
int sm_chart_export(BOX_REC *chart, const char *file, const char *driver);
int sm_chart_render_file(const char *file, const char *driver, const char *output, const char *format);
/* first, second: the picture's height and width in pixels (0: a default). */
int sm_chart_image_map(const char *file, const char *output, int first, int second, int transparent);
/* A chart's plot from its settings and the fields that feed it: 0, -2
 * (not a chart), -7 (no settings). */
int rw_chart_plot_of(BOX_REC *chart, RW_CHART_PLOT *plot);

/* Report items: the chart saved into a new chart file (null when none
 * could be made); the file rendered into a new file of the mode's kind (1
 * a Windows metafile, else EPS), the old one removed and the new name (or
 * null) put in its place. */
RW_ITEM_CHART *sm_rw_chart_save(BOX_REC *chart);
char **sm_rw_chart_export(char **name, int mode);

#endif
