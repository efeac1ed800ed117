/*
 * flagprops.cpp - a widget's per-element flag bits as yes/no properties
 * (required, validated, modified, protections, tab behaviour, active),
 * through the screen model's bit operations on the widget's screen.
 */
#include "builtin.h"
#include "korv/wsrequests.h"
#include "korv/bitop.h"
#include "korv/foundation/fcells.h"
#include "korv/model/datacells.h"
#include "korv/model/nameindex.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/fieldacc.h"
#include "widgetuse.h"

namespace {
enum { ROW_ALL_PROTECT = 352 };

const PROP_ROW_ARG_MASK *row_of(const PROP_REQUEST *r) { return static_cast<const PROP_ROW_ARG_MASK *>(r->sub_row); }

bool type_fits(const PROP_REQUEST *r)
{
    auto *w = static_cast<const WIDGET_REC *>(r->object);
    return row_of(r)->type_mask & (1u << (w->widget_type & 0x1F));
}

/* The bit operation on the whole widget (item 0), one element
 * (PROP_F_ELEMENT) or one occurrence; negative when it cannot be done. */
int bit_apply(PROP_REQUEST *r, int op, bool whole_for_item0)
{
    auto *w = static_cast<WIDGET_REC *>(r->object);
    if (w->elem_count < 1)
        return -1;
    int bit = row_of(r)->arg;
    ScreenSwitch use(w);
    int first = widget_fldno(w);
    if (r->item == 0)
        return whole_for_item0 ? sm_t_bitop(first, op, bit) : sm_bitop(first, op, bit);
    if (r->flags & PROP_F_ELEMENT) {
        if (r->item < 1 || r->item > w->elem_count)
            return -1;
        return sm_bitop(w->elements[r->item - 1].field_no, op, bit);
    }
    if (widget_wrapped(w))
        return -1;
    return sm_o_bitop(first, r->item, op, bit);
}

int32_t flag_get(PROP_REQUEST *r, bool inverted)
{
    if (!type_fits(r))
        return PR_E_PROP;
    r->type = PROP_T_BOOL;
    /* an odd answer makes the set run even for an equal value: a set of
     * all_protect is always carried out */
    if (r->prop_id == ROW_ALL_PROTECT && (r->flags & PROP_F_SETTING)) {
        r->int_value = 0;
        return 1;
    }
    int result = bit_apply(r, BIT_TST, false);
    if (result < 0)
        return PR_E_ITEM;
    r->int_value = (result != 0) != inverted ? 1 : 0;
    return 0;
}

int32_t flag_set(PROP_REQUEST *r, bool inverted)
{
    bool on = (r->int_value != 0) != inverted;
    return bit_apply(r, on ? BIT_SET : BIT_CLR, true) < 0 ? PR_E_ITEM : 0;
}
} // namespace

int32_t prop_flag_get(PROP_REQUEST *r) { return flag_get(r, false); }
int32_t prop_flag_set(PROP_REQUEST *r) { return flag_set(r, false); }
int32_t prop_flag_inverted_get(PROP_REQUEST *r) { return flag_get(r, true); }
int32_t prop_flag_inverted_set(PROP_REQUEST *r) { return flag_set(r, true); }

namespace {

/* The shown elements a set of the request reaches. */
void each_element(PROP_REQUEST *r, void (*visit)(FIELD_REC *element))
{
    auto *w = static_cast<WIDGET_REC *>(r->object);
    if (r->item == 0) {
        for (int i = 0; i < w->elem_count; ++i)
            visit(&w->elements[i]);
        return;
    }
    int index = (r->flags & PROP_F_ELEMENT) ? r->item - 1 : occurrence_to_elem_index(w, r->item);
    if (index >= 0 && index < w->elem_count)
        visit(&w->elements[index]);
}
} // namespace

int32_t prop_active_get(PROP_REQUEST *r) { return flag_get(r, true); }

int32_t prop_active_set(PROP_REQUEST *r)
{
    if (foundation_cells().ws_hook)
        each_element(r, [](FIELD_REC *e) { foundation_cells().ws_hook(WSR_DEFAULT_STATE, 0, e); });
    int32_t rc = flag_set(r, true);
    if (rc == 0)
        each_element(r, [](FIELD_REC *e) { field_mark_changed(e); });
    return rc;
}
