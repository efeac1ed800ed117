/*
 * listprops.cpp - a widget as a member of lists: its column heading and
 * sorting as a grid column, the selection mode of a list box, and the
 * item list of option menus and combo boxes.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "answers.h"
#include "builtin.h"
#include "korv/wsrequests.h"
#include "korv/executive/optmenu.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/props/cells.h"
#include "korv/props/request.h"
#include "propids.h"
#include "widgetuse.h"

namespace {
// Translates list-related properties to and from edits and extension blocks on a widget. Column
// settings are single bytes where a default is stored as no edit at all, and dependent function
// names are removed when their custom setting ends. Drop-down settings share one packed edit, so a
// setter reads it whole, changes a part and writes it back. Changes to the source or items mark
// the built option list stale, and the item and index getters work from that list.
enum {
    ED_ITEMS = 26,
    ED_DROP_DOWN = 87,
    ED_TITLE = 92,
    ED_CLICK_FUNC = 110,
    ED_ARROW_SHOWN = 111,
    ED_ARROW_UP = 112,
    ED_CLICK_ACTION = 113,
    ED_SORT_ORDER = 114,
    ED_SORT_FUNC = 115,
};
enum { WT_DYNAMIC_LABEL = 1, WT_SINGLE_LINE = 2, WT_LIST_BOX = 9 };

/* Heading bytes and the values they stand for. */
enum { SORT_LEXICAL = 1, SORT_NUMERIC = 2, SORT_DATE = 3, SORT_CUSTOM = 4 };
// The two numberings differ, so a value must be converted before it is stored: date is byte 3 but
// value 1, numeric is byte 2 but value 4, custom is byte 4 but value 10.
enum { PV_DATE_TIME = 1, PV_LEXICOGRAPHIC = 2, PV_NUMERIC = 4, PV_CUSTOM = 10 };
enum { CLICK_SORT = 1, CLICK_CUSTOM = 2, PV_NONE = 0, PV_SORT = 1 };
// The setters here store BYTE_ON or drop the edit. BYTE_OFF is still accepted on reading and means
// the same as no edit.
enum { BYTE_ON = 1, BYTE_OFF = 2 };

/* Drop-down sources: the edit's kind byte, and the property values. */
enum { KIND_AT_INIT = 0, KIND_AT_POPUP = 1, KIND_CONSTANT = 2 };
// The fill values run opposite to the kind bytes: filling at init is value 1 but kind 0, filling
// at popup is value 0 but kind 1.
enum { PV_CONSTANT_DATA = 0, PV_EXTERNAL_SCREEN = 1, PV_FILL_AT_POPUP = 0, PV_FILL_AT_INIT = 1 };
enum { PV_SELECT_ONE = 2, PV_SELECT_ANY = 3 };
// With the kind and size bytes and two NULs, a name of 251 characters makes a payload of 255
// bytes.
constexpr size_t SCREEN_NAME_MAX = 251;
constexpr size_t ITEM_TEXT_MAX = 252; /* what an edit item holds with its NUL */
// The size is stored in a single byte, hence the limit.
constexpr int SIZE_MAX_ITEMS = 255;

/* Types that may be grid columns with titles and click actions. */
bool column_type(const WIDGET_REC *w)
{
    return w->widget_type == WT_DYNAMIC_LABEL || w->widget_type == WT_SINGLE_LINE || w->widget_type == WT_LIST_BOX;
}

/* A one-byte edit: its byte, 0 without it. */
int byte_edit(WIDGET_REC *w, int type)
{
    int length = 0;
    const edit_item *p = edit_find_len(obj_ext_chain(w), type, &length);
    return p && length > 0 ? p[0] : 0;
}

// The value 0 removes the edit instead of storing a zero byte; byte_edit reads both as 0, so the
// default takes no room in the chain.
int32_t byte_put(WIDGET_REC *w, int type, int value)
{
    EXT_BLOCK **chain = obj_ext_chain(w);
    uint8_t b = static_cast<uint8_t>(value);
    int rc = value ? edit_put(chain, type, &b, 1) : edit_put_text(chain, type, nullptr);
    return rc ? PR_E_MALLOC : 0;
}

int32_t edit_remove(WIDGET_REC *w, int type) { return edit_put_text(obj_ext_chain(w), type, nullptr) ? PR_E_MALLOC : 0; }

void heading_changed(WIDGET_REC *w)
{
    if (ws_hook_fn hook = foundation_cells().ws_hook)
        hook(WSR_COLUMN_HEADING, 0, w);
}

/* The drop-down edit: [kind][size][screen name][NUL][NUL]. */
struct DropDown {
    int kind = 0;
    int size = 0;
    std::string screen;
};

// Short edits are accepted: missing bytes read as 0 and a missing name as empty. Without the edit
// the answer is false and the output is left as it was.
bool drop_down_read(WIDGET_REC *w, DropDown *out)
{
    int length = 0;
    const edit_item *p = edit_find_len(obj_ext_chain(w), ED_DROP_DOWN, &length);
    if (!p)
        return false;
    out->kind = length > 0 ? p[0] : 0;
    out->size = length > 1 ? p[1] : 0;
    out->screen.clear();
    for (int i = 2; i < length && p[i]; ++i)
        out->screen.push_back(static_cast<char>(p[i]));
    return true;
}

// Replaces the whole edit, so a caller must fill every field, normally from drop_down_read. A
// screen name over 251 characters is cut here without an error.
int32_t drop_down_write(WIDGET_REC *w, const DropDown &d)
{
    std::string payload;
    payload.push_back(static_cast<char>(d.kind));
    payload.push_back(static_cast<char>(d.size));
    payload.append(d.screen, 0, SCREEN_NAME_MAX);
    payload.push_back('\0');
    payload.push_back('\0');
    if (edit_put(obj_ext_chain(w), ED_DROP_DOWN, payload.data(), payload.size()))
        return PR_E_MALLOC;
    // The built list may come from the old source, so it is marked stale after each successful
    // write.
    optmenu_list_stale(w);
    return 0;
}

/* The widget's built item list: its item count, or -1 without one. */
int list_build(WIDGET_REC *w)
{
    return optmenu_list_count(w);
}
} // namespace

int32_t prop_sort_order_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    if (widget_wrapped(w))
        return PR_E_PROP;
    switch (byte_edit(w, ED_SORT_ORDER)) {
    // No edit and an explicit lexical byte give the same answer, as the setter stores
    // lexicographic order as no edit.
    case 0:
    case SORT_LEXICAL: return prop_answer(r, PV_LEXICOGRAPHIC);
    case SORT_NUMERIC: return prop_answer(r, PV_NUMERIC);
    case SORT_DATE: return prop_answer(r, PV_DATE_TIME);
    case SORT_CUSTOM: return prop_answer(r, PV_CUSTOM);
    default: return PR_E_RANGE;
    }
}

int32_t prop_sort_order_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    int byte;
    switch (r->int_value) {
    case PV_DATE_TIME: byte = SORT_DATE; break;
    case PV_LEXICOGRAPHIC: byte = 0; break;
    case PV_NUMERIC: byte = SORT_NUMERIC; break;
    case PV_CUSTOM: byte = SORT_CUSTOM; break;
    default: return PR_E_RANGE;
    }
    if (int32_t rc = byte_put(w, ED_SORT_ORDER, byte))
        return rc;
    // A sort function name belongs to custom order only. Any other order removes it, so a later
    // return to custom does not bring back an old name.
    return byte == SORT_CUSTOM ? 0 : edit_remove(w, ED_SORT_FUNC);
}

int32_t prop_column_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    if (!column_type(w))
        return PR_E_PROP;
    // The row's arg is the edit type, which lets one getter and one setter serve several column
    // properties.
    int byte = byte_edit(w, prop_row_arg(r));
    switch (r->prop_id) {
    case PR_COLUMN_CLICK_ACTION:
        return prop_answer(r, byte == CLICK_SORT ? int{PV_SORT} : byte == CLICK_CUSTOM ? int{PV_CUSTOM} : int{PV_NONE});
    case PR_COLUMN_ARROW_HIDDEN:
        if (byte != 0 && byte != BYTE_ON && byte != BYTE_OFF)
            return PR_E_RANGE;
        // The edit says "shown" while the property says "hidden", so the answer is inverted: byte
        // 1 gives 0, and no edit gives 1, making the arrow hidden by default.
        return prop_answer(r, byte == BYTE_ON ? 0 : 1);
    default: /* arrow direction */
        if (byte != 0 && byte != BYTE_ON && byte != BYTE_OFF)
            return PR_E_RANGE;
        return prop_answer(r, byte == BYTE_ON ? 1 : 0);
    }
}

int32_t prop_column_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    int type = prop_row_arg(r);
    int value = r->int_value;
    switch (r->prop_id) {
    case PR_COLUMN_CLICK_ACTION: {
        // The -1 marks an unknown value, since 0 is already taken by "no action".
        int byte = value == PV_NONE ? 0 : value == PV_SORT ? int{CLICK_SORT} : value == PV_CUSTOM ? int{CLICK_CUSTOM} : -1;
        if (byte < 0)
            return PR_E_RANGE;
        if (int32_t rc = byte_put(w, type, byte))
            return rc;
        // As with sorting, the click function name is kept only while the action is custom.
        return byte == CLICK_CUSTOM ? 0 : edit_remove(w, ED_CLICK_FUNC);
    }
    case PR_COLUMN_ARROW_HIDDEN:
        if (value != 0 && value != 1)
            return PR_E_RANGE;
        // Inverted as in the getter: hidden 0 stores BYTE_ON and hidden 1 removes the edit.
        if (int32_t rc = byte_put(w, type, value == 0 ? BYTE_ON : 0))
            return rc;
        break;
    default:
        if (value != 0 && value != 1)
            return PR_E_RANGE;
        if (int32_t rc = byte_put(w, type, value == 1 ? BYTE_ON : 0))
            return rc;
        break;
    }
    heading_changed(w);
    return 0;
}

/* Function names of custom sorting and clicks, and the column title. */
int32_t prop_column_text_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    switch (prop_row_arg(r)) {
    case ED_SORT_FUNC:
        // A function name is answered only while the custom order that uses it is in force; the
        // click function below follows the same rule.
        if (byte_edit(w, ED_SORT_ORDER) != SORT_CUSTOM || widget_wrapped(w))
            return PR_E_PROP;
        break;
    case ED_CLICK_FUNC:
        if (!column_type(w) || byte_edit(w, ED_CLICK_ACTION) != CLICK_CUSTOM)
            return PR_E_PROP;
        break;
    default:
        if (!column_type(w))
            return PR_E_PROP;
        break;
    }
    return prop_widget_ext_get(r);
}

int32_t prop_column_title_set(PROP_REQUEST *r)
{
    int32_t rc = prop_ext_string_set(r);
    // The window system is told only when the new title was really stored.
    if (rc == 0)
        heading_changed(request_widget(r));
    return rc;
}

int32_t prop_listbox_type_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    // The presence of the block is the whole setting: with it any number of items may be selected,
    // without it one.
    return prop_answer(r, ext_block_find(w->h.extensions, EXT_WIDGET_OPTION) ? int{PV_SELECT_ANY} : int{PV_SELECT_ONE});
}

int32_t prop_listbox_type_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    // Every value other than PV_SELECT_ANY counts as select-one and drops the block, with no range
    // error.
    if (r->int_value != PV_SELECT_ANY) {
        ext_block_detach(w, EXT_WIDGET_OPTION, 1);
        return 0;
    }
    EXT_BLOCK *b = ext_block_new(EXT_WIDGET_OPTION, EXT_HEAD + sizeof(WIDGET_OPTION));
    if (!b)
        return PR_E_MALLOC;
    std::memset(ext_payload(b), 0, sizeof(WIDGET_OPTION));
    ext_block_attach(w, b);
    return 0;
}

int32_t prop_drop_down_get(PROP_REQUEST *r)
{
    DropDown d;
    if (!drop_down_read(request_widget(r), &d))
        return PR_E_ERROR;
    switch (r->prop_id) {
    case PR_DROP_DOWN_SOURCE:
        // Kinds 0 and 1 both answer 1, an external screen, and kind 2 answers 0, constant data. An
        // unknown kind answers 2, which is neither.
        return prop_answer(r, d.kind == KIND_AT_INIT || d.kind == KIND_AT_POPUP ? 1 : d.kind == KIND_CONSTANT ? 0 : 2);
    case PR_DROP_DOWN_SIZE: return prop_answer(r, d.size);
    default:
        break;
    }
    /* fill time and screen belong to a list taken from a screen */
    if (d.kind == KIND_CONSTANT)
        return PR_E_PROP;
    if (r->prop_id == PR_DROP_DOWN_INIT)
        return prop_answer(r, d.kind == KIND_AT_INIT ? int{PV_FILL_AT_INIT} : int{PV_FILL_AT_POPUP});
    char *out = scratch_buffer();
    // Copied out because the name belongs to a local DropDown that is destroyed on return.
    std::snprintf(out, SCRATCH_SIZE, "%s", d.screen.c_str());
    r->type = PROP_T_TEXT;
    r->text_value = out;
    return 0;
}

int32_t prop_drop_down_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    DropDown d;
    if (!drop_down_read(w, &d))
        return PR_E_ERROR;
    switch (r->prop_id) {
    case PR_DROP_DOWN_SOURCE:
        if (r->int_value == PV_CONSTANT_DATA) {
            d.kind = KIND_CONSTANT;
        } else if (r->int_value == PV_EXTERNAL_SCREEN) {
            /* the constant items go with the constant source */
            if (edit_remove(w, ED_ITEMS))
                return PR_E_MALLOC;
            // A change to an external screen starts with filling at popup; PR_DROP_DOWN_INIT can
            // alter that afterwards.
            d.kind = KIND_AT_POPUP;
        } else {
            return PR_E_PROP_VAL;
        }
        // Either change of source forgets the screen name, while the size is kept.
        d.screen.clear();
        break;
    case PR_DROP_DOWN_INIT:
        if (r->int_value != PV_FILL_AT_POPUP && r->int_value != PV_FILL_AT_INIT)
            return PR_E_PROP_VAL;
        d.kind = r->int_value == PV_FILL_AT_INIT ? int{KIND_AT_INIT} : int{KIND_AT_POPUP};
        break;
    case PR_DROP_DOWN_SIZE:
        if (int rc = sm_prop_range_check(r, 0, SIZE_MAX_ITEMS))
            return rc;
        d.size = r->int_value;
        break;
    default: /* screen */
        d.screen = r->text_value ? r->text_value : "";
        break;
    }
    return drop_down_write(w, d);
}

int32_t prop_drop_down_data_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    int n = r->element;
    // Items count from 1, so 0 and negative elements are refused even when the get serves a set.
    if (n <= 0)
        return PR_E_PROP_ITEM;
    /* an odd answer: a set of an item always runs */
    if (r->flags & PROP_F_SETTING) {
        r->type = PROP_T_TEXT;
        r->text_value = "";
        return 1;
    }
    int count = list_build(w);
    if (count < 0) {
        DropDown d;
        bool constant = drop_down_read(w, &d) && d.kind == KIND_CONSTANT;
        // No list could be built. For a constant source without item edits this only means the
        // item does not exist; everything else is a real error.
        return constant && !edit_find(obj_ext_chain(w), ED_ITEMS) ? PR_E_PROP_ITEM : PR_E_ERROR;
    }
    if (n > count)
        return PR_E_PROP_ITEM;
    const char *item = optmenu_item_of(w, n);
    char *out = scratch_buffer();
    std::snprintf(out, SCRATCH_SIZE, "%s", item ? item : "");
    r->type = PROP_T_TEXT;
    r->text_value = out;
    return 0;
}

int32_t prop_drop_down_data_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    int n = r->element;
    std::string text = r->text_value ? r->text_value : "";
    DropDown d;
    int32_t rc = 0;
    if (drop_down_read(w, &d)) {
        if (d.kind != KIND_CONSTANT)
            return PR_E_ERROR;
        // Blanks go before the length is tested, so padding does not count against the limit:
        // "Red" with two trailing blanks is stored as 4 bytes, the NUL included.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        if (text.size() > ITEM_TEXT_MAX)
            return PR_E_PROP_VAL;
        EXT_BLOCK **chain = obj_ext_chain(w);
        // A text that was empty or all blanks is passed as a null payload, not as an item holding
        // just a NUL.
        int put = text.empty() ? edit_put_nth(chain, ED_ITEMS, n, nullptr, 0)
                               : edit_put_nth(chain, ED_ITEMS, n, text.c_str(), text.size() + 1);
        rc = put ? PR_E_MALLOC : 0;
    } else {
        // Without a drop-down edit the item is an occurrence of the widget's own field. The switch
        // must stay alive across sm_o_putfield, which is given a field number but no screen.
        ScreenSwitch use(w);
        rc = sm_o_putfield(widget_fldno(w), n, text.c_str()) < 0 ? PR_E_ERROR : 0;
    }
    // Reached after a failed write too, so the list is built afresh in either case.
    optmenu_list_stale(w);
    return rc;
}

int32_t prop_drop_down_index_get(PROP_REQUEST *r)
{
    return prop_answer(r, optmenu_widget_value_index(request_widget(r)));
}

int32_t prop_drop_down_index_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    int count = list_build(w);
    if (count < 0)
        return PR_E_NO_SET;
    // The range comes from the built list, so the list has to be counted first; with 3 items only
    // 1 to 3 are accepted.
    if (int rc = sm_prop_range_check(r, 1, count))
        return rc;
    const char *item = optmenu_item_of(w, r->int_value);
    ScreenSwitch use(w);
    // The index itself is not stored: the chosen item's text goes into the field's first
    // occurrence, and the getter works the index out again.
    return sm_o_putfield(widget_fldno(w), 1, item ? item : "") < 0 ? PR_E_ERROR : 0;
}
