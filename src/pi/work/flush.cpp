/*
 * flush.cpp - the flush: every queued item carried out kind by kind, then
 * menus, toolbars, status line, message, focus and the viewport. A screen
 * being worked on is busy; an item of a busy screen met by a flush that
 * re-enters from inside that work is put aside and runs first at the next
 * flush, so no change is lost and no screen is worked on twice at once.
 */
#include "korv/pi/pi.h"

#include "korv/foundation/hookcells.h"
#include "korv/pi/splitter.h"

#include "focus.h"
#include "follow.h"
#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "geometry.h"
#include "message.h"
#include "pimenus.h"
#include "piscreen.h"
#include "pistate.h"
#include "statusline.h"
#include "workq.h"

namespace {

bool has_window(const PI_SCREEN *s) { return s && (s->flags & PS_WINDOW) && !(s->flags & PS_CLOSED); }

/* Carries out one item; false when the item freed its screen. */
bool run(int kind, PI_WORK *item)
{
    PI_SCREEN *s = item->screen;
    switch (kind) {
    case WK_HIDE:
        if (has_window(s))
            pi_platform(PO_SCREEN_HIDE, 0, s);
        return true;
    case WK_SYNC:
        if (has_window(s))
            sm_pi_screen_sync(s);
        return true;
    case WK_BUILD:
        if (s && !(s->flags & (PS_CLOSED | PS_WINDOW)))
            sm_pi_screen_realize(s);
        return true;
    case WK_MENU:
        if (!s || !(s->flags & PS_CLOSED))
            sm_pi_menus_install(s);
        return true;
    case WK_GEOMETRY:
        if (!has_window(s))
            return true;
        if (auto hook = model().screen_hook)
            hook(SCREEN_HOOK_GEOMETRY, 0, s);
        sm_pi_geometry_work(s, static_cast<PI_GEOMETRY_REQ *>(item->data));
        /* the splitters follow the screen's new layout */
        if (splitter_hook_fn split = hook_cells().splitter_hook)
            split(SPLIT_CODE_REFRESH, s);
        /* a window size the work wrote queued the work again, but this run
           applied it; only a newer viewport request needs another run */
        if (!(s->marks & PSM_SIZE_PENDING))
            if (PI_WORK *again = pi_work_find(s, WK_GEOMETRY); again && !again->data)
                pi_work_drop(s, WK_GEOMETRY);
        return true;
    case WK_SHRINK:
        if (has_window(s) && item->data)
            static_cast<PI_WORK_CALL *>(item->data)->run(s);
        return true;
    case WK_STATUS:
        if (has_window(s))
            sm_pi_status_line_send(s);
        return true;
    case WK_SHOW:
        if (has_window(s)) {
            pi_platform(PO_SCREEN_SHOW, 0, s);
            s->flags &= ~PS_KEPT;
        }
        return true;
    case WK_CLOSE:
        /* the platform finds its window through the record, still whole */
        if (s && (s->flags & PS_WINDOW))
            pi_platform(PO_SCREEN_CLOSE, item->screen_id, s);
        sm_pi_screen_free(s);
        return false;
    default: /* kinds whose work has no producer here */
        return true;
    }
}

} // namespace

void sm_pi_flush()
{
    PI_WORKQ &wq = pi_state().work;
    ++wq.depth;
    for (int kind = 0; kind < WORK_KINDS; ++kind) {
        while (PI_WORK *item = pi_work_take(kind)) {
            PI_SCREEN *s = item->screen;
            if (s && (s->flags & (PS_BUSY | PS_SYNCING))) {
                pi_work_defer(kind, item);
                continue;
            }
            if (s)
                s->flags |= PS_BUSY;
            if (run(kind, item) && s)
                s->flags &= ~PS_BUSY;
            pi_work_free(item);
        }
    }
    sm_pi_menus_apply_changes();
    pi_platform(PO_TOOLBARS_REFRESH, 0, nullptr);
    sm_pi_status_line_send(nullptr);
    sm_pi_message_show();
    pi_flush_focus();
    sm_pi_follow_cursor();
    /* Items put aside run first at the next flush, not in an outer one. */
    if (--wq.depth > 0)
        return;
    pi_work_requeue_deferred();
}
