/*
 * updkinds.cpp - updates of an element's state rather than its text: the
 * first shown occurrence, the shift offset, data length, default and
 * enabled states, scroll bars, hidden state, mnemonic, justification,
 * value range and column heading. Each element keeps at most one of each
 * kind; a later request replaces the value, or keeps the state recorded
 * before the first change so the flush sends only what really changed.
 */
#include <string>

#include "focus.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/containers.h"
#include "korv/model/displayattrs.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/platformops.h"
#include "korv/wsrequests.h"
#include "colorrecs.h"
#include "displaytext.h"
#include "pirecords.h"
#include "piscreen.h"
#include "pistate.h"
#include "updates.h"
#include "pigrid.h"

namespace {

// The first is the answer given when an element exists but its widget has no platform record yet.
// The second goes to obj_hidden_state_set in place of a new state, and only the returned value is
// used.
enum { NO_PLATFORM_RECORD = -17, HIDDEN_STATE_READ = -1 };
enum { WT_PUSH_BUTTON = 4, WT_TOGGLE_BUTTON = 5, WT_SLIDER_H = 10, WT_SLIDER_V = 11 };
/* Recorded states of a kind-9 update. */
enum { STATE_DEFAULT = 1, STATE_ENABLED = 2 };
enum { NO_MNEMONIC = -2 };

/* The element of a field, its window made (-2, -17 otherwise). */
PI_ELEMENT *element_ready(FIELD_REC *field, int *answer)
{
    PI_ELEMENT *e = field ? sm_pi_element_of_field(field) : nullptr;
    *answer = 0;
    // Callers pass the answer on unchanged, so a null element always comes with a non-zero code
    // and a found one with 0.
    if (!e) {
        *answer = PI_NO_RECORD;
        return nullptr;
    }
    // The first element's platform record stands for the whole widget, so a later element is
    // accepted or refused together with it.
    if (!e->widget->elements[0].platform) {
        *answer = NO_PLATFORM_RECORD;
        return nullptr;
    }
    return e;
}

// A null widget and one without elements both become a null field, so element_ready answers
// PI_NO_RECORD for them.
PI_ELEMENT *first_ready(WIDGET_REC *w, int *answer)
{
    return element_ready(w && w->elem_count > 0 ? &w->elements[0] : nullptr, answer);
}

// Packs both states into one number that fits an update's value: a default, enabled field gives 3,
// an enabled one that is not the default gives 2.
int states_of(FIELD_REC *f)
{
    return (sm_pi_field_is_default(f) ? STATE_DEFAULT : 0) | (sm_pi_field_is_enabled(f) ? STATE_ENABLED : 0);
}

/* Every element with a window of its own, or the one shared window. */
template <class F> void each_window(PI_ELEMENT *e, F send)
{
    PI_WIDGET *w = e->widget;
    if (sm_pi_element_is_shared(e)) {
        send(&w->elements[0]);
        return;
    }
    // Entries without a field, and elements of kind PK_NO_WINDOW, have nothing to receive the
    // request and are passed over.
    for (int i = 0; i < w->widget->elem_count; ++i)
        if (w->elements[i].field && w->elements[i].kind != PK_NO_WINDOW)
            send(&w->elements[i]);
}

/* Where the platform marks the mnemonic in the display text; -1 outside
   it, -2 without a mnemonic. */
int mnemonic_position(FIELD_REC *f)
{
    WIDGET_REC *w = f->widget;
    edit_item *item = edit_find(&w->h.extensions, ACCEL);
    // An item whose first value is 2 or less counts as no mnemonic, and is turned away before
    // item[2] is read.
    if (!item || item[0] <= 2)
        return NO_MNEMONIC;
    // The stored offset is signed, so it can lead to a position before the text; the checks below
    // allow for that.
    int offset = static_cast<signed char>(item[2]);
    std::string text = pi_occ_display_text(f, 0, nullptr);
    int length = static_cast<int>(text.size());
    int p = 0;
    bool button = w->widget_type == WT_PUSH_BUTTON || w->widget_type == WT_TOGGLE_BUTTON;
    // On buttons the offset counts from the first character that is not a blank, and a blank it
    // lands on is skipped too. With the text "  OK Go" and offset 2, p starts at 2, moves to 4,
    // which is a blank, and ends at 5, the G.
    if (button)
        while (p < length && text[static_cast<size_t>(p)] == ' ')
            ++p;
    p += offset;
    // The test p >= 0 has to come before the text is indexed, because a negative offset may have
    // carried p below the start.
    if (button)
        while (p < length && p >= 0 && text[static_cast<size_t>(p)] == ' ')
            ++p;
    return p >= 0 && p < length ? p : -1;
}

/* A display attribute changed: hidden text shown or hidden again, a list
   box's reverse mark, a grid cell's own attribute. */
void send_attr(PI_ELEMENT *e, PI_UPDATE *u)
{
    FIELD_REC *f = e->field;
    // The update's value holds the attribute from before the change. It is compared with the
    // field's resolved attribute for blanking, and with the occurrence's own attribute for reverse
    // and grid cells.
    uint32_t old = static_cast<uint32_t>(u->value);
    uint32_t base = field_attr_resolve(f);
    int occ = u->occurrence;
    uint32_t cur = 0;
    pi_occ_display_text(f, occ, &cur);
    if ((old ^ base) & ATTR_BLANK) {
        // The request points into the local string, so the text pointer is good only until the
        // platform call returns.
        auto resend = [&](int o) {
            std::string t = pi_occ_display_text(f, o, nullptr);
            PI_TEXT_REQ r{e, t.c_str(), 0, f->widget->elem_length - 1, o};
            pi_platform(PO_SET_TEXT, e->kind, &r);
        };
        // A non-zero first means the change concerns the whole field: occurrences 1 up to the
        // array's count are resent, or just occurrence 1 without an array. Otherwise only the
        // recorded occurrence goes out.
        if (u->first) {
            ARRAY_INFO *a = elem_array_info(f);
            int last = a ? array_count(a) : 1;
            for (int o = 1; o <= last; ++o)
                resend(o);
        } else {
            resend(occ);
        }
    }
    if (e->kind == PK_LIST_BOX && ((old ^ cur) & ATTR_REVERSE)) {
        PI_CHECK_REQ r{e, occ};
        pi_platform(PO_SET_CHECK, sm_pi_occ_is_selected(e, occ), &r);
    }
    // A change to a single grid cell is applied under its occurrence number, and only if the
    // attribute really differs. Everything else goes by the element's colours, applied as 0 when
    // pi_element_colors_update answers 1.
    if ((e->widget->flags & PW_GRID) && !u->first) {
        if (cur != old)
            pi_platform(PO_ATTR_APPLY, occ, e);
    } else if (e->colours && pi_element_colors_update(e) == 1) {
        pi_platform(PO_ATTR_APPLY, 0, e);
    }
}

void send_first_shown(PI_ELEMENT *e, int v)
{
    // A grid column also tells its grid the new top row. Occurrences count from 1 here and rows
    // from 0 on the platform, hence v - 1.
    if (e->kind == PK_GRID_COLUMN)
        if (PI_GROUP *grid = sm_pi_widget_grid(e->widget))
            pi_platform(PO_GRID_TOP_ROW, v - 1, grid);
    PI_VISIBLE_REQ r{e, 0, 0};
    int n = e->widget->widget->elem_count;
    // No scrolling is needed when all n rows from v on are already in view. With first 4 and count
    // 5, occurrences 5 to 9 show; for n = 3, v = 7 stays put (7 + 3 <= 10) while v = 8 scrolls. A
    // query that fails scrolls as well.
    if (pi_platform(PO_VISIBLE_QUERY, 0, &r) == 0 && v >= r.first + 1 && v + n <= r.first + r.count + 1)
        return;
    pi_platform(PO_SCROLL_TO, v - 1, e);
    // The remembered visible range described the position before the scroll, so it must not
    // outlive it.
    sm_pi_widget_clear_visible_range(e);
}

} // namespace

// Answers 1 or 0, and 0 for an element without a field or widget. The flush compares this answer
// directly with the value kept by sm_pi_update_queue_hidden.
int sm_pi_element_is_hidden(PI_ELEMENT *e)
{
    enum : uint32_t { SCREEN_IN_EDITOR = 0x8000, SCREEN_HIDDEN = 8 };
    FIELD_REC *f = e ? e->field : nullptr;
    WIDGET_REC *w = f ? f->widget : nullptr;
    SCREEN_REC *s = w ? w->h.owner : nullptr;
    if (!w)
        return 0;
    // On a screen open in the editor, the widget's own hidden state, its containers and the blank
    // attribute are ignored, so that only the screen's hidden attribute can still hide the
    // element.
    if (!(s && (s->flags & SCREEN_IN_EDITOR))) {
        if (obj_hidden_state_set(w, HIDDEN_STATE_READ) != 0 || obj_hidden_by_container(w))
            return 1;
        // For these two kinds a blank attribute hides the element as a whole, where other kinds
        // have their text resent by send_attr.
        if (e->kind == PK_CHECK_BOX || e->kind == PK_RADIO_BUTTON) {
            uint32_t attribute = 0;
            pi_occ_display_text(f, 0, &attribute);
            if (attribute & ATTR_BLANK)
                return 1;
        }
    }
    return s && (s->attribute & SCREEN_HIDDEN) ? 1 : 0;
}

int sm_pi_update_queue_shift_offset(FIELD_REC *field, int offset)
{
    int answer = 0;
    PI_ELEMENT *e = element_ready(field, &answer);
    if (!e)
        return answer;
    PI_UPDATE *u = sm_pi_update_get(e, UK_SHIFT);
    if (!u)
        return -1;
    u->value = offset;
    return 0;
}

// An element with windows of its own queues nothing and still gets 0, because answer stays 0 once
// element_ready has succeeded.
int sm_pi_update_queue_first_occ(FIELD_REC *field, int occurrence)
{
    int answer = 0;
    PI_ELEMENT *e = element_ready(field, &answer);
    /* a grid scrolls its rows as one, told by its column 0 */
    if (!e || !sm_pi_element_is_shared(e))
        return answer;
    if (e->kind == PK_GRID_COLUMN && !sm_pi_widget_is_column_zero(e->widget))
        return 0;
    // The update hangs on the widget's first element whichever field was named, so requests made
    // through different elements replace one another instead of scrolling twice.
    PI_UPDATE *u = sm_pi_update_get(&e->widget->elements[0], UK_FIRST_SHOWN);
    if (!u)
        return -1;
    u->value = occurrence;
    return 0;
}

int sm_pi_update_queue_state(FIELD_REC *field)
{
    int answer = 0;
    PI_ELEMENT *e = element_ready(field, &answer);
    if (!e)
        return answer;
    bool created = false;
    PI_UPDATE *u = pi_update_get(e, UK_STATES, &created);
    if (!u)
        return -1;
    // The states are read at this moment, so the request has to be made before the field is
    // changed. Otherwise the flush would compare the new enabled state with itself and send
    // nothing.
    if (created)
        u->value = states_of(field);
    return 0;
}

int sm_pi_update_queue_data_length(WIDGET_REC *widget, int old_length)
{
    int answer = 0;
    PI_ELEMENT *e = first_ready(widget, &answer);
    if (!e)
        return answer;
    /* a slider's length is its size */
    if (widget->widget_type == WT_SLIDER_H || widget->widget_type == WT_SLIDER_V)
        return sm_pi_update_queue_size(widget);
    bool created = false;
    PI_UPDATE *u = pi_update_get(e, UK_DATA_LENGTH, &created);
    if (!u)
        return -1;
    // Only the first old length is kept. A change from 10 to 12 and back to 10 leaves 10 here, and
    // the flush then finds nothing to send.
    if (created)
        u->value = old_length;
    /* every queued text is of the old length */
    sm_pi_updates_drop(e, UK_TEXT);
    return 0;
}

int sm_pi_update_queue_size(WIDGET_REC *widget)
{
    int answer = 0;
    PI_ELEMENT *e = first_ready(widget, &answer);
    if (!e)
        return answer;
    bool created = false;
    PI_UPDATE *u = pi_update_get(e, UK_SIZE, &created);
    if (!u)
        return -1;
    // The size before the first change is kept, with height in the upper 16 bits of first and
    // width in the lower: height 3 and width 20 give 196628. Going through uint16_t keeps a
    // negative width from spilling into the height.
    if (created) {
        u->value = widget->elem_length;
        u->first = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(e->widget->height)) << 16) |
                                        static_cast<uint16_t>(e->widget->width));
    }
    sm_pi_updates_drop(e, UK_TEXT);
    return 0;
}

int sm_pi_update_queue_scroll_bar(WIDGET_REC *widget, int kind, int on)
{
    int answer = 0;
    PI_ELEMENT *e = first_ready(widget, &answer);
    if (!e)
        return answer;
    PI_SCREEN *s = e->widget->screen;
    // The outer loop runs at most once; it only gives the node a scope. If a change of this bar is
    // already queued, its value is simply turned over, so off followed by on needs no rebuild.
    for (PI_UPDATE_NODE *n = pi_update_node(s, e); n; n = nullptr)
        for (PI_UPDATE *u = n->first; u; u = u->next)
            if (u->kind == static_cast<uint32_t>(kind) && u->occurrence == 0) {
                u->value = on ? 1 : 0;
                return 0;
            }
    // A bar can be taken away from the existing window only if the platform says so for this kind.
    // Adding a bar, or removing it where that is refused, asks for the widget to be rebuilt.
    if (!on && pi_platform(PO_IN_PLACE, e->kind, e) != 0) {
        PI_UPDATE *u = sm_pi_update_get(e, kind);
        if (!u)
            return -1;
        u->value = 0;
        return 0;
    }
    return sm_pi_widget_rebuild_request(widget, 1);
}

int sm_pi_update_queue_hidden(WIDGET_REC *widget, int before)
{
    int answer = 0;
    PI_ELEMENT *e = first_ready(widget, &answer);
    if (!e)
        return answer;
    bool created = false;
    PI_UPDATE *u = pi_update_get(e, UK_HIDDEN, &created);
    if (!u)
        return -1;
    // Reduced to 1 or 0 so that it compares equal to the answer of sm_pi_element_is_hidden at the
    // flush.
    if (created)
        u->value = before ? 1 : 0;
    return 0;
}

int sm_pi_update_queue_mnemonic(FIELD_REC *field)
{
    int answer = 0;
    PI_ELEMENT *e = element_ready(field, &answer);
    if (!e)
        return answer;
    PI_UPDATE *u = sm_pi_update_get(e, UK_MNEMONIC);
    if (!u)
        return -1;
    // The position is worked out now, from the display text as it stands, and the flush sends this
    // number without looking at the text again.
    u->value = mnemonic_position(field);
    return 0;
}

// The last value wins. A kind that is compared with an earlier state, such as UK_HIDDEN, needs its
// own function, which keeps the first value instead.
int sm_pi_update_queue_widget(WIDGET_REC *widget, int kind, int value)
{
    int answer = 0;
    PI_ELEMENT *e = first_ready(widget, &answer);
    if (!e)
        return answer;
    PI_UPDATE *u = sm_pi_update_get(e, kind);
    if (!u)
        return -1;
    u->value = value;
    return 0;
}

// The update carries no value; its presence alone makes the flush reload the element.
int sm_pi_update_queue_range(FIELD_REC *field)
{
    int answer = 0;
    PI_ELEMENT *e = element_ready(field, &answer);
    if (!e)
        return answer;
    return sm_pi_update_get(e, UK_RANGE) ? 0 : -1;
}

// Unlike the other requests, this one needs only the element and not its platform record.
int sm_pi_update_queue_tab(WIDGET_REC *card)
{
    PI_ELEMENT *e = card && card->elem_count > 0 ? sm_pi_element_of_field(&card->elements[0]) : nullptr;
    if (!e)
        return PI_NO_RECORD;
    return sm_pi_update_get(e, UK_TAB) ? 0 : -1;
}

// What the value means depends on the kind. For attribute, size, data length, states and hidden it
// is the old state, compared with the model as it stands now; for shift, first shown, scroll bars,
// mnemonic and justification it is the new value to send.
void pi_update_send_state(PI_ELEMENT *e, PI_UPDATE *u)
{
    FIELD_REC *f = e->field;
    if (!f || !f->widget)
        return;
    int value = static_cast<int>(u->value);
    switch (u->kind) {
    case UK_SHIFT: {
        WS_ELEM_VALUE notice{f, value, 0};
        sm_pi_change_notify(WSR_SHIFT_OFFSET, &notice);
        break;
    }
    case UK_FIRST_SHOWN: send_first_shown(e, value); break;
    case UK_ATTR: send_attr(e, u); break;
    case UK_SIZE: {
        int length = value;
        // Undoes the packing of sm_pi_update_queue_size; the casts to int16_t bring back the sign
        // of each half.
        auto width = static_cast<int16_t>(u->first & 0xFFFF);
        auto height = static_cast<int16_t>((static_cast<uint32_t>(u->first) >> 16) & 0xFFFF);
        // A grid column whose length changed is resized even if its window already has the natural
        // size.
        bool column = e->kind == PK_GRID_COLUMN && f->widget->elem_length != length;
        each_window(e, [&](PI_ELEMENT *x) {
            PI_SIZE_REQ now{x, 0, 0};
            pi_platform(PO_ELEMENT_SIZE, 0, &now);
            int w = 0, h = 0;
            // Without a natural size there is nothing to compare with, so this window is left as
            // it is.
            if (sm_pi_element_natural_size(x, &w, &h) != 0)
                return;
            if (now.width != w || now.height != h || column) {
                PI_RESIZE_REQ r{x, length, width, height};
                pi_platform(PO_ELEMENT_RESIZE, 0, &r);
            }
        });
        break;
    }
    case UK_DATA_LENGTH: {
        int length = f->widget->elem_length;
        if (length != value)
            each_window(e, [length](PI_ELEMENT *x) { pi_platform(PO_DATA_LENGTH, length, x); });
        break;
    }
    case UK_STATES: {
        // The default state is sent at every flush of this kind, while the enabled state goes out
        // only if it differs from the recorded bit, brought from 2 down to 1 for the comparison.
        pi_platform(PO_DEFAULT_STATE, sm_pi_field_is_default(f), e);
        int enabled = sm_pi_field_is_enabled(f);
        if (enabled != ((value & STATE_ENABLED) ? 1 : 0))
            pi_platform(PO_ENABLED_STATE, enabled, e);
        break;
    }
    case UK_VSCROLL: pi_platform(PO_VSCROLL, value != 0, e); break;
    case UK_HSCROLL: pi_platform(PO_HSCROLL, value != 0, e); break;
    case UK_HIDDEN: {
        int hidden = sm_pi_element_is_hidden(e);
        if (hidden == value)
            break;
        each_window(e, [hidden](PI_ELEMENT *x) {
            pi_platform(PO_ELEMENT_HIDE, hidden, x);
            // Each window takes the enabled state of its own field, which may differ from that of
            // the element holding the update.
            pi_platform(PO_ENABLED_STATE, sm_pi_field_is_enabled(x->field), x);
        });
        break;
    }
    case UK_MNEMONIC: pi_platform(PO_MNEMONIC, value, e); break;
    case UK_JUSTIFY: each_window(e, [value](PI_ELEMENT *x) { pi_platform(PO_JUSTIFY, value, x); }); break;
    case UK_RANGE: pi_platform(PO_RELOAD, 1, e); break;
    case UK_HEADING: pi_platform(PO_HEADING, 0, e); break;
    case UK_TAB: {
        PI_TEXT_REQ tab{e, nullptr, 0, 0, 0};
        pi_platform(PO_SET_TEXT, -1, &tab);
        break;
    }
    default: break;
    }
}
