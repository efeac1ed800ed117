/*
 * optiter.cpp - option items read by the platform. The iterator holds the
 * widget and a position, not the items, so a list built again meanwhile
 * is read as it is now.
 */
#include "optiter.h"

#include "korv/executive/optmenu.h"
#include "pirecords.h"
#include "pistate.h"

struct PI_OPTION_ITER {
    WIDGET_REC *widget;
    int32_t next;  /* item number from 1 */
    int32_t rows;
};

PI_OPTION_ITER *sm_pi_option_iter_new(WIDGET_REC *widget, int flag, int flag2)
{
    OPTMENU_LIST *list = widget ? optmenu_build_list(widget, 0) : nullptr;
    if (!list || list->count <= 0 || !list->items)
        return nullptr;
    if (flag && flag2 && optmenu_widget_value_index(widget) == 0)
        return nullptr;
    auto *it = static_cast<PI_OPTION_ITER *>(pi_alloc(sizeof(PI_OPTION_ITER)));
    if (it)
        *it = PI_OPTION_ITER{widget, 1, list->rows};
    return it;
}

const char *sm_pi_option_iter_next(PI_OPTION_ITER *it)
{
    if (!it)
        return nullptr;
    const char *text = optmenu_item_text(optmenu_build_list(it->widget, 0), it->next);
    if (!text) {
        pi_free(it);
        return nullptr;
    }
    ++it->next;
    return text;
}

int sm_pi_option_iter_value(PI_OPTION_ITER *it) { return it ? it->rows : 0; }

PI_OPTION_ITER *sm_pi_widget_selection_iter(PI_WIDGET *pw, int flag)
{
    if (!pw)
        return nullptr;
    PI_OPTION_ITER *it = sm_pi_option_iter_new(pw->widget, flag, 0);
    if (it)
        pw->flags |= PW_SELECTION_ITERATOR;
    else
        pw->flags &= ~PW_SELECTION_ITERATOR;
    return it;
}
