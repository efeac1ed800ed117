/*
 * colorwalk.cpp - a screen's colour records computed again: on request, and
 * after the platform changed its colour table or palette, through a
 * comparison that replaces the one in force for the length of the walk.
 */
#include "colorwalk.h"

#include "colorrecs.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "pigroup.h"
#include "piscreen.h"
#include "pistate.h"
#include "piwidget.h"
#include "workq.h"

namespace {

void mark_screen(PI_SCREEN *ps)
{
    ps->marks |= PSM_COLOURS;
    sm_pi_screen_queue_work(ps, WK_SYNC);
}

/* Every record of the screen that has colours recomputed with cmp; the
   default comparison is back afterwards. Parents come first, so that
   what inherits sees their new counts. */
void walk(SCREEN_REC *s, pi_colour_compare_fn cmp, bool raise_screen)
{
    PI_SCREEN *ps = sm_pi_screen_of_screen(s);
    if (!ps)
        return;
    pi_state().colour_compare = cmp;
    if (raise_screen && ps->colours) {
        ++ps->colours->change_count;
        mark_screen(ps);
    }
    if (ps->colours && pi_screen_colors_update(ps) == 1)
        mark_screen(ps);
    for (BOX_REC *b = s->boxes; b; b = b->next)
        if (PI_GROUP *g = sm_pi_group_of(b); g && g->colours)
            sm_pi_group_mark_changed(b, PGC_COLOURS);
    for (REGION_REC *r = s->regions; r; r = r->next)
        if (PI_LABEL *l = sm_pi_label_of(r); l && l->colours)
            sm_pi_label_colors_request(r);
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *f = s->fields[i];
        PI_ELEMENT *e = f ? sm_pi_element_of_field(f) : nullptr;
        if (e && e->colours && e->field && pi_element_colors_update(e) == 1)
            pi_platform(PO_ATTR_APPLY, 0, e);
    }
    pi_state().colour_compare = nullptr;
}

} // namespace

int sm_pi_screen_colors_changed(SCREEN_REC *screen)
{
    PI_SCREEN *ps = sm_pi_screen_of_screen(screen);
    if (!ps)
        return PI_NO_RECORD;
    if (ps->colours && pi_screen_colors_update(ps) == 1)
        mark_screen(ps);
    return 0;
}

void sm_pi_colors_recheck(SCREEN_REC *screen) { walk(screen, pi_colour_compare_recheck, false); }

void sm_pi_colors_refresh(SCREEN_REC *screen) { walk(screen, pi_colour_compare_refresh, true); }
