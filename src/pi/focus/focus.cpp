/*
 * focus.cpp - caret, focus and mouse cursor shape. Notifications only mark
 * what changed; the flush decides once whether the platform must hear of
 * it, so a burst of keys costs one focus request at most.
 */
#include "focus.h"

#include "korv/executive/fieldselect.h"
#include "korv/executive/keys.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/model/wrap.h"
#include "korv/platformops.h"
#include "korv/wsrequests.h"
#include "pirecords.h"
#include "piscreen.h"
#include "pistate.h"
#include "selection.h"

namespace {

// Gathers what changed about the cursor between two flushes and turns it into caret and focus
// requests to the platform. Notifications and caret requests set flags in the pending record; the
// flush picks the screen to activate, tries the waiting caret requests, sends the focus when it is
// due and then drops the marks. The focus state remembers what was last sent, the pending record
// what has happened since, and comparing the two decides whether a move matters.
PI_FOCUS &focus() { return pi_state().focus; }
PI_CURSOR_PENDING &pending() { return pi_state().work.cursor; }

SCREEN_REC *current_screen() { return model().current_screen; }

/* Line, column and field of what the user sees of a screen. */
struct CursorPlace {
    int line, column, field_no, cursor_column;
};

/* The screen's cursor as the notifications compare it: -1 for the field
   and its column when the current field or its widget's base is missing. */
CursorPlace place_of(SCREEN_REC *s, int line, int column)
{
    CursorPlace p{line, column, -1, -1};
    FIELD_REC *f = s ? s->cur_field : nullptr;
    if (f && pi_base_field(f)) {
        p.field_no = f->field_no;
        p.cursor_column = sm_pi_field_cursor_column(f);
    }
    return p;
}

void store_place(const CursorPlace &p)
{
    PI_CURSOR_PENDING &c = pending();
    c.line = p.line;
    c.column = p.column;
    c.field_no = p.field_no;
    c.cursor_column = p.cursor_column;
}

void cursor_moved(const int *position)
{
    PI_CURSOR_PENDING &c = pending();
    c.flags |= PC_MOVED;
    // Without coordinates nothing can be compared, so the stored place stays as it is and the
    // focus is sent regardless.
    if (!position) {
        c.flags |= PC_RESEND;
        return;
    }
    CursorPlace p = place_of(current_screen(), position[0], position[1]);
    // The compare must come before the store. The cursor column includes the shift: shift 3 with
    // offset 4 gives 7, so a shift to 4 counts as a move even when line and column stay equal.
    if (p.line != c.line || p.column != c.column || p.field_no != c.field_no || p.cursor_column != c.cursor_column)
        c.follow_cursor = true;
    store_place(p);
}

/* What request 1792 carries. */
struct FIELD_CHANGE {
    FIELD_REC *field;
    int32_t first;
    int32_t last;
};

bool has_pending_selection(FIELD_REC *f)
{
    SCREEN_REC *s = f && f->widget ? f->widget->h.owner : nullptr;
    return sm_pi_selection_pending() && s && sm_pi_text_has_selection(f->field_no - 1, s);
}

void text_changed(const FIELD_CHANGE *change)
{
    FIELD_REC *f = change ? change->field : nullptr;
    if (!f || !f->widget)
        return;
    PI_FOCUS &fs = focus();
    int length = f->widget->elem_length;
    // Compared with the position last sent, not the pending one. The end is inclusive: an element
    // at column 10 of length 5 accepts 10 to 15, so a cursor just behind the last character still
    // counts.
    if (f->row != fs.line || fs.column < f->column || fs.column > f->column + length)
        return;
    pending().follow_cursor = true;
    // A wrapped field whose selection is still pending only arms the follow mark; the resend waits
    // until an editing or moving key ends the pending state.
    if (!(pi_field_wrapped(f) && has_pending_selection(f)))
        pending().flags |= PC_RESEND;
}

/* A shared element scrolled or shifted (1798/1799 name its element). */
void element_scrolled(const WS_ELEM_VALUE *notice)
{
    FIELD_REC *field = notice ? notice->element : nullptr;
    if (!field || !field->widget)
        return;
    SCREEN_REC *owner = field->widget->h.owner;
    if (!owner || owner->screen_id != focus().screen_id)
        return;
    SCREEN_REC *s = current_screen();
    FIELD_REC *cur = s ? s->cur_field : nullptr;
    // With no current field the notice still counts; otherwise it must concern the widget the
    // cursor is in.
    if (cur && pi_base_field(cur) != pi_base_field(field))
        return;
    pending().follow_cursor = true;
    if (!(cur && has_pending_selection(cur)))
        pending().flags |= PC_RESEND;
}

/* The caret request waiting under `waiting` tried once. */
void caret_try(int waiting, int asked_bit, int focus_bit, int operation)
{
    PI_CURSOR_PENDING &c = pending();
    if (!(c.flags & waiting))
        return;
    int asked = (c.flags & asked_bit) ? 1 : 0;
    int shown = (focus().flags & focus_bit) ? 1 : 0;
    // The shown bit changes only when the platform answers 0. After a failure it keeps the old
    // state, and as the sync drops the waiting mark, another try needs a new request.
    if (asked == shown || pi_platform(operation, asked, nullptr) != 0)
        return;
    focus().flags = asked ? focus().flags | focus_bit : focus().flags & ~focus_bit;
}

bool focus_due(SCREEN_REC *s, int id)
{
    const PI_CURSOR_PENDING &c = pending();
    const PI_FOCUS &f = focus();
    if (!s)
        return false;
    if (c.flags & PC_RESEND)
        return true;
    if ((c.flags & PC_SCREENS) && id != f.screen_id)
        return true;
    // Compared with what was last sent, so a cursor that goes from column 10 to 11 and back before
    // the flush sends nothing.
    return (c.flags & PC_MOVED) && (c.field_no != f.field_no || c.line != f.line || c.column != f.column);
}

/* Shows the user what the next key will overwrite. */
void select_replaced_text(SCREEN_REC *s)
{
    /* the screen editor edits the screen, not its data */
    enum : uint32_t { SCREEN_IN_EDITOR = 0x8000 };
    if (s->flags & SCREEN_IN_EDITOR)
        return;
    FIELD_REC *f = s->cur_field;
    FIELD_REC *base = f ? pi_base_field(f) : nullptr;
    if (!base || !field_clear_pending(f))
        return;
    FIELD_REC *target = f;
    PI_ELEMENT *e = sm_pi_element_of_field(base);
    // A shared element is selected through its first field. Grid columns and unwrapped multi-line
    // texts are the exceptions and keep the current occurrence as target.
    if (e && sm_pi_element_is_shared(e) && e->kind != PK_GRID_COLUMN && !(e->kind == PK_MULTI_LINE && !pi_field_wrapped(f)))
        target = base;
    TEXT_SELECTION ts{};
    sm_pi_text_select_all(target->field_no - 1, &ts);
}

} // namespace

void pi_follow_cursor_arm() { pending().follow_cursor = true; }

int sm_pi_cursor_shape(int shape)
{
    PI_FOCUS &f = focus();
    int previous = (f.flags & FF_SHAPE_MASK) >> FF_SHAPE_SHIFT;
    // Passing -1 only asks for the present shape. Busy until input looks like plain busy to the
    // platform but is stored as 2, that is bits 2 << 2 = 8, so that the next input can tell the
    // two apart.
    if (shape != -1) {
        pi_platform(PO_CURSOR_SHAPE, shape == CURSOR_BUSY || shape == CURSOR_BUSY_UNTIL_INPUT ? 1 : shape, nullptr);
        f.flags = (f.flags & ~FF_SHAPE_MASK) | ((shape << FF_SHAPE_SHIFT) & FF_SHAPE_MASK);
    }
    return previous == CURSOR_BUSY_UNTIL_INPUT ? CURSOR_BUSY : previous;
}

void sm_pi_cursor_busy_end()
{
    // Plain busy is left alone here; only the shape that was to last until input goes back to
    // normal.
    if (((focus().flags & FF_SHAPE_MASK) >> FF_SHAPE_SHIFT) == CURSOR_BUSY_UNTIL_INPUT)
        sm_pi_cursor_shape(CURSOR_NORMAL);
}

int sm_pi_caret_visibility_request(int on)
{
    PI_CURSOR_PENDING &c = pending();
    // The old wish is cleared first, so the last request before a flush wins: on gives the bits
    // 0x13, off 0x11. The resend mark makes the focus request carry the new caret state.
    c.flags = (c.flags | PC_VISIBILITY_WAITING | PC_RESEND) & ~PC_VISIBLE;
    if (on)
        c.flags |= PC_VISIBLE;
    return 0;
}

int sm_pi_caret_mode_request(int mode)
{
    PI_CURSOR_PENDING &c = pending();
    c.flags = (c.flags | PC_MODE_WAITING | PC_RESEND) & ~PC_MODE;
    if (mode)
        c.flags |= PC_MODE;
    return 0;
}

void sm_pi_change_notify(int code, void *data)
{
    PI_CURSOR_PENDING &c = pending();
    // With a resend already due the other codes have no flag left to add, but moves and new
    // widgets must still refresh the stored place.
    if ((c.flags & PC_RESEND) && code != WSR_CURSOR_MOVED && code != WSR_WIDGET_NEW)
        return;
    switch (code) {
    case WSR_CURSOR_MOVED: cursor_moved(static_cast<const int *>(data)); break;
    case WSR_WIDGET_NEW: {
        int stored[2] = {c.line, c.column};
        cursor_moved(stored);
        break;
    }
    case WSR_FIELD_TEXT: text_changed(static_cast<const FIELD_CHANGE *>(data)); break;
    case WSR_SHIFT_OFFSET:
    case WSR_FIRST_SHOWN: element_scrolled(static_cast<const WS_ELEM_VALUE *>(data)); break;
    case WSR_SCREEN_OPEN:
    case WSR_SCREEN_CLOSE:
        c.follow_cursor = true;
        // This mark alone forces nothing: the sync still compares screen ids, so a screen opened
        // and closed again between flushes costs no request.
        c.flags |= PC_SCREENS;
        break;
    case WSR_KEY:
    case WSR_MESSAGE_END: c.flags |= PC_RESEND; break;
    default: break;
    }
}

void sm_pi_focus_send(SCREEN_REC *s)
{
    if (!s)
        return;
    PI_FOCUS &f = focus();
    FIELD_REC *cur = s->cur_field;
    FIELD_REC *base = pi_base_field(cur);
    PI_ELEMENT *e = base ? sm_pi_element_of_field(base) : nullptr;
    if (e) {
        PI_FOCUS_REQ req{};
        const PI_CURSOR_PENDING &c = pending();
        // A shared element is addressed by its first field's element plus occurrence, and for
        // wrapped text an offset into the whole text. Otherwise the current field's own element
        // takes the focus, and it may be missing.
        if (sm_pi_element_is_shared(e)) {
            req.flags |= FS_SHARED;
            req.occurrence = elem_occurrence_current(cur);
            if (WW_STATE *ww = widget_ww_state(cur->widget))
                req.text_offset = ww_position_offset(ww, elem_occurrence_current(cur), sm_pi_field_cursor_column(cur));
        } else {
            e = sm_pi_element_of_field(cur);
        }
        req.element = e;
        req.cursor_column = sm_pi_field_cursor_column(cur);
        if (insert_mode() && (cur->flags[2] & FB2_RTJUST))
            ++req.cursor_column;
        if (pi_state().mouse.record.buttons[0] || pi_state().mouse.record.buttons[1] ||
            pi_state().mouse.record.buttons[2])
            req.flags |= FS_BUTTON_DOWN;
        if (c.flags & PC_VISIBILITY_WAITING)
            req.flags |= FS_VISIBILITY_WAITING;
        if (f.flags & FF_CARET_SHOWN)
            req.flags |= FS_CARET_SHOWN;
        if (c.flags & PC_MODE_WAITING)
            req.flags |= FS_MODE_WAITING;
        if (f.flags & FF_CARET_MODE)
            req.flags |= FS_CARET_MODE;
        if (e)
            pi_platform(PO_FOCUS, e->kind, &req);
    }
    // Recorded even when no element could take the focus, since later moves are measured against
    // these values.
    f.field_no = s->cur_field_no;
    f.line = s->cursor_line;
    f.column = s->cursor_column;
}

void sm_pi_focus_sync()
{
    // The caret goes first because the focus request reports the caret bits these two calls
    // update.
    caret_try(PC_VISIBILITY_WAITING, PC_VISIBLE, FF_CARET_SHOWN, PO_CARET_VISIBLE);
    caret_try(PC_MODE_WAITING, PC_MODE, FF_CARET_MODE, PO_CARET_MODE);
    SCREEN_REC *s = current_screen();
    int id = s ? s->screen_id : 0;
    if (focus_due(s, id)) {
        select_replaced_text(s);
        sm_pi_focus_send(s);
    }
    focus().screen_id = id;
    // Cleared only after the send, which still reads the waiting bits. The visible and mode bits
    // stay as the last wish.
    pending().flags &= ~(PC_RESEND | PC_MOVED | PC_SCREENS | PC_VISIBILITY_WAITING | PC_MODE_WAITING);
    if (s && sm_pi_screen_of_screen(s))
        pi_platform(PO_FOCUS_SYNCED, 0, s);
}

void pi_flush_focus()
{
    PI_FOCUS &f = focus();
    SCREEN_REC *s = current_screen();
    // Report screens and screens without a platform counterpart cannot be activated, so the
    // nearest suitable one below stands in.
    while (s && ((s->flags & SF_REPORT) || !sm_pi_screen_of_screen(s)))
        s = s->below;
    if (s && s->screen_id != f.screen_id) {
        pending().flags |= PC_RESEND;
        PI_SCREEN *ps = sm_pi_screen_of_screen(s);
        if (ps || (f.modal_count > 0 && (f.flags & FF_FORGOTTEN)))
            pi_platform(PO_SCREEN_ACTIVATE, 0, ps);
    } else if ((f.flags & FF_FORGOTTEN) && (!s || f.modal_count > 0)) {
        pi_platform(PO_SCREEN_ACTIVATE, 0, nullptr);
        // Zero stands for no screen, so the sync that follows sees any current screen as a changed
        // one.
        f.screen_id = 0;
    }
    f.flags &= ~FF_FORGOTTEN;
    sm_pi_focus_sync();
}
