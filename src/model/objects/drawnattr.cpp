/*
 * drawnattr.cpp - the attribute an element was drawn with.
 */
#include "drawnattr.h"

// An unchanged attribute leaves the flags alone; a new one marks the element and, if its widget
// has an owner, that screen as well.
void *field_drawn_attr_set(FIELD_REC *element, uint32_t attribute)
{
    if (element->base_attribute == attribute)
        return element;
    element->base_attribute = attribute;
    element->flags[3] = static_cast<uint8_t>(element->flags[3] | FB3_DRAWN | int{FB3_CHANGED});
    WIDGET_REC *widget = element->widget;
    if (widget && widget->h.owner)
        widget->h.owner->flags |= SCREEN_CHANGED;
    return widget;
}
