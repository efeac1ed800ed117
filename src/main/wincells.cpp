/*
 * wincells.cpp - the window stack joined to the display: what it calls of
 * the display, and the window openers and closers it offers the display.
 */
#include "wincells.h"

#include "korv/display.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/window.h"
#include "korv/model.h"
#include "korv/model/fieldset.h"
#include "korv/model/inquiry.h"
#include "korv/model/screenstack.h"

namespace {

// Copies the pending window-open options into *p, in the form pending_set takes to put them back.
void pending_get(PENDING_OPEN *p)
{
    *p = PENDING_OPEN{};
    p->sibling = wopen_opts_sibling_get();
    p->post_back = wopen_opts_flag_get();
    // When there is no options record, the viewport and defer members keep the zeroes assigned at
    // the top, and pending_set answers those with its clear calls.
    if (const WOPEN_OPTS *o = wopen_opts_get()) {
        p->viewport_pending = o->viewport_pending;
        // The slots are positional: pending_set hands them to wopen_opts_set_viewport in this same
        // order. Change both places together, or a size comes back as an offset.
        p->viewport[0] = o->line;
        p->viewport[1] = o->column;
        p->viewport[2] = o->rows;
        p->viewport[3] = o->columns;
        p->viewport[4] = o->offset_line;
        p->viewport[5] = o->offset_column;
        p->defer_entry = o->defer_entry;
    }
}

// Makes the pending options equal to *p. Every option is either set or cleared, so one raised
// after the snapshot was taken does not leak into the next window open.
void pending_set(const PENDING_OPEN *p)
{
    if (p->sibling)
        sm_setsibling();
    else
        wopen_opts_clear_sibling();
    if (p->post_back)
        wopen_opts_set_flag();
    else
        wopen_opts_clear_flag();
    if (p->viewport_pending)
        wopen_opts_set_viewport(p->viewport[0], p->viewport[1], p->viewport[2], p->viewport[3], p->viewport[4],
                                p->viewport[5]);
    else
        wopen_opts_clear_viewport();
    if (p->defer_entry)
        wopen_opts_set_defer();
    else
        wopen_opts_clear_defer();
}

void viewport(int line, int column, int lines, int columns, int offset_line, int offset_column)
{
    sm_viewport(line, column, lines, columns, offset_line, offset_column);
}

void viewport_follow(SCREEN_REC *s) { sm_viewport_follow_cursor(s); }

void display_size(int *lines, int *columns)
{
    *lines = display_lines();
    *columns = display_columns();
}

// The cell is looked up on each call, so it may be filled before or after window_cells_fill; while
// it is empty the answer is 0.
int char_menu_active()
{
    auto active = display_cells().char_menu_active;
    return active ? active() : 0;
}

int window_open(const char *name, int line, int column)
{
    return line < 0 ? sm_r_at_cur(name) : sm_r_window(name, line, column);
}

void window_close() { sm_close_window(); }

int messages_suppressed() { return sm_inquire(I_NOMSG); }

/* The model changes the count; the count it now has is the answer. */
int widget_elements_set(WIDGET_REC *widget, int count)
{
    widget_field_modify(widget, FD_ASIZE, count);
    return widget->elem_count;
}

} // namespace

void window_cells_fill()
{
    WindowCells &w = window_cells();
    w.pending_get = pending_get;
    w.pending_set = pending_set;
    w.viewport = viewport;
    w.colours = window_activate_colors;
    w.stack_changed = display_stack_changed;
    w.area_exclude = window_exclude_dirty;
    w.area_repaint = sm_inval_window;
    w.cursor_recompute = sm_cursor_recompute;
    w.viewport_follow = viewport_follow;
    w.display_size = display_size;
    w.flush = sm_flush;
    w.char_menu_active = char_menu_active;

    DisplayCells &d = display_cells();
    d.window_open = window_open;
    d.form_open = sm_r_form;
    d.window_close = window_close;
    d.messages_suppressed = messages_suppressed;
    d.widget_elements_set = widget_elements_set;

    // Until this call runs, the sibling pointer kept in winexec.cpp is null and its
    // next_as_sibling does nothing.
    window_exec_cells_fill(sm_window_open_spec, sm_setsibling);
}
