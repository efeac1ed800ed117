/*
 * propchange.h - property changes of objects routed to their platform
 * records (request 3081).
 */
#ifndef KORV_PI_PROPCHANGE_H
#define KORV_PI_PROPCHANGE_H

#include <cstdint>

struct PI_WIDGET;

/* What request 3081 carries: the kind and object of the reference. */
struct PI_PROPERTY_NOTICE {
    int32_t kind;
    void *object;
};

int sm_pi_widget_prop_changed(PI_WIDGET *widget, int property);
/* Routes a change to the object's record; kinds without one do nothing. */
int sm_pi_property_changed(int property, int kind, void *object);

#endif
