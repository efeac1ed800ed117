/*
 * selmarks.cpp - the check-box marks of selection groups drawn in
 * character mode: the cell left of a member element invalidated so the
 * painter draws its mark, held while a screen is reshaped and drawn again
 * after it, and every member element marked changed.
 */
#include "korv/executive/groupmarks.h"
#include "selgroup.h"

#include "korv/foundation/fcells.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/fieldacc.h"

namespace {
/* Screen bit: marks are held (not invalidated) while set. */
enum : uint32_t { SF_MARKS_HELD = 0x80 };
enum { CKBOX_EDIT = 55 };

GROUP_REC *group_of(WIDGET_REC *w)
{
    EXT_BLOCK *b = w ? ext_block_find(w->h.extensions, EXT_GROUP_MEMBER) : nullptr;
    return b ? ext_data<GROUP_MEMBER>(b)->group : nullptr;
}

/* Marks belong to the character display; a window system draws its own. */
bool character_mode() { return foundation_cells().ws_hook == nullptr; }

bool has_groups(SCREEN_REC *s) { return s && s->group_count > 1; }

void draw_all(SCREEN_REC *s)
{
    for (int i = 0; i < s->field_count; ++i)
        group_mark_draw(s->fields[i]);
}
} // namespace

void group_mark_draw(FIELD_REC *element)
{
    if (!element || !element->widget || !character_mode())
        return;
    SCREEN_REC *s = element->widget->h.owner;
    GROUP_REC *g = group_of(element->widget);
    if (!s || (s->flags & SF_MARKS_HELD) || !g || !(g->group_flags & GP_CKBOX))
        return;
    int length = 0;
    edit_item *ck = edit_find_len(&g->h.extensions, CKBOX_EDIT, &length);
    if (!ck || length < 1)
        return;
    int column = element->column - ck[0];
    if (column < 0)
        return;
    if (auto inval = model().cells.inval_span)
        inval(s, element->row, column, column);
}

void group_marks_show(SCREEN_REC *screen)
{
    if (!has_groups(screen) || !character_mode())
        return;
    draw_all(screen);
    screen->flags |= SF_MARKS_HELD;
}

void group_marks_refresh(SCREEN_REC *screen)
{
    if (!has_groups(screen) || !character_mode())
        return;
    /* Released first: held marks would not be drawn at their new places. */
    screen->flags &= ~uint32_t{SF_MARKS_HELD};
    draw_all(screen);
}

int group_marks_redraw(SCREEN_REC *screen)
{
    group_marks_refresh(screen);
    return 0;
}

void group_members_mark_changed(SCREEN_REC *screen)
{
    if (!screen)
        return;
    for (int i = 0; i < screen->field_count; ++i)
        if (group_of(screen->fields[i]->widget))
            field_mark_changed(screen->fields[i]);
}
