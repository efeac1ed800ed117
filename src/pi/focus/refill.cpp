/*
 * refill.cpp - after the platform scrolled a shared window by itself, the
 * arrays scrolled with it (its synchronised ring) are shown from the same
 * occurrence: shared windows scroll, windows of single elements get the
 * texts and check marks of their new occurrences.
 */
#include "focus.h"

#include <algorithm>
#include <string>

#include "korv/model/arrays.h"
#include "korv/platformops.h"
#include "displaytext.h"
#include "pigrid.h"
#include "pirecords.h"
#include "pistate.h"
#include "updates.h"

namespace {

/* Every element of a widget with a window of its own shows occurrence
   first + i; check marks follow for the kinds that show one. */
void refill_elements(WIDGET_REC *w, ARRAY_INFO *info, int first)
{
    int n = w->elem_count;
    if (info->maximum > 0 && first + n > info->maximum)
        first = std::max(info->maximum - n, 0);
    for (int i = 1; i <= n; ++i) {
        FIELD_REC *f = &w->elements[i - 1];
        PI_ELEMENT *e = sm_pi_element_of_field(f);
        if (!e || !e->field || e->kind == PK_NO_WINDOW)
            continue;
        int occurrence = first + i;
        std::string text = pi_occ_display_text(&w->elements[0], occurrence, nullptr);
        PI_TEXT_REQ req{e, text.c_str(), 0, w->elem_length - 1, 0};
        pi_platform(PO_SET_TEXT, e->kind, &req);
        if (e->kind == PK_CHECK_BOX || e->kind == PK_RADIO_BUTTON || e->kind == PK_TOGGLE_BUTTON) {
            PI_CHECK_REQ check{e, 0};
            pi_platform(PO_SET_CHECK, sm_pi_occ_is_selected(sm_pi_element_of_field(&w->elements[0]), occurrence),
                        &check);
        }
    }
}

} // namespace

void sm_pi_element_refill(PI_ELEMENT *element, int first)
{
    FIELD_REC *f = element ? element->field : nullptr;
    ARRAY_INFO *own = f ? elem_array_info(f) : nullptr;
    if (!own)
        return;
    sm_pi_widget_clear_visible_range(element);
    for (ARRAY_INFO *a = own->ring_next; a && a != own; a = a->ring_next) {
        WIDGET_REC *w = a->widget;
        PI_ELEMENT *e = w && w->elem_count > 0 ? sm_pi_element_of_field(&w->elements[0]) : nullptr;
        if (!e)
            continue;
        if (e->kind == PK_GRID_COLUMN) {
            /* a grid scrolls its rows as one, from its column 0 */
            PI_WIDGET *column = sm_pi_widget_of(w);
            if (sm_pi_widget_is_column_zero(column))
                pi_platform(PO_GRID_TOP_ROW, first, sm_pi_widget_grid(column));
            continue;
        }
        if (sm_pi_element_is_shared(e)) {
            pi_platform(PO_SCROLL_TO, first, e);
            sm_pi_widget_clear_visible_range(e);
        } else {
            refill_elements(w, a, first);
        }
    }
}

void sm_pi_element_refill_range(PI_ELEMENT *e, int first, int count)
{
    FIELD_REC *f = e ? e->field : nullptr;
    if (!f || e->kind == PK_NO_WINDOW || count <= 0)
        return;
    WIDGET_REC *w = f->widget;
    PI_VISIBLE_REQ shown{e, 0, 0};
    int top = 0, rows = 0;
    if (pi_platform(PO_VISIBLE_QUERY, 0, &shown) == 0) {
        top = shown.first + 1;
        rows = shown.count;
    } else {
        ARRAY_INFO *a = widget_array(w);
        top = a ? a->first_shown : 1;
        rows = w->elem_count;
    }
    int from = std::max(first, top), to = std::min(first + count, top + rows);
    if (from >= to)
        return;
    pi_platform(PO_TEXT_BATCH, 1, e);
    for (int o = from; o < to; ++o) {
        std::string text = pi_occ_display_text(f, o, nullptr);
        if (text.find_first_not_of(' ') == std::string::npos)
            continue;
        PI_TEXT_REQ req{e, text.c_str(), 0, w->elem_length - 1, o};
        pi_platform(PO_SET_TEXT, e->kind, &req);
    }
    pi_platform(PO_TEXT_BATCH, 0, e);
}
