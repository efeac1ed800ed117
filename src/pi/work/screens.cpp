/*
 * screens.cpp - PI_SCREEN: created when a screen opens, built by the
 * flush, kept hidden for re-use or closed and freed by the flush. A screen
 * opened and closed before the next key read is never built.
 */
#include <cstring>

#include "focus.h"
#include "follow.h"
#include "korv/foundation/hookcells.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/model/screen.h"
#include "korv/pi/splitter.h"
#include "korv/platformops.h"
#include "arealayout.h"
#include "colorrecs.h"
#include "piattrs.h"
#include "piframe.h"
#include "pigroup.h"
#include "pimenus.h"
#include "piscreen.h"
#include "pirecords.h"
#include "pixelsize.h"
#include "lookup.h"
#include "pistate.h"
#include "screenmarks.h"
#include "statusline.h"
#include "updates.h"
#include "workq.h"

namespace {

// Open, close, show, hide and widget requests mostly set flags or queue WK_ items, and the flush
// does the platform work later. sm_pi_screen_realize builds the window with its widgets and sets
// PS_WINDOW; sm_pi_screen_sync sends later changes to a built window. The PI_SCREEN hangs on the
// screen's extension chain, where sm_pi_screen_of_screen finds it, until a close unlinks it and
// leaves it to the queued WK_CLOSE. Widgets added after the build wait in widgets_to_create until
// a sync makes them.
enum : uint32_t { SCREEN_NO_PLATFORM = 1u << 28, SCREEN_DIALOG = 0x20000 };
/* An extension block that keeps a screen out of the dialog decision. */
enum { EXT_NOT_DIALOG = 31 };
/* A viewport not known yet: the geometry work sizes the whole window. */
enum { VIEWPORT_UNKNOWN = 255 };

/* A screen stacked on a dialog window, or on any window when stacked
   windows open as dialogs, becomes a dialog itself; a dialog leaves its
   sibling run. */
void dialog_decide(PI_SCREEN *ps)
{
    SCREEN_REC *s = ps->screen;
    if (!sm_pi_screen_is_dialog_window(ps)) {
        SCREEN_REC *next = sm_pi_display_next(s);
        PI_SCREEN *below = sm_pi_screen_of_screen(next);
        if (below &&
            (sm_pi_screen_is_dialog_window(below) || (pi_state().options.flags & PIO_STACKED_DIALOGS)) &&
            !(ps->flags & PS_OPENED_INACTIVE) && !sm_pi_screens_are_siblings(s, next) &&
            !pi_chain_find(s->h.extensions, EXT_NOT_DIALOG))
            s->flags |= SCREEN_DIALOG;
    }
    // Asked a second time because the block above may just have set SCREEN_DIALOG.
    if (sm_pi_screen_is_dialog_window(ps))
        sm_pi_screen_leave_siblings(s, 1);
}

/* The PI_SCREEN of the screen that owns an object. */
PI_SCREEN *screen_record_of_owner(void *object)
{
    auto *h = static_cast<OBJ_HEADER *>(object);
    // A screen is its own owner; for other objects the header names the screen.
    return h ? sm_pi_screen_of_screen(h->obj_kind == OBJ_SCREEN ? static_cast<SCREEN_REC *>(object) : h->owner)
             : nullptr;
}

/* Every widget's platform records go; their queued updates stay. */
void widgets_destroy(PI_SCREEN *ps)
{
    SCREEN_REC *s = ps->screen;
    if (!s)
        return;
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *f = s->fields[i];
        // Each element's field points to the same widget, so the element 0 test destroys it once.
        if (f && f->widget && f == &f->widget->elements[0])
            if (PI_WIDGET *pw = sm_pi_widget_of(f->widget))
                sm_pi_widget_destroy(pw, 1);
    }
    // Popping frees the list nodes and leaves the widgets themselves alone.
    while (pi_list_pop(&ps->widgets_to_create)) {
    }
}

/* Creates the queued widgets; whether any was made. */
bool queued_widgets_create(PI_SCREEN *ps)
{
    bool made = false;
    // pi_list_push adds at the head, so the widget queued last is created first.
    while (auto *w = static_cast<WIDGET_REC *>(pi_list_pop(&ps->widgets_to_create))) {
        // A widget may have got its record since it was queued; creating it again would give it
        // two.
        if (sm_pi_widget_of(w))
            continue;
        if (sm_pi_widget_create(ps, w, 0) != 0)
            continue;
        made = true;
        PI_WIDGET *pw = sm_pi_widget_of(w);
        // A shared element has one platform object for the whole widget, so element 0 alone is
        // shown; otherwise each element that has a window is.
        int shown = sm_pi_element_is_shared(&pw->elements[0]) ? 1 : w->elem_count;
        for (int i = 0; i < shown; ++i)
            if (pw->elements[i].kind != PK_NO_WINDOW)
                pi_platform(PO_ELEMENT_SHOW, 0, &pw->elements[i]);
        pw->flags |= PW_CREATED_WITH_SCREEN;
    }
    return made;
}

/* Everything that moves things is followed by a layout of the window. */
void layout_if_marked(PI_SCREEN *ps)
{
    if (!(ps->marks & PSM_REPAINT))
        return;
    // Cleared before the layout runs, so a repaint mark set during the layout is not lost.
    ps->marks &= ~PSM_REPAINT;
    sm_pi_screen_layout(ps);
}

} // namespace

// The node is allocated here and freed by pi_list_pop or pi_list_remove. Without memory the answer
// is -1 and the list is unchanged.
int pi_list_push(PI_LIST_NODE **head, void *object)
{
    auto *node = static_cast<PI_LIST_NODE *>(pi_alloc(sizeof(PI_LIST_NODE)));
    if (!node)
        return -1;
    *node = PI_LIST_NODE{object, *head};
    *head = node;
    return 0;
}

bool pi_list_contains(PI_LIST_NODE *head, void *object)
{
    for (; head; head = head->next)
        if (head->object == object)
            return true;
    return false;
}

void pi_list_remove(PI_LIST_NODE **head, void *object)
{
    // p points at the link that leads to the node, so removing the first node needs no special
    // case. The walk goes on after a match and takes out duplicates too.
    for (PI_LIST_NODE **p = head; *p;) {
        if ((*p)->object == object) {
            PI_LIST_NODE *gone = *p;
            *p = gone->next;
            pi_free(gone);
        } else {
            p = &(*p)->next;
        }
    }
}

void *pi_list_pop(PI_LIST_NODE **head)
{
    PI_LIST_NODE *node = *head;
    if (!node)
        return nullptr;
    *head = node->next;
    // Read before the node is freed.
    void *object = node->object;
    pi_free(node);
    return object;
}

PI_SCREEN *sm_pi_screen_of_screen(SCREEN_REC *screen)
{
    // The cast relies on the chain entry being the PI_SCREEN's head, tagged EXT_PLATFORM in
    // sm_pi_screen_new.
    return screen ? reinterpret_cast<PI_SCREEN *>(pi_chain_find(screen->h.extensions, EXT_PLATFORM)) : nullptr;
}

int sm_pi_screen_is_dialog_window(const PI_SCREEN *ps)
{
    /* the screen flags that mark a window shown as a dialog, and the editor */
    enum : uint32_t { SCREEN_IN_EDITOR = 0x8000 };
    // A screen in the editor or one opened inactive does not count as a dialog, even with
    // SCREEN_DIALOG set. A null record answers 0.
    const SCREEN_REC *s = ps ? ps->screen : nullptr;
    return s && (s->flags & SCREEN_DIALOG) && !(s->flags & SCREEN_IN_EDITOR) && !(ps->flags & PS_OPENED_INACTIVE) ? 1
                                                                                                              : 0;
}

PI_SCREEN *sm_pi_screen_new(SCREEN_REC *screen)
{
    PI_STATE &st = pi_state();
    // Null is also the answer for a screen that is to have no platform window, so callers cannot
    // take it for lack of memory alone.
    if (!screen || (screen->flags & SCREEN_NO_PLATFORM))
        return nullptr;
    auto *ps = static_cast<PI_SCREEN *>(pi_alloc(sizeof(PI_SCREEN)));
    if (!ps) {
        st.open_inactive = false;
        return nullptr;
    }
    std::memset(ps, 0, sizeof *ps);
    ps->head.tag = EXT_PLATFORM;
    ps->screen = screen;
    // A cell of 1 by 1 holds until realize measures the real one. The canvas and minimum sizes
    // start at -1, the value sm_pi_screen_repaint_request also puts back for the canvas.
    ps->cell_width = ps->cell_height = 1;
    ps->canvas_width = ps->canvas_height = -1;
    ps->min_width = ps->min_height = -1;
    // One-shot: the flag set before the open is moved to this record and cleared, so the next
    // screen does not inherit it.
    if (st.open_inactive) {
        ps->flags |= PS_OPENED_INACTIVE;
        st.open_inactive = false;
    }
    if (st.second_one_shot) {
        ps->flags |= PS_SECOND_ONE_SHOT;
        st.second_one_shot = false;
    }
    pi_chain_insert(&screen->h.extensions, &ps->head);
    return ps;
}

void sm_pi_screen_free(PI_SCREEN *ps)
{
    if (!ps)
        return;
    // Queued work points to this record, so it goes before the memory does.
    sm_pi_screen_drop_work(ps);
    sm_pi_updates_free(ps);
    pi_menus_screen_gone(ps);
    // A record closed through sm_pi_screen_close has no screen any more and was unlinked there.
    if (ps->screen)
        pi_chain_unlink(&ps->screen->h.extensions, &ps->head);
    while (pi_list_pop(&ps->widgets_to_create)) {
    }
    sm_pi_drawn_destroy(ps, 1);
    pi_status_span_free(&ps->status);
    pi_color_spec_free(ps->colours);
    pi_free(ps);
}

int sm_pi_screen_open(SCREEN_REC *screen)
{
    PI_SCREEN *ps = sm_pi_screen_of_screen(screen);
    if (!ps && !(ps = sm_pi_screen_new(screen)))
        return -1;
    // A kept screen still has its window, so showing it is enough. Otherwise the geometry is
    // requested with unknown viewport values and the build queued.
    if (!(ps->flags & PS_KEPT)) {
        pi_geometry_request(ps, PI_VIEWPORT{screen, VIEWPORT_UNKNOWN, VIEWPORT_UNKNOWN, VIEWPORT_UNKNOWN,
                                            VIEWPORT_UNKNOWN});
        sm_pi_focus_sync_needed();
        sm_pi_screen_queue_work(ps, WK_BUILD);
    }
    sm_pi_screen_show_request(screen);
    return 0;
}

int sm_pi_screen_close(SCREEN_REC *screen, int keep)
{
    PI_SCREEN *ps = sm_pi_screen_of_screen(screen);
    if (!ps)
        return PI_NO_RECORD;
    if (ps->flags & PS_WINDOW) {
        // Keeping needs both the caller's wish and a platform answer of 0; with any other answer
        // the screen is closed for good.
        if (keep && pi_platform(PO_SCREEN_MAY_CLOSE, 0, ps) == 0) {
            ps->flags |= PS_KEPT;
            // A show still queued would otherwise work against the hide.
            pi_work_drop(ps, WK_SHOW);
            sm_pi_screen_queue_work(ps, WK_HIDE);
            return 0;
        }
        // This uses ps->screen to reach the fields, so it must run before the pointer is cleared
        // below.
        widgets_destroy(ps);
        sm_pi_drawn_destroy(ps, 1);
        pi_platform(PO_SCREEN_DETACH, 0, ps);
    }
    sm_pi_screen_queue_work(ps, WK_CLOSE);
    // From here sm_pi_screen_of_screen no longer finds the record. Opening the same screen again
    // makes a new PI_SCREEN while the old one waits for its WK_CLOSE.
    pi_chain_unlink(&screen->h.extensions, &ps->head);
    ps->screen = nullptr;
    ps->flags |= PS_CLOSED;
    sm_pi_focus_sync_needed();
    return 0;
}

int sm_pi_screen_is_shown(SCREEN_REC *screen)
{
    PI_SCREEN *ps = sm_pi_screen_of_screen(screen);
    return ps && (ps->flags & PS_WINDOW) ? 1 : 0;
}

int sm_pi_screen_hide_request(SCREEN_REC *screen)
{
    // Without this option a hide request does nothing and still answers 0.
    if (!(pi_state().options.flags & PIO_HIDE_HIDDEN))
        return 0;
    PI_SCREEN *ps = sm_pi_screen_of_screen(screen);
    if (!ps)
        return PI_NO_RECORD;
    pi_work_drop(ps, WK_SHOW);
    // A show waiting in the queue is dropped in either case; PS_KEEP_HIDDEN merely stops the hide
    // from being queued.
    if (!(ps->flags & PS_KEEP_HIDDEN))
        sm_pi_screen_queue_work(ps, WK_HIDE);
    return 0;
}

int sm_pi_screen_show_request(SCREEN_REC *screen)
{
    PI_SCREEN *ps = sm_pi_screen_of_screen(screen);
    if (!ps)
        return PI_NO_RECORD;
    // The mirror of the hide request: the later of the two wins, since each drops the other's
    // work.
    pi_work_drop(ps, WK_HIDE);
    return sm_pi_screen_queue_work(ps, WK_SHOW);
}

int sm_pi_screen_keep_hidden(SCREEN_REC *screen, int keep)
{
    PI_SCREEN *ps = sm_pi_screen_of_screen(screen);
    if (!ps)
        return -1;
    if (keep)
        ps->flags |= PS_KEEP_HIDDEN;
    else
        ps->flags &= ~PS_KEEP_HIDDEN;
    return 0;
}

int sm_pi_screen_repaint_request(SCREEN_REC *screen)
{
    PI_SCREEN *ps = sm_pi_screen_of_screen(screen);
    if (!ps)
        return PI_NO_RECORD;
    ps->marks |= PSM_REPAINT;
    // During a sync the canvas size is left alone; outside one it is reset to -1. No work is
    // queued here, unlike in sm_pi_screen_mark_dirty.
    if (!(ps->flags & PS_SYNCING))
        ps->canvas_width = ps->canvas_height = -1;
    return 0;
}

int sm_pi_screen_mark_dirty(void *object)
{
    PI_SCREEN *ps = screen_record_of_owner(object);
    if (!ps)
        return PI_NO_RECORD;
    ps->marks |= PSM_REPAINT;
    return sm_pi_screen_queue_work(ps, WK_SYNC);
}

int sm_pi_one_shot_flag(int, void *screen)
{
    // With a screen given nothing happens. With null, the next sm_pi_screen_new marks its record
    // PS_OPENED_INACTIVE.
    if (!screen)
        pi_state().open_inactive = true;
    return 0;
}

int sm_pi_one_shot_flag2()
{
    pi_state().second_one_shot = true;
    return 0;
}

void sm_pi_screen_realize(PI_SCREEN *ps)
{
    SCREEN_REC *s = ps->screen;
    PI_ATTRS *design = pi_pixel_design_attrs(ps);
    // Decided before the window is made, because the dialog flag and the sibling run are settled
    // by then.
    if (s)
        dialog_decide(ps);
    int answer = pi_platform(PO_SCREEN_WINDOW, 0, ps);
    // The cell size is measured once the platform has been asked for the window, and the canvas is
    // set after it.
    pi_screen_cell_size(ps, -1);
    pi_pixel_canvas_set(ps, design);
    sm_pi_attrs_free(design);
    // Without a window PS_WINDOW stays clear, so sm_pi_screen_is_shown goes on answering 0.
    if (answer != 0 || !s)
        return;
    // Widgets, drawn objects and the first layout fall inside one batch; each path from here
    // reaches the matching call with 0.
    pi_platform(PO_BATCH, 1, ps);
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *f = s->fields[i];
        if (f && f->widget && f == &f->widget->elements[0] && !sm_pi_widget_of(f->widget))
            sm_pi_widget_create(ps, f->widget, 1);
    }
    sm_pi_drawn_build(ps);
    ps->marks |= PSM_REPAINT | PSM_BUILT;
    layout_if_marked(ps);
    pi_platform(PO_BATCH, 0, ps);
    pi_platform(PO_TAB_ORDER, 0, s);
    // Set after the widgets are made: until then sm_pi_widget_realize_request queues nothing, as
    // the loop above creates each widget that has no record yet.
    ps->flags |= PS_WINDOW;
    /* the screen's splitters get their windows over it */
    if (splitter_hook_fn split = hook_cells().splitter_hook)
        split(SPLIT_CODE_WINDOW_BUILT, ps);
    sm_pi_screen_menu_setup(ps);
    if (auto hook = model().screen_hook)
        hook(SCREEN_HOOK_BUILT, 0, ps);
}

void sm_pi_screen_sync(PI_SCREEN *ps)
{
    pi_platform(PO_BATCH, 1, ps);
    // Tells sm_pi_screen_repaint_request to leave the canvas size alone while the sync runs.
    ps->flags |= PS_SYNCING;
    // Marks go first because a font or grid change rebuilds objects. Updates, new widgets and
    // drawn objects follow, and each may set PSM_REPAINT, so a single layout at the end places
    // them together.
    pi_screen_marks_send(ps);
    sm_pi_updates_flush(ps);
    if (queued_widgets_create(ps))
        ps->marks |= PSM_REPAINT;
    /* objects added to an open screen are placed by its layout */
    if (sm_pi_drawn_sync(ps))
        ps->marks |= PSM_REPAINT;
    layout_if_marked(ps);
    pi_platform(PO_BATCH, 0, ps);
    ps->flags &= ~PS_SYNCING;
}

// The platform record comes first, then the measuring, the frame and the elements. A failure up to
// the frame undoes what was made and returns the code, so sm_pi_widget_of should not be relied on
// after a non-zero answer.
int sm_pi_widget_create(PI_SCREEN *ps, WIDGET_REC *widget, int created_with_screen)
{
    PI_WIDGET *pw = sm_pi_widget_new(ps, widget, created_with_screen);
    PI_ATTRS *attrs = sm_pi_attrs_new();
    if (!pw || !attrs) {
        sm_pi_widget_free(pw);
        sm_pi_attrs_free(attrs);
        return PI_NOMEM;
    }
    sm_pi_attrs_fill(attrs, &widget->h.extensions, widget->h.owner);
    pi_widget_take_over(pw, attrs);
    // Lent to the record for the platform call; each path clears the pointer before the attributes
    // are freed, so it never dangles.
    pw->attrs = attrs;
    if (pw->kind != PK_NO_WINDOW) {
        int answer = pi_platform(PO_WIDGET_RECORD, 0, pw);
        if (answer != 0) {
            pw->attrs = nullptr;
            sm_pi_attrs_free(attrs);
            sm_pi_widget_free(pw);
            return answer;
        }
    }
    pi_widget_measure(pw, attrs);
    pw->attrs = nullptr;
    sm_pi_attrs_free(attrs);
    bool framed = pw->frame && pw->kind != PK_NO_WINDOW;
    if (framed) {
        int answer = sm_pi_frame_create(pw);
        if (answer != 0) {
            /* no half-made widget stays behind */
            pi_platform(PO_WIDGET_RECORD_FREE, 0, pw);
            sm_pi_widget_free(pw);
            return answer;
        }
        // Opening the elements of a framed widget is batched; the batch ends after the loop.
        pi_platform(PO_BATCH, 1, ps);
    }
    for (int i = 0; i < widget->elem_count; ++i)
        sm_pi_element_open(&widget->elements[i]);
    if (pw->kind == PK_GRID_COLUMN)
        pw->flags |= PW_GRID;
    if (framed)
        pi_platform(PO_BATCH, 0, ps);
    return 0;
}

void sm_pi_widget_destroy(PI_WIDGET *pw, int keep_updates)
{
    if (!pw)
        return;
    // Elements close first, then the frame, the platform record and last the PI_WIDGET, which the
    // earlier steps still read.
    for (int i = 0; i < pw->widget->elem_count; ++i)
        sm_pi_element_close(&pw->widget->elements[i], keep_updates);
    sm_pi_frame_release(pw, 0);
    if (pw->kind != PK_NO_WINDOW)
        pi_platform(PO_WIDGET_RECORD_FREE, 0, pw);
    sm_pi_widget_free(pw);
}

int sm_pi_widget_realize_request(WIDGET_REC *widget)
{
    PI_SCREEN *ps = widget ? sm_pi_screen_of_screen(widget->h.owner) : nullptr;
    if (!ps)
        return PI_NO_RECORD;
    // Before the window exists there is nothing to queue: the build creates the widget.
    if (!(ps->flags & PS_WINDOW))
        return 0;
    // The check keeps a widget from being queued twice before the sync.
    if (!pi_list_contains(ps->widgets_to_create, widget) && pi_list_push(&ps->widgets_to_create, widget) != 0)
        return PI_NOMEM;
    return sm_pi_screen_queue_work(ps, WK_SYNC);
}

int sm_pi_widget_rebuild_request(WIDGET_REC *widget, int rebuild)
{
    PI_SCREEN *ps = widget ? sm_pi_screen_of_screen(widget->h.owner) : nullptr;
    if (!ps)
        return PI_NO_RECORD;
    // Taken off the list first, so that a widget which is only to be removed is not created at the
    // next sync.
    pi_list_remove(&ps->widgets_to_create, widget);
    // The 0 lets the queued updates go with the old elements, whereas widgets_destroy keeps them.
    if (PI_WIDGET *pw = sm_pi_widget_of(widget))
        sm_pi_widget_destroy(pw, 0);
    ps->marks |= PSM_REPAINT;
    return rebuild ? sm_pi_widget_realize_request(widget) : 0;
}

extern "C" int sm_translatecoords(int column, int row, int *x, int *y)
{
    SCREEN_REC *s = model().current_screen;
    PI_SCREEN *ps = sm_pi_screen_of_screen(s);
    // The limits are included, so the right and bottom edges can be asked for: column 80 of an
    // 80-column screen with cells 8 wide gives x = 640.
    if (!ps || column < 0 || row < 0 || column > s->columns || row > s->lines)
        return -1;
    if (x)
        *x = column * ps->cell_width;
    if (y)
        *y = row * ps->cell_height;
    return 0;
}

void *sm_pi_screen_platform_rec(PI_SCREEN *ps) { return ps ? ps->platform : nullptr; }
void sm_pi_screen_set_platform_rec(PI_SCREEN *ps, void *record)
{
    if (ps)
        ps->platform = record;
}
SCREEN_REC *sm_pi_screen_object(PI_SCREEN *ps) { return ps ? ps->screen : nullptr; }
