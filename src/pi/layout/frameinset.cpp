/*
 * frameinset.cpp - the room a widget's frame takes around its elements.
 */
#include "frameinset.h"

#include "korv/platformops.h"
#include "piframe.h"
#include "piscreen.h"
#include "pistate.h"
#include "piwidget.h"

// A null element is not sent to the platform and gives 0 by 0.
void pi_frame_inset(PI_ELEMENT *element, int *x, int *y) {
    PI_XY_REQ inset{element, 0, 0};
    bool answered = element && pi_platform(PO_FRAME_INSET, 0, &inset) == 0;
    *x = answered ? inset.x : 0;
    *y = answered ? inset.y : 0;
}

// With an inset of 2, a first length of 3 and a second of 4, each side adds 5, or 9 when the
// second is asked for.
void pi_frame_allowance(PI_ELEMENT *element, bool with_second, int *x, int *y) {
    *x = *y = 0;
    PI_FRAME *frame = element && element->widget ? element->widget->frame : nullptr;
    if (!frame) return;
    pi_frame_inset(element, x, y);
    *x += frame->first_horizontal + (with_second ? frame->second_horizontal : 0);
    *y += frame->first_vertical + (with_second ? frame->second_vertical : 0);
}
