/*
 * selection.cpp - the selected range a field-group member keeps, moved
 * with its occurrences.
 */
#include "korv/model/arrays.h"
#include "korv/model/groups.h"

void group_range_shift(WIDGET_REC *w, int position, int delta)
{
    GROUP_MEMBER *m = widget_group_member(w);
    if (!m)
        return;
    if (m->sel_first >= position) {
        m->sel_first += delta;
        if (m->sel_first < position)
            m->sel_first = position;
    }
    if (m->sel_last >= position) {
        m->sel_last += delta;
        if (m->sel_last < position)
            m->sel_last = position - 1;
    }
    if (m->sel_last < m->sel_first)
        m->sel_first = m->sel_last = 0;
}
