/*
 * hidden.cpp - the hidden state of a widget or group widget: shown,
 * hidden, or hidden in the second way, kept in two bits of its ext_bits
 * or box_flags.
 */
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/model/containers.h"
#include "korv/model/fieldset.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"

namespace {
enum { WS_CARD_HIDDEN = 5 };
enum { WT_CARD = 15, WF_REDRAW = 1 };
enum { STATE_SHOWN = 0, STATE_HIDDEN = 1, STATE_SECOND = 2 };

// The second bit is tested first because state 2 sets both bits; the other way round it would read
// as state 1.
int state_of(uint32_t bits)
{
    if (bits & HIDDEN_SECOND)
        return STATE_SECOND;
    return (bits & HIDDEN) ? STATE_HIDDEN : STATE_SHOWN;
}

// State 2 includes the HIDDEN bit, so a test of that bit alone covers both hidden states.
uint16_t bits_of(int state)
{
    return state == STATE_SECOND ? uint16_t{HIDDEN | HIDDEN_SECOND} : state == STATE_HIDDEN ? uint16_t{HIDDEN} : 0;
}

void ws_tell(int request, int value, void *object)
{
    if (ws_hook_fn hook = foundation_cells().ws_hook)
        hook(request, value, object);
}
} // namespace

// Returns the state before the call. A state outside 0 to 2 changes nothing and so serves as a
// query, except that a card without a container link gives 0 whatever its bits say.
int obj_hidden_state_set(WIDGET_REC *w, int state)
{
    /* a card belongs to its deck only through its card form */
    if (w->widget_type == WT_CARD && !container_link_find(w))
        return 0;
    int previous = state_of(w->ext_bits);
    if (state < STATE_SHOWN || state > STATE_SECOND)
        return previous;
    uint16_t bits = bits_of(state);
    // Setting the state it already has stops here, which spares a layout and a request to the
    // hook.
    if ((w->ext_bits & (HIDDEN | HIDDEN_SECOND)) == bits)
        return previous;
    w->ext_bits = static_cast<uint16_t>((w->ext_bits & ~(HIDDEN | HIDDEN_SECOND)) | bits);
    SCREEN_REC *s = w->h.owner;
    bool design = s && (s->flags & SF_DESIGN_MODE);
    // Cards are laid out again even in design mode; only the request to the hook is held back
    // there.
    if (w->widget_type == WT_CARD) {
        if (s)
            screen_containers_layout(s);
        if (!design)
            ws_tell(WSR_CONTAINER, WS_CARD_HIDDEN, w);
        return previous;
    }
    if (!design) {
        w->widget_flags |= WF_REDRAW;
        if (s)
            s->flags |= SF_FIELDS_CHANGED;
        // The value tells whether the widget was hidden before, not its new state: going from 0 to
        // 1 sends 0, from 1 to 2 or back to 0 sends 1.
        ws_tell(WSR_WIDGET_HIDDEN, previous == STATE_SHOWN ? 0 : 1, w);
        /* a hidden column gives its width to the columns after it */
        const FieldSetCells &c = fieldset_cells();
        if (c.grid_relayout && c.is_grid_column && c.is_grid_column(w))
            c.grid_relayout(w);
    }
    return previous;
}

// Field numbers start at 1, the table at 0. The state applies to the whole widget, so naming one
// occurrence changes the others too. The result is -1 when the current screen has no such field.
int field_hidden_state_set(int field_number, int state)
{
    SCREEN_REC *s = model().current_screen;
    if (!s || field_number < 1 || field_number > s->field_count || !s->fields[field_number - 1])
        return -1;
    return obj_hidden_state_set(s->fields[field_number - 1]->widget, state);
}

// Follows the rules of obj_hidden_state_set for the result and for values out of range. In design
// mode the bits change but nothing is repainted or sent.
int box_hidden_state_set(BOX_REC *b, int state)
{
    int previous = state_of(b->box_flags);
    if (state < STATE_SHOWN || state > STATE_SECOND)
        return previous;
    uint32_t bits = bits_of(state);
    if ((b->box_flags & (HIDDEN | HIDDEN_SECOND)) == bits)
        return previous;
    b->box_flags = (b->box_flags & ~uint32_t{HIDDEN | HIDDEN_SECOND}) | bits;
    SCREEN_REC *s = b->h.owner;
    if (!(s && (s->flags & SF_DESIGN_MODE))) {
        box_repaint(b);
        ws_tell(WSR_GROUP_ATTR_16, 0, b);
    }
    return previous;
}
