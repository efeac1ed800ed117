/*
 * filterprops.cpp - what a widget lets the user type: its keystroke filter,
 * edit mask and regular expressions, and the data format a widget carries
 * (which for a dynamic label is its edit mask).
 */
#include <cstring>
#include <initializer_list>

#include "answers.h"
#include "builtin.h"
#include "korv/executive/fieldforms.h"
#include "korv/foundation/smmem.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/numbers.h"
#include "korv/model/objects.h"
#include "widgetuse.h"

namespace {
// Reads and changes what may be typed into a widget and how its data is formatted. The filter
// number sits in the flag bits of each element, while the mask, the expressions and the date,
// update and currency formats are edits in the widget's extension chain. The filter decides
// whether the mask and the filter expression can be read, and filter_put removes both, so the
// filter has to be set before its mask or expression. Masks and expressions are stored compiled
// and printed back to text for an answer.
enum { PV_UNFILTERED = 0, PV_REGULAR_EXP = 6, PV_EDIT_MASK = 7 };
enum { ED_FIELD_EXPRESSION = 42, ED_FILTER_EXPRESSION = 43 };
enum { PV_NONE = 0, PV_DATE_TIME = 1, PV_DATA_MASK = 2, PV_NUMERIC = 4 };
enum { WT_DYNAMIC_LABEL = 1 };
constexpr size_t MASK_STORED_SIZE = 254;

// The first element speaks for the whole widget, as filter_put gives every element the same value;
// a widget without elements counts as unfiltered.
int filter_of(const WIDGET_REC *w) { return w->elem_count > 0 ? w->elements[0].flags[0] & FB0_FILTER : 0; }

/* Every element and the array's copy of the first element's flags get the
 * filter; the expression and mask of the old filter go. */
int32_t filter_put(WIDGET_REC *w, int filter)
{
    // The filter is or-ed in without masking, so callers must pass a value that fits FB0_FILTER;
    // prop_filter_set limits it to 0 through 7.
    auto put = [filter](uint8_t &flags) { flags = static_cast<uint8_t>((flags & ~FB0_FILTER) | filter); };
    for (int i = 0; i < w->elem_count; ++i)
        put(w->elements[i].flags[0]);
    if (ARRAY_INFO *info = widget_array(w))
        put(info->element_flags[0]);
    EXT_BLOCK **chain = obj_ext_chain(w);
    // There is no comparison with the old filter: a call with the same number also removes both
    // edits.
    if (edit_put_text(chain, ED_FILTER_EXPRESSION, nullptr) || edit_put_text(chain, EDITMASK, nullptr))
        return PR_E_MALLOC;
    return 0;
}

/* The payload of an edit and its length; null when absent. */
const edit_item *edit_payload(WIDGET_REC *w, int type, int *length)
{
    *length = 0;
    return edit_find_len(obj_ext_chain(w), type, length);
}

} // namespace

int32_t prop_filter_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    if (widget_wrapped(w))
        return PR_E_PROP;
    r->type = PROP_T_INT;
    r->int_value = filter_of(w);
    return 0;
}

int32_t prop_filter_set(PROP_REQUEST *r)
{
    if (r->int_value < PV_UNFILTERED || r->int_value > PV_EDIT_MASK)
        return PR_E_PROP_VAL;
    return filter_put(request_widget(r), r->int_value);
}

int32_t prop_data_mask_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    if (filter_of(w) != PV_EDIT_MASK)
        return PR_E_PROP;
    char *out = scratch_buffer();
    // An absent or unterminated mask answers an empty text, not an error.
    out[0] = 0;
    int length = 0;
    const edit_item *stored = edit_payload(w, EDITMASK, &length);
    /* a stored form must end inside its item to be read */
    if (stored && length > 0 && std::memchr(stored, 0, static_cast<size_t>(length)))
        editmask_print(out, SCRATCH_SIZE, reinterpret_cast<const char *>(stored));
    return prop_answer_text(r, out);
}

int32_t prop_data_mask_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    const char *text = r->text_value ? r->text_value : "";
    char stored[MASK_STORED_SIZE] = "";
    if (*text) {
        int n = editmask_compile_checked(text, stored);
        if (n < 0)
            return PR_E_BAD_MASK;
        /* the stored form keeps two bytes per shown position */
        if (n / 2 > widget_data_length(w))
            return PR_E_BAD_MASK;
    }
    ScreenSwitch use(w);
    return editmask_reexpress(w, *text ? stored : nullptr) < 0 ? PR_E_MALLOC : 0;
}

int32_t prop_expression_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    int type = prop_row_arg(r);
    if (type == ED_FILTER_EXPRESSION && filter_of(w) != PV_REGULAR_EXP)
        return PR_E_PROP;
    char *out = scratch_buffer();
    out[0] = 0;
    int length = 0;
    const edit_item *program = edit_payload(w, type, &length);
    if (program && length > 0 && length <= RX_PROGRAM_MAX) {
        /* printed from a bounded copy: a damaged program cannot lead the
           printer past its item */
        unsigned char copy[RX_PROGRAM_MAX + 1] = {};
        std::memcpy(copy, program, static_cast<size_t>(length));
        // The extra array byte makes room for the end mark when the program is exactly
        // RX_PROGRAM_MAX long; a longer item is not copied and answers an empty text.
        copy[length] = RX_PROGRAM_END;
        regex_print(copy, out, SCRATCH_SIZE);
    }
    return prop_answer_text(r, out);
}

int32_t prop_expression_set(PROP_REQUEST *r)
{
    EXT_BLOCK **chain = obj_ext_chain(r->object);
    const char *text = r->text_value ? r->text_value : "";
    int type = prop_row_arg(r);
    if (!*text)
        return edit_put_text(chain, type, nullptr) ? PR_E_MALLOC : 0;
    unsigned char program[RX_PROGRAM_MAX];
    int length = 0, at = 0;
    // The text is compiled into a local buffer first, so one that does not compile leaves the
    // stored expression in place. The filter is not touched.
    if (regex_compile(text, program, &length, &at) != 0 || length <= 0)
        return PR_E_BAD_MASK;
    return edit_put(chain, type, program, static_cast<size_t>(length)) ? PR_E_MALLOC : 0;
}

int32_t prop_data_format_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    if (widget_wrapped(w))
        return PR_E_PROP;
    EXT_BLOCK **chain = obj_ext_chain(w);
    r->type = PROP_T_INT;
    // The order settles what is reported when several formats fit: date edits first, then
    // currency, then a dynamic label's mask filter.
    if (edit_find(chain, UDATETIME) || edit_find(chain, SDATETIME))
        r->int_value = PV_DATE_TIME;
    else if (edit_find(chain, CURRED))
        r->int_value = PV_NUMERIC;
    else if (w->widget_type == WT_DYNAMIC_LABEL && filter_of(w) == PV_EDIT_MASK)
        r->int_value = PV_DATA_MASK;
    else
        r->int_value = PV_NONE;
    return 0;
}

int32_t prop_data_format_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    int value = r->int_value;
    bool label = w->widget_type == WT_DYNAMIC_LABEL;
    if (value != PV_NONE && value != PV_DATE_TIME && value != PV_NUMERIC && !(label && value == PV_DATA_MASK))
        return PR_E_PROP_VAL;
    EXT_BLOCK **chain = obj_ext_chain(w);
    // The old format is cleared before the new one is stored, so date and currency edits do not
    // remain side by side. The value was checked above, and a refused one removes nothing.
    for (int type : {UDATETIME, SDATETIME, CONT_UPDATE, CURRED})
        if (edit_put_text(chain, type, nullptr))
            return PR_E_MALLOC;
    if (label) {
        // On a label the mask format is nothing but the edit mask filter; the mask itself is
        // absent at first and comes through prop_data_mask_set. Any other format puts the label
        // back to unfiltered.
        if (int32_t rc = filter_put(w, value == PV_DATA_MASK ? PV_EDIT_MASK : PV_UNFILTERED))
            return rc;
        if (value == PV_DATA_MASK)
            return 0;
    }
    if (value == PV_DATE_TIME) {
        /* 24-hour clock, predefined format 3 interactively, else 0 */
        const char *format = (r->flags & PROP_F_INTERACTIVE) ? "n%3f" : "n%0f";
        // The text follows the edit's payload layout, with the clock flag ahead of the format. The
        // edit is stored as UDATETIME, so the field does not start out filled by the clock.
        return edit_put_text(chain, UDATETIME, format) ? PR_E_MALLOC : 0;
    }
    if (value == PV_NUMERIC) {
        // Zeroed because the whole struct is stored as raw bytes, which gives members not set
        // below a defined value.
        AMOUNT a{};
        a.amt_code = 1; /* predefined format 0 */
        a.amt_fill = ' ';
        a.amt_round = '.';
        a.amt_decimal = '.';
        a.amt_min_dec = 2;
        a.amt_max_dec = 2;
        a.amt_thousands = ',';
        a.amt_currency_pos = 'l';
        std::memcpy(a.amt_currency, "$", 2);
        amount_format_load(&a);
        return edit_put(chain, CURRED, &a, sizeof a) ? PR_E_MALLOC : 0;
    }
    return 0;
}
