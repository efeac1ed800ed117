/*
 * modeljoinwin.cpp - the window stack's calls of data entry: field exit
 * when a window covers the field, re-entry when it is uncovered, and the
 * cursor home of a newly opened screen.
 */
#include "korv/executive.h"
#include "korv/model/screenstack.h"
#include "modeljoin.h"

void window_entry_join()
{
    WindowCells &w = window_cells();
    w.field_exit = field_exit_unvalidated;
    w.field_reenter = field_reenter;
    w.home = [] { sm_home(); };
}
