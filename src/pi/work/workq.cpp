/*
 * workq.cpp - the lists of pending work: one item per screen and kind, and
 * the items a flush put aside, run first at the next flush.
 */
#include "workq.h"

#include <initializer_list>

#include "korv/foundation/invariant.h"
#include "piscreen.h"
#include "pistate.h"

namespace {

PI_WORKQ &wq() { return pi_state().work; }

/* The list's ends agree: both empty, or a first item with nothing before
   it and a last with nothing after it. */
bool ends_hold(const PI_WORK_LIST &list)
{
    if (!list.head || !list.tail)
        return !list.head && !list.tail;
    return !list.head->previous && !list.tail->next;
}

/* The item is in the list: its neighbours, or the list's ends, point at it. */
bool item_linked(const PI_WORK_LIST &list, const PI_WORK *item)
{
    return (item->previous ? item->previous->next == item : list.head == item) &&
           (item->next ? item->next->previous == item : list.tail == item);
}

// The item must be in this very list. Each conditional picks either the neighbour's link or the
// list's own end, so first, last and sole items need no separate cases.
void unlink(PI_WORK_LIST &list, PI_WORK *item)
{
    KORV_ASSERT(ends_hold(list) && item_linked(list, item));
    (item->previous ? item->previous->next : list.head) = item->next;
    (item->next ? item->next->previous : list.tail) = item->previous;
    // Cleared links let the item go straight into another list, as happens when the flush defers
    // it.
    item->previous = item->next = nullptr;
    KORV_ASSERT(ends_hold(list));
}

void append(PI_WORK_LIST &list, PI_WORK *item)
{
    KORV_ASSERT(ends_hold(list));
    item->previous = list.tail;
    item->next = nullptr;
    (list.tail ? list.tail->next : list.head) = item;
    list.tail = item;
    KORV_ASSERT(ends_hold(list) && item_linked(list, item));
}

// A null screen is a key like any other and finds the item queued without a screen.
PI_WORK *find_in(PI_WORK_LIST &list, PI_SCREEN *screen)
{
    for (PI_WORK *w = list.head; w; w = w->next)
        if (w->screen == screen)
            return w;
    return nullptr;
}

// Frees the data along with the item, so the item has to be off its list first.
void item_free(PI_WORK *item)
{
    pi_free(item->data);
    pi_free(item);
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
    // A deferred item counts as queued too, so asking again for work that was put aside adds
    // nothing.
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
    // Both lists are searched because one screen can be in each: while a taken item is being
    // worked on, pi_work_find no longer sees it, so a new one may be queued before the first is
    // deferred.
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

// The item now belongs to the caller, who ends with pi_work_free or hands it back through
// pi_work_defer.
PI_WORK *pi_work_take(int kind)
{
    if (kind < 0 || kind >= WORK_KINDS)
        return nullptr;
    PI_WORK_LIST &list = wq().lists[kind];
    PI_WORK *item = list.head;
    if (item)
        unlink(list, item);
    return item;
}

// With a kind out of range nothing is stored, and the item stays with the caller.
void pi_work_defer(int kind, PI_WORK *item)
{
    if (kind >= 0 && kind < WORK_KINDS && item)
        append(wq().deferred[kind], item);
}

void pi_work_free(PI_WORK *item) { item_free(item); }

// Joins whole chains without allocating: deferred A, B and queued C become A, B, C, so the order
// within each part is kept.
void pi_work_requeue_deferred()
{
    for (int kind = 0; kind < WORK_KINDS; ++kind) {
        PI_WORK_LIST &later = wq().deferred[kind];
        PI_WORK_LIST &list = wq().lists[kind];
        if (!later.head)
            continue;
        if (list.head) {
            later.tail->next = list.head;
            list.head->previous = later.tail;
        } else {
            // With nothing queued, the deferred tail becomes the list's tail; otherwise the
            // present tail stays right.
            list.tail = later.tail;
        }
        list.head = later.head;
        // Only the ends are reset, since the items themselves now belong to the other list.
        later = PI_WORK_LIST{};
        KORV_ASSERT(ends_hold(list));
    }
}
