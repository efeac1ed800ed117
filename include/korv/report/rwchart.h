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

#include "korv/report/chart.h"
#include "korv/report/rwtypes.h"

struct BOX_REC;

enum { RW_CHART_PIE = 1, RW_CHART_BAR = 2, RW_CHART_XY = 3, RW_CHART_HIGH_LOW = 4 };
/* Stored orientation of horizontal bars. */
enum { RW_CHART_HORIZONTAL = 17 };
enum { RW_CHART_MAX_SERIES = 12, RW_CHART_MAX_VALUES = 1000, RW_CHART_MAX_TEXT = 255 };
/* Values beyond it are refused, or count as missing. */
constexpr double RW_CHART_LARGEST = 1e15;

/* How the bars of a category stand: side by side, stacked, touching,
   stacked to a hundred percent, overlapping. */
enum { RW_BARS_SIDE = 0, RW_BARS_STACKED = 1, RW_BARS_STEP = 2, RW_BARS_PERCENT = 3, RW_BARS_OVERLAP = 4 };
/* How a series is drawn. */
enum { RW_STYLE_BAR = 0, RW_STYLE_LINE = 1, RW_STYLE_CURVE = 2, RW_STYLE_POINT = 3, RW_STYLE_TREND = 4,
       RW_STYLE_AREA = 5 };
/* Lines: none (markers only), solid, dashed, dotted, long dashes, dash-dot. */
enum { RW_LINE_NONE = 0, RW_LINE_SOLID = 1, RW_LINE_DASHED = 2, RW_LINE_DOTTED = 3, RW_LINE_LONG_DASH = 4,
       RW_LINE_DASH_DOT = 5 };
enum {
    RW_MARK_NONE = 0, RW_MARK_DOT, RW_MARK_PLUS, RW_MARK_STAR, RW_MARK_O, RW_MARK_X, RW_MARK_SQUARE,
    RW_MARK_DIAMOND, RW_MARK_TRIANGLE, RW_MARK_CIRCLE, RW_MARK_FILLED_SQUARE, RW_MARK_FILLED_DIAMOND,
    RW_MARK_FILLED_TRIANGLE, RW_MARK_FILLED_CIRCLE, RW_MARK_KINDS
};
/* Data values written inside the bar's end, or beyond it. */
enum { RW_VALUES_NONE = 0, RW_VALUES_IN = 1, RW_VALUES_OUT = 2 };
/* The legend: at the right, none, at a side or corner (of the chart or
   inside the plot), or with an anchor at a position in percent. */
enum { RW_LEGEND_RIGHT = 0, RW_LEGEND_NONE = 1, RW_LEGEND_AT = 2, RW_LEGEND_POSITION = 3 };
/* Sides for the legend and its anchors: 0 left or top, 1 centre, 2 right
   or bottom. */
enum { RW_SIDE_START = 0, RW_SIDE_CENTRE = 1, RW_SIDE_END = 2 };
enum { RW_CHART_MAX_WIDTH = 10, RW_CHART_MAX_DEPTH = 50 };
/* Axes: x, the first y axis and the second one. */
enum { RW_AXIS_X = 0, RW_AXIS_Y1 = 1, RW_AXIS_Y2 = 2, RW_CHART_AXES = 3 };
/* An axis's title: along the axis (turned beside a y axis), level beside
   it, or at the axis's far end. */
enum { RW_AXIS_TITLE_ALONG = 0, RW_AXIS_TITLE_LEVEL = 1, RW_AXIS_TITLE_END = 2 };
/* Where the axis line stands: on its edge of the plot, on the opposite
   edge, through the other axis's zero, or not drawn. */
enum { RW_AXIS_EDGE = 0, RW_AXIS_OPPOSITE = 1, RW_AXIS_ZERO = 2, RW_AXIS_HIDDEN = 3 };
enum { RW_TICKS_NONE = 0, RW_TICKS_IN = 1, RW_TICKS_OUT = 2, RW_TICKS_BOTH = 3 };
/* Pie segments: drawn, pulled out, one with the segment before it, left out. */
enum { RW_SEGMENT_NORMAL = 0, RW_SEGMENT_EXPLODE = 1, RW_SEGMENT_WITH_PREVIOUS = 2, RW_SEGMENT_HIDDEN = 3 };
/* Where a pie's labels, percentages and values go. */
enum { RW_PIE_TEXT_NONE = 0, RW_PIE_TEXT_IN = 1, RW_PIE_TEXT_OUT = 2, RW_PIE_TEXT_LEGEND = 3 };
/* Colours: the grey table of printed charts, or the 16 colours of screens. */
enum { RW_PALETTE_GREY = 0, RW_PALETTE_COLOUR = 1 };
/* Entries past the table: the window system's own foreground and
   background (the plot's window_rgb). */
enum { RW_WINDOW_FOREGROUND = 16, RW_WINDOW_BACKGROUND = 17 };
/* Font style bits. */
enum { RW_FONT_BOLD = 1, RW_FONT_ITALIC = 2, RW_FONT_UNDERLINE = 4 };

struct RW_CHART_SERIES {
    std::string legend;
    std::vector<double> x, y; /* x only for XY plots; NaN marks a missing value */
    int style = RW_STYLE_BAR; /* XY plots: line, curve or point */
    int line = RW_LINE_SOLID;
    int width = 1;
    int marker = RW_MARK_NONE;
    int values = RW_VALUES_NONE;
    bool second_axis = false; /* scaled on the second y axis */
    int colour = -1;          /* a table entry; -1: the series' place in the sequence */
};

struct RW_CHART_AXIS {
    std::string title;
    int title_place = RW_AXIS_TITLE_ALONG;
    bool log = false; /* common logarithm */
    int location = RW_AXIS_EDGE;
    bool has_min = false, has_max = false;
    double min = 0, max = 0;
    double major = 0, minor = 0; /* tick steps; 0: chosen from the scale */
    int ticks = RW_TICKS_OUT;
    int grid = RW_LINE_NONE;     /* none, solid, dashed or dotted lines at the major ticks */
    int width = 1;               /* of ticks and grid lines */
    std::vector<std::string> labels; /* tick labels in place of numbers */
};

struct RW_CHART_LEGEND {
    int placement = RW_LEGEND_RIGHT;
    int x_side = RW_SIDE_END, y_side = RW_SIDE_START; /* RW_LEGEND_AT */
    bool inside = false;                                /* RW_LEGEND_AT: over the plot */
    int x = 0, y = 0;                                   /* RW_LEGEND_POSITION: percent */
    int x_anchor = RW_SIDE_START, y_anchor = RW_SIDE_START;
    bool frame = false;
    std::string title;
};

struct RW_CHART_PLOT {
    int type = RW_CHART_BAR;
    int orientation = 0;
    int pie_diameter = 30; /* percent of the plot's smaller side */
    int pie_start = 0;     /* degrees */
    int bars = RW_BARS_SIDE;
    bool three_d = false;
    int depth = 10;        /* 3-D: the depth, in percent of a bar's room */
    int elevation = 20;    /* 3-D pie: the viewing angle in degrees */
    RW_CHART_LEGEND legend;
    RW_CHART_AXIS axes[RW_CHART_AXES];
    bool counter_clockwise = false; /* pie segments follow each other */
    int pie_x = 50, pie_y = 50;     /* the pie's centre, percent of the plot's room */
    int segment_labels = RW_PIE_TEXT_OUT, segment_percent = RW_PIE_TEXT_NONE, segment_values = RW_PIE_TEXT_NONE;
    std::vector<int> segment_styles;
    /* text heights in tenths of a percent of the chart's height */
    int text_size = 20, title_size = 50, subtitle_size = 40, legend_size = 20;
    std::string font;  /* a face name; empty: the output's plain sans-serif */
    int font_style = 0;
    int palette = RW_PALETTE_GREY;
    int foreground = 0, background = 15; /* table entries, or RW_WINDOW_ */
    unsigned char window_rgb[2][3] = {{0, 0, 0}, {255, 255, 255}}; /* foreground, background */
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
    int dash = RW_LINE_SOLID; /* lines */
    int width = 1;
    int angle = 0; /* texts: degrees counter-clockwise */
    int style = 0; /* texts: RW_FONT_ bits */
};
std::vector<RW_CHART_SHAPE> rw_chart_shapes(const RW_CHART_PLOT &plot);
/* The grey table of charts on report-format screens, 0-255 per entry. */
int rw_chart_grey(int entry);
/* An entry of the plot's table as red, green and blue, 0-255 each. */
void rw_chart_rgb(const RW_CHART_PLOT &plot, int entry, int *red, int *green, int *blue);
/* The table entry that stands in for an entry where only the table
   exists (chart files, GIFs): the window's foreground 0, background 15. */
int rw_chart_table_entry(int entry);
/* Table entries of a series and of pie segment i of count. */
int rw_chart_series_shade(int series);
int rw_chart_series_entry(const RW_CHART_PLOT &plot, int series);
int rw_chart_segment_shade(int segment, int count);
/* A line style's dashes: lengths on, off, ... in line widths; none for
   a solid line. */
const std::vector<int> &rw_chart_dashes(int style);
/* A tick or data value written as the chart writes it. */
std::string rw_chart_number(double value);

/* EPS of the plot: its drawing spans 150..2400 across and 862..2438 up.
 * 0, or -1 on a write error. */
int rw_chart_eps_write(const RW_CHART_PLOT &plot, FILE *out);
/* A GIF picture of the plot: 0, or -1. */
int rw_chart_gif_write(const RW_CHART_PLOT &plot, const char *file, int width, int height, int transparent);
/* The picture font: a glyph's seven rows of five pixels (bit 4 the
   left one); characters outside printable ASCII show as "?". */
const unsigned char *rw_chart_glyph(unsigned char c);
enum { RW_GLYPH_WIDTH = 5, RW_GLYPH_HEIGHT = 7, RW_GLYPH_ADVANCE = 6 };
/* A GIF of palette indexes (16 colours, rows from the top): 0 or -1. */
int rw_gif_encode(FILE *out, const unsigned char *pixels, int width, int height, const unsigned char palette[16][3],
                  int transparent_index);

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
