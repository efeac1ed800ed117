/*
 * close.cpp - closing: the loop over windows, one window with its exit
 * processing and the re-entry of the screen it uncovers, and the close core
 * that frees a screen in a fixed order and pops it off the stack.
 */
#include "korv/winstack/stackcells.h"
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/display/display.h"
#include "korv/foundation/invariant.h"
#include "korv/foundation/options.h"
#include "korv/foundation/smmem.h"
#include "korv/model/containers.h"
#include "korv/model/objects.h"
#include "korv/ldb.h"
#include "stackwork.h"
#include "korv/model/cursor.h"

namespace {
// Closes windows in three layers. sm_close_window and sm_close_screen first close open submenu
// windows, then a loop closes the current screen and repeats while the splitter hook reports more.
// Each pass runs one screen's exit processing, lets the core free and pop it, and enters the
// screen underneath again. All layers share the current screen in model() and the stack in
// window_state(). Exit processing can run application code that changes both, so they are compared
// again before the close goes on.
bool shown(const SCREEN_REC *s) { return !(s->flags & SF_NO_DISPLAY); }

/* Exit processing kept the screen open, or another screen took its place. */
int close_refused() { return WS_FAIL; }

/* The screen that becomes current after a close is entered again. */
void uncover(SCREEN_REC *now, const char *closed_name, bool was_shown)
{
    (void)closed_name;
    window_activate_colors(now, nullptr);
    status_recompose();
    if (!was_shown)
        return;
    now->flags |= SF_LDB_FETCH;
    now->flags |= SF_NEW;
    /* entry processing tells the hook itself: told once either way */
    if (option_value(EXPHIDE_OPTION) == 1)
        screen_entry_exit(K_ENTRY | K_EXPOSE);
    else
        screen_event_notify(NOTIFY_SCREEN, K_ENTRY | K_EXPOSE);
    // The entry may have run code that closed this screen, so only the pointer is compared here;
    // its flags are read after the test.
    if (model().current_screen != now)
        return;
    if (now->flags & SF_LDB_FETCH)
        sm_allget(0);
    auto reenter = stack_cells().field_reenter;
    if (!menu_mode_active() && !(now->flags & SF_DESIGN_MODE) && reenter)
        reenter(K_EXPOSE | K_OTHER);
}

} // namespace

// A given screen only has its contents freed and is returned to the caller, with its stack links
// untouched. With null the current screen is popped as well and null is returned.
SCREEN_REC *screen_close_core(SCREEN_REC *given)
{
    WindowState &w = window_state();
    StackCells &c = stack_cells();
    SCREEN_REC *s = given ? given : model().current_screen;
    if (!s)
        return nullptr;
    KORV_ASSERT(given || window_stack_links_hold());
    int kept = 0;
    if (!given) {
        if (!foundation_cells().ws_hook)
            sm_inval_window(s);
        display_changed();
        if (s->qpl_module && c.qpl_unload)
            c.qpl_unload(s);
        kept = saved_keep_on_close();
    }
    ws_send(WSR_SCREEN_CLOSE, kept, s);
    // Looked up now because the answer is needed after the screen itself has been freed.
    bool bar_removed = !given && ext_block_find(s->h.extensions, EXT_MENU);
    // A plain pop passes WS_FREE_POPPED, a kept one both bits, and a given screen 0.
    if (c.screen_freeing)
        c.screen_freeing(s, (kept ? WS_FREE_KEPT : 0) | (given ? 0 : WS_FREE_POPPED));
    // The hooks below are told while the contents still exist, so screen_content_free has to stay
    // last.
    if (!kept) {
        screen_set_current_field(s, nullptr);
        if (s->ctrl_table) {
            if (hook_fn exec = model().exec_service_hook)
                exec(EXEC_OP_CTRL_FREE, s);
            else
                sm_ffree(s->ctrl_table);
            s->ctrl_table = nullptr;
        }
        if (auto rw = hook_cells().report_writer_hook)
            rw(RW_OP_FREED, 0, s);
        if (auto xa = hook_cells().xa_hook)
            xa(TP_OP_FREED, s);
        if (auto split = hook_cells().splitter_hook)
            split(SPLIT_OP_FREED, s);
        screen_content_free(s);
    }
    if (given)
        return s;

    /* Pop the current screen. */
    SCREEN_REC *next = s->below;
    if (w.display_top == s)
        w.display_top = s->below;
    if (w.stack_base == s) {
        // The menu bar window may link up to the popped base; the link is cut so that it does not
        // point at freed memory.
        w.stack_base = nullptr;
        if (c.menu_bar_window)
            if (SCREEN_REC *bar = c.menu_bar_window())
                bar->above = nullptr;
    }
    if (next)
        next->above = nullptr;
    s->below = s->above = nullptr;
    model().current_screen = next;
    KORV_ASSERT(window_stack_links_hold());
    if (!kept) {
        if (window_cells().debugger)
            window_cells().debugger(DEBUG_SCREEN, DEBUG_FREED, nullptr);
        sm_ffree(s);
    }
    if (next && !menu_mode_active() && stack_cells().vp_resize_menu)
        stack_cells().vp_resize_menu(!((next->flags & SF_NO_RESIZE) && !(next->flags & SF_DESIGN_MODE)));
    if (bar_removed && c.menu_bar_activate) {
        // The topmost remaining screen with a menu of its own takes over the bar.
        for (SCREEN_REC *t = w.display_top; t; t = t->below)
            if (ext_block_find(t->h.extensions, EXT_MENU)) {
                c.menu_bar_activate(t);
                break;
            }
    }
    return nullptr;
}

int screen_close_one(int normal)
{
    WindowState &w = window_state();
    StackCells &c = stack_cells();
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return WS_FAIL;
    uint32_t f = s->flags;
    if (f & SF_ZOOM) {
        if (c.zoom_close)
            c.zoom_close();
        return 0;
    }
    if ((f & SF_ZOOM_OVER) && c.zoom_close)
        c.zoom_close();
    if (f & SF_SUBMENU_WINDOW) {
        w.submenu_closed = true;
        if (w.submenu_count > 0)
            --w.submenu_count;
    }
    bool was_shown = shown(s);
    // The id is kept beside the pointer because a freed screen's memory may be handed out again,
    // so an equal address alone does not prove it is the same screen.
    int id = s->screen_id;
    if (was_shown) {
        if (c.field_exit)
            c.field_exit(K_OTHER);
        if (model().current_screen != s || !screen_id_is_open(id))
            return close_refused();
        /* the exposed cards are hidden first; a hide function that made
           another screen current refuses the close */
        if (group_box_events_check(K_OTHER, 1) != 0)
            return close_refused();
        // The values are stored before the exit function runs, but not while the screen below has
        // SF_LDB_FETCH set, as it has during its own entry or exit processing.
        if (!(s->below && (s->below->flags & SF_LDB_FETCH)))
            sm_lstore();
        screen_entry_exit(normal ? K_EXIT : K_EXIT | K_OTHER);
        if (model().current_screen != s || !screen_id_is_open(id))
            return close_refused();
        screen_event_notify(NOTIFY_SCREEN, K_EXIT);
    }
    window_activate_colors(s, nullptr);
    if (c.screen_leaving)
        c.screen_leaving(s, modal_word());
    screen_close_core(nullptr);
    status_recompose();
    if (SCREEN_REC *now = model().current_screen)
        uncover(now, nullptr, was_shown);
    display_changed();
    SCREEN_REC *now = model().current_screen;
    // A window closed over submenus can uncover them with the count at 0. They are counted again
    // from the top down to the first other screen, so two submenus over a base give 2.
    if (now && (now->flags & SF_SUBMENU_WINDOW) && w.submenu_count == 0) {
        for (SCREEN_REC *t = now; t && (t->flags & SF_SUBMENU_WINDOW); t = t->below)
            ++w.submenu_count;
    }
    return 0;
}

int window_close_loop(int base_too, int normal)
{
    int result = WS_FAIL;
    while (SCREEN_REC *s = model().current_screen) {
        if (!base_too && !s->below)
            break;
        // The hook is asked before the close, since the screen may be gone afterwards. Without a
        // hook one call closes one screen.
        int more = 0;
        if (auto split = hook_cells().splitter_hook)
            more = split(SPLIT_OP_MORE, s);
        result = screen_close_one(normal);
        if (!more || result != 0)
            return result;
    }
    return result;
}

int window_close_opt(int base_too) { return window_close_loop(base_too, !base_too); }

extern "C" int sm_submenu_close(void)
{
    WindowState &w = window_state();
    // screen_close_one lowers the count itself. A refused close or a current screen that is no
    // submenu ends the loop, and the count left over is returned.
    while (w.submenu_count != 0) {
        SCREEN_REC *s = model().current_screen;
        if (!s || !(s->flags & SF_SUBMENU_WINDOW))
            break;
        if (screen_close_one(1) != 0)
            return w.submenu_count;
    }
    return w.submenu_count;
}

extern "C" int sm_close_window(void)
{
    sm_submenu_close();
    // The last window goes only if the option is 1 and the close check answers 0; the check is not
    // sent otherwise.
    int base_too = option_value(CLOSELAST_OPT) == 1 && ws_send(WSR_CLOSE_CHECK, 0, nullptr) == 0;
    return window_close_loop(base_too, 1);
}

extern "C" int sm_close_screen(void)
{
    sm_submenu_close();
    return window_close_loop(1, 1);
}
