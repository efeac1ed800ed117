/*
 * propchange.cpp - a property of a widget changed: the widget is measured
 * again from its add-in properties; a new position or spacing is written
 * back in pixels, so that the platform's units and the stored ones agree;
 * what the measuring cannot follow makes the widget again.
 */
#include "propchange.h"

#include <string>

#include "korv/model/addin.h"
#include "korv/model/screen.h"
#include "piattrs.h"
#include "pigroup.h"
#include "pirecords.h"
#include "piscreen.h"
#include "pistate.h"
#include "screenmarks.h"
#include "updates.h"

namespace {

/* Add-in codes of a widget. */
enum {
    AP_HEIGHT = 13,
    AP_WIDTH = 14,
    AP_X = 15,
    AP_Y = 16,
    AP_SPACING = 17,
    AP_TAB_PICTURE = 28,
    AP_COMMITTED_X = 41,
    AP_COMMITTED_Y = 42,
    AP_COMMITTED_SPACING = 43,
    AP_KIND = 257,
};
enum { OBJECT_SCREEN = 0, OBJECT_WIDGET = 2, OBJECT_LABEL = 3, OBJECT_GROUP = 4 };
enum { WT_TAB_CARD = 15 };

int remeasure(PI_WIDGET *pw)
{
    PI_ATTRS *a = sm_pi_attrs_new();
    if (!a)
        return PI_NOMEM;
    sm_pi_attrs_fill(a, &pw->widget->h.extensions, pw->widget->h.owner);
    pw->attrs = a;
    pi_widget_take_over(pw, a);
    pi_widget_measure(pw, a);
    pw->attrs = nullptr;
    sm_pi_attrs_free(a);
    return 0;
}

/* A pixel value written back as the add-in text "%d", measured again. */
int write_back(PI_WIDGET *pw, int code, int pixels)
{
    std::string text = std::to_string(pixels);
    if (addin_prop_set(&pw->widget->h.extensions, code, 0, text.data()) != 0)
        return PI_NOMEM;
    remeasure(pw);
    return sm_pi_screen_mark_dirty(pw->widget);
}

} // namespace

int sm_pi_widget_prop_changed(PI_WIDGET *pw, int property)
{
    if (!pw || !pw->widget)
        return PI_NO_RECORD;
    WIDGET_REC *w = pw->widget;
    if (pw->kind == PK_GRID_COLUMN)
        return property == AP_TAB_PICTURE ? sm_pi_update_queue_widget(w, UK_HEADING, 0) : 0;
    if (w->widget_type == WT_TAB_CARD && property == AP_TAB_PICTURE)
        return sm_pi_update_queue_tab(w);
    if (property == AP_HEIGHT || property == AP_WIDTH) {
        sm_pi_update_queue_size(w);
        sm_pi_screen_mark_dirty(w);
    }
    if (int r = remeasure(pw))
        return r;
    switch (property) {
    case AP_HEIGHT:
    case AP_WIDTH:
    case 62:
    case 63:
    case 64:
    case 65:
    case 157:
    case 158: return 0;
    case AP_X: return write_back(pw, AP_COMMITTED_X, pw->x);
    case AP_Y: return write_back(pw, AP_COMMITTED_Y, pw->y);
    case AP_SPACING: return write_back(pw, AP_COMMITTED_SPACING, pw->spacing);
    case 18:
    case 19:
    case 145:
    case 146:
    case 159: return sm_pi_screen_mark_dirty(w);
    default:
        /* a new kind, or anything else the measure cannot follow */
        return sm_pi_widget_rebuild_request(w, 1);
    }
}

int sm_pi_property_changed(int property, int kind, void *object)
{
    if (!object)
        return 0;
    switch (kind) {
    case OBJECT_SCREEN:
        return sm_pi_screen_prop_changed(sm_pi_screen_of_screen(static_cast<SCREEN_REC *>(object)), property);
    case OBJECT_WIDGET: return sm_pi_widget_prop_changed(sm_pi_widget_of(static_cast<WIDGET_REC *>(object)), property);
    case OBJECT_LABEL: return sm_pi_label_prop_changed(sm_pi_label_of(static_cast<REGION_REC *>(object)), property);
    case OBJECT_GROUP: return sm_pi_group_prop_changed(sm_pi_group_of(static_cast<BOX_REC *>(object)), property);
    default: return 0;
    }
}
