/*
 * listevents.cpp - what the platform reports of lists and option menus
 * becomes internal events in the input queue: a changed selection, a
 * click that drops a list down, an activation queued once, a list click
 * and a grid-column click on the screen the user works in.
 */
#include "listevents.h"

#include "korv/executive/keycodes.h"
#include "korv/model/screen.h"
#include "korv/model/modelstate.h"
#include "lookup.h"
#include "pievents.h"
#include "pirecords.h"
#include "pistate.h"

namespace {

/* The screen the user works in, or one shown together with it. */
bool in_current_run(SCREEN_REC *screen)
{
    SCREEN_REC *current = model().current_screen;
    return screen && (screen == current || sm_pi_screens_are_siblings(current, screen));
}

SCREEN_REC *owner(FIELD_REC *field) { return field && field->widget ? field->widget->h.owner : nullptr; }

} // namespace

int sm_pi_queue_event_4131(int offset, int kind, void *object, int field_number)
{
    SCREEN_REC *screen = nullptr;
    if (kind == EV_OBJ_ELEMENT) {
        auto *e = static_cast<PI_ELEMENT *>(object);
        FIELD_REC *f = e ? e->field : nullptr;
        screen = owner(f);
        field_number = f ? f->field_no : 0;
    } else if (kind == EV_OBJ_SCREEN) {
        screen = static_cast<SCREEN_REC *>(object);
    }
    if (!screen)
        return -2;
    return sm_pi_queue_event_4131_at(screen, field_number, 0, offset);
}

int sm_pi_queue_event_4138(FIELD_REC *field)
{
    SCREEN_REC *screen = owner(field);
    if (!screen)
        return -2;
    int32_t id = pi_screen_id(screen);
    return sm_pi_queue_push_words(4, PI_EV_LIST_SELECT, pi_split_high(id), pi_split_low(id), field->field_no);
}

int sm_pi_queue_event_4140(SCREEN_REC *screen, int field_number)
{
    if (!screen)
        return -2;
    if (!in_current_run(screen))
        return -1;
    int32_t id = pi_screen_id(screen);
    return sm_pi_queue_push_words(4, PI_EV_LIST_MOUSE, pi_split_high(id), pi_split_low(id), field_number);
}

int sm_pi_queue_event_4144(SCREEN_REC *screen, BOX_REC *grid, WIDGET_REC *column)
{
    if (!screen || !column || column->elem_count < 1)
        return -2;
    if (!in_current_run(screen) || (grid && grid->h.owner != screen))
        return -1;
    int32_t id = pi_screen_id(screen);
    return sm_pi_queue_push_words(4, PI_EV_GRID_COLUMN, pi_split_high(id), pi_split_low(id),
                                  column->elements[0].field_no);
}

int sm_pi_list_event(PI_ELEMENT *element, int changed)
{
    if (!element || !element->field || !element->widget)
        return -2;
    if (!changed)
        return sm_pi_queue_event_4138(element->field);
    if (element->widget->flags & PW_DROPPED_DOWN)
        return 0;
    if (int r = sm_pi_queue_event_4131(0, EV_OBJ_ELEMENT, element, 0))
        return r;
    return sm_pi_queue_push(OPTDN);
}

int sm_pi_widget_queue_4106(PI_ELEMENT *element)
{
    if (!element || !element->widget)
        return -2;
    PI_WIDGET *pw = element->widget;
    if (pw->flags & PW_ACTIVATION_QUEUED)
        return 0;
    pw->flags |= PW_ACTIVATION_QUEUED;
    return sm_pi_queue_push(ACTIVATE);
}

int sm_pi_widget_drop_pending(PI_ELEMENT *element)
{
    return element && element->widget && (element->widget->flags & PW_ACTIVATION_QUEUED) ? 1 : 0;
}
