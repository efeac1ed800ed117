/*
 * push.cpp - putting a screen on the window stack: as a form, which closes
 * every open window first, or as a window over the current screen, which
 * leaves the covered screen first; then linking, numbering and placing it.
 * And taking the current screen off again without closing it.
 */
#include <cstring>

#include "korv/display/display.h"
#include "korv/display/window.h"
#include "korv/foundation/invariant.h"
#include "korv/foundation/options.h"
#include "korv/foundation/smmem.h"
#include "korv/ldb.h"
#include "korv/winstack/stackcells.h"
#include "stackwork.h"

namespace {

void place(int line, int column, int lines, int columns, int offset_line, int offset_column)
{
    sm_viewport(line, column, lines, columns, offset_line, offset_column);
}

// Returns -1 only when the name cannot be copied, which happens before any stack link changes, so
// the caller still holds an unlinked screen. With reuse the screen keeps its earlier name.
int screen_init_push(SCREEN_REC *s, int row, int column, bool reuse)
{
    WindowState &w = window_state();
    ModelState &m = model();
    KORV_ASSERT(window_stack_links_hold() && s != m.current_screen);
    s->vp_top = s->vp_left = s->vp_bottom = s->vp_right = 255;
    s->origin_line = s->origin_column = 255;
    s->cursor_line = s->cursor_column = 0;
    s->default_button = s->default_button_occ = s->cancel_button = s->cancel_button_occ = 0;
    s->remembered_widget = nullptr;
    if (!reuse) {
        char *name = sm_strdup(w.open_name ? w.open_name : "");
        if (!name)
            return -1;
        sm_ffree(s->name);
        s->name = name;
        s->name_index_state = m.unknown_record_hook ? -1 : 0;
    }
    s->flags |= SF_OPENING;
    // While SF_LDB_FETCH is set, cover_current does not store the screen's values with sm_lstore.
    s->flags |= w.loading_hidden ? SF_NO_DISPLAY : SF_LDB_FETCH;

    SCREEN_REC *previous = m.current_screen;
    // A reused screen gets a new id too, so an id stands for one opening and not for one record.
    s->screen_id = m.next_screen_id++;
    s->sibling_id = w.sibling_group;
    s->below = previous;
    s->above = nullptr;
    if (previous) {
        previous->above = s;
    } else {
        w.stack_base = s;
        // The menu bar's window lies outside the stack proper, so its upward link is set by hand
        // when a new base arrives.
        if (auto bar = stack_cells().menu_bar_window)
            if (SCREEN_REC *b = bar())
                b->above = s;
    }
    w.display_top = s;
    std::memset(s->entry_record, 0, sizeof s->entry_record);
    s->cur_field_no = 0;
    s->cur_field = nullptr;
    s->cur_group = nullptr;
    m.current_screen = s;
    KORV_ASSERT(window_stack_links_hold());

    // Work is done on a copy, and a request is written back as cleared before it is carried out,
    // so it cannot be served twice. sm_sibling acts on display_top, which is s by now.
    PENDING_OPEN p = w.pending;
    if (p.sibling) {
        p.sibling = 0;
        w.pending = p;
        sm_sibling(1);
    }
    // A requested viewport replaces row, column and centring altogether.
    if (p.viewport_pending) {
        p.viewport_pending = 0;
        w.pending = p;
        place(p.viewport[0], p.viewport[1], p.viewport[2], p.viewport[3], p.viewport[4], p.viewport[5]);
    } else {
        // Centring applies only at 0, 0. Example: 10 by 40 on a 24 by 80 display goes to row 7,
        // column 20; a dimension that does not fit keeps 0.
        if ((s->flags & SF_CENTRED) && row == 0 && column == 0 && !(modal_word() & MODAL_NO_MENUS)) {
            int lines = display_lines(), columns = display_columns();
            if (s->lines < lines)
                row = (lines - s->lines) / 2;
            if (s->columns < columns)
                column = (columns - s->columns) / 2;
        }
        place(row, column, s->lines, s->columns, 0, 0);
    }

    window_activate_colors(s, previous);
    display_changed();
    s->cur_field = nullptr;
    s->cur_group = nullptr;
    if (!menu_mode_active())
        w.submenu_count = 0;
    return 0;
}

// Stops early when a window refuses to close; the new form then goes on top of what is left.
void push_as_form()
{
    while (model().current_screen)
        if (window_close_opt(1) != 0)
            break;
}

/* The screen a new window covers is left: its field, its data, its exit. */
void cover_current()
{
    SCREEN_REC *cur = model().current_screen;
    StackCells &c = stack_cells();
    // The zoom is dealt with before the hidden-loading test, so it is resumed or closed in both
    // cases.
    if (cur->flags & SF_ZOOM_OVER) {
        auto zoom = window_state().loading_hidden ? c.zoom_resume : c.zoom_close;
        if (zoom)
            zoom();
    }
    if (window_state().loading_hidden)
        return;
    PENDING_OPEN &pending = window_state().pending;
    // The requests belong to the window about to open. They are put aside while exit processing
    // runs, so a window opened there cannot take them, and are restored at the end.
    PENDING_OPEN saved = pending;
    pending.viewport_pending = 0;
    pending.sibling = 0;
    if (c.field_exit)
        c.field_exit(K_EXPOSE | K_OTHER);
    // Read again, and tested for null from here on, because field exit may have changed the
    // current screen.
    cur = model().current_screen;
    if (cur && !(cur->flags & SF_LDB_FETCH))
        sm_lstore();
    if (cur)
        screen_event_notify(NOTIFY_SCREEN, K_EXIT | K_EXPOSE);
    // The screen exit runs only when the option is 1; the notification above is sent regardless.
    if (cur && option_value(EXPHIDE_OPTION) == 1)
        screen_entry_exit(K_EXIT | K_EXPOSE);
    window_state().pending = saved;
}

} // namespace

// A negative row, or an empty stack, makes a form; with an empty stack a row of 0 or more is kept
// as the position. On failure s is not linked and stays the caller's, but windows closed for a
// form are gone.
int screen_push(SCREEN_REC *s, int row, int column, bool reuse)
{
    bool as_form = row < 0 || !model().current_screen;
    if (as_form) {
        push_as_form();
        if (row < 0)
            row = column = 0;
        if (screen_init_push(s, row, column, reuse) != 0)
            return WS_NOMEM_FORM;
        s->flags |= SF_FORM;
    } else {
        cover_current();
        if (screen_init_push(s, row, column, reuse) != 0)
            return WS_NOMEM_WINDOW;
    }
    if (reuse)
        s->flags |= SF_FULL_REFRESH;
    else
        window_exclude_dirty(s);
    return 0;
}

// s must be the current screen. It is neither closed nor freed: ownership returns to the caller,
// which screen_file_read uses to drop a form that failed to load.
void screen_stack_take_off(SCREEN_REC *s)
{
    WindowState &w = window_state();
    KORV_ASSERT(s == model().current_screen && window_stack_links_hold());
    model().current_screen = s->below;
    if (s->below)
        s->below->above = nullptr;
    if (w.display_top == s)
        w.display_top = s->below;
    // s is on top, so being the base as well means it was alone and the stack is now empty.
    if (w.stack_base == s)
        w.stack_base = nullptr;
    s->below = s->above = nullptr;
    KORV_ASSERT(window_stack_links_hold());
}

extern "C" void sm_sibling(int on)
{
    SCREEN_REC *s = window_state().display_top;
    if (!s)
        return;
    // The base window has nothing below it to be a sibling of, so turning the flag on there clears
    // it instead. A centred screen is refused too, except in design mode.
    bool base = s->below == nullptr;
    bool centred = (s->flags & SF_CENTRED) && !(s->flags & SF_DESIGN_MODE);
    if (on && !base && !centred)
        s->flags |= SF_SIBLING;
    else
        s->flags &= ~uint32_t{SF_SIBLING};
}
