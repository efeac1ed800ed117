/*
 * nullprops.cpp - a widget's null value: whether it has one, the text an
 * empty occurrence shows, and whether that text repeats across the field.
 * The null edit's payload is the repeat flag ("y" or "n") and the text.
 */
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "builtin.h"
#include "korv/foundation/smmem.h"
#include "korv/model/arrays.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/objects.h"
#include "widgetuse.h"

namespace {
enum { PR_NULL_FIELD = 315, PR_NULL_TEXT = 316, PR_REPEATING = 317 };
constexpr size_t NULL_TEXT_MAX = 251;
constexpr char REPEAT_YES = 'y', REPEAT_NO = 'n';

/* The null edit's payload (flag, text, NUL) ending inside its item, or
 * an empty string without one; false without the edit. */
bool null_payload(WIDGET_REC *w, std::string *out)
{
    int length = 0;
    const edit_item *p = edit_find_len(obj_ext_chain(w), NULLFLD, &length);
    if (!p)
        return false;
    const char *text = reinterpret_cast<const char *>(p);
    const void *end = length > 0 ? std::memchr(text, 0, static_cast<size_t>(length)) : nullptr;
    out->assign(text, end ? static_cast<const char *>(end) - text : (length > 0 ? static_cast<size_t>(length) : 0));
    return true;
}

/* Occurrences that show nothing under the null value in force now. */
std::vector<int> empty_occurrences(WIDGET_REC *w)
{
    std::vector<int> empty;
    int count = widget_num_occurs(w);
    if (count < w->elem_count)
        count = w->elem_count;
    for (int occurrence = 1; occurrence <= count; ++occurrence) {
        DATA_REF ref{};
        dataref_init(&ref);
        if (!dataref_of_widget(&ref, w, occurrence, DR_READ))
            break;
        if (ref.text && field_text_empty(dataref_null_text(&ref), ref.text, ref.length, ref.field_flags))
            empty.push_back(occurrence);
        dataref_release(&ref, 0);
    }
    return empty;
}
} // namespace

int32_t prop_null_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    std::string payload;
    bool present = null_payload(w, &payload);
    switch (r->prop_id) {
    case PR_NULL_FIELD:
        r->type = PROP_T_BOOL;
        r->int_value = present;
        return 0;
    case PR_NULL_TEXT: {
        if (!present)
            return PR_E_PROP;
        char *out = scratch_buffer();
        std::string text = payload.empty() ? std::string() : payload.substr(1);
        std::strncpy(out, text.c_str(), SCRATCH_SIZE - 1);
        out[SCRATCH_SIZE - 1] = 0;
        r->type = PROP_T_TEXT;
        r->text_value = out;
        return 0;
    }
    default:
        if (!present || widget_wrapped(w))
            return PR_E_PROP;
        r->type = PROP_T_BOOL;
        r->int_value = !payload.empty() && payload[0] == REPEAT_YES;
        return 0;
    }
}

int32_t prop_null_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    std::string old;
    bool present = null_payload(w, &old);
    std::string payload;
    bool remove = false;
    switch (r->prop_id) {
    case PR_NULL_FIELD:
        remove = r->int_value == 0;
        payload = std::string(1, REPEAT_NO);
        break;
    case PR_NULL_TEXT: {
        const char *text = r->text_value ? r->text_value : "";
        if (std::strlen(text) > NULL_TEXT_MAX)
            return PR_E_ERROR;
        /* a flag that was never set reads as "no repeat" */
        char flag = present && !old.empty() ? old[0] : REPEAT_NO;
        payload = std::string(1, flag) + text;
        break;
    }
    default:
        payload = std::string(1, r->int_value ? REPEAT_YES : REPEAT_NO) + (old.empty() ? "" : old.substr(1));
        break;
    }
    std::vector<int> empty;
    try {
        ScreenSwitch use(w);
        empty = empty_occurrences(w);
    } catch (const std::bad_alloc &) {
        return PR_E_MALLOC;
    }
    EXT_BLOCK **chain = obj_ext_chain(w);
    int rc = remove ? edit_put_text(chain, NULLFLD, nullptr) : edit_put_text(chain, NULLFLD, payload.c_str());
    if (rc)
        return PR_E_MALLOC;
    /* occurrences that showed the old null value show the new one */
    ScreenSwitch use(w);
    for (int occurrence : empty)
        widget_putfield(w, occurrence, "");
    return 0;
}
