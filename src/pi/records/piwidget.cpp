/*
 * piwidget.cpp - finding a widget's platform records on its chain. A shared
 * kind (list box, multi-line text, grid column) shows every element in the
 * window of its first.
 */
#include "piwidget.h"

namespace {

bool is_shared_kind(int kind) { return kind == PK_LIST_BOX || kind == PK_MULTI_LINE || kind == PK_GRID_COLUMN; }

} // namespace

int pi_field_element_number(const FIELD_REC *field)
{
    const WIDGET_REC *w = field->widget;
    return w ? static_cast<int>(field - w->elements) + 1 : 0;
}

void *sm_pi_record_of(int kind, void *object)
{
    if (!object)
        return nullptr;
    if (kind == PI_OBJ_ELEMENT)
        return static_cast<PI_ELEMENT *>(object)->widget;
    if (kind == PI_OBJ_WIDGET)
        return sm_pi_widget_of(static_cast<WIDGET_REC *>(object));
    return nullptr;
}

PI_WIDGET *sm_pi_widget_of(WIDGET_REC *widget)
{
    return widget ? reinterpret_cast<PI_WIDGET *>(pi_chain_find(widget->h.extensions, EXT_PLATFORM)) : nullptr;
}

PI_ELEMENT *sm_pi_element_of_field(FIELD_REC *field)
{
    if (!field || !field->widget)
        return nullptr;
    PI_WIDGET *pw = sm_pi_widget_of(field->widget);
    int n = pi_field_element_number(field);
    return pw && n >= 1 && n <= field->widget->elem_count ? &pw->elements[n - 1] : nullptr;
}

int sm_pi_element_is_shared(PI_ELEMENT *element)
{
    if (!element)
        return 0;
    int kind = element->widget && element->widget->kind ? element->widget->kind : element->kind;
    return is_shared_kind(kind) ? 1 : 0;
}
