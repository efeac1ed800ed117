/*
 * screenwalk.h - the objects of a screen a platform window holds, each
 * once: its widgets (by their first element), its text regions and its
 * boxes, in the order the platform makes them.
 */
#ifndef KORV_PI_SCREENWALK_H
#define KORV_PI_SCREENWALK_H

#include "korv/model/screen.h"

template <class OnWidget, class OnRegion, class OnBox>
void screen_objects_walk(SCREEN_REC *s, OnWidget &&on_widget, OnRegion &&on_region, OnBox &&on_box)
{
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *f = s->fields[i];
        if (f && f->widget && f == &f->widget->elements[0])
            on_widget(f->widget);
    }
    for (REGION_REC *r = s->regions; r; r = r->next)
        on_region(r);
    for (BOX_REC *b = s->boxes; b; b = b->next)
        on_box(b);
}

#endif
