/*
 * widgetrows.cpp - the widget entry's row walkers, which pick the row whose
 * type mask holds the widget's type, and the edit-text rows of widgets.
 */
#include "builtin.h"
#include "korv/display/status.h"
#include "korv/model/objects.h"

namespace {

uint32_t type_bit(const PROP_REQUEST *r)
{
    return 1u << (static_cast<WIDGET_REC *>(r->object)->widget_type & 0x1F);
}

} // namespace

int32_t prop_masked_get(PROP_REQUEST *r, uint32_t bit)
{
    auto *row = static_cast<const PROP_ROW_MASK_FUNCS *>(r->sub_row);
    for (int32_t id = row->prop_id; row->prop_id == id; ++row) {
        if ((row->type_mask & bit) && row->get) {
            r->sub_row = row;
            return row->get(r);
        }
    }
    return PR_E_PROP;
}

int32_t prop_masked_set(PROP_REQUEST *r)
{
    auto *row = static_cast<const PROP_ROW_MASK_FUNCS *>(r->sub_row);
    return row->set ? row->set(r) : PR_E_NO_SET;
}

int32_t prop_widget_get(PROP_REQUEST *r) { return prop_masked_get(r, type_bit(r)); }
int32_t prop_widget_set(PROP_REQUEST *r) { return prop_masked_set(r); }

int32_t prop_widget_ext_get(PROP_REQUEST *r)
{
    auto *row = static_cast<const PROP_ROW_ARG_MASK *>(r->sub_row);
    if (!(row->type_mask & type_bit(r)))
        return PR_E_PROP;
    return prop_ext_string_get(r);
}

int32_t prop_widget_status_set(PROP_REQUEST *r)
{
    int32_t rc = prop_ext_string_set(r);
    /* the status line shows the new text at once */
    msg_line_refresh();
    return rc;
}
