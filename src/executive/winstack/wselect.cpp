/*
 * wselect.cpp - window selection: a window and its sibling group brought to
 * the top of the stack without closing anything, recorded in a ring of 21
 * slots so nested selections can be undone in reverse order; rotation of
 * the top sibling group.
 */
#include <vector>

#include "korv/executive.h"
#include "korv/executive/charmenu.h"
#include "korv/executive/menus.h"
#include "korv/executive/modelservices.h"
#include "korv/executive/winselect.h"
#include "korv/executive/zoom.h"
#include "korv/display/display.h"
#include "korv/display/status.h"
#include "korv/display/winops.h"
#include "korv/foundation/options.h"
#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "korv/ldb.h"
#include "korv/wsrequests.h"

namespace {
// Reorders the window stack without closing anything. The linked stack is copied into a vector,
// base first, rearranged there and linked again by relink. Each selection steps to a slot of the
// ring and records the ids that wselect_undo needs to put the order back; sm_wdeselect undoes the
// current slot and steps back. Unless no_select_processing is set, the old window's leave
// processing runs before the reordering and the new one's entry processing after it.
enum { RING_SLOTS = 21, PAST_TOP = 0x7FFFFFFF, EXPHIDE_OPTION = 38 };

// Ids are kept instead of positions because the stack may have changed by the time of the undo,
// which looks each one up again. An upper of 0 marks a slot with nothing to undo.
struct SELECT_SLOT {
    int32_t selected;     /* id of the selected window */
    int32_t upper;        /* id of the window above it (rotation: the group's lowest) */
    int32_t above_group;  /* id of the window above its group, 0 for none */
    int32_t former_top;   /* id of the top window before the selection */
    int32_t rotation;     /* the selection keeps the group's circular order */
};

struct SelectState {
    SELECT_SLOT slots[RING_SLOTS] = {};
    int index = 0; /* the current slot */
};

SelectState &sel()
{
    static SelectState state;
    return state;
}

SELECT_SLOT &slot() { return sel().slots[sel().index]; }

using Stack = std::vector<SCREEN_REC *>;

/* The stack from its base upwards. */
Stack stack_of()
{
    Stack v;
    for (SCREEN_REC *s = window_state().stack_base; s; s = s->above)
        v.push_back(s);
    return v;
}

/* Links the stack in the vector's order; the top becomes current. */
void relink(const Stack &v)
{
    // The vector must not be empty, since its front and back become the base and the top.
    WindowState &w = window_state();
    SCREEN_REC *old_base = w.stack_base;
    for (size_t i = 0; i < v.size(); ++i) {
        v[i]->below = i ? v[i - 1] : nullptr;
        v[i]->above = i + 1 < v.size() ? v[i + 1] : nullptr;
    }
    w.stack_base = v.front();
    w.display_top = v.back();
    model().current_screen = v.back();
    // The menu bar's window is not in the vector but points up to the base, so its link has to
    // follow a new base.
    if (w.stack_base != old_base)
        if (SCREEN_REC *b = char_menu_bar_window())
            b->above = w.stack_base;
}

/* The group around index n: lo..hi, every member but the lowest a sibling. */
void group_bounds(const Stack &v, size_t n, size_t &lo, size_t &hi)
{
    // The flag ties a window to the one below it. In A B C with only C flagged, index 1 or 2 gives
    // lo 1 and hi 2.
    lo = hi = n;
    while (lo > 0 && (v[lo]->flags & SF_SIBLING))
        --lo;
    while (hi + 1 < v.size() && (v[hi + 1]->flags & SF_SIBLING))
        ++hi;
}

// Needed after each reordering within a group: a flag left on the new lowest window would join the
// group to the window below it.
void sibling_bits(Stack &v, size_t lo, size_t hi)
{
    for (size_t i = lo; i <= hi; ++i) {
        if (i == lo)
            v[i]->flags &= ~SF_SIBLING;
        else
            v[i]->flags |= SF_SIBLING;
    }
}

// Answers v.size() when the id is not in the stack; callers test for that before using the index.
size_t index_of(const Stack &v, int32_t id)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i]->screen_id == id)
            return i;
    return v.size();
}

/* The current screen is left; true when its exit processing ran. */
bool leave_current(SCREEN_REC *target)
{
    SCREEN_REC *cur = model().current_screen;
    if (cur->flags & SF_ZOOM_OVER)
        zoom_close_all();
    field_exit_unvalidated(K_EXPOSE | K_OTHER);
    sm_lstore();
    // The steps above may have changed the current window, so it is read again.
    cur = model().current_screen;
    if (!cur)
        return false;
    screen_event_notify(DCH_SCREEN, K_EXIT | K_EXPOSE);
    // Undo passes a null target, so there the option alone decides. The answer goes to
    // enter_uncovered, which pairs a full exit with a full entry.
    if (option_value(EXPHIDE_OPTION) == 1 && target != cur) {
        screen_entry_exit(K_EXIT | K_EXPOSE);
        return true;
    }
    return false;
}

void resize_item_and_bar()
{
    SCREEN_REC *s = model().current_screen;
    if (!char_menu_open())
        menu_viewport_resize_item(!((s->flags & SF_NO_RESIZE) && !(s->flags & SF_DESIGN_MODE)));
    for (SCREEN_REC *t = window_state().display_top; t; t = t->below)
        if (ext_block_find(t->h.extensions, EXT_MENU)) {
            menu_bar_activate_screen(t);
            break;
        }
}

void enter_uncovered(bool exited)
{
    if (exited)
        screen_entry_exit(K_ENTRY | K_EXPOSE);
    else
        screen_event_notify(DCH_SCREEN, K_ENTRY | K_EXPOSE);
}

void show_top()
{
    SCREEN_REC *top = window_state().display_top;
    window_activate_colors(top, top->below);
    top->flags |= SF_LDB_FETCH;
}

// Entry processing runs between show_top and this call, so the fetch happens only if the window is
// still current and still marked.
void fetch_if_marked(SCREEN_REC *s)
{
    if (model().current_screen == s && (s->flags & SF_LDB_FETCH))
        sm_allget(0);
}

// Adding RING_SLOTS keeps the index from going negative: 0 stepped by -1 gives 20. A selection
// nested deeper than 21 overwrites the oldest record.
int wselect_ring_step(int direction)
{
    SelectState &st = sel();
    st.index = (st.index + direction + RING_SLOTS) % RING_SLOTS;
    return st.index;
}

// Positions count from 0 at the base. The caller must have chosen the slot and set its rotation
// field. A position at or past the top changes no order and answers the top's position, which
// sm_wrotate uses as a query.
int wselect_core(int n)
{
    SELECT_SLOT &sl = slot();
    // Cleared before any check, so that a selection that fails or finds its window on top leaves a
    // slot that undo refuses.
    sl.selected = sl.upper = sl.above_group = sl.former_top = 0;
    if (n < 0 || !model().current_screen || !window_state().stack_base)
        return -1;
    Stack v = stack_of();
    int top = static_cast<int>(v.size()) - 1;
    if (n >= top)
        return top;
    WindowState &w = window_state();
    SCREEN_REC *target = v[static_cast<size_t>(n)];
    bool nowsel = w.no_select_processing;
    bool exited = !nowsel && leave_current(target);
    // Leave processing can open or close windows, so the stack is copied again and the target
    // found by id.
    v = stack_of();
    size_t at = index_of(v, target->screen_id);
    if (at >= v.size() || !model().current_screen)
        return -1;
    size_t lo, hi;
    group_bounds(v, at, lo, hi);
    sl.selected = target->screen_id;
    sl.upper = sl.rotation ? v[lo]->screen_id : (at + 1 < v.size() ? v[at + 1]->screen_id : 0);
    sl.above_group = hi + 1 < v.size() ? v[hi + 1]->screen_id : 0;
    sl.former_top = v.back()->screen_id;
    size_t first_moved = v.size();
    // In A B C D with C a sibling of B, selecting B first moves the group to the end: A D B C,
    // with at and lo now 2, hi 3 and first_moved 1.
    if (hi + 1 < v.size()) {
        Stack group(v.begin() + static_cast<long>(lo), v.begin() + static_cast<long>(hi) + 1);
        v.erase(v.begin() + static_cast<long>(lo), v.begin() + static_cast<long>(hi) + 1);
        first_moved = lo;
        v.insert(v.end(), group.begin(), group.end());
        size_t size = hi - lo + 1;
        at = v.size() - size + (at - lo);
        lo = v.size() - size;
        hi = v.size() - 1;
    }
    if (at < hi) {
        // For a group B C D with C selected, a plain selection gives B D C, while a rotation moves
        // D below the others and gives D B C.
        if (!sl.rotation) {
            v.erase(v.begin() + static_cast<long>(at));
            v.push_back(target);
        } else {
            Stack upper(v.begin() + static_cast<long>(at) + 1, v.end());
            v.erase(v.begin() + static_cast<long>(at) + 1, v.end());
            v.insert(v.begin() + static_cast<long>(lo), upper.begin(), upper.end());
        }
        sibling_bits(v, lo, hi);
        if (first_moved > lo)
            first_moved = lo;
    }
    relink(v);
    show_top();
    SCREEN_REC *now = model().current_screen;
    w.touched = 1;
    if (!nowsel) {
        for (size_t i = first_moved; i < v.size(); ++i)
            v[i]->flags |= SF_FULL_REFRESH;
        resize_item_and_bar();
        msg_line_compose();
        enter_uncovered(exited);
        // Entry processing may have brought up another window; the field is re-entered only if
        // this one is still current.
        if (model().current_screen == now)
            field_reenter(K_EXPOSE | K_OTHER);
        ws_request(WSR_FOCUS_RESYNC, 0, nullptr);
    }
    fetch_if_marked(now);
    return n;
}

int wselect_undo()
{
    SELECT_SLOT &sl = slot();
    WindowState &w = window_state();
    SCREEN_REC *start = model().current_screen;
    if (!start || !sl.upper)
        return -1;
    bool nowsel = w.no_select_processing;
    bool exited = !nowsel && leave_current(nullptr);
    Stack v = stack_of();
    if (v.empty())
        return -1;
    // The value v.size() stands for a group that had nothing above it and so stays on top.
    size_t above_group = v.size();
    if (sl.above_group && (above_group = index_of(v, sl.above_group)) == v.size())
        return -1;
    size_t lo, hi;
    group_bounds(v, v.size() - 1, lo, hi);
    size_t upper = v.size();
    // The order within the group is restored only while the selected window is still on top. If it
    // was its group's highest, upper names a window outside the group, now below lo, and the order
    // is left alone.
    if (v.back()->screen_id == sl.selected) {
        upper = index_of(v, sl.upper);
        if (upper < lo)
            upper = v.size();
    }
    // With no order to restore in the group, the former top must still be open and not already on
    // top.
    if (upper == v.size()) {
        size_t former = index_of(v, sl.former_top);
        if (former == v.size() || former == v.size() - 1)
            return -1;
    }
    bool rotation = sl.rotation;
    // Emptied once the checks have passed, so the same slot cannot be undone twice.
    sl.selected = sl.upper = sl.above_group = sl.former_top = 0;
    w.touched = 1;
    size_t first_moved = lo;
    if (upper != v.size()) {
        // For A D C B, with B selected from A B C D, B goes back below C, giving A D B C; the
        // group then goes below D, giving A B C D. In a rotation the old lowest window and all
        // above it move down to lo, so D B C becomes B C D.
        if (!rotation) {
            SCREEN_REC *selected = v.back();
            v.pop_back();
            v.insert(v.begin() + static_cast<long>(upper), selected);
        } else {
            Stack moving(v.begin() + static_cast<long>(upper), v.end());
            v.erase(v.begin() + static_cast<long>(upper), v.end());
            v.insert(v.begin() + static_cast<long>(lo), moving.begin(), moving.end());
        }
        sibling_bits(v, lo, hi);
    }
    if (above_group != v.size()) {
        Stack group(v.begin() + static_cast<long>(lo), v.end());
        v.erase(v.begin() + static_cast<long>(lo), v.end());
        v.insert(v.begin() + static_cast<long>(above_group), group.begin(), group.end());
        first_moved = above_group;
    }
    relink(v);
    SCREEN_REC *top = w.display_top;
    window_activate_colors(top, top->below);
    if (nowsel)
        return 0;
    resize_item_and_bar();
    for (size_t i = first_moved; i < v.size(); ++i)
        v[i]->flags |= SF_FULL_REFRESH;
    msg_line_compose();
    top->flags |= SF_LDB_FETCH;
    enter_uncovered(exited);
    if (model().current_screen == top) {
        fetch_if_marked(top);
        if (!(start->flags & SF_NEW) && screen_id_is_open(top->screen_id))
            top->flags |= SF_NEW;
    }
    ws_request(WSR_FOCUS_RESYNC, 0, nullptr);
    return 0;
}

int wselect_rotating(int position)
{
    wselect_ring_step(1);
    slot().rotation = 1;
    return wselect_core(position);
}

} // namespace

void wselect_reset() { sel() = SelectState{}; }

int wselect_rotating_by_name(const char *name)
{
    SCREEN_REC *found = nullptr;
    int position = name ? window_find_by_name(name, 0, &found) : -1;
    return wselect_rotating(position);
}

// A screen not found in the stack yields a position past the top, so the order stays as it is.
int wselect_screen(SCREEN_REC *screen)
{
    int position = 0;
    SCREEN_REC *s = window_state().stack_base;
    for (; s && s != screen; s = s->above)
        ++position;
    return sm_wselect(position);
}

extern "C" int sm_wselect(int position)
{
    wselect_ring_step(1);
    slot().rotation = 0;
    return wselect_core(position);
}

// A null name still uses up a ring slot, so a paired sm_wdeselect steps back to the right one.
extern "C" int sm_n_wselect(const char *name)
{
    SCREEN_REC *found = nullptr;
    int position = name ? window_find_by_name(name, 0, &found) : -1;
    return sm_wselect(position);
}

// The ring steps back even when the undo fails, which keeps selections and deselections paired.
extern "C" int sm_wdeselect(void)
{
    int result = wselect_undo();
    wselect_ring_step(-1);
    return result;
}

// Answers the number of siblings besides the top window, so 0 means there is nothing to rotate.
extern "C" int sm_wrotate(int count)
{
    if (!model().current_screen || !window_state().display_top)
        return -1;
    int g = 1;
    for (SCREEN_REC *s = window_state().display_top; s->below && (s->flags & SF_SIBLING); s = s->below)
        ++g;
    // Brings count into 0..g-1; for a group of 3, -4 becomes -1 and then 2.
    count %= g;
    while (count < 0)
        count += g;
    if (count == 0)
        return g - 1;
    // The slot is only borrowed: the ring steps back afterwards, so a rotation is not recorded for
    // undo and sm_wdeselect still finds the selection before it.
    wselect_ring_step(1);
    slot().rotation = 1;
    int top = wselect_core(PAST_TOP);
    wselect_core(top - count);
    slot().rotation = 0;
    wselect_ring_step(-1);
    return g - 1;
}
