/*
 * dispatch.cpp - the one request path: an object id to an object of a kind,
 * the handler rows of the (property, kind) pair called in table order, and
 * the set step that follows a get on the same request.
 */
#include <cstring>

#include "family.h"
#include "korv/props/cells.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "propstate.h"

namespace {

// Finds the object behind an id, asks the handler rows for a property's value and, as a second
// step, writes a new value through the same handler. sm_prop_dispatch leaves the kind row and
// sub-row it last called in the request, and sm_prop_apply_set uses them, so a get has to come
// before a set. Both clear the shared last-error cell on entry and leave a negative result in it.
const char empty_text[] = "";

int finish(int result)
{
    request_state().last_error = result < 0 ? result : 0;
    return result;
}

// Runs before each get, so a handler that stores nothing answers integer 0, and no value of an
// earlier row shows through.
void clear_value(PROP_REQUEST *r)
{
    r->type = PROP_T_INT;
    r->int_value = 0;
    r->dbl_value = 0;
    r->text_value = empty_text;
}

/* Calls one kind row's get; a null text becomes the empty text and a yes/no
   answer is 0 or 1. */
int call_get(PROP_REQUEST *r, const PROP_KIND_ROW *kind_row, const void *sub_row)
{
    r->kind_row = kind_row;
    r->sub_row = sub_row;
    clear_value(r);
    int result = kind_row->get(r);
    if (r->type == PROP_T_TEXT && !r->text_value)
        r->text_value = empty_text;
    if (r->type == PROP_T_BOOL && r->int_value)
        r->int_value = 1;
    return result;
}

bool is_activex_id(int prop_id) { return prop_id >= AX_PROP_BASE; }

} // namespace

void sm_prop_error_set(int code) { request_state().last_error = code; }

int sm_prop_error(void) { return request_state().last_error; }

int sm_prop_dispatch(int flags, int id, int item, int prop_id, int element, PROP_REQUEST *r)
{
    request_state().last_error = 0;
    OBJID_NODE *node = sm_prop_objid_lookup(flags & PROP_F_SPACE, id);
    if (!node)
        return finish(PR_E_OBJID);
    // Only widgets have items; an object of another kind must be asked with item 0.
    if (item != 0 && node->kind != OBJ_WIDGET)
        return finish(PR_E_ITEM);
    std::memset(static_cast<void *>(r), 0, sizeof *r);
    // PROP_F_ELEMENT is the one flag taken over from the node; the others are the caller's.
    r->flags = static_cast<uint32_t>(flags) | (node->flags & PROP_F_ELEMENT);
    r->kind = node->kind;
    r->object = node->object;
    r->item = item;
    r->objid = id;
    r->prop_id = prop_id;
    r->element = element;
    clear_value(r);

    int count = 0;
    const PROP_HANDLER_ROW *rows = prop_rows_find(prop_id, node->kind, &count);
    int result = PR_E_PROP;
    // With no registered row, the ActiveX source is asked first, for widgets and ids from
    // AX_PROP_BASE up, and the kind hook only if that gave nothing. The handler then gets the
    // whole sub-table, as no single sub-row was matched.
    if (count == 0) {
        const PROP_KIND_ROW *k = nullptr;
        const PropCells &c = prop_cells();
        if (node->kind == OBJ_WIDGET && is_activex_id(prop_id) && c.activex_kind_row)
            k = c.activex_kind_row(prop_id, node->kind);
        if (!k && family_state().kind_hook)
            k = family_state().kind_hook(prop_id, node->kind);
        if (k && k->get)
            result = call_get(r, k, k->sub_table);
        return finish(result);
    }
    // PR_E_PROP means that a row does not serve the property, so the next one is tried. Any other
    // result, success or error, ends the search.
    for (int i = 0; i < count && result == PR_E_PROP; ++i) {
        if (!rows[i].kind_row->get)
            continue;
        result = call_get(r, rows[i].kind_row, rows[i].sub_row);
    }
    return finish(result);
}

namespace {

bool values_equal(const PROP_REQUEST &a, const PROP_REQUEST &b)
{
    // Looking at a.type alone is enough, because the caller has just converted b to that type.
    switch (a.type) {
    case PROP_T_TEXT:
        if (!a.text_value || !b.text_value)
            return !a.text_value && !b.text_value;
        return std::strcmp(a.text_value, b.text_value) == 0;
    case PROP_T_DOUBLE: return !(a.dbl_value < b.dbl_value) && !(a.dbl_value > b.dbl_value);
    default: return a.int_value == b.int_value;
    }
}

} // namespace

int sm_prop_apply_set(int forced, PROP_REQUEST *r, PROP_REQUEST *value)
{
    request_state().last_error = 0;
    if (!r->kind_row || !r->kind_row->set)
        return finish(PR_E_NO_SET);
    // Must precede the conversion, which reads the id space of object ids from the flags.
    value->flags = r->flags;
    int rc = sm_prop_convert(r->type, value);
    if (rc < 0)
        return finish(rc);
    // An unchanged value does not reach the set handler unless the caller forces it.
    if (!forced && values_equal(*r, *value))
        return 0;
    r->int_value = value->int_value;
    r->dbl_value = value->dbl_value;
    r->text_value = value->text_value ? value->text_value : empty_text;
    int result = r->kind_row->set(r);
    if (result < 0)
        request_state().last_error = result;
    return result;
}
