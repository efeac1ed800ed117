/*
 * chartwin.h - the window of a chart group ("graphchart"): the chart
 * rendered by the chart library into a picture of the window's size,
 * copied to the window, moved, and exported as a metafile.
 */
#ifndef KORV_MSWIN_CHARTWIN_H
#define KORV_MSWIN_CHARTWIN_H

#include "korv/mswin/win.h"

#include "graphics.h"

/* Its control id among the screen window's children. */
enum { MW_CHART_CONTROL_ID = -2 };
#define MW_CHART_CLASS "graphchart"

/* Where the geometry operation puts a chart, in the screen's pixels. */
struct MW_CHART_MOVE_REQ {
    PI_GROUP *group;
    int16_t x, y, width, height;
};

extern "C" {
int sm_mw_chart_register(HINSTANCE instance);
int sm_mw_chart_create(PI_GROUP *group);
void sm_mw_chart_destroy(MW_GRAPHIC *g);
LRESULT CALLBACK sm_mw_chart_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
int sm_mw_chart_move(MW_CHART_MOVE_REQ *request);
void sm_mw_chart_mark_all(SCREEN_REC *screen);
}

/* Platform operations 3584 (refresh), 3585 (end of a pass), 3097 (metafile
   export) and 1544 (every chart of a screen marked). */
int mw_chart_operation(int code, int value, void *data);
/* The chart group's record behind a chart window; null for another window. */
MW_GRAPHIC *mw_chart_record(HWND window);

#endif
