/*
 * tviewlinks.cpp - the member chains of a screen's table views, rebuilt in
 * field order from each widget's table-view link after links change.
 */
#include "korv/model/objects.h"

namespace {
/* The widget's link to that table view, or null. */
TVIEW_MEMBER *link_to(WIDGET_REC *w, TVIEW_REC *t)
{
    for (EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_TVIEW); b; b = ext_block_find(b->next, EXT_TVIEW))
        if (ext_data<TVIEW_MEMBER>(b)->tview == t)
            return ext_data<TVIEW_MEMBER>(b);
    return nullptr;
}
} // namespace

void screen_tviews_relink(SCREEN_REC *s)
{
    if (!s)
        return;
    for (TVIEW_REC *t = screen_tviews(s); t; t = t->next) {
        t->first_member = nullptr;
        TVIEW_MEMBER *tail = nullptr;
        for (int i = 0; i < s->field_count; ++i) {
            FIELD_REC *e = s->fields ? s->fields[i] : nullptr;
            WIDGET_REC *w = e ? e->widget : nullptr;
            /* a widget once, by its first element */
            if (!w || e != &w->elements[0])
                continue;
            TVIEW_MEMBER *m = link_to(w, t);
            if (!m)
                continue;
            m->next_member = nullptr;
            if (tail)
                tail->next_member = w;
            else
                t->first_member = w;
            tail = m;
        }
    }
}
