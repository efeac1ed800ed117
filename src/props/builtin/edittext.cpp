/*
 * edittext.cpp - properties kept as texts in the object's edit list; the
 * edit type is the row's argument. Comments may occur several times: the
 * request's element picks the n-th item (0 and 1 the first).
 */
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "builtin.h"

namespace {

enum { EDIT_COMMENTS = 58 };
enum { EDIT_TOO_LONG = -2 };

int nth_of(const PROP_REQUEST *r, int type)
{
    if (type != EDIT_COMMENTS)
        return 0;
    return r->element > 1 ? r->element : 1;
}

} // namespace

int32_t prop_ext_string_get(PROP_REQUEST *r)
{
    int type = prop_row_arg(r);
    int n = nth_of(r, type);
    edit_item *text = edit_find_nth(obj_ext_chain(r->object), type, n, nullptr);
    r->type = PROP_T_TEXT;
    r->text_value = reinterpret_cast<const char *>(text);
    return 0;
}

int32_t prop_ext_string_set(PROP_REQUEST *r)
{
    int type = prop_row_arg(r);
    int n = nth_of(r, type);
    const char *text = r->text_value && *r->text_value ? r->text_value : nullptr;
    int rc = edit_put_item(obj_ext_chain(r->object), type, -1, n, text, 0);
    if (rc == EDIT_TOO_LONG)
        return PR_E_RANGE;
    return rc ? PR_E_MALLOC : 0;
}
