/*
 * changemark.cpp - an element marked for repainting: its attribute is
 * worked out again, and its screen knows it has changed fields.
 */
#include "korv/model/fieldacc.h"
#include "korv/model/screen.h"

void field_mark_changed(FIELD_REC *field)
{
    if (!field)
        return;
    field->flags[3] = static_cast<uint8_t>((field->flags[3] | FB3_CHANGED) & ~FB3_ATTR_VALID);
    if (field->widget && field->widget->h.owner)
        field->widget->h.owner->flags |= SF_FIELDS_CHANGED;
}
