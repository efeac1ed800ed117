/*
 * gridwidget.h - a grid group of a screen shown with the grid control:
 * the control made over the group's area, each control column bound to
 * the member widget it shows, cell texts and colours read from the
 * model, the user's clicks, column moves and resizes carried back to the
 * core, and the core's changes of rows, columns and settings carried out.
 */
#ifndef KORV_MSWIN_GRIDWIDGET_H
#define KORV_MSWIN_GRIDWIDGET_H

#include "korv/mswin/win.h"

#include "graphics.h"
#include "gridctl.h"

struct WIDGET_REC;
struct PI_TEXT_REQ;

/* The grid control's id among the screen window's children. */
enum { MW_GRID_CONTROL_ID = -3 };
/* The window property holding the grid's record. */
#define MW_GRID_PROP "korv.grid"

extern "C" {
int sm_mw_grid_create(PI_GROUP *group);
LRESULT CALLBACK sm_mw_grid_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* Escape while a grid holds the mouse for a drag: the drag is given up
   and the key consumed (1); 0 for every other key. */
int sm_mw_grid_key_filter(const MSG *message);
/* A left press in the grid started a double-click interval that still
   runs: 1, and the interval is over; 0 otherwise. */
int sm_mw_grid_dblclick_pending(HWND grid);
int sm_mw_grid_rows_changed(int count, void *request);
int sm_mw_grid_scroll_to(int row, PI_GROUP *group);
int sm_mw_grid_cell_rect(void *request);
int sm_mw_grid_heading_refresh(PI_ELEMENT *element);
/* The focus was placed on a screen: its grids take the model's current
   row and draw their cells afresh, and the cell of the cursor is
   edited in place. */
int sm_mw_grid_edit_on_focus(SCREEN_REC *screen);
int sm_mw_grid_columns_rebind(PI_ELEMENT *element);
int sm_mw_grid_relayout(MW_GRAPHIC *grid);
int sm_mw_grid_frozen_columns(MW_GRAPHIC *grid);
/* The cell's text (null none) and colours (null none) of a control
   column and row; valid until the next request. */
const char *sm_mw_grid_cell_text(HWND grid, int row, int column);
GRIDCTL_COLOURS *sm_mw_grid_cell_colors(HWND grid, HDC dc, int row, int column);
/* The in-cell editor's link to its element undone: the text window's
   own procedure back, its record's window forgotten. */
int sm_mw_grid_edit_unhook(HWND grid);
/* The text window's own procedure of the grid's editor; null none. */
WNDPROC sm_mw_grid_edit_proc(HWND grid);
/* An occurrence's text changed: the editor shows it when it edits that
   cell, else the cell is drawn again. */
int sm_mw_grid_cell_text_changed(MW_WIDGET *widget, PI_TEXT_REQ *request);
/* The window that edits an element's text and its kind (a grid column's
   editor counts as a grid column); null none. */
HWND sm_mw_widget_edit_hwnd(PI_ELEMENT *element, int *kind);
/* Widget operations on a column element's record: its width and
   attributes again, a cell (row from 1) or the column drawn afresh, a
   column added (0) or removed (1), the rows shown told to the core. */
int sm_mw_grid_column_bind(MW_WIDGET *widget);
int sm_mw_grid_cell_refresh(MW_WIDGET *widget, int row);
int sm_mw_grid_column_refresh(MW_WIDGET *widget);
int sm_mw_grid_column_add_remove(int removed, MW_WIDGET *widget);
int sm_mw_grid_visible_rows(MW_WIDGET *widget);
/* The control's rows made as many as the model's. */
int sm_mw_grid_rows_sync(MW_GRAPHIC *grid);
/* The grids of a screen take its colours again. */
int sm_mw_grid_screen_colors(SCREEN_REC *screen);
}

/* The editor asked for by the control over a cell of a column. */
HWND mw_grid_editor_create(MW_GRAPHIC *g, HWND grid, int column, const GRIDCTL_EDITOR_REQ *request);
/* The editor took over from the control: it has the focus. */
void mw_grid_edit_begun(HWND grid, HWND editor);
/* The grid's editor when it edits this cell; null otherwise. */
HWND mw_grid_cell_editor(HWND grid, int row, int column);
/* The core's cursor as a cell of the grid (row and column of the
   control); false when it is not on one of the grid's columns. */
bool mw_grid_cursor_cell(HWND grid, int *row, int *column);
/* An edit started on the cell of the core's cursor when it is a text
   cell shown whole, and an edit on any other cell ended; true when one
   was started. */
bool mw_grid_edit_on_cursor(MW_GRAPHIC *g);


/* The grid's record behind a control window; null for another window. */
MW_GRAPHIC *mw_grid_record(HWND window);
/* The member widget a control column shows; null for a placeholder. */
WIDGET_REC *mw_grid_column_widget(HWND grid, int column);
/* The control's columns brought in line with the grid's visible members:
   count, pointers, widths and attributes. */
void mw_grid_bind(MW_GRAPHIC *g);
/* A control column bound to the member it shows: its pointer, its width
   from the member's length and its cells' attributes. */
void mw_grid_column_bind(MW_GRAPHIC *g, HWND grid, int column, WIDGET_REC *member);
/* The colours past the cells and of the lines, from the box or its screen. */
void mw_grid_colours_set(MW_GRAPHIC *g);
/* Rows of the control: the larger of the onscreen rows and the
   occurrences. */
int mw_grid_row_count(MW_GRAPHIC *g);
/* Row heights from the cells' fonts; the row height, 0 without rows. */
int mw_grid_height_sync(MW_GRAPHIC *g);
/* The window sized from the group, or automatically. */
void mw_grid_size(MW_GRAPHIC *g);
/* The automatic width of the grid in pixels. */
int mw_grid_auto_width(MW_GRAPHIC *g);
/* The element is a member column's of a grid shown with the control. */
bool mw_grid_member(PI_ELEMENT *element);
/* Element operations on a grid column's element (it has no window). */
int mw_grid_element_operation(int code, int value, void *data, PI_ELEMENT *element);
/* The control's own procedure under the grid procedure. */
LRESULT mw_grid_class_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* An element's occurrence made the grid's current cell, brought into
   view and repainted; the grid window, null without one. */
HWND mw_grid_focus_cell(PI_ELEMENT *element, int occurrence);
/* The grid window goes with its box. */
void mw_grid_destroy(MW_GRAPHIC *g);

#endif
