/*
 * inquire.cpp - the engine-wide integers of sm_inquire and sm_iset, the
 * screen codes of the current screen, the mouse inquiry and the device
 * sleep.
 */
#include <cstring>

#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"

namespace {
// Consecutive values from 16640 to 16660. sm_inquire tests the range from SC_VFLINE to SC_ECOLM,
// so a new code must go between them or that test must change too.
enum {
    SC_VFLINE = 16640,
    SC_VFCOLM,
    SC_VNLINE,
    SC_VNCOLM,
    SC_VOLINE,
    SC_VOCOLM,
    SC_NLINE,
    SC_NCOLM,
    SC_CLINE,
    SC_CCOLM,
    SC_NFLDS,
    SC_NGRPS,
    SC_BKATTR,
    SC_BDCHAR,
    SC_BDATTR,
    SC_AFLDNO,
    SC_AFLDOCC,
    SC_AFLDMDT,
    SC_AGRPMDT,
    SC_ELINE,
    SC_ECOLM,
};
enum {
    MOUSE_LINE = 101,
    MOUSE_COLM,
    MOUSE_SHIFT,
    MOUSE_BUTTONS,
    MOUSE_FIELD,
    MOUSE_FIELD_POS,
    MOUSE_FORM_LINE,
    MOUSE_FORM_COLM,
};
constexpr int NOT_ANSWERED = -1;
// Bit 0 is the one that insert and add mode may change in sm_iset; the low four bits of
// border_style are what SC_BDCHAR reports.
enum { MODE_BIT = 1, BORDER_CHAR_BITS = 0x0F };

/* The viewport bytes, or the whole screen while none is set. */
void view(const SCREEN_REC *s, int &top, int &left, int &bottom, int &right)
{
    // 255 in vp_top marks that no viewport is set. Bottom and right are inclusive, so 24 lines
    // give 0 to 23.
    if (s->vp_top == 255) {
        top = left = 0;
        bottom = s->lines - 1;
        right = s->columns - 1;
        return;
    }
    top = s->vp_top;
    left = s->vp_left;
    bottom = s->vp_bottom;
    right = s->vp_right;
}

// Answers for the current screen, or -1 without one. Values that belong to other layers come
// through hooks, and a hook that is not set gives -1 rather than a crash.
int screen_code(int code)
{
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return NOT_ANSWERED;
    int top, left, bottom, right;
    view(s, top, left, bottom, right);
    ACTIVE_CALL call{};
    auto field_call = inquiry_cells().field_call;
    switch (code) {
    // The viewport's offset within the screen plus the screen's own origin: top 2 with origin 5
    // gives 7. SC_VOLINE reports the 2 alone.
    case SC_VFLINE: return top + s->origin_line;
    case SC_VFCOLM: return left + s->origin_column;
    // Both ends are inclusive, hence the + 1: 2 to 11 are 10 lines.
    case SC_VNLINE: return bottom - top + 1;
    case SC_VNCOLM: return right - left + 1;
    case SC_VOLINE: return top;
    case SC_VOCOLM: return left;
    case SC_NLINE: return s->lines;
    case SC_NCOLM: return s->columns;
    case SC_CLINE:
    case SC_CCOLM:
        // The stored cursor is brought up to date before either coordinate is read, if the hook is
        // set.
        if (auto recompute = window_cells().cursor_recompute)
            recompute(s);
        return code == SC_CLINE ? s->cursor_line : s->cursor_column;
    case SC_NFLDS: return s->field_count;
    // Slot 0 is not a group, so a group_count of 3 means 2 groups. The test keeps a count of 0
    // from giving -1.
    case SC_NGRPS: return s->group_count > 0 ? s->group_count - 1 : 0;
    case SC_BKATTR: return static_cast<int>(s->attribute);
    case SC_BDCHAR: return s->border_style ? s->border_style & BORDER_CHAR_BITS : NOT_ANSWERED;
    case SC_BDATTR: return static_cast<int>(s->border_attribute);
    case SC_AFLDNO:
    case SC_AFLDOCC:
    case SC_AFLDMDT:
        // The hook fills call, and a zero result means there is no field call to report.
        if (!field_call || !field_call(&call))
            return NOT_ANSWERED;
        return code == SC_AFLDNO ? call.field_number : code == SC_AFLDOCC ? call.occurrence : call.modified;
    case SC_AGRPMDT: {
        auto group = inquiry_cells().group_call_modified;
        return group ? group() : NOT_ANSWERED;
    }
    case SC_ELINE: return bottom;
    case SC_ECOLM: return right;
    default: return NOT_ANSWERED;
    }
}

/* Insert and add mode change only by a toggle of bit 0. */
} // namespace

InquiryState &inquiry_state()
{
    static InquiryState state;
    return state;
}

void inquiry_state_reset()
{
    // Freed first, because the assignment below overwrites the one pointer to this buffer. It also
    // returns bound addresses to their defaults.
    sm_ffree(inquiry_state().status_attr_copy);
    inquiry_state() = InquiryState{};
}

// Finds where an integer lives: a bound address wins, then the window state for I_TOUCH and
// I_NOWSEL, then the slot in the inquiry state. Within the settable range the result is not null,
// and sm_iset relies on that.
int *inquiry_int(int code)
{
    InquiryState &st = inquiry_state();
    if (code >= 0 && code < I_SETTABLE_COUNT) {
        if (st.settable_at[code])
            return st.settable_at[code];
        if (code == I_TOUCH)
            return &window_state().touched;
        if (code == I_NOWSEL)
            return &window_state().no_select_processing;
        return &st.settable[code];
    }
    int i = code - I_STATE_FIRST;
    // The four named codes have no storage here; sm_inquire works them out itself before it calls
    // this function.
    if (i < 0 || i >= I_STATE_COUNT || code == I_NUMFLDS || code == I_FLDNO || code == I_UNUSED ||
        code == I_INZOOM_CODE)
        return nullptr;
    return st.state_at[i] ? st.state_at[i] : &st.state[i];
}

// The address is stored and used by later reads and writes, so it must stay valid while bound.
// Binding null goes back to the default place, and a code outside both ranges is ignored.
void inquiry_bind(int code, int *where)
{
    InquiryState &st = inquiry_state();
    if (code >= 0 && code < I_SETTABLE_COUNT)
        st.settable_at[code] = where;
    else if (code >= I_STATE_FIRST && code < I_STATE_FIRST + I_STATE_COUNT)
        st.state_at[code - I_STATE_FIRST] = where;
}

// Computed codes come first, then the screen range, then stored integers. A stored value of -1
// looks the same to the caller as an unknown code.
extern "C" int sm_inquire(int code)
{
    InquiryCells &c = inquiry_cells();
    SCREEN_REC *s = model().current_screen;
    switch (code) {
    case I_NUMFLDS: return s ? s->field_count : NOT_ANSWERED;
    case I_FLDNO: return s && s->cur_field ? s->cur_field->field_no : NOT_ANSWERED;
    case I_UNUSED: return NOT_ANSWERED;
    case I_INZOOM_CODE: return c.zoom_open && c.zoom_open() ? 1 : 0;
    default: break;
    }
    if (code >= SC_VFLINE && code <= SC_ECOLM)
        return screen_code(code);
    int *value = inquiry_int(code);
    return value ? *value : NOT_ANSWERED;
}

// Returns the value from before the call, even when a mode change is ignored. Codes outside the
// settable range are refused with -1, though sm_inquire can read more than these.
extern "C" int sm_iset(int code, int value)
{
    if (code < 0 || code >= I_SETTABLE_COUNT)
        return NOT_ANSWERED;
    InquiryCells &c = inquiry_cells();
    int *at = inquiry_int(code);
    int old = *at;
    if (code == I_INSMODE || code == I_ADDMODE) {
        /* Only the mode bit changes; data entry toggles it when it runs, so
           the status line and the toggle hook follow. */
        auto toggle = code == I_INSMODE ? c.insert_toggle : c.add_toggle;
        // The XOR shows which bits would change. From 0 to 1 differs in bit 0 alone and goes
        // through; from 0 to 2 differs in another bit and is ignored. An equal value must be
        // skipped, because a toggle would flip the mode.
        if (value != old && ((value ^ old) & ~MODE_BIT) == 0) {
            if (toggle)
                toggle();
            else
                *at = value;
        }
        return old;
    }
    *at = value;
    return old;
}

extern "C" int sm_ms_inquire(int code)
{
    auto get = inquiry_cells().mouse;
    const MOUSE_STATE *m = get ? get() : nullptr;
    if (!m)
        return NOT_ANSWERED;
    switch (code) {
    case MOUSE_LINE: return m->line;
    case MOUSE_COLM: return m->column;
    case MOUSE_SHIFT: return (m->modifiers[0] ? 1 : 0) | (m->modifiers[1] ? 2 : 0) | (m->modifiers[2] ? 4 : 0);
    case MOUSE_BUTTONS: {
        // Bit 0 is first_button and buttons[i] goes to bit i + 1, so buttons[2] alone gives 8.
        int bits = m->first_button ? 1 : 0;
        for (int i = 0; i < 8; ++i)
            if (m->buttons[i])
                bits |= 1 << (i + 1);
        return bits;
    }
    case MOUSE_FIELD: return m->element ? m->element->field_no : NOT_ANSWERED;
    case MOUSE_FORM_LINE: return m->screen ? m->line - m->screen->origin_line : NOT_ANSWERED;
    case MOUSE_FORM_COLM: return m->screen ? m->column - m->screen->origin_column : NOT_ANSWERED;
    default: return NOT_ANSWERED;
    }
}

// Without mouse state or a screen the answer is a static empty string. Otherwise it is the
// screen's own name pointer, not a copy, so the caller must not free it or keep it beyond the
// screen.
extern "C" char *sm_mus_form(void)
{
    auto get = inquiry_cells().mouse;
    const MOUSE_STATE *m = get ? get() : nullptr;
    static char empty[1] = "";
    if (!m || !m->screen)
        return empty;
    return m->screen->name;
}

extern "C" double sm_mus_time(void)
{
    auto get = inquiry_cells().mouse;
    const MOUSE_STATE *m = get ? get() : nullptr;
    return m ? m->time : 0.0;
}
