/*
 * popupfin.cpp - completing a popup asked for at the cursor: the popups
 * stacked over the screen that asked are closed, the data-entry loop is
 * put in or out of menu mode, and the cursor goes back to the field and
 * column it was at.
 */
#include "korv/dialogs/popup.h"

#include <algorithm>

#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/executive.h"
#include "korv/executive/cursortake.h"
#include "korv/executive/exec.h"
#include "korv/model.h"
#include "korv/model/objects.h"
#include "korv/props/grid.h"
#include "korv/display/winops.h"

namespace {
enum : uint32_t { SF_POPUP = 0x04, SF_SIBLING_WINDOW = 0x10 };

struct PopupAtCur {
    SCREEN_REC *screen = nullptr; /* the screen that asked; null: nothing pending */
    int field = 0;                /* its field, 0 for none */
    int column = 0;               /* the display column of the cursor */
};

PopupAtCur &pending()
{
    static PopupAtCur p;
    return p;
}

/* Requests of sm_mnutogl. */
enum { MNUTOGL_MENU = 1, MNUTOGL_FIELDS = 2 };

void menu_mode(int on) { sm_mnutogl(on ? MNUTOGL_MENU : MNUTOGL_FIELDS); }


int shift_offset(WIDGET_REC *w)
{
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_SHIFT);
    return b ? ext_data<SHIFT_INFO>(b)->offset : 0;
}
} // namespace

void popup_at_cur_record(SCREEN_REC *screen, int field, int column) { pending() = {screen, field, column}; }

void popup_at_cur_finish()
{
    PopupAtCur p = pending();
    pending() = PopupAtCur{};
    if (!p.screen)
        return;
    int popups = 0, index = 0;
    bool sibling = false, reached = false;
    for (SCREEN_REC *s = stack_top(); s; s = s->below, ++index) {
        if (s == p.screen) {
            reached = true;
            break;
        }
        if (s->flags & SF_POPUP)
            ++popups;
        else if (s->flags & SF_SIBLING_WINDOW)
            sibling = true;
        else
            break;
    }
    if (sibling) {
        sm_submenu_close();
        sm_wselect(index);
    }
    if (reached && popups > 0) {
        for (int i = 0; i < popups; ++i)
            sm_close_window();
        menu_mode(p.field ? 0 : 1);
    }
    SCREEN_REC *s = p.screen;
    if (stack_top() != s || p.field < 1 || p.field > s->field_count)
        return;
    FIELD_REC *e = s->fields[p.field - 1];
    if (!field_can_take_cursor(e, 0))
        return;
    int offset = p.column - s->origin_column - e->column;
    if (e->widget->ext_bits & EXT_BITS_GRID_COLUMN)
        offset = grid_column_at_pos(e, p.column - s->origin_column);
    offset += shift_offset(e->widget);
    sm_gofield(p.field);
    e->widget->cursor_offset = static_cast<uint16_t>(std::max(offset, 0));
}

void popup_at_cur_reset() { pending() = PopupAtCur{}; }
