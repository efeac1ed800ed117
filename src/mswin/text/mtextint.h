/*
 * mtextint.h - what the files of the text control share: rows of the
 * line buffer, measuring through the drawing hooks, the wrap table,
 * selection repaints and scrolling.
 */
#ifndef KORV_MSWIN_MTEXTINT_H
#define KORV_MSWIN_MTEXTINT_H

#include "mtext.h"

/* Rows of the line buffer. */
char *mt_row(MTEXT_STATE *s, int row);
/* The characters a line shows: the width, or its table length. */
int mt_line_chars(const MTEXT_STATE *s, int line);
bool mt_wrapped(const MTEXT_STATE *s);
bool mt_right(const MTEXT_STATE *s);
/* A display context of the control with its font selected; release with
   mt_dc_release. */
HDC mt_dc(MTEXT_STATE *s, HGDIOBJ *old);
void mt_dc_release(MTEXT_STATE *s, HDC dc, HGDIOBJ old);

/* Measuring (hooks first while the widget hook is installed). */
int mt_text_width(MTEXT_STATE *s, HDC dc, const char *text, int count);
int mt_caret_width(MTEXT_STATE *s, HDC dc, const char *text, int count);
int mt_column_at(MTEXT_STATE *s, HDC dc, const char *text, int count, int text_x);
/* The full pixel width of a row's text over the line width. */
int mt_row_pixels(MTEXT_STATE *s, HDC dc, const char *text);
int mt_client_x(MTEXT_STATE *s, HDC dc, const char *text, int text_x);
int mt_text_x(MTEXT_STATE *s, HDC dc, const char *text, int client_x);
int mt_column_client_x(MTEXT_STATE *s, HDC dc, int row, int column);

/* The wrap table. */
int mt_line_start(const MTEXT_STATE *s, int line);
int mt_line_length(const MTEXT_STATE *s, int line);
int mt_line_of_offset(const MTEXT_STATE *s, int offset);
int mt_wrap_fit(MTEXT_STATE *s, HDC dc, const char *text, int count);
/* Re-wrap from line (the edit's first line) after start..end became a
   text of inserted characters; the last line whose start changed. */
int mt_wrap_from(MTEXT_STATE *s, HDC dc, int line, int inserted, int start, int end);
void mt_wrap_free(MTEXT_STATE *s);
void mt_wrap_rebuild(MTEXT_STATE *s);
int mt_wrap_line_read(MTEXT_STATE *s, int line, char *buffer, int width);
/* Rows first..last of the window read again from the model. */
void mt_rows_read(MTEXT_STATE *s, int first_row, int last_row);

/* Ranges, selection and painting. */
int mt_clip_range(const MTEXT_STATE *s, int *line1, int *column1, int *line2, int *column2);
void mt_invalidate_range(MTEXT_STATE *s, int line1, int column1, int line2, int column2, int whole);
void mt_invalidate_selection(MTEXT_STATE *s);
void mt_paint(MTEXT_STATE *s);
void mt_erase(MTEXT_STATE *s, HDC dc);
void mt_scrollbars_set(MTEXT_STATE *s);
void mt_vscroll(MTEXT_STATE *s, int code, int position);
void mt_hscroll(MTEXT_STATE *s, int code, int position);
void mt_wheel(MTEXT_STATE *s, int delta);
void mt_line_scroll(MTEXT_STATE *s, int lines);
void mt_apply_scroll(MTEXT_STATE *s);
int mt_most_top(const MTEXT_STATE *s);

/* Positions and edits. */
void mt_position_set(MTEXT_STATE *s, int column, int line, int *out_line, int *out_column);
void mt_caret_update(MTEXT_STATE *s);
void mt_layout(MTEXT_STATE *s);
void mt_text_rect(MTEXT_STATE *s, RECT *r);
LRESULT mt_replace_sel(MTEXT_STATE *s, const char *text);
LRESULT mt_set_text(MTEXT_STATE *s, const char *text);
LRESULT mt_get_text(MTEXT_STATE *s, int room, char *buffer);
LRESULT mt_text_length(MTEXT_STATE *s);
void mt_lines_changed(MTEXT_STATE *s, int first, int count);
LRESULT mt_mouse(MTEXT_STATE *s, UINT message, WPARAM wp, LPARAM lp);
void mt_point_position(MTEXT_STATE *s, int x, int y, int *line, int *column, bool *changed);

#endif
