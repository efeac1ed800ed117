/*
 * groupacc.cpp - group objects as the platform draws them. The kind is
 * taken from the first box flag that names one, in the order that tells
 * a framed grid from a plain box.
 */
#include "groupacc.h"

#include "korv/model/screen.h"

BOX_REC *sm_pi_screen_first_group(SCREEN_REC *screen) { return screen ? screen->boxes : nullptr; }

BOX_REC *sm_pi_group_next(BOX_REC *group) { return group ? group->next : nullptr; }

int sm_pi_screen_group_count(SCREEN_REC *screen)
{
    int n = 0;
    for (BOX_REC *b = sm_pi_screen_first_group(screen); b; b = b->next)
        ++n;
    return n;
}

int sm_pi_group_kind_of(const BOX_REC *group)
{
    struct Row {
        uint32_t flag;
        int kind;
    };
    static constexpr Row order[] = {
        {BX_BOX, GK_BOX},         {BX_CHART, GK_CHART},     {BX_GRID, GK_GRID}, {BX_CONTAINER, GK_TAB_CARD},
        {BX_LAYOUT, GK_FULL_WIDTH}, {BX_VERTICAL, GK_VLINE},
    };
    if (!group)
        return GK_HLINE;
    for (const Row &r : order)
        if (group->box_flags & r.flag)
            return r.kind;
    return GK_HLINE;
}

edit_item *sm_pi_group_edit(BOX_REC *group, int type) { return group ? edit_find(&group->h.extensions, type) : nullptr; }
