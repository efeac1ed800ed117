/*
 * buttons.cpp - the default and cancel buttons of a screen: recorded by
 * the first field number of the button widget and an occurrence, in the
 * screen's edit (field and occurrence, 16 bits each, high byte first) and
 * its button fields; the elements that show the old and the new button are
 * drawn again.
 */
#include "korv/model/buttons.h"

#include "korv/bitop.h"
#include "korv/foundation/fcells.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/runtime.h"
#include "korv/wsrequests.h"

namespace {

/* Flag byte 3 of an element: draw it again. */
constexpr uint8_t FB3_REPAINT = 0x10;

/* The widget types that are disabled as buttons are: dynamic label, push
   button, toggle, radio button, check box. */
bool button_type(const WIDGET_REC *w)
{
    switch (w->widget_type) {
    case 1:
    case WT_PUSH_BUTTON:
    case 5:
    case 6:
    case 7: return true;
    default: return false;
    }
}

struct Role {
    int edit;                        /* the screen's edit of the role */
    int32_t SCREEN_REC::*field;      /* the screen's button field */
    int32_t SCREEN_REC::*occurrence; /* and its occurrence */
    bool tell;                       /* the platform draws the default state */
};
const Role default_role{DEFAULT_BTTN, &SCREEN_REC::default_button, &SCREEN_REC::default_button_occ, true};
const Role cancel_role{CANCEL_BTTN, &SCREEN_REC::cancel_button, &SCREEN_REC::cancel_button_occ, false};

/* The element that shows a field's occurrence, or null. */
FIELD_REC *showing(SCREEN_REC *s, int field, int occurrence)
{
    if (field < 1 || field > s->field_count || !s->fields[field - 1])
        return nullptr;
    FIELD_REC *e = s->fields[field - 1];
    int k = occurrence_to_elem(occurrence, e);
    return k >= 1 ? &e->widget->elements[k - 1] : nullptr;
}

void redraw(SCREEN_REC *s, FIELD_REC *e, const Role &r)
{
    if (!e)
        return;
    if (r.tell)
        if (ws_hook_fn hook = foundation_cells().ws_hook)
            hook(WSR_DEFAULT_STATE, 0, e);
    e->flags[3] |= FB3_REPAINT;
    s->flags |= SF_FIELDS_CHANGED;
}

int role_set(SCREEN_REC *s, int field_number, int occurrence, const Role &r)
{
    if (!s || field_number < 1 || field_number > s->field_count || !s->fields[field_number - 1])
        return 1;
    int first = s->fields[field_number - 1]->widget->elements[0].field_no;
    if (s->*r.field)
        redraw(s, showing(s, s->*r.field, s->*r.occurrence), r);
    const unsigned char payload[4] = {static_cast<unsigned char>(first >> 8), static_cast<unsigned char>(first),
                                      static_cast<unsigned char>(occurrence >> 8),
                                      static_cast<unsigned char>(occurrence)};
    if (int rc = edit_put(&s->h.extensions, r.edit, payload, sizeof payload)) {
        s->*r.field = 0;
        s->*r.occurrence = 0;
        edit_put(&s->h.extensions, r.edit, nullptr, 0);
        return rc < 0 ? rc : -1;
    }
    s->*r.field = first;
    s->*r.occurrence = occurrence;
    redraw(s, showing(s, first, occurrence), r);
    return 0;
}

int role_clear(SCREEN_REC *s, const Role &r)
{
    if (!s)
        return 0;
    if (s->*r.field)
        redraw(s, showing(s, s->*r.field, s->*r.occurrence), r);
    s->*r.field = 0;
    s->*r.occurrence = 0;
    return edit_put(&s->h.extensions, r.edit, nullptr, 0);
}

} // namespace

int default_button_set(SCREEN_REC *s, int field_number, int occurrence)
{
    return role_set(s, field_number, occurrence, default_role);
}

int cancel_button_set(SCREEN_REC *s, int field_number, int occurrence)
{
    return role_set(s, field_number, occurrence, cancel_role);
}

int default_button_clear(SCREEN_REC *s) { return role_clear(s, default_role); }

int cancel_button_clear(SCREEN_REC *s) { return role_clear(s, cancel_role); }

int is_default_button(SCREEN_REC *s, FIELD_REC *element)
{
    return s && element && s->default_button && showing(s, s->default_button, s->default_button_occ) == element;
}

int is_cancel_button(SCREEN_REC *s, FIELD_REC *element)
{
    return s && element && s->cancel_button && showing(s, s->cancel_button, s->cancel_button_occ) == element;
}

int button_disable(SCREEN_REC *s, int field_number, int occurrence, int disable)
{
    if (!s || field_number < 1 || field_number > s->field_count || !s->fields[field_number - 1])
        return 0;
    FIELD_REC *e = s->fields[field_number - 1];
    if (!button_type(e->widget))
        return -1;
    SCREEN_REC *previous = screen_make_current(s);
    if (FIELD_REC *shown = showing(s, field_number, occurrence))
        if (ws_hook_fn hook = foundation_cells().ws_hook)
            hook(WSR_DEFAULT_STATE, 0, shown);
    int rc = sm_o_bitop(field_number, occurrence, disable ? BIT_SET : BIT_CLR, N_TPROTECT);
    field_mark_changed(e);
    screen_make_current(previous);
    return rc < 0 ? -1 : 0;
}

int button_is_disabled(SCREEN_REC *s, int field_number, int occurrence)
{
    if (!s || field_number < 1 || field_number > s->field_count || !s->fields[field_number - 1])
        return 0;
    if (!button_type(s->fields[field_number - 1]->widget))
        return -1;
    SCREEN_REC *previous = screen_make_current(s);
    int rc = sm_o_bitop(field_number, occurrence, BIT_TST, N_TPROTECT);
    screen_make_current(previous);
    return rc < 0 ? -1 : rc ? 1 : 0;
}
