/*
 * objtext.cpp - label and widget texts for the platform windows.
 */
#include "objtext.h"

#include "korv/model/objects.h"
#include "korv/model/screen.h"
#include "xlate.h"

namespace {
// Reads the text and stored length of a region or widget, telling the two apart by the object's
// kind. Text passes through the output character table, and a widget is represented by its first
// element.
enum { NO_OBJECT = -2, OUTPUT_TABLE = 1 };
}

const char *sm_pi_widget_xlated_name(void *object)
{
    if (!object)
        return nullptr;
    switch (obj_kind(object)) {
    case OBJ_REGION: return sm_pi_xlate_text(OUTPUT_TABLE, static_cast<REGION_REC *>(object)->text);
    case OBJ_WIDGET: {
        auto *w = static_cast<WIDGET_REC *>(object);
        // The count is tested first because an empty widget has no elements[0] to read.
        return w->elem_count > 0 ? sm_pi_xlate_text(OUTPUT_TABLE, w->elements[0].text) : nullptr;
    }
    default: return nullptr;
    }
}

int sm_pi_widget_field_count(void *object)
{
    if (!object)
        return NO_OBJECT;
    switch (obj_kind(object)) {
    case OBJ_REGION: return static_cast<REGION_REC *>(object)->length;
    case OBJ_WIDGET: return static_cast<WIDGET_REC *>(object)->elem_length;
    default: return NO_OBJECT;
    }
}
