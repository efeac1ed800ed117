/*
 * winexec.cpp - the window stack joined to the executive and to start-up:
 * the window operations of the control strings, the Java event hook and the
 * sibling value the executive keeps.
 */
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/foundation/startup.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/model/screenstack.h"
#include "wincells.h"

namespace {
int (*set_sibling)() = nullptr;

void java_event(int operation, SCREEN_REC *s, int flags)
{
    if (auto hook = exec_cells().java_event)
        hook(operation, s, flags);
}

void next_as_sibling()
{
    if (set_sibling)
        set_sibling();
}

void window_close() { sm_close_window(); }
} // namespace

void window_exec_cells_fill(int (*window_open_spec)(const char *, int), int (*sibling_set)())
{
    set_sibling = sibling_set;
    WindowCells &w = window_cells();
    w.java_event = java_event;
    w.sibling_value = exec_sibling_group;

    ExecCells &e = exec_cells();
    e.window_open = window_open_spec;
    e.window_close = sm_close_window;
    e.submenu_close = sm_submenu_close;
    e.next_as_sibling = next_as_sibling;

    startup_cells().window_close = window_close;
    startup_cells().display_suppressed = inquiry_int(I_NODISP);
    /* The first screen runs in the executive's loop. */
    startup_cells().jtop = sm_jtop;
}
