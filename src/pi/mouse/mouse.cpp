/*
 * mouse.cpp - mouse changes from the platform. The screen manager reads
 * one mouse event at a time, so while a drag event waits unread later
 * moves only replace the position it will be read with.
 */
#include "pimouse.h"

#include <algorithm>
#include <cstring>

#include "focus.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/executive/mouse.h"
#include "korv/foundation/installed.h"
#include "korv/install.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/wrap.h"
#include "korv/platformops.h"
#include "pievents.h"
#include "pirecords.h"
#include "piscreen.h"
#include "selection.h"
#include "updates.h"

namespace {

PI_MOUSE &mouse() { return pi_state().mouse; }

// The seven words after the event key: screen id in two halves, field number, packed row and
// column, value, flags and argument. sm_pi_queue_mouse_event passes a count of 8 because the key
// is counted too, so the two numbers must change together.
enum { MOUSE_EVENT_WORDS = 7 };
/* Bits of an event's flag word: 0 double click, 1-3 buttons, 4-6 modifiers. */
enum { MEF_DOUBLE = 1 };

bool any_button(const PI_MOUSE_REC &r) { return r.buttons[0] || r.buttons[1] || r.buttons[2]; }

/* A list box or grid column whose widget is a member of a selection group:
   every drag over it is delivered so the selection follows the mouse. */
bool selection_list(const PI_ELEMENT *e)
{
    if (!e || !e->widget || (e->kind != PK_LIST_BOX && e->kind != PK_GRID_COLUMN))
        return false;
    GROUP_MEMBER *member = widget_group_member(e->widget->widget);
    return member && member->group && (member->group->group_flags & (GP_SINGLE | GP_CKBOX));
}

/* A list whose widget is a member of a group that may hold several
   selections: the platform's own marks are the selection. */
bool multiple_selection(const PI_ELEMENT *e)
{
    // Only GP_SINGLE has to be clear, so a group with neither bit counts here although
    // selection_list turns it down.
    GROUP_MEMBER *member = widget_group_member(e->widget->widget);
    return member && member->group && !(member->group->group_flags & GP_SINGLE);
}

/* Text elements take their column from the character under the mouse. */
void text_column(PI_MOUSE_REC &r)
{
    PI_ELEMENT *e = r.element;
    if (!e || !e->field || (e->kind != PK_MULTI_LINE && e->kind != PK_SINGLE_LINE))
        return;
    FIELD_REC *f = e->field;
    if (WW_STATE *ww = widget_ww_state(f->widget)) {
        int line = 0;
        int column = ww_offset_to_line(ww, r.offset, &line);
        if (column >= 0) {
            r.value = line;
            r.column = column + 1;
        }
    }
    if (insert_mode() && (f->flags[2] & FB2_RTJUST))
        --r.column;
    // The upper bound is raised to at least 1 because std::clamp needs bounds in order, which a
    // length of 0 would break.
    r.column = std::clamp(r.column, 1, std::max<int>(f->widget->elem_length, 1));
}

/* After a click, controls whose state the platform changed by itself are
   told the data again. */
void follow_data(const PI_MOUSE_REC &r)
{
    PI_ELEMENT *e = r.element;
    if (!e || !e->field)
        return;
    bool down = any_button(r);
    // A shared element is one control for many occurrences, and the record's value tells which one
    // was clicked.
    int occurrence = sm_pi_element_is_shared(e) ? r.value : 0;
    switch (e->kind) {
    case PK_CHECK_BOX:
    case PK_RADIO_BUTTON:
    case PK_TOGGLE_BUTTON: sm_pi_update_force_check(e, occurrence); break;
    case PK_LIST_BOX:
    case PK_OPTION_MENU:
        if (e->kind == PK_LIST_BOX && multiple_selection(e))
            break;
        // Focus is synchronised only once no button is down, not in the middle of a press or drag.
        if (!down)
            sm_pi_focus_sync_needed();
        sm_pi_update_force_check(e, occurrence);
        break;
    case PK_MULTI_LINE:
    case PK_SLIDER:
    case PK_SINGLE_LINE:
    case PK_COMBO_BOX:
        if (!down)
            sm_pi_focus_sync_needed();
        break;
    default: break;
    }
}

// Searches from the current screen downwards. Id 0 ends the loop at once, so it finds nothing.
SCREEN_REC *screen_by_id(int32_t id)
{
    for (SCREEN_REC *s = model().current_screen; s && id; s = s->below)
        if (s->screen_id == id)
            return s;
    return nullptr;
}

// Field numbers start at 1 and the array at 0. Number 0, which the queue uses for no element,
// gives null.
FIELD_REC *field_of(SCREEN_REC *s, int number)
{
    return s && s->fields && number >= 1 && number <= s->field_count ? s->fields[number - 1] : nullptr;
}

/* The element and position inside a widget at occurrence v, row r and
   column c; false when the widget kind has no position inside. */
bool inside_widget(PI_MOUSE_REC &r, PI_MOUSE_HIT *hit)
{
    // Works out which occurrence must be shown first and how far the text must be shifted for the
    // clicked place to be visible, then either reports this through hit or scrolls the real field.
    // The record ends up with a row and column counted from 0 inside the widget.
    PI_ELEMENT *e = r.element;
    WIDGET_REC *w = e->field->widget;
    ARRAY_INFO *info = elem_array_info(e->field);
    int v = r.value;
    int h = info ? info->first_shown : 1;
    int n = std::max<int>(w->elem_count, 1);
    int shift = sm_pi_field_shift_offset(e->field);
    int f = std::max<int>(w->elem_length, 1);
    int c = r.column;
    int index = static_cast<int>(e->field - w->elements);
    bool list = selection_list(e);
    int kind = e->kind;
    bool shared = kind == PK_LIST_BOX || kind == PK_MULTI_LINE || kind == PK_GRID_COLUMN;
    if (shared) {
        // Scrolls no further than needed to show occurrence v. With 4 elements showing 5 to 8, v =
        // 3 gives index 0 and first shown 3, v = 7 gives index 2 without scrolling, and v = 10
        // gives index 3 and first shown 7.
        if (h >= v) {
            index = 0;
            h = v;
        } else if (v < h + n - 1) {
            index = v - h;
        } else {
            index = n - 1;
            h = v - n + 1;
        }
    }
    bool shifts = (shared && !list) || kind == PK_OPTION_MENU || kind == PK_SLIDER || kind == PK_SINGLE_LINE ||
                  kind == PK_COMBO_BOX;
    if (!shared && !shifts)
        return false;
    // The column counts from 1 over the whole text, and 0 leaves the shift alone. With length 10
    // and shift 5, column 3 gives shift 2 and position 0, column 8 gives position 2, and column 20
    // gives shift 10 and position 9.
    if (shifts && c != 0) {
        if (shift >= c) {
            shift = c - 1;
            c = 0;
        } else if (c < shift + f) {
            c = c - shift - 1;
        } else {
            shift = c - f;
            c = f - 1;
        }
    }
    SCREEN_REC *s = r.screen ? r.screen->screen : nullptr;
    FIELD_REC *base = &w->elements[0];
    // With a hit to fill, nothing on the screen moves. Without one, only fields of the current
    // screen are moved or scrolled.
    if (hit) {
        *hit = PI_MOUSE_HIT{s, base->field_no, v, h, shift};
    } else if (s && s == model().current_screen) {
        if (list)
            sm_o_off_gofield(base->field_no, v, shift);
        else
            fldno_scroll_position(base->field_no, h, shift);
    }
    // The shown element may differ from the one clicked, so the record is pointed at it. The clamp
    // keeps the lookup inside the widget's element array.
    PI_ELEMENT *at = sm_pi_element_of_field(&w->elements[std::clamp(index, 0, n - 1)]);
    r.element = at ? at : e;
    r.row = index;
    r.column = c;
    return true;
}

} // namespace

int sm_pi_queue_mouse_event(const PI_MOUSE_REC *r, int argument)
{
    SCREEN_REC *s = r->screen ? r->screen->screen : nullptr;
    if (!s)
        return -2;
    // The button and modifier shifts follow the flag layout above: button 0 with modifier 1 gives
    // 2 + 32 = 34.
    int flags = r->double_click ? MEF_DOUBLE : 0;
    for (int i = 0; i < 3; ++i) {
        if (r->buttons[i])
            flags |= 2 << i;
        if (r->modifiers[i])
            flags |= 16 << i;
    }
    int32_t id = s->screen_id;
    int field = r->element && r->element->field ? r->element->field->field_no : 0;
    // Row and column share one word, a byte each: row 3, column 12 becomes 780. MOUSE_NO_ROW is
    // 255 and so survives the packing.
    return sm_pi_queue_push_words(8, r->double_click ? MDBL : MOUS, pi_split_high(id), pi_split_low(id), field,
                                  (r->row & 0xFF) * 256 + (r->column & 0xFF), r->value, flags, argument);
}

// Compares the new record with the last one, queues an event when they differ, and then lets the
// control follow its data. It answers 0 in every case, even when nothing could be queued.
int sm_pi_mouse_event(const PI_MOUSE_REC *r)
{
    PI_MOUSE &m = mouse();
    if (!r)
        return 0;
    if ((m.flags & PM_REPORTING) && std::memcmp(r, &m.record, sizeof *r) != 0) {
        const PI_MOUSE_REC last = m.record;
        bool press = false, held = false;
        for (int i = 0; i < 3; ++i) {
            press = press || (r->buttons[i] && !last.buttons[i]);
            held = held || (r->buttons[i] && last.buttons[i]);
        }
        // A double click is no new press, so press_widget stays that of the press before it.
        press = press && !r->double_click;
        // A button still held makes a drag only while screen and element stay the same. Crossing
        // into another element is queued as an ordinary event.
        held = held && r->screen == last.screen && r->element == last.element;
        // Stored before the drag test, because a waiting drag is read from this record and must
        // find the latest position even when no new event is queued.
        m.record = *r;
        int argument = 0;
        if (held) {
            if ((m.flags & PM_DRAG_WAITING) && !selection_list(r->element))
                return 0;
            m.flags |= PM_DRAG_WAITING;
            // The counter ties the drag event to this series of moves. Other events carry 0 and
            // raise the counter, so an older drag still in the queue no longer matches and is
            // decoded from its own words.
            argument = static_cast<int>(m.counter);
        } else {
            m.flags &= ~PM_DRAG_WAITING;
            ++m.counter;
        }
        // Changes go into a copy. The stored record must stay as reported, or the next comparison
        // with the platform's record would be wrong.
        PI_MOUSE_REC event = *r;
        text_column(event);
        // A drag or release over a widget other than the pressed one is sent without an element,
        // so it isn't taken for a click there.
        if (press)
            m.press_widget = event.element ? event.element->widget : nullptr;
        else if (event.element && event.element->widget != m.press_widget)
            event.element = nullptr;
        sm_pi_queue_mouse_event(&event, argument);
    }
    // Also reached when reporting is off or the record is unchanged. A drag merged into a waiting
    // one returns before this.
    follow_data(*r);
    return 0;
}

int sm_pi_mouse_click_b2(const PI_MOUSE_REC *record)
{
    if (!record)
        return PI_NO_RECORD;
    PI_MOUSE_REC r = *record;
    // Left set, the double click flag would queue both events as MDBL and keep the first from
    // counting as a press.
    r.double_click = 0;
    r.buttons[0] = r.buttons[2] = 0;
    r.buttons[1] = 1;
    // Press and release go in before POPUP_MENU, so the mouse position is read ahead of the menu
    // key.
    sm_pi_mouse_event(&r);
    r.buttons[1] = 0;
    sm_pi_mouse_event(&r);
    return sm_pi_queue_push(POPUP_MENU);
}

int sm_pi_pixels_to_cells(PI_SCREEN *screen, int x, int y, int32_t *row, int32_t *column)
{
    // Sizes below 1 would divide by zero or turn the sign, and a small negative position would
    // round to cell 0. With cells 8 wide and 16 high, x = 20, y = 40 gives row 2, column 2.
    if (!screen || !screen->screen || screen->cell_width < 1 || screen->cell_height < 1 || x < 0 || y < 0)
        return PI_NO_RECORD;
    *row = y / screen->cell_height;
    *column = x / screen->cell_width;
    return 0;
}

// Turns a position relative to a control into one on the display, in place, so a record must not
// be resolved twice. With a null hit it may scroll the current screen.
void sm_pi_mouse_resolve(PI_MOUSE_REC *r, PI_MOUSE_HIT *hit)
{
    if (!r->screen || !r->screen->screen) {
        r->element = nullptr;
        r->row = MOUSE_NO_ROW;
        return;
    }
    // An unknown row is left as it is, because adding offsets would make it look like a real
    // position.
    if (r->row == MOUSE_NO_ROW)
        return;
    SCREEN_REC *s = r->screen->screen;
    if (r->element && r->element->field) {
        // Taken before inside_widget, which may put another element into the record. For a shared
        // element, rows count from the widget's first element.
        FIELD_REC *named = r->element->field;
        if (sm_pi_element_is_shared(r->element))
            named = &named->widget->elements[0];
        if (inside_widget(*r, hit)) {
            r->row += named->row;
            r->column += named->column;
        }
    } else if (r->container && r->container->widget && r->container->widget->elements) {
        // A click in a container but on no element is counted from the container's first element.
        r->row += r->container->widget->elements[0].row;
        r->column += r->container->widget->elements[0].column;
    }
    /* 255: a screen not placed on the display yet. */
    r->row += s->origin_line == 255 ? 0 : s->origin_line;
    r->column += s->origin_column == 255 ? 0 : s->origin_column;
}

// Answers 1 when the event is the waiting drag and fills the outputs from the stored record, which
// may be newer than the event. With 0 the outputs are untouched and the caller uses the event's
// own words.
int sm_pi_mouse_translate(int argument, FIELD_REC **field, SCREEN_REC **screen, int flags[6], int *row, int *column)
{
    PI_MOUSE &m = mouse();
    PI_ELEMENT *e = *field ? sm_pi_element_of_field(*field) : nullptr;
    if (selection_list(e) || argument == 0 || !(m.flags & PM_DRAG_WAITING) ||
        static_cast<uint32_t>(argument) != m.counter)
        return 0;
    // From here on the next move queues a fresh drag event.
    m.flags &= ~PM_DRAG_WAITING;
    PI_MOUSE_REC r = m.record;
    sm_pi_mouse_resolve(&r, nullptr);
    *field = r.element ? r.element->field : nullptr;
    *screen = r.screen ? r.screen->screen : nullptr;
    *row = r.row;
    *column = r.column;
    for (int i = 0; i < 3; ++i) {
        flags[i] = r.buttons[i];
        flags[3 + i] = r.modifiers[i];
    }
    return 1;
}

int sm_pi_mouse_event_decode(MOUSE_REPORT *report)
{
    // Tested before anything is popped, so a short queue loses no words.
    if (sm_pi_queue_count() < MOUSE_EVENT_WORDS)
        return -2;
    int w[MOUSE_EVENT_WORDS];
    for (int &word : w)
        word = sm_pi_queue_pop();
    int32_t id = pi_join(w[0], w[1]);
    SCREEN_REC *s = id ? screen_by_id(id) : nullptr;
    // The screen may have left the stack since the event was queued. Its seven words are already
    // taken, so the queue stays in step.
    if (id && !s)
        return -6;
    FIELD_REC *field = field_of(s, w[2]);
    int flags[6] = {};
    int row = 0, column = 0;
    if (!sm_pi_mouse_translate(w[6], &field, &s, flags, &row, &column)) {
        // Bit 0, the double click, is skipped: 34 sets flags 0 and 4, which are button 0 and
        // modifier 1.
        for (int i = 0; i < 6; ++i)
            flags[i] = (w[5] >> (i + 1)) & 1;
        PI_MOUSE_REC r{};
        r.row = (w[3] >> 8) & 0xFF;
        r.column = w[3] & 0xFF;
        r.screen = sm_pi_screen_of_screen(s);
        r.element = field ? sm_pi_element_of_field(field) : nullptr;
        r.value = w[4];
        // The null hit means that reading an event can move the cursor or scroll the field.
        sm_pi_mouse_resolve(&r, nullptr);
        s = r.screen ? r.screen->screen : s;
        field = r.element ? r.element->field : nullptr;
        row = r.row;
        column = r.column;
    }
    if (report) {
        *report = MOUSE_REPORT{};
        report->vertical = row;
        report->horizontal = column;
        for (int i = 0; i < 3; ++i) {
            report->buttons[i] = static_cast<uint8_t>(flags[i]);
            report->modifiers[i] = static_cast<uint8_t>(flags[3 + i]);
        }
        report->screen = s;
        report->element = field;
    }
    // No button down means a release. If text in the field is selected by then, the selection is
    // marked as pending.
    if (!flags[0] && !flags[1] && !flags[2] && field && s && sm_pi_text_has_selection(field->field_no - 1, s))
        sm_pi_set_selection_pending(1);
    return 0;
}

int sm_pi_mouse_press_field(int field_number)
{
    mouse().press_field = field_number;
    return 0;
}

// True for the stored field itself, or for a field of a shared widget that also holds the stored
// one. Widgets are matched by the number of their first element, and 0 means no stored field.
int sm_pi_mouse_is_in_field(int field_number, FIELD_REC *field)
{
    int stored = mouse().press_field;
    if (stored && field_number == stored)
        return 1;
    SCREEN_REC *s = model().current_screen;
    FIELD_REC *pressed = field_of(s, stored);
    if (!pressed || !field || !field->widget || !pressed->widget)
        return 0;
    PI_ELEMENT *e = sm_pi_element_of_field(field);
    return sm_pi_element_is_shared(e) && field->widget->elements[0].field_no == pressed->widget->elements[0].field_no
               ? 1
               : 0;
}

int sm_pi_hook(int request, void *data)
{
    PI_MOUSE &m = mouse();
    switch (request) {
    case PIH_START: {
        // A nonzero platform answer is passed on before any state is touched, so a failed start
        // leaves the old state in place.
        if (int r = pi_platform(PO_MOUSE_START, 0, nullptr))
            return r;
        m = PI_MOUSE{};
        m.flags = PM_REPORTING;
        sm_mouse_divisors(1, 1);
        return 0;
    }
    case PIH_END: {
        if (int r = pi_platform(PO_MOUSE_END, 0, nullptr))
            return r;
        m.flags &= ~PM_REPORTING;
        return 0;
    }
    // Only the reporting bit changes here. The last record, the counter and a waiting drag are
    // kept for PIH_ON.
    case PIH_OFF: m.flags &= ~PM_REPORTING; return 0;
    case PIH_ON: m.flags |= PM_REPORTING; return 0;
    case PIH_CAPS: return PI_MOUSE_CAPS;
    case PIH_POLL:
    case PIH_READ: return -1;
    case PIH_REPORT: return sm_pi_mouse_event_decode(static_cast<MOUSE_REPORT *>(data));
    default: return 0;
    }
}

void sm_pi_mouse_hook_install()
{
    FNC_ENTRY row{};
    row.name = const_cast<char *>("PI");
    // The list holds a generic function type, so whoever calls the row must use sm_pi_hook's own
    // arguments, a request and a pointer.
    row.func = reinterpret_cast<sm_func_t>(&sm_pi_hook);
    int count = 1;
    sm_install(LIST_MOUSE, &row, &count);
}
