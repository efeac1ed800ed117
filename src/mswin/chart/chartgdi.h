/*
 * chartgdi.h - a chart's drawing put on a Windows device context: the
 * same shapes the report writer writes as EPS and GIF, so a chart looks
 * alike on screens, in the report viewer, on printers and in metafiles.
 */
#ifndef KORV_MSWIN_CHARTGDI_H
#define KORV_MSWIN_CHARTGDI_H

#include "korv/mswin/win.h"

#include "korv/report/rwchart.h"

/* The plot drawn into rect (logical units of dc): 0, or -1 for an
   empty rectangle. */
int mw_chart_plot_draw(HDC dc, const RECT &rect, const RW_CHART_PLOT &plot);

/* The plot as a placeable Windows metafile of width x height logical
   units (1440 a inch): 0, or -1. */
int mw_chart_plot_wmf(const RW_CHART_PLOT &plot, const char *wmf_file, int width, int height);

extern "C" {
/* A chart file (the "grafsmanV" file of a report's chart item) drawn
   into rect of dc: 0, -1 when the file cannot be read or rect is empty. */
int sm_mw_chart_file_draw(HDC dc, const RECT *rect, const char *chart_file);
/* A chart file written as a placeable Windows metafile of width x height
   logical units (1440 a inch): 0, or -1. */
int sm_mw_chart_file_wmf(const char *chart_file, const char *wmf_file, int width, int height);
}

#endif
