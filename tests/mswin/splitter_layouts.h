/*
 * splitter_layouts.h - names and pane forms put on splitters and panes for
 * the Windows tests, from a file that sees the model's edits (whose names
 * clash with the Win32 headers').
 */
#ifndef KORV_TEST_SPLITTER_LAYOUTS_H
#define KORV_TEST_SPLITTER_LAYOUTS_H

struct SPLITTER_REC;
struct PANE_REC;

/* 0, or -1 when the edit could not be stored. */
int layout_name(void *object, const char *name);
/* The pane holds the splitter of that name. */
int layout_nested(PANE_REC *pane, const char *splitter);

/* The object's rectangle in pixels of its screen window. */
int layout_pixel_rect(void *object, int left, int top, int right, int bottom);

#endif
