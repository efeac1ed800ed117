/*
 * workq.cpp - the lists of pending work and the flush. A screen being
 * worked on is busy; an item of a busy screen met by a flush that re-enters
 * from inside that work is put aside and runs first at the next flush, so
 * no change is lost and no screen is worked on twice at once.
 */
#include "workq.h"

#include "focus.h"
#include "follow.h"

#include <initializer_list>

#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "geometry.h"
#include "message.h"
#include "pimenus.h"
#include "piscreen.h"
#include "pistate.h"
#include "statusline.h"

namespace {

PI_WORKQ &wq() { return pi_state().work; }

void unlink(PI_WORK_LIST &list, PI_WORK *item)
{
    (item->previous ? item->previous->next : list.head) = item->next;
    (item->next ? item->next->previous : list.tail) = item->previous;
    item->previous = item->next = nullptr;
}

void append(PI_WORK_LIST &list, PI_WORK *item)
{
    item->previous = list.tail;
    item->next = nullptr;
    (list.tail ? list.tail->next : list.head) = item;
    list.tail = item;
}

PI_WORK *find_in(PI_WORK_LIST &list, PI_SCREEN *screen)
{
    for (PI_WORK *w = list.head; w; w = w->next)
        if (w->screen == screen)
            return w;
    return nullptr;
}

void item_free(PI_WORK *item)
{
    pi_free(item->data);
    pi_free(item);
}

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
        if (s && (s->flags & PS_WINDOW))
            pi_platform(PO_SCREEN_CLOSE, item->screen_id, nullptr);
        sm_pi_screen_free(s);
        return false;
    default: /* kinds whose work has no producer here */
        return true;
    }
}

} // namespace

PI_WORK *pi_work_find(PI_SCREEN *screen, int kind)
{
    if (kind < 0 || kind >= WORK_KINDS)
        return nullptr;
    PI_WORK *w = find_in(wq().lists[kind], screen);
    return w ? w : find_in(wq().deferred[kind], screen);
}

int sm_pi_screen_queue_work(PI_SCREEN *screen, int kind)
{
    if (kind < 0 || kind >= WORK_KINDS)
        return -1;
    if (pi_work_find(screen, kind))
        return 0;
    auto *item = static_cast<PI_WORK *>(pi_alloc(sizeof(PI_WORK)));
    if (!item)
        return -1;
    *item = PI_WORK{screen, screen && screen->screen ? screen->screen->screen_id : 0, nullptr, nullptr, nullptr};
    append(wq().lists[kind], item);
    return 0;
}

void pi_work_drop(PI_SCREEN *screen, int kind)
{
    if (kind < 0 || kind >= WORK_KINDS)
        return;
    for (PI_WORK_LIST *list : {&wq().lists[kind], &wq().deferred[kind]})
        if (PI_WORK *w = find_in(*list, screen)) {
            unlink(*list, w);
            item_free(w);
        }
}

void sm_pi_screen_drop_work(PI_SCREEN *screen)
{
    for (int kind = 0; kind < WORK_KINDS; ++kind)
        pi_work_drop(screen, kind);
}

void pi_work_free_all()
{
    for (int kind = 0; kind < WORK_KINDS; ++kind)
        for (PI_WORK_LIST *list : {&wq().lists[kind], &wq().deferred[kind]})
            while (PI_WORK *w = list->head) {
                unlink(*list, w);
                item_free(w);
            }
}

void sm_pi_flush()
{
    ++wq().depth;
    for (int kind = 0; kind < WORK_KINDS; ++kind) {
        PI_WORK_LIST &list = wq().lists[kind];
        while (PI_WORK *item = list.head) {
            unlink(list, item);
            PI_SCREEN *s = item->screen;
            if (s && (s->flags & (PS_BUSY | PS_SYNCING))) {
                append(wq().deferred[kind], item);
                continue;
            }
            if (s)
                s->flags |= PS_BUSY;
            if (run(kind, item) && s)
                s->flags &= ~PS_BUSY;
            item_free(item);
        }
    }
    sm_pi_menus_apply_changes();
    pi_platform(PO_TOOLBARS_REFRESH, 0, nullptr);
    sm_pi_status_line_send(nullptr);
    sm_pi_message_show();
    pi_flush_focus();
    sm_pi_follow_cursor();
    /* Items put aside run first at the next flush, not in an outer one. */
    if (--wq().depth > 0)
        return;
    for (int kind = 0; kind < WORK_KINDS; ++kind) {
        PI_WORK_LIST &later = wq().deferred[kind];
        PI_WORK_LIST &list = wq().lists[kind];
        if (!later.head)
            continue;
        if (list.head) {
            later.tail->next = list.head;
            list.head->previous = later.tail;
        } else {
            list.tail = later.tail;
        }
        list.head = later.head;
        later = PI_WORK_LIST{};
    }
}
