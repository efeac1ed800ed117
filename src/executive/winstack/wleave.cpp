/*
 * wleave.cpp - a closing screen forgotten by the mouse's drag selection
 * and the field timers, and a freed screen's menus and option lists
 * released: one event each from the window stack.
 */
#include "korv/executive/winleave.h"

#include "korv/executive/dragsel.h"
#include "korv/executive/keys.h"
#include "korv/executive/menus.h"
#include "korv/executive/optmenu.h"
#include "korv/menus.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screen.h"
#include "korv/model/screenstack.h"

namespace {
/* The scope sm_menu_remove takes for the bar a screen installed. */
enum { MENU_SCOPE_BAR = 1 };

/* Popup menus of a screen's widgets go before its content. */
void popups_remove(SCREEN_REC *s)
{
    SCREEN_REC *saved = model().current_screen;
    model().current_screen = s;
    for (int f = 0; f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        if (!e || e != &e->widget->elements[0] || !ext_block_find(e->widget->h.extensions, EXT_MENU))
            continue;
        menu_widget_popup_remove(e->widget);
    }
    model().current_screen = saved;
}
} // namespace

void screen_leaving(SCREEN_REC *screen, int modal)
{
    if (!screen)
        return;
    drag_selection_screen_gone(screen);
    if (!modal)
        field_timer_clear(screen->screen_id, 0);
}

void screen_freeing(SCREEN_REC *screen, int flags)
{
    if (!screen)
        return;
    bool kept = flags & WS_FREE_KEPT;
    if (!kept)
        popups_remove(screen);
    if ((flags & WS_FREE_POPPED) && ext_block_find(screen->h.extensions, EXT_MENU))
        sm_menu_remove(MENU_SCOPE_BAR);
    if (!kept)
        optmenu_lists_free(screen);
}
