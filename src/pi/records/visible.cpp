/*
 * visible.cpp - which occurrences a shared window shows. The platform's
 * window may show more or fewer rows than the widget has elements, so the
 * range is the platform's, asked once and kept until the window scrolls.
 */
#include "visible.h"

#include "korv/model/arrays.h"
#include "korv/platformops.h"
#include "pistate.h"
#include "piwidget.h"

void sm_pi_widget_set_visible_range(PI_ELEMENT *element, int first, int count)
{
    PI_WIDGET *w = element ? element->widget : nullptr;
    if (!w)
        return;
    w->first_visible = first;
    w->visible_count = count;
    w->flags |= PW_VISIBLE_RANGE;
}

void sm_pi_widget_clear_visible_range(PI_ELEMENT *element)
{
    if (element && element->widget)
        element->widget->flags &= ~PW_VISIBLE_RANGE;
}

int sm_pi_widget_occurrence_visible(PI_WIDGET *w, int index)
{
    if (!w || !w->widget || !w->elements)
        return 1;
    if (w->kind == PK_GRID_COLUMN) {
        ARRAY_INFO *a = widget_array(w->widget);
        int first = a ? a->first_shown - 1 : 0;
        return index >= first && index < first + w->widget->elem_count ? 1 : 0;
    }
    if (!(w->flags & PW_VISIBLE_RANGE))
        pi_platform(PO_VISIBLE_RANGE, w->elements[0].kind, &w->elements[0]);
    /* a platform that tells no range hides nothing */
    if (!(w->flags & PW_VISIBLE_RANGE))
        return 1;
    return index >= w->first_visible && index < w->first_visible + w->visible_count ? 1 : 0;
}
