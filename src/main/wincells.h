/*
 * wincells.h - joins the window stack to the display and the executive.
 */
#ifndef KORV_MAIN_WINCELLS_H
#define KORV_MAIN_WINCELLS_H

void window_cells_fill();
/* The executive's side, given the display's opener of a position text and
   its sibling request (the two headers cannot meet in one file). */
void window_exec_cells_fill(int (*window_open_spec)(const char *, int), int (*sibling_set)());

#endif
