/*
 * natural.cpp - the size an element needs, and what the platform asks of
 * a widget's attributes. Sizes set on the widget win;
 * what is missing comes from the platform, which knows its fonts: the
 * contents of a widget that sizes to them, else the text extent of the
 * field in lines and characters.
 */
#include <cstring>

#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/platformops.h"
#include "piattrs.h"
#include "pirecords.h"
#include "piscreen.h"
#include "pistate.h"

namespace {

enum { SIZE_TO_FIT = 102 };
enum { WT_LABEL = 1, WT_PUSH = 4, WT_TOGGLE = 5, WT_RADIO = 6, WT_CHECK = 7, WT_SCALE_H = 10, WT_SCALE_V = 11 };

} // namespace

int sm_pi_widget_size_to_contents(const WIDGET_REC *w)
{
    if (!w)
        return 0;
    switch (w->widget_type) {
    case WT_LABEL:
    case WT_PUSH:
    case WT_TOGGLE:
    case WT_RADIO:
    case WT_CHECK: break;
    default: return 0;
    }
    edit_item *item = edit_find(const_cast<EXT_BLOCK **>(&w->h.extensions), SIZE_TO_FIT);
    return item && item[0] > 2 && std::strncmp(reinterpret_cast<const char *>(item + 2), "1", 2) == 0 ? 1 : 0;
}

int sm_pi_element_natural_size(PI_ELEMENT *e, int *width, int *height)
{
    if (!e || !e->widget || !e->field)
        return PI_NO_RECORD;
    PI_WIDGET *pw = e->widget;
    WIDGET_REC *w = pw->widget;
    int wd = pw->width, ht = pw->height;
    if (wd == 0 || ht == 0) {
        bool measured = false;
        if (sm_pi_widget_size_to_contents(w)) {
            PI_SIZE_REQ r{e, 0, 0};
            if (pi_platform(PO_NATURAL_SIZE, NATURAL_OF_ELEMENT, &r) == 0) {
                wd = wd ? wd : r.width;
                ht = ht ? ht : r.height;
                measured = true;
            }
        }
        if (!measured) {
            PI_EXTENT_REQ r{e, sm_pi_element_is_shared(e) ? w->elem_count : 1, w->elem_length};
            /* a scale reaches along its orientation, one cell across */
            if (w->widget_type == WT_SCALE_H)
                r.lines = 1;
            else if (w->widget_type == WT_SCALE_V)
                r = PI_EXTENT_REQ{e, w->elem_length, 1};
            if (int answer = pi_platform(PO_TEXT_EXTENT, e->kind, &r))
                return answer;
            wd = wd ? wd : r.characters;
            ht = ht ? ht : r.lines;
        }
    }
    if (width)
        *width = wd;
    if (height)
        *height = ht;
    return 0;
}

namespace {

/* The widget a query names: a PI_WIDGET, an element, or a screen's field. */
PI_WIDGET *widget_of_query(int kind, void *object, int field_number)
{
    switch (kind) {
    case PI_QUERY_WIDGET: return static_cast<PI_WIDGET *>(object);
    case PI_OBJ_ELEMENT: return object ? static_cast<PI_ELEMENT *>(object)->widget : nullptr;
    case PI_OBJ_SCREEN_FIELD: {
        SCREEN_REC *s = object ? static_cast<PI_SCREEN *>(object)->screen : nullptr;
        if (!s || field_number < 1 || field_number > s->field_count || !s->fields)
            return nullptr;
        PI_ELEMENT *e = sm_pi_element_of_field(s->fields[field_number - 1]);
        return e ? e->widget : nullptr;
    }
    default: return nullptr;
    }
}

} // namespace

int sm_pi_widget_attr_query(int code, void *out, int kind, void *object, int field_number)
{
    PI_WIDGET *pw = widget_of_query(kind, object, field_number);
    if (!pw || !out)
        return PI_NO_RECORD;
    int text = code == 10 ? 0 : code == 6 ? 1 : code == 7 ? 2 : code == 16 ? 3 : -1;
    if (text >= 0) {
        /* the attribute record that could answer for a missing text lives
           only while the widget is measured */
        if (!pw->texts[text])
            return PI_NO_RECORD;
        *static_cast<const char **>(out) = pw->texts[text];
        return 0;
    }
    switch (code) {
    case 0:
    case 8: {
        /* the font and its like live only while the widget is built */
        const char *s = sm_pi_attrs_string(pw->attrs, code);
        if (!s)
            return PI_NO_RECORD;
        *static_cast<const char **>(out) = s;
        return 0;
    }
    case 11: *static_cast<float *>(out) = pw->horizontal_anchor; return 0;
    case 12: *static_cast<float *>(out) = pw->vertical_anchor; return 0;
    case 15: {
        /* the widths a shifting field's whole text needs */
        SHIFT_INFO *sh = widget_shift(pw->widget);
        int length = pw->widget->elem_length;
        *static_cast<int *>(out) = sh && length > 0 ? (sh->full_length + length - 1) / length : 0;
        return 0;
    }
    default: return PI_NO_RECORD;
    }
}
